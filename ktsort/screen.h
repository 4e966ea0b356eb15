// KTSORT's screens: positioned text, the status line on row 25, the report (a header on rows 6 and 7 and
// one row per pen at row pen + 7) with its progress fields, the file-name screen and the algorithm
// chooser. Rows and columns are 1-based; texts are cp866. Lines that also go to KTSORT.LOG are written
// there in full; on the screen every text stops at column 80.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dos/report_log.h"
#include "drvclient/screen.h"
#include "ktsort/pass.h"
#include "ktsort/sort.h"

namespace ktsort {

enum Colour : int { kNormal = 7, kHighlight = 11, kStatusColour = 2, kTitleColour = 14 };

struct Screen {
  drvclient::Kit& kit;
  dos::ReportLog& log;
};

// Colour, cursor to (row, column), then the text as far as column 80.
void put_text(Screen& s, int colour, int row, int column, std::string_view text);

// Status messages with their leading blanks.
extern const std::string_view kStatusLogName;     // end of the file-name screen
extern const std::string_view kStatusChooser;     // the algorithm chooser
extern const std::string_view kStatusBounds;      // the report after counting (logged)
extern const std::string_view kStatusOptimising;  // before a pen is stored and sorted
extern const std::string_view kStatusWriting;     // before a pen is written (logged)
extern const std::string_view kStatusPressKey;    // end of the run

// Row 25 blanked, then the message in colour 2; with `log` also the message and a newline to the log.
void show_status(Screen& s, std::string_view message, bool log);

// The report's lines; number columns widen with their values, never cut.
inline constexpr std::string_view kReportHeader = "           Pen  Ndot    Curent  Long run    Long opt       %";
inline constexpr std::string_view kReportRule = "           ---  -----   ------  ----------  ----------   -----";
std::string pen_row(int pen, const PenStats& p);

// The pen's row at row pen + 7 in the colour given (and to the log).
void show_pen_row(Screen& s, int colour, bool log, int pen, const PenStats& p);
// Only the placed count and the optimised travel, where the pen's row has them.
void show_pen_progress(Screen& s, int colour, int pen, const PenStats& p);
// The header, the rule, the status after counting and the rows of pens 1 to 15, and of pen 16 when a layer
// names it (plots without it keep the classic report of 15 rows).
void show_report(Screen& s, bool log, const std::array<PenStats, kPens>& stats, bool pen_16_named);

struct FileNames {
  std::string input, output;  // as given (command line) or typed (cp866, ".PLT" added without a ".")
  int given = 0;              // how many the command line gave
};
// A name as the screen and the log show it (cp866); names from the command line are UTF-8.
std::string shown_name(const FileNames& n, bool output);

// The file-name screen: asks for the names the command line did not give. Esc at the output prompt goes
// back to the input prompt, which then asks also for an input the command line gave (and `given` no longer
// counts it). `escaped` when Esc ended the input prompt, `input_ended` when that Esc came from the end of
// standard input (no user pressed it).
enum class NamesAnswer { given, escaped, input_ended };
NamesAnswer ask_file_names(Screen& s, FileNames& names);

// The chooser: cycles through the algorithms by any key until Enter (or Esc, which takes the one shown;
// a headless run reads Esc at the end of its input); with `given` it only shows the choice.
int choose_algorithm(Screen& s, int algorithm, bool given);

}  // namespace ktsort

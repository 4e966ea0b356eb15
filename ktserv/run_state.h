// KTSERV's run state and the steps every operation shares: ModeFlags, the file names and operation
// parameters, the loaded plot, the choice and opening of the files (SelectFiles), the writing of the
// output (WriteOutput, with the preview and the failure rules), the end of an operation and the fatal stop.
// The operations themselves are declared at the end; the shell's menu calls them by number.
//
// The operations reach the tool table and the preview through hooks of RunState, which the shell (shell.h)
// sets, so that the operations and their tests link without the graphics.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dos/path.h"
#include "dos/report_log.h"
#include "ktserv/messages.h"
#include "plot/model.h"
#include "plot/plot.h"

namespace ktserv {

// ---- ModeFlags ----------------------------------------------------------------------------------------

enum ModeBit : uint16_t {
  kBatch = 1u << 15,       // an operation was chosen on the command line
  kPreview = 1u << 14,     // graphic preview while writing (-g, menu item 9)
  kStatistics = 1u << 13,  // -st
  kChangeTools = 1u << 12, // -ch
  kScale = 1u << 11,       // -sc
  kMove = 1u << 10,        // -mv
  kReverse = 1u << 9,      // -rev
  kRotate = 1u << 8,       // -ro
};
inline constexpr uint16_t kModeBits = kStatistics | kChangeTools | kScale | kMove | kReverse | kRotate;

// Operation numbers (the menu's items 1 to 7).
enum Operation : int {
  kOpStatistics = 1,
  kOpChangeTools = 2,
  kOpReverse = 3,
  kOpMove = 4,
  kOpScale = 5,
  kOpRotate = 6,
  kOpAdd = 7,
};

inline constexpr std::string_view kLogName = "KTSERV.LOG";
// What the name fields show before a name is given: a prompt, never taken as a name.
inline constexpr std::string_view kNamePlaceholder = "PLT_Filename";
inline constexpr int kMaxMergeInputs = 4;

// ---- The preview WritePlot drives -----------------------------------------------------------------

// The shell side's graphic preview: begin before the header is written (the model gives the extents), the
// observer calls while the records are written, end after the output is closed (it waits for a key
// outside a batch run).
class PlotPreview : public plot::PlotObserver {
 public:
  virtual void begin(const plot::PlotModel& model) = 0;
  virtual void end() = 0;
};

// ---- The run state --------------------------------------------------------------------------------

// The plain settings the command line fills and the dialogs change.
struct Settings {
  uint16_t mode_flags = 0;
  std::string input_name{kNamePlaceholder};
  std::string output_name{kNamePlaceholder};  // also the merge output
  int operation = kOpStatistics;             // set by each operation; the menu's current item

  // Operation parameters (command line, dialogs).
  double scale = 1.0;
  int angle = 0;
  int shift_x = 0, shift_y = 0;
  char axis = 'Y';  // 'X' or 'Y'
  std::array<std::string, kMaxMergeInputs> merge_inputs;
  // The merge output named by -add: Add takes it into output_name, so that an operation before the merge
  // that asks for its output cannot change where the merge writes.
  std::string merge_output;

  bool batch() const { return (mode_flags & kBatch) != 0; }
  bool preview_on() const { return (mode_flags & kPreview) != 0; }
  int names_given() const { return mode_flags & 0x0F; }  // bits 0-3
  void set_names_given(int n) { mode_flags = static_cast<uint16_t>((mode_flags & ~0x0Fu) | (n & 0x0F)); }
  int merge_count() const { return (mode_flags >> 4) & 0x0F; }  // bits 4-7
  void set_merge_count(int n) {
    mode_flags = static_cast<uint16_t>((mode_flags & ~0xF0u) | ((n & 0x0F) << 4));
  }
};

struct RunState : Settings {
  RunState(Screen& s, dos::ReportLog& l) : screen(s), log(l) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  Screen& screen;
  dos::ReportLog& log;  // KTSERV.LOG

  plot::PlotModel model;

  // Nobody sees the screen (the headless front-end): what a user reads off it, the statistics table, goes
  // to standard output as well.
  bool headless = false;

  // The shell side's parts. tool_table: the tool table of a pen in view (mode 0) or edit (mode 1) mode,
  // 0 when left with Esc, 1 otherwise; unset, the Statistics detail view is skipped. preview: drawn while
  // writing when the kPreview bit is set.
  std::function<int(RunState&, int pen, int mode)> tool_table;
  PlotPreview* preview = nullptr;
};

// ---- Shared steps ---------------------------------------------------------------------------------

// Beep, the text and a newline to the log, the drivers ended, the process ended with 1 (through the driver
// client's exit, which tests take over).
[[noreturn]] void FatalError(RunState& st, std::string_view cp866);

// The bell and message 8: the output named is an input. A batch run says it in the log as well, with both
// names, as the status line is gone when the run ends.
void RefuseSameFile(RunState& st, const std::string& input, const std::string& output);

// The log text of a plot that cannot be loaded (cp866), naming the file and the offset concerned.
std::string LoadErrorText(const plot::LoadStatus& s, const std::string& name);

// Whether a name prompt's result names a file: not empty and not the placeholder; for a name that is
// none the prompt rings the bell and asks again.
bool is_a_name(const std::string& name);

// Chooses the files (names from the command line, else the prompts of row 23), refuses an output that is
// the input (by file identity) and loads the input into st.model. Nothing is created: the output is
// made by WriteOutput. 0: loaded; 1: abandoned with Esc. Load failures and an output name in a
// directory that is not there are fatal.
int SelectFiles(RunState& st);

// Writes st.model to the output SelectFiles chose (header extents replaced by the current ones when
// replace_extents), with the preview when it is on, and, outside a batch run, frees the model. The
// output replaces the old file only when written whole (dos/output_file.h); a failed write is fatal and
// leaves the old file as it was.
void WriteOutput(RunState& st, bool replace_extents);

// Ends an operation that writes nothing after all (an abandoned dialog, a refused point): frees the
// model; the output is left untouched. Returns 1, the status of an operation that wrote nothing.
int AbandonOutput(RunState& st);

// Message 4 on the status line and, outside a batch run, a key; returns 0.
int FinishOperation(RunState& st);

// The plot released: the releasing message unless the preview is on, then FreePlot.
void ReleasePlot(RunState& st);

// ---- Operations ---------------------------------------------------------------------------------------
// Each returns 0 when it ran to its end (Statistics also when left with Esc) and 1 when it ended without
// its result (abandoned, refused, nothing written); a batch run then ends with status 1.

int Statistics(RunState& st);  // with a headless screen the table goes to standard output too
int Reverse(RunState& st);
int Move(RunState& st);
int Scale(RunState& st);
int Rotate(RunState& st);
int Add(RunState& st);

// The statistics table (rows 5 to 24 cleared, the heading rows 6 and 7, pens 1 to 15 on rows 8 to 22).
void ShowStatisticsTable(RunState& st);
// The same rows on standard output, each as the screen shows it from its column 0.
void PrintStatisticsTable(const plot::PlotModel& model);
// The pen selection under the statistics table: the pen picked with Enter (1 to 15), 0 for Esc, and
// kPickedKey for `key` when it is not 0 (every other key moves on to the next pen). With no pen 1 to 15
// holding records it beeps, shows a message and, outside a batch run, waits for a key; it returns 0.
inline constexpr int kPickedKey = -1;
int PickPen(RunState& st, int key = 0);

}  // namespace ktserv

// KTARC's library: the component table KTARC.TBL in the library directory, the text files of names
// and of components read beside it, and the archiver commands that move a component's files.
//
// A table line as the add mode writes it (every field padded with blanks and cut to its width):
//   " " type(8) gates(8) REK-name(8) " " PRT-name(12) " " power(26) " " SYM-name(12)
// A type or gates value that fills its 8 columns gets one blank after it, so that the line still reads
// back as separate words. A reader takes blank-separated words: type, gates, REK name, PRT name, power,
// SYM name; a fifth word that does not start with "(" is the SYM name and the line has no power.
// Lines starting with "%" are comments; a line longer than 149 characters is skipped.
//
// A component lives in the archive "<LIB><type>.ZIP" (".ARC" with PKARC) as two members, its part
// file (PRT name) and its symbol file (SYM name), which are extracted into and packed from the
// current directory. The names must therefore stay plain names: no path separator, drive letter,
// ".." or wildcard.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/report_log.h"
#include "dos/textfile.h"

namespace ktarc {

inline constexpr std::size_t kLineChars = 149;       // a line read from a KTARC file
inline constexpr std::size_t kFieldChars = 29;       // a word read from a KTARC file
inline constexpr std::size_t kIndexNameChars = 19;   // a REK name in the index
inline constexpr std::size_t kIndexSlots = 2000;     // components in the index
inline constexpr std::string_view kTableName = "KTARC.TBL";

// The lines of a KTARC text file (the table, the Input_file, the Inp_fil file), comments skipped.
class LineReader {
 public:
  enum class Status {
    line,      // `line` holds the next line
    too_long,  // the line held more than 149 characters and was skipped; `line` holds the first 149
    end,       // the end of the file (or its end mark)
    error,     // a read error
  };
  explicit LineReader(dos::TextFile& file) : file_(file) {}
  Status next(std::string& line);
  int number() const { return number_; }  // of the line last read, from 1
  long start() const { return start_; }   // where it starts in the file

 private:
  dos::TextFile& file_;
  int number_ = 0;
  long start_ = 0;
};

struct Component {
  std::string type, gates, rek_name, prt_name, power, sym_name;
};
// The fields in the order of the line and of the form.
inline constexpr std::array<std::string Component::*, 6> kFields = {
    &Component::type, &Component::gates, &Component::rek_name, &Component::prt_name, &Component::power,
    &Component::sym_name};

// The blank-separated words of a line (blanks, tabs and the other white space).
std::vector<std::string_view> words(std::string_view line);
// Whether the first six words fit a field read from a file (29 characters).
bool words_fit(const std::vector<std::string_view>& w);
// Six words as a component; a missing word is an empty field, and a fifth word that does not start
// with "(" is the SYM name.
Component component_from_words(const std::vector<std::string_view>& w);

// The table line the add mode appends (without its newline).
std::string table_line(const Component& c);

// The rest of a line after its first word and the blanks and tabs behind it, up to a CR or LF.
std::string_view line_tail(std::string_view line);
// A found component's line of the FIL file: line_tail of its table line from the eighth character on
// (the last character of the type field), and a newline.
std::string fil_line(std::string_view table_line);

// Why a component cannot be extracted (its names from the table) or added (every field), as a line for
// the log that names the component; none when it can.
std::optional<std::string> extract_refusal(const Component& c);
std::optional<std::string> add_refusal(const Component& c);

// ---- The index of the table's components ----

struct IndexEntry {
  std::string name;  // the REK name, the line's third word
  long position = 0; // where the line starts in the table
};
using Index = std::vector<IndexEntry>;

// The log's note about a line of `file` that was not used.
void log_skipped_line(dos::ReportLog& log, std::string_view file, int line, std::string_view why);

enum class LoadEnd { ok, too_many, read_error };
// Reads the whole table into `index`: one entry per component line, at most 2000 (too_many when a
// 2001st is found). Lines that cannot be a component are skipped with a note in the log: longer than
// 149 characters, a word longer than 29, a REK name longer than 19, fewer than three words (a line of
// blanks only is skipped silently). `table_name` names the table in those notes.
LoadEnd load_index(dos::TextFile& table, std::string_view table_name, Index& index, dos::ReportLog& log);

struct Found {
  Component component;
  std::string line;  // the table line
};
// The first entry whose name equals `name` exactly, read back from the table; none when the index has
// no such name. read_error: the line could not be read again.
struct Lookup {
  enum class Status { found, missing, read_error } status = Status::missing;
  Found found;
};
Lookup find_component(dos::TextFile& table, const Index& index, std::string_view name);

// ---- Archiver commands ----

// One archiver's command form: "<program> <action> <LIB><type><extension> <PRT name> <SYM name>".
struct Archiver {
  std::string_view program;
  std::string_view action;
  std::string_view extension;  // empty: the archiver adds its own
};
inline constexpr Archiver kPkunzip{"pkunzip", "-x", ".ZIP"};
inline constexpr Archiver kPkzip{"pkzip", "-a", ""};
inline constexpr Archiver kPkxarc{"pkxarc", "-x", ".ARC"};
inline constexpr Archiver kPkarc{"pkarc", "a", ""};

struct Command {
  std::string text;                // as shown: the form above, the names as they are
  std::vector<std::string> words;  // as run: the same words, an empty name left out
};
Command archiver_command(const Archiver& a, std::string_view lib_dir, const Component& c);

}  // namespace ktarc

/*
 * Formats the lines of the component table, reads them back and finds components among them.
 * load_index goes through the table once with LineReader and keeps the REK name and file position
 * of each usable line; find_component later seeks to that position and splits the line into a
 * Component again. In the other direction table_line lays a Component out in columns, and fil_line
 * cuts the type off such a line. The refusal functions check the fields, and archiver_command
 * builds the command for the component's archive.
 */
#include "ktarc/library.h"

#include "dos/format.h"

namespace ktarc {
namespace {

// The type field ends in this column of a table line (after the leading blank).
constexpr std::size_t kTypeFieldEnd = 8;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// %-N.Ns
std::string fit(std::string_view s, std::size_t width) {
  std::string r(s.substr(0, width));
  r.resize(width, ' ');
  return r;
}

// Why a name of an archive or of a file in the current directory would reach elsewhere or stand for
// several files.
std::optional<std::string_view> name_problem(std::string_view name) {
  if (name.find_first_of("\\/:") != std::string_view::npos || name.find("..") != std::string_view::npos ||
      name == ".")
    return "reaches outside the library or the current directory";
  if (name.find_first_of("*?") != std::string_view::npos) return "holds a wildcard";
  return std::nullopt;
}

std::string refusal(const Component& c, std::string_view field, std::string_view value, std::string_view why) {
  return dos::format("Component [%s] refused: %.*s [%.*s] %.*s\n", c.rek_name.c_str(), static_cast<int>(field.size()),
                     field.data(), static_cast<int>(value.size()), value.data(), static_cast<int>(why.size()),
                     why.data());
}

struct Check {
  std::string_view label;
  std::string Component::*field;
  bool required;
  std::size_t max_chars;  // 0: no limit of its own
  bool is_name;
};

std::optional<std::string> first_refusal(const Component& c, std::initializer_list<Check> checks) {
  for (const Check& k : checks) {
    const std::string& v = c.*k.field;
    if (k.required && v.empty()) return refusal(c, k.label, v, "is empty");
    if (k.max_chars != 0 && v.size() > k.max_chars)
      return refusal(c, k.label, v, dos::format("is longer than %zu characters", k.max_chars));
    if (k.is_name)
      if (const auto why = name_problem(v)) return refusal(c, k.label, v, *why);
  }
  return std::nullopt;
}

// Why a line of the table cannot be a component.
std::optional<std::string> line_problem(const std::vector<std::string_view>& w) {
  if (w.size() < 3) return "fewer than three words";
  if (!words_fit(w)) return dos::format("a word longer than %zu characters", kFieldChars);
  if (w[2].size() > kIndexNameChars) return dos::format("REK name longer than %zu characters", kIndexNameChars);
  return std::nullopt;
}

}  // namespace

LineReader::Status LineReader::next(std::string& line) {
  for (;;) {
    // Taken before the read, so that it is the position of the line's first byte, to which
    // find_component seeks. Comment lines raise number_ too, so logged numbers match the lines of
    // the file.
    start_ = file_.tell();
    ++number_;
    switch (file_.read_line(line, kLineChars)) {
      case dos::LineStatus::end: return Status::end;
      case dos::LineStatus::error: return Status::error;
      case dos::LineStatus::too_long:
        // The rest of the line must be passed over, or the next read would take it for a line of
        // its own. An overlong % line is still a comment and goes unreported.
        file_.skip_line();
        if (line.starts_with('%')) continue;
        return Status::too_long;
      case dos::LineStatus::ok:
        if (line.starts_with('%')) continue;
        return Status::line;
    }
  }
}

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !is_blank(line[j])) ++j;
    if (j > i) w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

// Words beyond kFields are not measured, as component_from_words ignores them.
bool words_fit(const std::vector<std::string_view>& w) {
  for (std::size_t i = 0; i < w.size() && i < kFields.size(); ++i)
    if (w[i].size() > kFieldChars) return false;
  return true;
}

Component component_from_words(const std::vector<std::string_view>& w) {
  Component c;
  for (std::size_t i = 0; i < kFields.size() && i < w.size(); ++i) c.*kFields[i] = std::string(w[i]);
  // On a line without power the SYM name is the next word and lands in power first: S4001 after
  // P4001 has no "(", so it is moved. The clear is needed because a moved-from string has no
  // specified value.
  if (!c.power.starts_with('(')) {
    c.sym_name = std::move(c.power);
    c.power.clear();
  }
  return c;
}

std::string table_line(const Component& c) {
  // Appended piece by piece: GCC 12 warns falsely of overlapping copies (-Wrestrict) in a chain of +.
  std::string line = " ";
  line += fit(c.type, 8);
  // A type of eight characters fills its column; without this blank it would run into the gates
  // and read back as one word with them.
  if (c.type.size() >= 8) line += ' ';
  line += fit(c.gates, 8);
  if (c.gates.size() >= 8) line += ' ';
  // fit cuts without notice: the REK name K561LA7ABCDEFG is stored as K561LA7A, and a later lookup
  // has to use that name.
  for (const std::string& field : {fit(c.rek_name, 8), fit(c.prt_name, 12), fit(c.power, 26)}) {
    line += field;
    line += ' ';
  }
  line += fit(c.sym_name, 12);
  return line;
}

std::string_view line_tail(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const std::string_view rest = line.substr(i);
  return rest.substr(0, rest.find_first_of("\r\n"));
}

std::string fil_line(std::string_view table_line) {
  // The cut falls on the type's last column. For CMOS that is a blank, which line_tail skips; for
  // ABCDEFGH it is the H, which line_tail drops as a word, so both leave the text from the gates
  // on. A line of eight characters or fewer gives a bare line end.
  const std::string_view from = table_line.size() > kTypeFieldEnd ? table_line.substr(kTypeFieldEnd) : "";
  return std::string(line_tail(from)) + "\n";
}

std::optional<std::string> extract_refusal(const Component& c) {
  return first_refusal(c, {{"type", &Component::type, true, 0, true},
                           {"PRT name", &Component::prt_name, true, 0, true},
                           {"SYM name", &Component::sym_name, false, 0, true}});
}

std::optional<std::string> add_refusal(const Component& c) {
  // The limits 8 and 12 are the widths table_line gives these fields, so a name that passes is not
  // cut in the table.
  if (auto r = first_refusal(c, {{"type", &Component::type, true, 8, true},
                                 {"gates", &Component::gates, true, 0, false},
                                 {"REK name", &Component::rek_name, true, 0, false},
                                 {"PRT name", &Component::prt_name, true, 12, true},
                                 {"SYM name", &Component::sym_name, false, 12, true}}))
    return r;
  // The type is the archive's name; PKZIP and PKARC would take a dot as its extension.
  if (c.type.find('.') != std::string::npos) return refusal(c, "type", c.type, "holds a dot");
  // Without its "(", a power text would read back as the SYM name.
  if (!c.power.empty() && !c.power.starts_with('('))
    return refusal(c, "power", c.power, "does not start with \"(\"");
  return std::nullopt;
}

void log_skipped_line(dos::ReportLog& log, std::string_view file, int line, std::string_view why) {
  log.write(dos::format("Line %d of [", line) + std::string(file) + "]: " + std::string(why) + "; skipped\n");
}

LoadEnd load_index(dos::TextFile& table, std::string_view table_name, Index& index, dos::ReportLog& log) {
  index.clear();
  LineReader in(table);
  std::string line;
  const auto note = [&](std::string_view why) { log_skipped_line(log, table_name, in.number(), why); };
  for (;;) {
    switch (in.next(line)) {
      case LineReader::Status::end: return LoadEnd::ok;
      case LineReader::Status::error: return LoadEnd::read_error;
      case LineReader::Status::too_long:
        note(dos::format("longer than %zu characters", kLineChars));
        continue;
      case LineReader::Status::line: break;
    }
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    if (const auto problem = line_problem(w)) {
      note(*problem);
      continue;
    }
    // Tested only when one more component turns up, so a table of exactly kIndexSlots components
    // still loads.
    if (index.size() == kIndexSlots) return LoadEnd::too_many;
    index.push_back({std::string(w[2]), in.start()});
  }
}

Lookup find_component(dos::TextFile& table, const Index& index, std::string_view name) {
  for (const IndexEntry& e : index) {
    // Entries are in file order, so of several components with one name the first in the table is
    // found.
    if (e.name != name) continue;
    Lookup r;
    // Set beforehand for the two early returns below. The line read is not compared with the name
    // again, so the table must be unchanged since load_index.
    r.status = Lookup::Status::read_error;
    if (!table.seek(e.position)) return r;
    LineReader in(table);
    if (in.next(r.found.line) != LineReader::Status::line) return r;
    r.status = Lookup::Status::found;
    r.found.component = component_from_words(words(r.found.line));
    return r;
  }
  return {};
}

Command archiver_command(const Archiver& a, std::string_view lib_dir, const Component& c) {
  // Nothing is put between lib_dir and the type, so lib_dir must already end with its separator.
  const std::string archive = std::string(lib_dir) + c.type + std::string(a.extension);
  Command cmd;
  cmd.text = std::string(a.program) + " " + std::string(a.action) + " " + archive + " " + c.prt_name + " " + c.sym_name;
  cmd.words = {std::string(a.program), std::string(a.action), archive};
  // An empty name, which the checks allow for SYM, gets no word, as it would otherwise be an empty
  // argument; cmd.text then just ends in a blank.
  for (const std::string* name : {&c.prt_name, &c.sym_name})
    if (!name->empty()) cmd.words.push_back(*name);
  return cmd;
}

}  // namespace ktarc

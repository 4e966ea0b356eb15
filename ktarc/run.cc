#include "ktarc/run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "dos/codepage.h"
#include "dos/command.h"
#include "dos/console.h"
#include "dos/format.h"
#include "dos/output_file.h"
#include "dos/path.h"
#include "dos/samefile.h"
#include "drvclient/loader.h"
#include "drvclient/program_pc.h"
#include "drvclient/thunks.h"
#include "ktarc/form.h"
#include "strokefont/strokefont.h"

namespace ktarc {
namespace {

using dos::format;
using namespace dos::literals;

constexpr std::string_view kTitle = "KTARC";
constexpr std::string_view kCredit1 = "Component library archiver";
constexpr std::string_view kCredit2 = "Parts and symbols in and out of the library archives";
constexpr std::string_view kYear = "1992";

// One row of the $PREFIX block. Both ends belong to the range: the rows follow on without gap or
// overlap, 11099 being followed by 11100.
struct PrefixRange {
  int first, last;
  const char* prefix;
  const char* comment;
};
constexpr PrefixRange kPrefixRanges[] = {
    {10000, 11099, "D", "DIPs"},        {11100, 11199, "R", "Resistors"},
    {11200, 11299, "C", "Capacitiors"}, {11300, 11399, "L", "Inductors"},
    {11400, 11499, "VT", "Transistors"}, {11500, 11999, "X", "Other Discretes"},
    {12000, 12999, "S", "Connectors"},  {13000, 13999, "X", "Miscellaneous"},
};

void write_prefix_header(dos::TextFile& fil) {
  // A percent sign and 65 dashes, so 66 characters before the line end.
  const std::string rule = "%" + std::string(65, '-') + "\n";
  fil.write(rule + "%\n% KTARC Release " + std::string(kRelease) + "\n%\n" + rule);
  fil.write("% Reference Designator Prefix Defaults For USSR\n$PREFIX\n[\n");
  // The prefix is padded to five characters so that the percent signs line up, as in " 11400 :
  // 11499 = VT   % Transistors".
  for (const PrefixRange& r : kPrefixRanges)
    fil.write(format(" %d : %d = %-5s%% %s\n", r.first, r.last, r.prefix, r.comment));
  fil.write("]\n");
}

// The program name is passed with its length, so it needs no terminating zero. The outcome goes
// before the line end: the add mode gives "; not added", the extract mode an empty text.
std::string failed_archiver(const Archiver& a, const Component& c, int status, const char* outcome) {
  return format("Component [%s]: %.*s ended with status %d%s\n", c.rek_name.c_str(), static_cast<int>(a.program.size()),
                a.program.data(), status, outcome);
}

int extract_mode(const RunState& st, const std::string& lib_dir, const std::string& table_name, dos::ReportLog& log) {
  dos::TextFile input = dos::TextFile::open(st.input_name, dos::TextMode::read);
  if (!input) {
    log.printf("Can't open Input_file [%s]\n", st.input_name.c_str());
    return 1;
  }
  dos::TextFile table = dos::TextFile::open(table_name, dos::TextMode::read);
  if (!table) {
    log.printf("Can't open Spec_file [%s]\n", table_name.c_str());
    return 1;
  }
  // Creating the FIL file would empty an input it stands for.
  if (dos::same_file(st.fil_name, st.input_name) || dos::same_file(st.fil_name, table_name)) {
    log.printf("FIL_file [%s] is one of the input files; not written\n", st.fil_name.c_str());
    return 1;
  }
  if (dos::same_file(st.fil_name, kLogName)) {
    log.printf("FIL_file [%s] is the log; not written\n", st.fil_name.c_str());
    return 1;
  }
  // The FIL file replaces the old one only when it is written to its end.
  dos::OutputFile fil_out = dos::OutputFile::open(st.fil_name);
  if (!fil_out) {
    log.printf("Can't open FIL_file [%s]%s\n", st.fil_name.c_str(), fil_out.own_refusal().c_str());
    return 1;
  }
  dos::TextFile fil = dos::TextFile::over(dos::File::borrow(fil_out.get()));
  Index index;
  switch (load_index(table, table_name, index, log)) {
    case LoadEnd::ok: break;
    case LoadEnd::too_many:
      log.printf("Load_REK: Превышен размер компонентов в ARC-файле [%d]\n"_cp866, static_cast<int>(kIndexSlots));
      return 1;
    case LoadEnd::read_error:
      log.printf("Can't read Spec_file [%s]\n", table_name.c_str());
      return 1;
  }
  write_prefix_header(fil);

  bool failed = false;
  LineReader names(input);
  std::string name;
  for (;;) {
    const LineReader::Status s = names.next(name);
    if (s == LineReader::Status::end) break;
    if (s == LineReader::Status::error) {
      log.printf("Can't read Input_file [%s]\n", st.input_name.c_str());
      return 1;  // the names not all read: no FIL file
    }
    if (s == LineReader::Status::too_long) {
      log_skipped_line(log, st.input_name, names.number(), format("longer than %zu characters", kLineChars));
      failed = true;
      continue;
    }
    const Lookup found = find_component(table, index, name);
    if (found.status == Lookup::Status::missing) {
      fil.write("*** Can't find " + name + "\n");
      continue;
    }
    if (found.status == Lookup::Status::read_error) {
      log.printf("Can't read Spec_file [%s]\n", table_name.c_str());
      failed = true;
      continue;
    }
    fil.write(fil_line(found.found.line));
    const Component& c = found.found.component;
    if (const std::optional<std::string> refused = extract_refusal(c)) {
      log.write(*refused);
      failed = true;
      continue;
    }
    const Command cmd = archiver_command(st.unpack, lib_dir, c);
    dos::con_write(cmd.text + "\n");
    if (const int status = dos::run_command(cmd.words); status != dos::kCommandOk) {
      log.write(failed_archiver(st.unpack, c, status, ""));
      failed = true;
    }
  }
  if (!fil.close() || !fil_out.commit()) {
    log.printf("Can't write FIL_file [%s]\n", st.fil_name.c_str());
    failed = true;
  }
  return failed ? 1 : 0;
}

// Adds text at the end of the component table. Each addition replaces the table whole
// (dos/output_file.h): a run that stops or is killed leaves it with the components added before.
bool append_to_table(const std::string& table_name, std::string_view text) {
  dos::OutputFile out = dos::OutputFile::update(table_name);
  if (!out) return false;
  dos::TextFile table = dos::TextFile::over(dos::File::borrow(out.get()));
  return table.write(text) && table.close() && out.commit();
}

// Why the library folder or its table cannot be written (host path and reason), or nothing.
std::optional<std::string> unwritable_library(const std::string& lib_dir, const std::string& table_name) {
  for (const std::string& name : {table_name, lib_dir}) {
    const dos::HostPath host = dos::resolve_existing(name);
    if (!host) continue;  // a table not there yet is made; a missing folder is the archiver's to report
    if (access(host.path.c_str(), W_OK) != 0) return host.path + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

int add_mode(drvclient::Kit& kit, const RunState& st, const std::string& lib_dir, const std::string& table_name,
             dos::ReportLog& log) {
  // A new line must not join a last line that lacks its line end. A table not there yet starts empty.
  int last = EOF;
  {
    dos::TextFile table = dos::TextFile::open(table_name, dos::TextMode::read);
    if (!table && (errno != ENOENT || !dos::resolve_create(table_name))) {
      log.printf("Can't open Spec_file [%s]\n", table_name.c_str());
      return 1;
    }
    for (int ch; table && (ch = table.get_char()) != EOF;) last = ch;
  }
  bool end_last_line = last != EOF && last != '\n';
  // Adding writes into the library folder: the archive and the table. A library that cannot be written
  // (the installed one is read-only) is said at once, with the real place and reason, before any form.
  if (const std::optional<std::string> why = unwritable_library(lib_dir, table_name)) {
    log.printf("Can't open Spec_file [%s] for writing: %s\n", table_name.c_str(), why->c_str());
    log.write("A private library: copy the drive root and set ZAVR_ROOT to the copy (see zavr(7)).\n");
    return 1;
  }
  const bool from_file = st.input_name != kDefaultInput;
  dos::TextFile inp;
  if (from_file) {
    // Every line read would be appended again, without end.
    if (dos::same_file(st.input_name, table_name)) {
      log.printf("Inp_fil_file [%s] is the component table; not read\n", st.input_name.c_str());
      return 1;
    }
    inp = dos::TextFile::open(st.input_name, dos::TextMode::read);
    if (!inp) {
      log.printf("Can't open Inp_fil_file [%s]\n", st.input_name.c_str());
      return 1;
    }
  }
  LineReader lines(inp);
  bool failed = false;
  Component form;  // the form's fields keep their texts from one component to the next
  for (;;) {
    Component c;
    if (!from_file) {
      if (read_form_row(kit, form) == FormEnd::quit) {
        // Appending later puts the new lines in the place of this end mark.
        if (!append_to_table(table_name, "\x1A")) {
          log.printf("Can't write Spec_file [%s]\n", table_name.c_str());
          failed = true;
        }
        break;
      }
      c = form;
    } else {
      std::string line;
      const LineReader::Status s = lines.next(line);
      if (s == LineReader::Status::end) break;
      if (s == LineReader::Status::error) {
        log.printf("Can't read Inp_fil_file [%s]\n", st.input_name.c_str());
        failed = true;
        break;
      }
      const std::vector<std::string_view> w = words(line);
      if (s == LineReader::Status::line && w.empty()) continue;  // a blank line adds nothing
      if (s == LineReader::Status::too_long || !words_fit(w)) {
        log_skipped_line(log, st.input_name, lines.number(),
                         s == LineReader::Status::too_long ? format("longer than %zu characters", kLineChars)
                                                           : format("a word longer than %zu characters", kFieldChars));
        failed = true;
        continue;
      }
      c = component_from_words(w);
    }

    std::string message;
    bool stop = false;
    if (std::optional<std::string> refused = add_refusal(c)) {
      message = std::move(*refused);
    } else {
      const Command cmd = archiver_command(st.pack, lib_dir, c);
      show_text(kit, kCommandRow, 0, cmd.text);
      if (const int status = dos::run_command(cmd.words); status != dos::kCommandOk) {
        message = failed_archiver(st.pack, c, status, "; not added");
      } else if (std::string line = std::exchange(end_last_line, false) ? "\n" : "";
                 !append_to_table(table_name, line.append(table_line(c)).append("\n"))) {
        message = format("Can't write Spec_file [%s]\n", table_name.c_str());
        stop = true;
      }
    }
    drvclient::ts_init(kit.d);
    if (!message.empty()) {
      log.write(message);
      log.flush();
      failed = true;
      // It stays on the screen while the next component is typed.
      show_text(kit, kMessageRow, 0, std::string_view(message).substr(0, std::min<std::size_t>(message.size() - 1, 79)));
    }
    if (stop) break;
  }
  return failed ? 1 : 0;
}

class Program {
 public:
  int run(const RunState& st, dos::ReportLog& log) {
    drvclient::ui_graph_mode(kit_, 16);
    drvclient::ui_title_box(kit_, kTitle, kRelease, kCredit1, kCredit2, kYear);
    // The form draws with the driver's own text calls: the kit leaves the title page for the text
    // screen first, so that no later kit call clears what the form has drawn.
    drvclient::ensure_text_mode(kit_);
    drvclient::ts_init(pc_.d);
    const int status = run_modes(kit_, st, log);
    drvclient::ui_graph_mode(kit_, -1);
    return status;
  }

 private:
  // Must stay declared before kit_, which refers to a part of it and is initialised in the order
  // of declaration.
  drvclient::ProgramPc pc_;
  drvclient::Kit& kit_ = pc_.kit;
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args, RunState& st) {
  std::size_t i = 1;
  for (; i < args.size() && args[i].starts_with("-"); ++i) {
    const std::string& a = args[i];
    if (a == "-pkarc") {
      st.unpack = kPkxarc;
      st.pack = kPkarc;
    } else if (a == "-a") {
      st.add_mode = true;
    } else if (a == "-h") {
      return {0, std::string("-pkarc\t\t\tБерется компрессор PKARC (поумлчанию PKZIP);\n"
                             "-a\t\t\tРежим добавления библиотеки;\n"_cp866) +
                     kUsage};
    } else {
      return {1, format("Illegal switch [%s]\n", a.c_str()) + kUsage};
    }
  }
  for (std::string* name : {&st.input_name, &st.fil_name}) {
    if (i >= args.size()) break;
    *name = args[i++];  // any length the system takes (an absolute path)
  }
  return {};
}

int run_modes(drvclient::Kit& kit, const RunState& st, dos::ReportLog& log) {
  const std::optional<std::string> system_file = dos::read_file(drvclient::kSystemFile, dos::kDriverSystemFileLimit);
  if (!system_file) {
    log.write("Не найден файл [ZAVRDRV.SYS]\n"_cp866);
    return 1;
  }
  // The look-up asks for its text through a callback, which hands over the file already read,
  // whatever name and size it is given.
  const std::optional<std::string> lib_dir =
      strokefont::lookup_key("LIB", [&](std::string_view, std::size_t) { return system_file; });
  if (!lib_dir) {
    log.write("В файле 'ZAVRDRV.SYS' нет ключевого слова 'LIB'\n"_cp866);
    return 1;
  }
  // Joined without a separator, so the LIB value must end in its own backslash: "\LIB\" gives
  // "\LIB\KTARC.TBL".
  const std::string table_name = *lib_dir + std::string(kTableName);
  return st.add_mode ? add_mode(kit, st, *lib_dir, table_name, log) : extract_mode(st, *lib_dir, table_name, log);
}

int run_ktarc(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);  // names are used as they stand
  RunState st;
  const CommandLine cl = parse_command_line(args, st);
  if (cl.exit_status) {
    dos::con_write(cl.output);
    dos::con_flush();
    return *cl.exit_status;
  }
  dos::ReportLog log;
  if (!log.open(kLogName, {st.input_name})) {
    dos::con_printf("Can't open Error File [KTARC.ERR]%s\n", log.own_refusal().c_str());
    dos::con_flush();
    return 1;
  }
  int status = std::make_unique<Program>()->run(st, log);
  const bool log_written = log.close();
  if (status != 0) log.echo_to_console(kLogName);  // the screen that showed them is gone
  if (!log_written) {
    dos::con_write("Can't write Error File [KTARC.LOG]\n");
    status = 1;
  }
  dos::con_flush();
  return status;
}

}  // namespace ktarc

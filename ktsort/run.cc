#include "ktsort/run.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>

#include "dos/clock.h"
#include "dos/codepage.h"
#include "dos/console.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "dos/output_file.h"
#include "dos/path.h"
#include "dos/report_log.h"
#include "dos/samefile.h"
#include "drvclient/field_editor.h"
#include "drvclient/program_pc.h"
#include "ktsort/pass.h"
#include "plot/plot.h"

namespace ktsort {

using namespace dos::literals;
using dos::format;

namespace {

constexpr const char* kLogName = "KTSORT.LOG";

std::string help_text() { return "-s\tИмя алгоритма [SORT-C, SORT, Bubble, Bub-C, U_Bub, U_BubC]\n"_cp866; }

// A whole number 1 .. kMaxRecordsLimit.
std::optional<uint64_t> parse_count(const std::string& s) {
  // The digit test and the length cap keep std::stoull from throwing: the largest text that gets
  // through, 9999999999999, fits in 64 bits.
  if (s.empty() || s.size() > 13 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const uint64_t v = std::stoull(s);
  if (v < 1 || v > kMaxRecordsLimit) return std::nullopt;
  return v;
}

class Session {
 public:
  Session(drvclient::Kit& kit, RunState st) : kit_(kit), st_(std::move(st)) {}

  int run() {
    drvclient::ui_title_box(kit_, "KT-SORT", "4.504", "Pen-travel optimiser for plot files",
                            "Every pen's records in the order of the shortest idle travel", "1992");
    switch (ask_file_names(s_, st_.names)) {
      case NamesAnswer::given: break;
      case NamesAnswer::escaped: return fatal("До свидания!"_cp866);
      case NamesAnswer::input_ended:
        return fatal("End of standard input at the file-name prompt; nothing written (give the names on the "
                     "command line)\n");
    }
    if (!log_.open(kLogName, {st_.names.input}))
      return fatal(format("Can't open [%s]%s\n", kLogName, log_.own_refusal().c_str()));
    if (Error e = open_files()) return fatal(*e);
    st_.algorithm = choose_algorithm(s_, st_.algorithm, st_.algorithm_given);
    log_time();
    if (Error e = count()) return fatal(*e);
    for (int p = 1; p < kPens; ++p) {
      if (counting_.stats[static_cast<std::size_t>(p)].primitive_count == 0) continue;
      if (Error e = sort_and_write(p)) return fatal(*e);
    }
    const bool written = out_sink_->flush();
    out_sink_.reset();
    if (!written || !out_.commit()) return fatal(format("Can't write [%s]\n", output_shown().c_str()));
    log_time();
    if (!log_.close()) return fatal(format("Can't write [%s]\n", kLogName));
    show_status(s_, kStatusPressKey, false);
    dos::get_key();
    drvclient::ui_graph_mode(kit_, -1);
    // Records not in the output are no secret of the log: KTSERV and KTPHOTO draw those before the first
    // PEN with pen 1, this output has none of them.
    dos::con_write(left_out_);
    return 0;
  }

 private:
  std::string input_shown() const { return shown_name(st_.names, false); }
  std::string output_shown() const { return shown_name(st_.names, true); }

  // The input, the output (refused when it is the input itself, which the plot would replace, or the log,
  // which would be written into the plot), and the header and layer table copied across.
  Error open_files() {
    in_ = dos::open_file(st_.names.input, "rb");
    if (!in_) return format("Can't open [%s]\n", input_shown().c_str());
    if (const auto out_id = dos::file_id(st_.names.output)) {
      if (out_id == dos::file_id(in_.get()))
        return format("Input and output are the same file [%s]\n", output_shown().c_str());
      if (out_id == dos::file_id(kLogName))
        return format("Output and log are the same file [%s]\n", output_shown().c_str());
    }
    // The passes read the records once more per pen: a plot cut short is refused before the output is opened.
    {
      plot::ByteSource whole(in_.get());
      const plot::ReadStatus s = plot::check_plot(whole);
      if (s.cut_short()) return cut_short(s);
      if (s.code == plot::ReadCode::IoError) return std::string("Read error in the input file\n");
    }
    std::rewind(in_.get());
    out_ = dos::OutputFile::open(st_.names.output);
    if (!out_) return format("Can't open [%s]%s\n", output_shown().c_str(), out_.own_refusal().c_str());
    out_sink_ = std::make_unique<plot::ByteSink>(out_.get());
    in_source_ = std::make_unique<plot::ByteSource>(in_.get());
    if (Error e = read_head(*in_source_, head_, out_sink_.get())) return e;
    data_start_ = in_source_->offset();
    return std::nullopt;
  }

  void log_time() { log_.printf("Время: %s\n"_cp866, dos::ctime_text(dos::dos_now()).c_str()); }

  void log_report_header() { log_.printf(" %s\n %s\n", kReportHeader.data(), kReportRule.data()); }

  // The counting pass and the report of it; the records left out and why.
  Error count() {
    counting_ = start_counting(head_);
    if (Error e = count_pass(*in_source_, head_, st_.max_records, counting_)) return e;
    log_report_header();
    show_report(s_, true, counting_.stats, head_.pen_used[16]);
    const LeftOut& l = counting_.left_out;
    const auto left = [&](uint64_t n, const char* why) {
      if (n == 0) return;
      const std::string line = format("Пропущено записей: %llu (%s).\n"_cp866, static_cast<unsigned long long>(n), why);
      log_.write(line);
      left_out_ += line;
    };
    left(l.outside_window, "вне окна чертежа"_cp866);
    left(l.no_pen, "до первой записи PEN или на карандаше 0"_cp866);
    left(l.unnamed_pen, "на карандаше, не названном ни одним слоем"_cp866);
    left(l.pen_above_16, "на карандаше больше 16"_cp866);
    in_source_.reset();
    in_.close();
    log_report_header();
    return std::nullopt;
  }

  Error sort_and_write(int pen) {
    show_status(s_, kStatusOptimising, false);
    dos::File in = dos::open_file(st_.names.input, "rb");
    if (!in || std::fseek(in.get(), static_cast<long>(data_start_), SEEK_SET) != 0)
      return format("Can't open [%s]\n", input_shown().c_str());
    PenStats& stats = counting_.stats[static_cast<std::size_t>(pen)];
    PenRecords records;
    records.reserve(stats.primitive_count);
    {
      plot::ByteSource src(in.get());
      if (Error e = store_pass(src, head_, pen, records)) return e;
    }
    Ordering order;
    try {
      order = sort_pen(records.table, kAlgorithms[static_cast<std::size_t>(st_.algorithm)], head_.corner(), stats,
                       progress(pen, records.table.size()));
    } catch (const std::bad_alloc&) {
      return out_of_memory(pen);
    }
    show_pen_row(s_, kNormal, true, pen, stats);
    show_status(s_, kStatusWriting, true);
    write_pen(*out_sink_, pen, records, order);
    if (!out_sink_->flush()) return format("Can't write [%s]\n", output_shown().c_str());
    return std::nullopt;
  }

  // The progress display of the algorithm; above the classic limit of records an update that comes
  // within 50 ms of the one shown before is left out.
  Progress progress(int pen, std::size_t records) {
    const bool whole_row = kAlgorithms[static_cast<std::size_t>(st_.algorithm)].progress == ProgressShown::whole_row;
    const bool throttled = records > kDefaultMaxRecords;
    // The closure keeps the time of the last update shown, and dropped updates don't move it: of
    // updates at 0, 30 and 60 ms, the first and third appear. A dropped final update does no harm,
    // since sort_and_write shows the finished row itself. It captures this, so it must not outlive
    // the session.
    return [this, pen, whole_row, throttled, shown = std::chrono::steady_clock::time_point{}](
               const PenStats& p) mutable {
      if (throttled) {
        const auto now = std::chrono::steady_clock::now();
        if (now - shown < std::chrono::milliseconds(50)) return;
        shown = now;
      }
      if (whole_row) {
        show_pen_row(s_, kHighlight, false, pen, p);
      } else {
        show_pen_progress(s_, kHighlight, pen, p);
      }
    };
  }

  // The fatal stop: the message to the log while there is one, the bell, the screen restored, and the
  // message on the console. The output is not replaced: the old file stays as it was.
  int fatal(const std::string& message) {
    const bool logged = log_.is_open();
    if (logged) {
      log_.write_line(message);
      log_.close();
    }
    drvclient::ring_bell(kit_);
    drvclient::ui_graph_mode(kit_, -1);
    dos::con_write(message.ends_with('\n') ? message : message + "\n");
    return 1;
  }

  drvclient::Kit& kit_;
  RunState st_;
  dos::ReportLog log_;
  Screen s_{kit_, log_};
  dos::File in_;
  dos::OutputFile out_;
  std::unique_ptr<plot::ByteSource> in_source_;
  std::unique_ptr<plot::ByteSink> out_sink_;
  PlotHead head_;
  uint64_t data_start_ = 0;
  Counting counting_;
  std::string left_out_;  // the lines of the records left out, for standard output at the end
};

}  // namespace

// Switches come first, and the first argument without a dash ends them. Only the prefix is
// compared, the value is the next argument, and a repeated switch overrides the earlier one. For
// "-s SORT a.plt b.plt" the loop leaves i at 3, and the two names follow. An empty exit_status
// tells the caller to go on.
CommandLine parse_command_line(const std::vector<std::string>& args, RunState& st) {
  std::size_t i = 1;
  for (; i < args.size() && args[i].starts_with("-"); ++i) {
    const std::string& a = args[i];
    if (a.starts_with("-s")) {
      // A missing value and an unknown name both end in the help text; the bound is tested before
      // args[i + 1] is read.
      const std::optional<int> k = i + 1 < args.size() ? find_algorithm(args[i + 1]) : std::nullopt;
      if (!k) return {1, help_text()};  // a run that writes nothing is no success
      st.algorithm = *k;
      st.algorithm_given = true;
      ++i;
    } else if (a.starts_with("-n")) {
      const std::optional<uint64_t> n = i + 1 < args.size() ? parse_count(args[i + 1]) : std::nullopt;
      if (!n) return {1, kUsage};
      st.max_records = *n;
      ++i;
    } else if (a.starts_with("-h")) {
      return {0, help_text()};
    } else {
      return {1, format("Illegal switch [%s]\n", dos::utf8_to_cp866(a).c_str()) + kUsage};
    }
  }
  if (i < args.size()) st.names.input = args[i++], st.names.given = 1;
  if (i < args.size()) st.names.output = args[i++], st.names.given = 2;
  return {};
}

int run_session(drvclient::Kit& kit, RunState state) { return Session(kit, std::move(state)).run(); }

int run_ktsort(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);  // names are used as they stand
  RunState st;
  const CommandLine cl = parse_command_line(args, st);
  // Decided before the screen is set up, so help and usage errors never switch to graphics mode.
  if (cl.exit_status) {
    dos::con_write(cl.output);
    dos::con_flush();
    return *cl.exit_status;
  }
  drvclient::ProgramPc pc;
  drvclient::ui_graph_mode(pc.kit, 16);
  const int status = run_session(pc.kit, std::move(st));
  dos::con_flush();
  return status;
}

}  // namespace ktsort

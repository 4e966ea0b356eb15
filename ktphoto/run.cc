#include "ktphoto/run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dos/codepage.h"
#include "dos/command.h"
#include "dos/console.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "dos/output_file.h"
#include "dos/path.h"
#include "dos/report_log.h"
#include "dos/samefile.h"
#include "dos/textfile.h"
#include "drvclient/program_pc.h"
#include "drvclient/screen.h"
#include "drvclient/thunks.h"
#include "ktphoto/config_screen.h"
#include "ktphoto/menu.h"
#include "ktphoto/preview.h"
#include "ktphoto/records.h"
#include "ktphoto/screen.h"
#include "ktphoto/slide_editor.h"
#include "ktphoto/tape/output.h"
#include "plot/plot.h"

namespace ktphoto {
namespace {

using dos::format;

using namespace dos::literals;

// A whole decimal integer within 16 bits.
std::optional<int16_t> parse_int16(const std::string& s) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno != 0 || v < INT16_MIN || v > INT16_MAX) return std::nullopt;
  return static_cast<int16_t>(v);
}

// The report log, "<report>.LOG", for the steps that write to it.
class ReportFile : public tape::ReportLog {
 public:
  bool open(const std::string& name) { return log_.open(name); }
  std::string own_refusal() const { return log_.own_refusal(); }
  void write(std::string_view text) override { log_.write(text); }
  bool holds_something() const { return log_.holds_something(); }
  void flush() { log_.flush(); }
  bool close() { return log_.close(); }  // false when anything could not be written

 private:
  dos::ReportLog log_;
};

// The keys the program waits for: the report log is put on the disk first, so that the user can look
// at it while the program waits.
class LogFlushingKeys : public dos::Keyboard {
 public:
  explicit LogFlushingKeys(ReportFile& log) : log_(log), keys_(dos::set_keyboard(this)) {}
  LogFlushingKeys(const LogFlushingKeys&) = delete;
  LogFlushingKeys& operator=(const LogFlushingKeys&) = delete;
  ~LogFlushingKeys() override { dos::set_keyboard(keys_); }
  int get_key() override {
    log_.flush();
    return keys_->get_key();
  }
  bool key_ready() override { return keys_->key_ready(); }
  bool keys_ended() override { return keys_->keys_ended(); }
  bool input_ended() const override { return keys_->input_ended(); }

 private:
  ReportFile& log_;
  dos::Keyboard* keys_;  // the front-end's
};

// The record conversion draws straight into the output layer.
class OutputPrimitives : public Primitives {
 public:
  explicit OutputPrimitives(tape::Output& out) : out_(out) {}
  void line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override {
    out_.draw_line(colour, width, x1, y1, x2, y2);
  }
  void arc(int16_t colour, int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) override {
    out_.draw_arc(colour, width, xc, yc, r, a0, a1);
  }
  void flash(int16_t colour, int16_t number, int16_t x, int16_t y, int16_t mode) override {
    out_.flash(colour, number, x, y, mode);
  }

 private:
  tape::Output& out_;
};

void trace(std::string_view cp866) { dos::con_write(cp866); }

// Paper sheets (width × height, the sheet's millimetres × 25): A4, A3, A2, A1, A0.
constexpr double kSheets[5][2] = {{5250, 7425}, {10500, 7425}, {14850, 10500}, {21025, 14850}, {29725, 21025}};

// The name prompts show these until a name is typed; they are no names.
constexpr std::string_view kInputPlaceholder = "Input  File";
constexpr std::string_view kOutputPlaceholder = "Output File";

// The lines of a message without their line ends, for the screen.
std::vector<std::string> message_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::string line(text.substr(0, text.find('\n')));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

class Program {
 public:
  explicit Program(RunState state)
      : st_(std::move(state)), s_(kit_) {
    s_.log_hint = [this]() -> std::string { return log_.holds_something() ? st_.report_name : std::string(); };
  }

  [[noreturn]] void run() {
    std::string refused;
    strokefont::load_font(glyphs_, dos::read_file, &refused);
    strokefont::load_width_table(widths_, dos::read_file, &refused);
    if (!refused.empty()) {  // before the screen and the report log: the reason goes to standard output
      dos::con_write(refused);
      dos::con_flush();
      std::exit(1);
    }
    drvclient::ui_graph_mode(kit_, 16);
    drvclient::ui_title_box(kit_, kProgramTitle, "4.507", "Photoplotter tape converter",
                            "PLT files to photoplotter control tapes", "1992");
    if (st_.no_menu) {
      open_report();
      convert();
      finish(false, status_);
    }
    MenuActions a;
    a.report_name = [this] { return st_.report_name; };
    a.begin_round = [this] { st_.layers_done = 0; };
    a.open_report = [this] { open_report(); };
    a.configure = [this] { configure(); };
    a.edit_apertures = [this] {
      if (Error e = edit_apertures(s_, slide_, config_, log_, st_.report_name, places_)) fatal(*e);
    };
    a.convert = [this] { convert(); };
    a.set_report_name = [this](const std::string& name) {
      st_.report_name = name;
      report_open_ = false;
    };
    run_main_menu(s_, a);
    finish(false, 0);
  }

 private:
  RunOverrides command_line_overrides() const {
    RunOverrides o;
    if (st_.shift_given) o.shift = FieldShift{st_.shift_x, st_.shift_y};
    o.plotter_type = st_.plotter_type;
    o.output_unit_text = st_.output_unit_text;
    return o;
  }

  // The files of the run that an output must not be: the configuration and the slide wherever they may
  // be read from, the plot once it is named, and the report log once it is open.
  std::vector<std::string> files_read(bool plot_named) const {
    std::vector<std::string> names;
    for (const char* ext : {"CFP", "SLD"})
      for (std::string& n : own_file_names(places_, st_.report_name, ext)) names.push_back(std::move(n));
    if (plot_named) names.push_back(st_.input_name);
    if (report_open_) names.push_back(st_.report_name + ".LOG");
    return names;
  }

  // The message for an output `what` named `name` that is one of `others` (by file identity, so that
  // another spelling or a link is caught too), or none.
  static Error same_file_error(const char* what, const std::string& name, const std::vector<std::string>& others) {
    const std::optional<dos::FileId> id = dos::file_id(name);
    if (!id) return std::nullopt;  // a file still to be made is none of them
    for (const std::string& other : others)
      if (dos::file_id(other) == id)
        return format("%s [%s] is the same file as [%s]\n", what, name.c_str(), other.c_str());
    return std::nullopt;
  }

  void open_report() {
    if (report_open_) return;
    const std::string name = st_.report_name + ".LOG";
    // Opening the log (or, with both names given, the tape later) would destroy an input: refused
    // before anything is written.
    std::vector<std::string> inputs = files_read(st_.names_given >= 1);
    Error clash = same_file_error("Report-File", name, inputs);
    if (!clash && st_.names_given >= 2) clash = same_file_error("PLO-File", st_.output_name, inputs);
    if (!clash && st_.names_given >= 2) clash = same_file_error("Report-File", name, {st_.output_name});
    if (clash) stop_without_log(*clash);
    log_.close();
    if (!log_.open(name))
      stop_without_log(format("Can't open Report-File [%s]%s\n", name.c_str(), log_.own_refusal().c_str()));
    report_open_ = true;
    if (Error e = load_slide(s_, slide_, log_, st_.report_name, places_)) fatal(*e);
    if (Error e = load_config(s_, config_, log_, st_.report_name, places_, overrides_)) fatal(*e);
  }

  [[noreturn]] void stop_without_log(const std::string& message) {
    drvclient::ui_graph_mode(kit_, -1);
    dos::con_write(message);
    end(1);
  }

  void configure() {
    ConfigScreen c{config_, log_, st_.full_report, st_.window.xmin, st_.window.ymin};
    if (Error e = ktphoto::configure(s_, c, st_.report_name, places_, overrides_)) fatal(*e);
    // The sub-screen hid the preview under -l: it stays off for this run, the file keeps its setting.
    if (st_.full_report) preview_off_ = true;
  }

  // Name prompts, the plot header and the layer table; false when the user cancelled.
  bool select_plot() {
    drvclient::ts_init(d_);
    draw_header(s_);
    put_text(s_, -1, 6, 2, "           Pen  Layer     Name                  Pen  Layer     Name");
    put_text(s_, -1, 7, 2, "           ---  -----    ------                 ---  -----    ------");
    if (st_.names_given < 2 && !st_.no_menu) {
      if (!prompt_names()) return false;
    } else {  // the names alone, in the places of the prompts' fields
      put_text(s_, -1, 23, 19, format("%-12.12s", st_.input_name.c_str()));
      put_text(s_, -1, 23, 62, format("%-12.12s", st_.output_name.c_str()));
    }
    st_.names_given = 0;
    read_plot_header();
    put_text(s_, 2, 25, 6, format("                     Протокол работы в %s.LOG."_cp866, st_.report_name.c_str()));
    log_.flush();
    return true;
  }

  bool prompt_names() {
    for (;;) {
      if (!prompt_name(5, "Имя PLT файла:"_cp866, 19, st_.input_name, kInputPlaceholder)) return false;
      if (st_.input_name.find('.') == std::string::npos) st_.input_name += ".PLT";
      put_text(s_, -1, 23, 19, format("%-12.12s", st_.input_name.c_str()));
      if (prompt_name(48, "Имя PLO файла:"_cp866, 62, st_.output_name, kOutputPlaceholder)) return true;
    }
  }

  // One name prompt on line 23; false on Esc. The placeholder (or nothing) is no name: the bell, and
  // the prompt again.
  bool prompt_name(int column, std::string_view label, int field, std::string& name, std::string_view placeholder) {
    for (;;) {
      put_text(s_, 11, 23, column, label);
      put_text(s_, -1, 23, field, name);
      drvclient::ui_goto(kit_, 23, field);
      edit_field(s_, name, 12, EditMode::any_text);
      // typed over a longer text, the field would still show that text's tail
      put_text(s_, -1, 23, field, format("%-12.12s", name.c_str()));
      if (s_.last_key == 27) return false;
      if (!name.empty() && name != placeholder) return true;
      bell(s_);
    }
  }

  void read_plot_header() {
    dos::File f = dos::open_file(st_.input_name, "rb");
    if (!f) fatal(format("Can't open PLT-File [%s]\n", st_.input_name.c_str()));
    plot::ByteSource in(f.get());
    plot::PltHeader h;
    std::vector<plot::PltLayer> layers;
    const plot::ReadStatus head = plot::Reader(in).read_header(h, layers);
    if (head.code == plot::ReadCode::BadMagic) fatal("Input File is not PLT-file\n");
    if (head.code == plot::ReadCode::BadVersion) fatal("Illegal vers. ZAVR not 1.31, 2.0, 3.0 or not 4.50\n");
    if (!head.ok()) refuse_plot(head);
    st_.window = {h.xmin, h.ymin, h.xmax, h.ymax};
    for (std::size_t k = 0; k < layers.size(); ++k) {
      const plot::PltLayer& l = layers[k];
      const std::string name = l.name_string();
      const uint8_t colour = l.pen;
      if (name.starts_with("DRILL")) st_.drill_layer = colour;
      if (colour >= 1 && colour <= 15) st_.layer_enabled[colour] = true;
      const int place = static_cast<int>(k % 24), line = 9 + place % 12;
      const bool right = place >= 12;
      put_text(s_, 7, line, right ? 49 : 12, format("%3d", colour));
      put_text(s_, 7, line, right ? 56 : 19, format("%2x", l.layer));
      put_text(s_, 7, line, right ? 64 : 27, name);
    }
    st_.records_start = in.offset();
    // Every layer reads the records again from here: a plot cut short is refused before a tape is begun,
    // not converted as far as each pass goes.
    if (const plot::ReadStatus records = plot::check_records(in); records.cut_short() ||
                                                                  records.code == plot::ReadCode::IoError)
      refuse_plot(records);
  }

  // A plot that ends inside its header, layer table or a record, or cannot be read.
  [[noreturn]] void refuse_plot(const plot::ReadStatus& s) {
    if (!s.cut_short()) fatal(format("Can't read PLT-File [%s]\n", st_.input_name.c_str()));
    fatal(format("Input File [%s] %s\n", st_.input_name.c_str(), plot::describe_cut(s).c_str()));
  }

  void propose_scale() {
    const double w = double(st_.window.xmax) - st_.window.xmin, h = double(st_.window.ymax) - st_.window.ymin;
    int16_t& paper = config_.setting(Setting::paper_size);
    paper = static_cast<int16_t>(paper % 5);
    const int sheet = paper < 0 ? 0 : paper;
    for (;;) {
      if (!st_.scale_given) {
        // A window of no size (one point) or stored the wrong way round fits no sheet: the proposal is
        // 1, not an infinite or negative scale that Enter could never take.
        const double fit = std::min(kSheets[sheet][0] / w, kSheets[sheet][1] / h);
        const std::string proposal = format("%2.3f", std::isfinite(fit) && fit > 0 ? fit : 1.0);
        put_text(s_, 7, 23, 31, format("Scale:%-10.10s", proposal.c_str()));
        put_text(s_, 11, 23, 31, "Scale:");
        std::string typed;
        // Enter without typing takes the proposal as shown.
        const int count = edit_field(s_, typed, 7, EditMode::number);
        st_.scale = text_to_double(count > 0 ? typed : proposal);
        if (st_.scale != 1.0) tape::log_printf(log_, "*** Масштаб [%3.3f]\n"_cp866, st_.scale);
      }
      put_text(s_, 7, 23, 31, format("Scale:%-10s", format("%2.3f", st_.scale).c_str()));
      if (st_.scale > 0) return;
      bell(s_);
    }
  }

  // Says on the screen (colour 4, its last line on line 22, at most three lines) what stopped or failed,
  // and keeps it for the end of a run without menu, which ends with status 1 and the messages on
  // standard output.
  void report_failure(const std::string& message) {
    log_.write(message);
    const std::vector<std::string> lines = message_lines(message);
    const size_t shown = std::min<size_t>(lines.size(), 3);
    for (size_t k = 0; k < shown; ++k)
      put_text(s_, kLogHintColour, static_cast<int>(23 - shown + k), 1, lines[lines.size() - shown + k].substr(0, 79));
    log_.flush();
    failures_ += message;
    status_ = 1;
  }

  void convert() {
    if (!select_plot()) return;
    if (Error e = same_file_error("PLO-File", st_.output_name, files_read(true))) fatal(*e);
    if (st_.layers_done == 0) propose_scale();
    if (Error e = tape::Output(config_, slide_, log_).check_range(conversion())) {
      // A refusal of this conversion alone: the menu comes back once the message has been read.
      bell(s_);
      report_failure(*e);
      end_pause(s_, st_.no_menu);
      return;
    }
    const bool preview_on = config_.param(Param::view_conversion) == 1 && !preview_off_;
    switch (write_tape(preview_on)) {
      case PassEnd::unknown_kind: {
        if (kit_.text_mode_flag == 0) KitCanvas(kit_, {}).leave_graphics();  // a preview stopped half-way
        // An unfinished tape must not reach a plotter: it was dropped, and an old tape stays as it was.
        report_failure(format("Unknown record kind in [%s]: PLO-File [%s] not written\n", st_.input_name.c_str(),
                              st_.output_name.c_str()));
        end_pause(s_, st_.no_menu);
        return;
      }
      case PassEnd::end_of_file: break;
    }
    const size_t failures_before = failures_.size();
    post_process();
    // The preview has paused already, before a failure of the post-processing was shown.
    if (!preview_on || failures_.size() > failures_before) end_pause(s_, st_.no_menu);
  }

  tape::Conversion conversion() const {
    tape::Conversion conv;
    conv.output_name = st_.output_name;
    conv.window = st_.window;
    conv.scale = st_.scale;
    conv.drill_layer = st_.drill_layer;
    return conv;
  }

  // The passes over the plot into the tape; the tape is closed on return.
  PassEnd write_tape(bool preview_on) {
    KitCanvas canvas(kit_, [this] { pc_.front->progress(); });
    ScreenPreview preview(canvas, slide_, [this] {
      if (!st_.no_menu) dos::get_key();
    });
    tape::Output out(config_, slide_, log_, preview_on ? &preview : nullptr,
                     [](const std::vector<std::string>& w) { return dos::run_command(w); });
    if (Error e = out.open_output(conversion())) fatal(*e);

    OutputPrimitives prims(out);
    for (int16_t p = 1; p <= 15; ++p) {
      if (!st_.layer_enabled[p]) continue;
      if (st_.full_report) dos::con_printf("--> Выводим слой [%d]\n"_cp866, p);
      dos::File f = dos::open_file(st_.input_name, "rb");
      if (!f) fatal(format("Can't open PLT-File [%s]\n", st_.input_name.c_str()));
      if (std::fseek(f.get(), static_cast<long>(st_.records_start), SEEK_SET) != 0)
        fatal(format("Can't open PLT-File [%s]\n", st_.input_name.c_str()));
      plot::ByteSource in(f.get());
      out.begin_layer(p);
      st_.layers_done += 1;
      LayerPass pass{config_, slide_, prims, log_, trace, glyphs_, widths_, st_.window, p, st_.full_report};
      // An unknown record kind ends the run.
      if (convert_records(pass, in) == PassEnd::unknown_kind) return PassEnd::unknown_kind;
    }
    if (Error e = out.end_pass()) fatal(*e);
    return PassEnd::end_of_file;
  }

  // Runs one command of the post-processing, logged and shown at line 24. What it prints is caught:
  // when it fails, its last words are the reason reported. False when it failed.
  bool run_logged(const std::string& text, const std::vector<std::string>& words) {
    log_.write(text + "\n");
    put_text(s_, 2, 24, 1, text);
    log_.flush();
    std::string said;
    dos::ConsoleSink previous =
        dos::set_console_sink([&said](dos::ConStream, std::string_view t) { said.append(t); });
    const int status = dos::run_command(words);
    dos::set_console_sink(std::move(previous));
    if (status == dos::kCommandOk) {
      dos::con_write(said);
      return true;
    }
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    const std::string reason = said.empty() ? format("exit status %d", status) : said.substr(said.rfind('\n') + 1);
    report_failure(format("Command failed [%s]: %s\n", text.c_str(), reason.c_str()));
    return false;
  }

  void post_process() {
    const std::string tmp = st_.report_name + ".TMP";
    if (config_.param(Param::post_filter) == 1 && config_.post_filter_command.find("NO") == std::string::npos) {
      if (run_logged(format("copy %s %s.TMP /b", st_.output_name.c_str(), st_.report_name.c_str()),
                     {"copy", st_.output_name, tmp, "/b"})) {
        // The filter writes a new file that replaces the tape only when the filter succeeds: after a
        // failure the tape stays as converted.
        dos::OutputFile filtered = dos::OutputFile::open(st_.output_name);
        if (!filtered)
          report_failure(
              format("Can't open PLO-File [%s]%s\n", st_.output_name.c_str(), filtered.own_refusal().c_str()));
        else if (run_logged(format("%s %s.TMP %s", config_.post_filter_command.c_str(), st_.report_name.c_str(),
                                   st_.output_name.c_str()),
                            {config_.post_filter_command, tmp, filtered.written_path()}) &&
                 !filtered.commit())
          report_failure(format("Can't write PLO-File [%s]\n", st_.output_name.c_str()));
      }
    }
    if (config_.setting(Setting::output_device) % 2 == 1) {
      const std::string port(selected_text(config_, Setting::port));
      run_logged(format("copy %s %s /b", st_.output_name.c_str(), port.c_str()), {"copy", st_.output_name, port, "/b"});
    }
  }

  // Every line of the message is cut to the 79 columns of a screen line.
  [[noreturn]] void fatal(const std::string& message) {
    std::string text;
    for (size_t at = 0; at < message.size();) {
      const size_t end = std::min(message.find('\n', at), message.size());
      text += message.substr(at, std::min<size_t>(end - at, 79)) + "\n";
      at = end + 1;
    }
    log_.write(text);
    failures_ += text;
    finish(true, 1);
  }

  // The end: the bell, the screen given back, then what stopped the run on standard output (the
  // screen is gone, the report log may not be looked at).
  [[noreturn]] void finish(bool bell_first, int status) {
    if (bell_first) bell(s_);
    drvclient::ui_graph_mode(kit_, -1);
    if (st_.no_menu || status != 0) dos::con_write(failures_);
    end(status);
  }

  [[noreturn]] void end(int status) {
    if (!log_.close()) {
      dos::con_printf("Can't write Report-File [%s.LOG]\n", st_.report_name.c_str());
      status = 1;
    }
    dos::con_flush();
    std::exit(status);
  }

  RunState st_;
  RunOverrides overrides_ = command_line_overrides();  // a field the Configure screen changes drops out
  drvclient::ProgramPc pc_;
  drvclient::Drivers& d_ = pc_.d;
  drvclient::Kit& kit_ = pc_.kit;
  Screen s_;
  PhotoConfig config_;
  Slide slide_ = builtin_slide();
  strokefont::GlyphTable glyphs_ = strokefont::builtin_glyphs();
  strokefont::WidthTable widths_ = strokefont::builtin_width_table();
  ReportFile log_;
  LogFlushingKeys keys_{log_};
  bool report_open_ = false;
  bool preview_off_ = false;  // Configure hid the preview under -l
  std::string failures_;      // what failed or stopped, for standard output at the end
  int status_ = 0;            // 1 once something failed
  Places places_;
};

// A command-line word in cp866: UTF-8 from a terminal is converted, anything else is taken as cp866.
std::string as_cp866(const std::string& word) {
  for (size_t i = 0; i < word.size();) {
    char32_t c;
    const size_t n = dos::detail::decode_utf8(word, i, c);
    if (n == 0) return word;
    i += n;
  }
  return dos::utf8_to_cp866(word);
}

// Latin and Cyrillic small letters of cp866 made capitals.
std::string upper_cp866(std::string text) {
  for (char& ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 'a' && b <= 'z') ch = static_cast<char>(b - 0x20);
    else if (b >= 0xA0 && b <= 0xAF) ch = static_cast<char>(b - 0x20);  // а..п
    else if (b >= 0xE0 && b <= 0xEF) ch = static_cast<char>(b - 0x50);  // р..я
  }
  return text;
}

// The largest output unit -u takes (micrometres): a decimetre a step.
constexpr double kMaxUnit = 100000;

}  // namespace

std::optional<int16_t> plotter_by_name(std::string_view cp866) {
  static const struct {
    const char* name;  // capitals, cp866
    int16_t type;
  } kNames[] = {
      {"EMMA-2", kEmma2}, {"КПА-1200"_cp866, kKpa1200}, {"KPA-1200", kKpa1200}, {"МИНСК"_cp866, kMinsk},
      {"MINSK", kMinsk},  {"E-2", kE2},                 {"E-30", kE30},         {"ADMAP", kAdmap},
  };
  const std::string upper = upper_cp866(std::string(cp866));
  for (const auto& n : kNames)
    if (upper == n.name) return n.type;
  return std::nullopt;
}

CommandLine parse_command_line(const std::vector<std::string>& args, RunState& st) {
  const auto usage = [](std::string text) { return CommandLine{1, std::move(text) + kUsage}; };
  size_t i = 1;
  for (; i < args.size() && args[i].starts_with("-"); ++i) {
    const std::string& a = args[i];
    if (a.starts_with("-l")) {
      st.full_report = true;
    } else if (a.starts_with("-_sm")) {
      const std::optional<int16_t> x = i + 1 < args.size() ? parse_int16(args[i + 1]) : std::nullopt;
      const std::optional<int16_t> y = i + 2 < args.size() ? parse_int16(args[i + 2]) : std::nullopt;
      if (!x || !y) return usage("");
      st.shift_given = true;
      st.shift_x = *x, st.shift_y = *y;
      i += 2;
    } else if (a.starts_with("-r")) {
      st.no_menu = true;
    } else if (a.starts_with("-s")) {
      if (i + 1 >= args.size()) return usage("");
      char* end = nullptr;
      const double v = std::strtod(args[i + 1].c_str(), &end);
      // A scale of 0 would ask for a scale for ever; a negative one mirrors the tape into nonsense.
      if (args[i + 1].empty() || *end != '\0' || !(v > 0) || v > 1e6) return usage("");
      st.scale_given = true;
      st.scale = v;
      ++i;
    } else if (a.starts_with("-c")) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return usage("");
      st.report_name = args[++i];
    } else if (a.starts_with("-h")) {
      return {0, "-l\tВыдача полного протокола работы;\n"
                 "-r\tУбить выдачу главного меню.\n"
                 "-s\tМасштаб 1.0\n"
                 "-c\tГлобальное имя Report\n"
                 "-_sm\tВвести смещение по X Y\n"
                 "-p\tТип фотоплоттера: EMMA-2, КПА-1200, Минск, E-2, E-30, Admap\n"
                 "-u\tOutput unit (mkm) для этого запуска\n"_cp866};
    } else if (a.starts_with("-p")) {
      if (i + 1 >= args.size()) return usage("");
      const std::string name = as_cp866(args[++i]);
      st.plotter_type = plotter_by_name(name);
      if (!st.plotter_type)
        return usage(format("Unknown plotter [%s]: EMMA-2, КПА-1200 (KPA-1200), Минск (MINSK), E-2, E-30, Admap\n"_cp866,
                            name.c_str()));
    } else if (a.starts_with("-u")) {
      if (i + 1 >= args.size()) return usage("");
      const std::string& text = args[++i];
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !(v > 0) || v > kMaxUnit)
        return usage(format("Output unit [%s] is not a number of micrometres above 0, at most %g\n", text.c_str(),
                            kMaxUnit));
      st.output_unit_text = unit_text(v);
    } else {
      return usage(format("Illegal switch [%s]\n", a.c_str()));
    }
  }
  if (i < args.size()) st.input_name = args[i++], ++st.names_given;
  if (i < args.size()) st.output_name = args[i++], ++st.names_given;
  return {};
}

int run_ktphoto(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);  // names are used as they stand
  RunState st;
  CommandLine cl = parse_command_line(args, st);
  // -r asks nothing: without the tape's name there is nothing to convert into, a usage error; a plot
  // named that cannot be opened is said first, by the fatal stop of the run.
  const bool plot_opens = st.names_given == 1 && dos::open_file(st.input_name, "rb");
  if (!cl.exit_status && st.no_menu && st.names_given < 2 && (st.names_given == 0 || plot_opens))
    cl = {1, std::string("-r needs both names: File.plt File.plo\n") + kUsage};
  if (cl.exit_status) {
    dos::con_write(cl.output);
    dos::con_flush();
    return *cl.exit_status;
  }
  // The program's state lives until the process ends, as a DOS program's memory does.
  static Program* const program = new Program(std::move(st));
  program->run();
}

}  // namespace ktphoto

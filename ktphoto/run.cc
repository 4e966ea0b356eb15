#include "ktphoto/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dos/codepage.h"
#include "dos/command.h"
#include "dos/console.h"
#include "dos/format.h"
#include "dos/keyboard.h"
#include "dos/path.h"
#include "dos/textfile.h"
#include "drvclient/screen.h"
#include "drvclient/thunks.h"
#include "ktphoto/config_screen.h"
#include "ktphoto/menu.h"
#include "ktphoto/preview.h"
#include "ktphoto/records.h"
#include "ktphoto/screen.h"
#include "ktphoto/slide_editor.h"
#include "ktphoto/tape/output.h"
#include "machine/frontend/frontend.h"
#include "plot/plot.h"
#include "machine/vga/vga.h"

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

// The report log: "<report>.LOG", a text file replaced at every opening.
class ReportFile : public tape::ReportLog {
 public:
  bool open(const std::string& name) {
    file_ = dos::TextFile::open(name, dos::TextMode::write);
    return file_.is_open();
  }
  void write(std::string_view text) override {
    if (file_.is_open()) file_.write(text);
  }
  bool holds_something() { return file_.is_open() && file_.tell() > 0; }
  void close() { file_.close(); }

 private:
  dos::TextFile file_;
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

class Program {
 public:
  explicit Program(RunState state)
      : st_(std::move(state)), front_(frontend::open(m_, &board_)), d_(m_), kit_(d_), s_(kit_) {
    s_.log_hint = [this]() -> std::string { return log_.holds_something() ? st_.report_name : std::string(); };
  }

  [[noreturn]] void run() {
    strokefont::load_font(glyphs_);
    strokefont::load_width_table(widths_);
    drvclient::ui_graph_mode(kit_, 16);
    drvclient::ui_title_box(kit_, kProgramTitle, "4.507", "Photoplotter tape converter",
                            "PLT files to photoplotter control tapes", "1992");
    if (st_.no_menu) {
      open_report();
      convert();
      finish(false, 0);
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
  std::optional<FieldShift> command_line_shift() const {
    if (!st_.shift_given) return std::nullopt;
    return FieldShift{st_.shift_x, st_.shift_y};
  }

  void open_report() {
    if (report_open_) return;
    const std::string name = st_.report_name + ".LOG";
    log_.close();
    if (!log_.open(name)) {
      drvclient::ui_graph_mode(kit_, -1);
      dos::con_printf("Can't open Report-File [%s]\n", name.c_str());
      end(1);
    }
    report_open_ = true;
    load_slide(s_, slide_, log_, st_.report_name, places_);
    load_config(s_, config_, log_, st_.report_name, places_, command_line_shift());
  }

  void configure() {
    ConfigScreen c{config_, log_, st_.full_report, st_.window.xmin, st_.window.ymin};
    if (Error e = ktphoto::configure(s_, c, st_.report_name, places_, command_line_shift())) fatal(*e);
  }

  // Name prompts, the plot header and the layer table; false when the user cancelled.
  bool select_plot() {
    drvclient::ts_init(d_);
    draw_header(s_);
    put_text(s_, -1, 6, 2, "           Pen  Layer     Name                  Pen  Layer     Name");
    put_text(s_, -1, 7, 2, "           ---  -----    ------                 ---  -----    ------");
    if (st_.names_given < 2) {
      if (!prompt_names()) return false;
    } else {  // the names alone, in the places of the prompts' fields
      put_text(s_, -1, 23, 19, format("%-12.12s", st_.input_name.c_str()));
      put_text(s_, -1, 23, 62, format("%-12.12s", st_.output_name.c_str()));
    }
    st_.names_given = 0;
    read_plot_header();
    put_text(s_, 2, 25, 6, format("                     Протокол работы в %s.LOG."_cp866, st_.report_name.c_str()));
    return true;
  }

  bool prompt_names() {
    for (;;) {
      put_text(s_, 11, 23, 5, "Имя PLT файла:"_cp866);
      put_text(s_, -1, 23, 19, st_.input_name);
      drvclient::ui_goto(kit_, 23, 19);
      edit_field(s_, st_.input_name, 12, EditMode::any_text);
      if (s_.last_key == 27) return false;
      if (st_.input_name.find('.') == std::string::npos) st_.input_name += ".PLT";
      put_text(s_, -1, 23, 19, format("%-12.12s", st_.input_name.c_str()));
      put_text(s_, 11, 23, 48, "Имя PLO файла:"_cp866);
      put_text(s_, -1, 23, 62, st_.output_name);
      drvclient::ui_goto(kit_, 23, 62);
      edit_field(s_, st_.output_name, 12, EditMode::any_text);
      // typed over a longer text, the field would still show that text's tail
      put_text(s_, -1, 23, 62, format("%-12.12s", st_.output_name.c_str()));
      if (s_.last_key != 27) return true;
    }
  }

  void read_plot_header() {
    dos::File f = dos::open_file(st_.input_name, "rb");
    if (!f) fatal(format("Can't open PLT-File [%s]\n", st_.input_name.c_str()));
    plot::ByteSource in(f.get());
    int words[10];
    for (int& w : words) w = in.get_word();
    if (words[0] != plot::kMagic) fatal("Input File is not PLT-file\n");
    if (!plot::is_known_version(static_cast<uint16_t>(words[1])))
      fatal("Illegal vers. ZAVR not 1.31, 2.0, 3.0 or not 4.50\n");
    if (words[9] < 0) fatal("Input File is not PLT-file\n");  // cut off inside its header
    st_.window = {static_cast<int16_t>(words[2]), static_cast<int16_t>(words[3]), static_cast<int16_t>(words[4]),
                  static_cast<int16_t>(words[5])};
    const int n = words[8];
    for (int k = 0; k < n; ++k) {
      uint8_t entry[plot::kLayerSize];
      if (in.read(entry, sizeof entry) != sizeof entry) fatal("Input File is not PLT-file\n");  // short layer table
      const std::string name(reinterpret_cast<const char*>(entry),
                             std::find(entry, entry + plot::kLayerNameSize, 0) - entry);
      const uint8_t colour = entry[6];
      if (name.starts_with("DRILL")) st_.drill_layer = colour;
      if (colour >= 1 && colour <= 15) st_.layer_enabled[colour] = true;
      const int place = k % 24, line = 9 + place % 12;
      const bool right = place >= 12;
      put_text(s_, 7, line, right ? 49 : 12, format("%3d", colour));
      put_text(s_, 7, line, right ? 56 : 19, format("%2x", entry[7]));
      put_text(s_, 7, line, right ? 64 : 27, name);
    }
    st_.records_start = in.offset();
  }

  void propose_scale() {
    const double w = double(st_.window.xmax) - st_.window.xmin, h = double(st_.window.ymax) - st_.window.ymin;
    int16_t& paper = config_.setting(Setting::paper_size);
    paper = static_cast<int16_t>(paper % 5);
    const int sheet = paper < 0 ? 0 : paper;
    for (;;) {
      if (!st_.scale_given) {
        const double proposal = std::min(kSheets[sheet][0] / w, kSheets[sheet][1] / h);
        put_text(s_, 7, 23, 31, format("Scale:%-10.10s", format("%2.3f", proposal).c_str()));
        put_text(s_, 11, 23, 31, "Scale:");
        std::string typed;
        edit_field(s_, typed, 7, EditMode::number);
        st_.scale = text_to_double(typed);
        if (st_.scale != 1.0) tape::log_printf(log_, "*** Масштаб [%3.3f]\n"_cp866, st_.scale);
      }
      put_text(s_, 7, 23, 31, format("Scale:%-10s", format("%2.3f", st_.scale).c_str()));
      if (st_.scale > 0) return;
      bell(s_);
    }
  }

  void convert() {
    if (!select_plot()) return;
    if (st_.layers_done == 0) propose_scale();
    KitCanvas canvas(kit_, [this] { front_->progress(); });
    ScreenPreview preview(canvas, slide_, [this] {
      if (!st_.no_menu) dos::get_key();
    });
    tape::Output out(config_, slide_, log_, config_.param(Param::view_conversion) == 1 ? &preview : nullptr,
                     [](const std::vector<std::string>& w) { return dos::run_command(w); });
    tape::Conversion conv;
    conv.output_name = st_.output_name;
    conv.window = st_.window;
    conv.scale = st_.scale;
    conv.drill_layer = st_.drill_layer;
    if (Error e = out.open_output(conv)) fatal(*e);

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
      // An unknown record kind ends the run; the input and the unfinished tape are closed on the way out.
      if (convert_records(pass, in) == PassEnd::unknown_kind) return;
    }
    if (Error e = out.end_pass()) fatal(*e);
    post_process();
    if (config_.param(Param::view_conversion) == 0) end_pause(s_, st_.no_menu);
  }

  void run_logged(const std::string& text, const std::vector<std::string>& words) {
    log_.write(text + "\n");
    put_text(s_, 2, 24, 1, text);
    dos::run_command(words);
  }

  void post_process() {
    const std::string tmp = st_.report_name + ".TMP";
    if (config_.param(Param::post_filter) == 1 && config_.post_filter_command.find("NO") == std::string::npos) {
      run_logged(format("copy %s %s.TMP /b", st_.output_name.c_str(), st_.report_name.c_str()),
                 {"copy", st_.output_name, tmp, "/b"});
      run_logged(format("%s %s.TMP %s", config_.post_filter_command.c_str(), st_.report_name.c_str(),
                        st_.output_name.c_str()),
                 {config_.post_filter_command, tmp, st_.output_name});
    }
    if (config_.setting(Setting::output_device) % 2 == 1) {
      const std::string port(selected_text(config_, Setting::port));
      run_logged(format("copy %s %s /b", st_.output_name.c_str(), port.c_str()), {"copy", st_.output_name, port, "/b"});
    }
  }

  [[noreturn]] void fatal(const std::string& message) {
    log_.write(message.substr(0, 79) + "\n");
    finish(true, 1);
  }

  [[noreturn]] void finish(bool bell_first, int status) {
    if (bell_first) dos::con_write("\a");
    drvclient::ui_graph_mode(kit_, -1);
    end(status);
  }

  [[noreturn]] void end(int status) {
    log_.close();
    dos::con_flush();
    std::exit(status);
  }

  RunState st_;
  machine::Machine m_;
  vga::Vga board_{m_, vga::Board::for_program()};
  std::unique_ptr<frontend::FrontEnd> front_;
  drvclient::Drivers d_;
  drvclient::Kit kit_;
  Screen s_;
  PhotoConfig config_;
  Slide slide_ = builtin_slide();
  strokefont::GlyphTable glyphs_ = strokefont::builtin_glyphs();
  strokefont::WidthTable widths_ = strokefont::builtin_width_table();
  ReportFile log_;
  bool report_open_ = false;
  Places places_;
};

}  // namespace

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
                 "-_sm\tВвести смещение по X Y\n"_cp866};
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
  const CommandLine cl = parse_command_line(args, st);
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

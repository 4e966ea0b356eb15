#include "view/run.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "artwork/artwork.h"
#include "dos/codepage.h"
#include "dos/samefile.h"
#include "ktphoto/tape/exposure.h"
#include "view/view.h"

extern char** environ;

namespace view {

namespace {

constexpr const char* kUsage =
    "usage: zavr-view BOARD.PLT|TAPE.PLO [-o BOARD.PNG|BOARD.SVG] [--layer NAME] [--dpi N] [--tape MODEL]\n"
    "       [--slide SLD] [--unit UM] [--travel]\n";

struct Options {
  std::string plot_name, output, layer;
  bool layer_given = false;
  double dpi = 300;
  tape::TapeSwitches tape;
  bool travel = false;
};

int usage() {
  std::fputs(kUsage, stderr);
  return 1;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "zavr-view: %s\n", message.c_str());
  return 1;
}

// ".PNG" or ".SVG" of a name, in capitals; anything else as it stands.
std::string extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

bool parse(const std::vector<std::string>& args, Options& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--travel") {
      o.travel = true;
    } else if (tape::parse_tape_switch(args, i, o.tape)) {
      if (i == args.size()) return false;
    } else if (a == "-o" || a == "--layer" || a == "--dpi") {
      if (i + 1 == args.size()) return false;
      const std::string& value = args[++i];
      if (a == "-o") {
        o.output = value;
      } else if (a == "--layer") {
        o.layer = dos::utf8_to_cp866(value);
        o.layer_given = true;
      } else {
        char* end = nullptr;
        o.dpi = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !std::isfinite(o.dpi) || !(o.dpi > 0)) return false;
      }
    } else if (o.plot_name.empty() && !a.starts_with("-")) {
      o.plot_name = a;
    } else {
      return false;
    }
  }
  return !o.plot_name.empty();
}

// The layers to draw: every one, or those of the given name.
std::vector<size_t> chosen_layers(const artwork::Board& board, const Options& o, std::string* error) {
  if (!o.layer_given) return all_layers(board);
  std::vector<size_t> chosen;
  std::string names;
  for (size_t i = 0; i < board.layers.size(); ++i) {
    if (board.layers[i].name == o.layer) chosen.push_back(i);
    names += (names.empty() ? "" : ", ") + dos::cp866_to_utf8(board.layers[i].name);
  }
  if (chosen.empty())
    *error = "the plot has no layer " + dos::cp866_to_utf8(o.layer) +
             (names.empty() ? " (its layer table is empty)" : " (its layers: " + names + ")");
  return chosen;
}

// The picture in the terminal of standard output (80 x 24 when it tells no size), fitted to it with
// the last row left free, cells taken as twice as high as wide.
int show_in_terminal(const artwork::Board& board, const std::vector<size_t>& layers) {
  int columns = 80, rows = 24, cell_pixels = 10;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
    if (ws.ws_xpixel >= ws.ws_col) cell_pixels = ws.ws_xpixel / ws.ws_col;
  }
  rows = std::max(1, rows - 1);
  if (!(board.width > 0 && board.height > 0)) return fail("the plot window is empty");
  const double fitting_columns = rows * 2 * board.width / board.height;
  if (fitting_columns < columns)
    columns = std::max(1, static_cast<int>(fitting_columns));
  else
    rows = std::max(1, static_cast<int>(columns * board.height / (2 * board.width)));
  // As many pixels as the terminal can show, and no more than a quick look needs.
  const double width_pixels = std::min(4000, columns * cell_pixels);
  std::string error;
  const std::optional<picture::Image> img = draw_image(board, layers, width_pixels * 25.4 / board.width, &error);
  if (!img) return fail(error);
  const std::string out = picture::to_terminal(*img, columns, rows, environ) + "\n";
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return fail("cannot write the picture to the terminal");
  return 0;
}

}  // namespace

int run_zavr_view(const std::vector<std::string>& args) {
  Options o;
  if (!parse(args, o)) return usage();
  const std::string ext = o.output.empty() ? "" : extension(o.output);
  if (!o.output.empty() && ext != ".PNG" && ext != ".SVG")
    return fail(o.output + ": the picture's name must end in .PNG or .SVG");
  // The picture replaces its file only once it is whole, but never the plot it is drawn from.
  if (!o.output.empty() && dos::same_file(o.plot_name, o.output))
    return fail(o.output + ": that is the plot itself");

  std::string error;
  std::optional<artwork::Board> board;
  if (tape::is_tape_file(o.plot_name, o.tape)) {
    // A tape: what the machine exposes, and a line of statistics.
    std::optional<tape::OpenTape> t = tape::open_tape(o.plot_name, o.tape, &error);
    if (!t) return fail(error);
    tape::BoardSink drawing(t->settings.slide, t->units, o.travel);
    tape::TapeStatistics stats;
    tape::BothSinks both(drawing, stats);
    tape::ReadResult read;
    if (!tape::read_open_tape(*t, o.plot_name, both, &read, &error)) return fail(error);
    board = drawing.finish();
    std::printf("%s: %s\n", tape::model_name(t->model), stats.line(t->units.unit_mm * 1000).c_str());
    std::fflush(stdout);
  } else {
    board = artwork::load_board(o.plot_name, 1.0, &error);
  }
  if (!board) return fail(error);
  for (const std::string& note : board->notes) std::fprintf(stderr, "zavr-view: %s", note.c_str());
  const std::vector<size_t> layers = chosen_layers(*board, o, &error);
  if (layers.empty() && o.layer_given) return fail(error);

  if (o.output.empty()) return show_in_terminal(*board, layers);
  const std::optional<std::string> bytes =
      ext == ".SVG" ? svg_file(*board, layers, &error) : png_file(*board, layers, o.dpi, &error);
  if (!bytes) return fail(error);
  if (!artwork::write_whole_files({{o.output, *bytes}}, &error)) return fail(error);
  return 0;
}

}  // namespace view

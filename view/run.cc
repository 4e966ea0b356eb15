#include "view/run.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  // A separator after the last dot puts that dot in a directory's name: "out.d/board" has no
  // extension.
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return {};
  std::string ext = name.substr(dot);
  // toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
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
    // The match is exact, case included, and layers that share the name are all chosen.
    if (board.layers[i].name == o.layer) chosen.push_back(i);
    names += (names.empty() ? "" : ", ") + dos::cp866_to_utf8(board.layers[i].name);
  }
  if (chosen.empty())
    *error = "the plot has no layer " + dos::cp866_to_utf8(o.layer) +
             (names.empty() ? " (its layer table is empty)" : " (its layers: " + names + ")");
  return chosen;
}

// The plot read anew for each layer, the items handed on in parts of about 4 MB, so that the picture
// never holds the whole plot. The first reading converts every record, for the notes, which go to
// standard error; the others only the records of the layer's pen.
class PlotFeed {
 public:
  PlotFeed(std::string plot_name, artwork::Settings settings)
      : plot_name_(std::move(plot_name)), settings_(std::move(settings)) {}

  // The window and the layer table, the plot read to its end with no record converted.
  bool read_frame(artwork::Board& frame, std::string* error) {
    return read(kNoPen, frame, [](int, const artwork::Items&) {}, error);
  }

  bool operator()(size_t index, const Take& take, std::string* error) {
    const int pen = index < pens_.size() ? pens_[index] : kNoPen;
    artwork::Board frame;
    artwork::Items part;
    size_t bytes = 0;
    const auto hand_on = [&] {
      take(shapes_of(part));
      part = {};
      bytes = 0;
    };
    const bool read_all = read(noted_ ? pen : 0, frame, [&](int record_pen, const artwork::Items& it) {
      if (!noted_)
        for (const std::string& note : frame.notes) std::fprintf(stderr, "zavr-view: %s", note.c_str());
      frame.notes.clear();
      if (record_pen != pen) return;
      bytes += append(part.strokes, it.strokes) + append(part.arcs, it.arcs) + append(part.flashes, it.flashes);
      for (const artwork::Region& r : it.regions) {
        part.regions.push_back(r);
        for (const auto& c : r.contours) bytes += c.size() * sizeof(artwork::Point);
        bytes += sizeof r + r.holes.size() * sizeof(artwork::Circle);
      }
      if (bytes >= kPartBytes) hand_on();
    }, error);
    if (read_all && bytes > 0) hand_on();
    noted_ = noted_ || read_all;
    return read_all;
  }

 private:
  static constexpr int kNoPen = -1;
  static constexpr size_t kPartBytes = 4 << 20;

  template <typename T>
  static size_t append(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
    return from.size() * sizeof(T);
  }

  bool read(int pen, artwork::Board& frame, const std::function<void(int, const artwork::Items&)>& take,
            std::string* error) {
    dos::File f = artwork::open_plot(plot_name_, error);
    if (!f) return false;
    plot::ByteSource in(f.get());
    if (!artwork::read_items(in, settings_, pen, frame, take, error)) {
      *error = plot_name_ + ": " + *error;
      return false;
    }
    pens_.clear();
    for (const artwork::Layer& l : frame.layers) pens_.push_back(l.pen);
    return true;
  }

  std::string plot_name_;
  artwork::Settings settings_;
  std::vector<int> pens_;
  bool noted_ = false;
};

// The picture in the terminal of standard output (80 x 24 when it tells no size), fitted to it with
// the last row left free, cells taken as twice as high as wide.
int show_in_terminal(const artwork::Board& board, const Feed& feed, const std::vector<size_t>& layers) {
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
  const std::optional<picture::Image> img =
      draw_image(board, feed, layers, width_pixels * 25.4 / board.width, &error);
  if (!img) return fail(error);
  const std::string out = picture::to_terminal(*img, columns, rows, environ) + "\n";
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return fail("cannot write the picture to the terminal");
  return 0;
}

}  // namespace

int run_zavr_view(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Options o;
  if (!parse(args, o)) return usage();
  const std::string ext = o.output.empty() ? "" : extension(o.output);
  if (!o.output.empty() && ext != ".PNG" && ext != ".SVG")
    return fail(o.output + ": the picture's name must end in .PNG or .SVG");
  // The picture replaces its file only once it is whole, but never the plot it is drawn from.
  if (!o.output.empty() && dos::same_file(o.plot_name, o.output))
    return fail(o.output + ": that is the plot itself");

  std::string error;
  artwork::Board board;
  Feed feed;
  std::optional<PlotFeed> plot_feed;
  std::optional<tape::TapePicture> tape_picture;
  if (tape::is_tape_file(o.plot_name, o.tape)) {
    // A tape: what the machine exposes, read anew for each layer, and a line of statistics.
    tape_picture.emplace(o.plot_name, o.tape, o.travel);
    std::string statistics;
    if (!tape_picture->read_frame(board, &statistics, &error)) return fail(error);
    for (const std::string& note : board.notes) std::fprintf(stderr, "zavr-view: %s", note.c_str());
    std::printf("%s\n", statistics.c_str());
    std::fflush(stdout);
    feed = [&tape = *tape_picture](size_t index, const Take& take, std::string* failed) {
      return tape.read_layer(index, [&take](const artwork::Items& part) { take(shapes_of(part)); }, failed);
    };
  } else {
    if (!o.tape.slide.empty() || o.tape.output_unit_um || o.travel)
      return fail(o.plot_name + " is a plot: --slide, --unit and --travel are for tapes");
    std::optional<artwork::Settings> settings = artwork::find_settings(&error);
    if (!settings) return fail(error);
    plot_feed.emplace(o.plot_name, std::move(*settings));
    if (!plot_feed->read_frame(board, &error)) return fail(error);
    feed = std::ref(*plot_feed);
  }
  const std::vector<size_t> layers = chosen_layers(board, o, &error);
  if (layers.empty() && o.layer_given) return fail(error);

  if (o.output.empty()) return show_in_terminal(board, feed, layers);
  const bool written = artwork::write_whole_file(o.output, [&](std::FILE* f, std::string* failed) {
    int write_error = 0;  // a failed write names the file and the system's reason, not the encoder's
    const Write write = [f, &write_error](std::string_view bytes) {
      if (std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size()) return true;
      write_error = errno;
      return false;
    };
    const bool ok = ext == ".SVG" ? write_svg(board, feed, layers, write, failed)
                                  : write_png(board, feed, layers, o.dpi, Drawing{.legend = true}, write, failed);
    if (!ok && write_error != 0) *failed = o.output + ": " + std::strerror(write_error);
    return ok;
  }, &error);
  if (!written) return fail(error);
  return 0;
}

}  // namespace view

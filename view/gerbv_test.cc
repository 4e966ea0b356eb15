// zavr-gerber's files read by gerbv, a Gerber viewer written elsewhere: every file is read without an
// error or a warning (its notices that it does not know the X2 attribute commands aside), and gerbv's
// picture of each layer agrees with zavr-view's picture of it on at least 99 % of the pixels, as masks of
// drawn and not drawn, and no more than 2 % of the drawn pixels differ by more than a pixel's rounding.
// The drill file is compared with its holes drawn as discs and its slots as strokes.
// On the sample boards and on a board with every record kind; skipped when gerbv is not installed.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "artwork/artwork.h"
#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/testing_tempdir.h"
#include "gerber/gerber.h"
#include "ktphoto/config.h"
#include "machine/frontend/test_run.h"
#include "plot/plot.h"
#include "view/png_testing.h"
#include "view/view.h"

namespace {

namespace fs = std::filesystem;
using namespace dos::literals;

// Five pixels to the millimetre: every window of these boards is a whole number of pixels.
constexpr double kDpi = 127;

// Drawn / not drawn for every pixel of a PNG: a pixel is drawn when a channel is past half strength (the
// layer colours have one channel at full strength, the background none past 0x18).
struct Mask {
  int width = 0, height = 0;
  std::vector<uint8_t> drawn;
  // Whether a pixel within one of (x, y), the pixel itself included, is drawn.
  bool near(int x, int y) const {
    for (int v = std::max(0, y - 1); v <= std::min(height - 1, y + 1); ++v)
      for (int u = std::max(0, x - 1); u <= std::min(width - 1, x + 1); ++u)
        if (drawn[size_t(v) * width + u]) return true;
    return false;
  }
};

Mask mask_of(const std::string& png) {
  const picture::Image img = view::testing::decode_png(png);
  Mask m{img.width, img.height, std::vector<uint8_t>(size_t(img.width) * img.height)};
  for (size_t i = 0; i < m.drawn.size(); ++i)
    m.drawn[i] = std::max({img.rgb[3 * i], img.rgb[3 * i + 1], img.rgb[3 * i + 2]}) >= 0x80;
  return m;
}

// What gerbv printed beyond its notices about the X2 attribute commands, line by line.
std::string complaints(const std::string& text) {
  static const std::regex notice(R"(Unknown RS-274X extension found %T[FAOD]%)");
  std::string out;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find_first_not_of(" \t\r") != std::string::npos && !std::regex_search(line, notice))
      out += line + "\n";
  return out;
}

class GerbvComparison : public dos::testing::TempDirTest {
 protected:
  void SetUp() override {
    gerbv_ = frontend::find_on_path("gerbv");
    if (gerbv_.empty()) GTEST_SKIP() << "gerbv is not installed";
    TempDirTest::SetUp();
  }

  // gerbv's picture of one file over the window of a picture of width x height pixels.
  Mask gerbv_picture(const std::string& file, int width, int height) {
    // gerbv counts the window's pixels down, and reads no more than eight digits.
    const auto inches = [](int pixels) { return std::ceil(pixels / kDpi * 1e6) / 1e6; };
    const std::string window = dos::format("--window_inch=%.6fx%.6f", inches(width), inches(height));
    const frontend::RunResult r = frontend::run_program(
        {gerbv_, "-x", "png", dos::format("--dpi=%g", kDpi), "-B", "0", "--origin=0x0", window,
         "--foreground=#ffffffff", "--background=#000000", "-o", "gerbv.png", file},
        "", {});
    EXPECT_EQ(r.status, 0) << file;
    EXPECT_EQ(complaints(r.err) + complaints(r.out), "") << file;
    Mask m = mask_of(read_file("gerbv.png"));
    fs::remove("gerbv.png");
    return m;
  }

  void expect_agreement(const std::string& file, const artwork::Board& shown) {
    std::string error;
    const std::optional<std::string> png = view::png_file(shown, view::all_layers(shown), kDpi, &error);
    ASSERT_TRUE(png) << error;
    const Mask ours = mask_of(*png);
    const Mask theirs = gerbv_picture(file, ours.width, ours.height);
    ASSERT_EQ(theirs.width, ours.width) << file;
    ASSERT_EQ(theirs.height, ours.height) << file;
    // Pixels that differ, and those among them with no drawn pixel of the other picture next to them: an
    // edge one pixel off is how two renderers round (gerbv also moves a line's middle to the nearest pixel
    // middle, so that a line along the window's edge may leave its picture: the edge pixels are not
    // counted apart); a pixel further off is a difference of shape.
    long differ = 0, drawn = 0, apart = 0;
    std::vector<uint32_t> diff(ours.drawn.size());
    for (int y = 0; y < ours.height; ++y)
      for (int x = 0; x < ours.width; ++x) {
        const size_t i = size_t(y) * ours.width + x;
        drawn += ours.drawn[i] || theirs.drawn[i];
        diff[i] = (ours.drawn[i] ? 0xFF0000 : 0) | (theirs.drawn[i] ? 0x00FF00 : 0);
        if (ours.drawn[i] == theirs.drawn[i]) continue;
        ++differ;
        const bool edge = x == 0 || y == 0 || x == ours.width - 1 || y == ours.height - 1;
        if (!edge && !(ours.drawn[i] ? theirs : ours).near(x, y)) ++apart, diff[i] |= 0xFF;
      }
    const double agree = 1.0 - double(differ) / double(ours.drawn.size());
    EXPECT_GE(agree, 0.99) << file << ": " << differ << " pixels differ of " << ours.drawn.size();
    EXPECT_LE(apart, drawn / 50) << file << ": " << apart << " pixels apart of " << drawn << " drawn";
    std::printf("%-16s %7ld of %8ld drawn pixels differ (%5.2f %%, %.4f %% of all), %ld apart\n", file.c_str(),
                differ, drawn, drawn ? 100.0 * differ / drawn : 0.0, 100.0 * (1 - agree), apart);
    // ZAVR_GERBV_DIFFS=DIR keeps a picture of each comparison: red ours only, green gerbv's only, yellow
    // both, blue where apart.
    if (const char* dir = std::getenv("ZAVR_GERBV_DIFFS")) {
      cairo_surface_t* d = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(diff.data()),
                                                               CAIRO_FORMAT_RGB24, ours.width, ours.height,
                                                               ours.width * 4);
      std::string name = file;
      std::replace(name.begin(), name.end(), '/', '_');
      cairo_surface_write_to_png(d, (std::string(dir) + "/" + name + ".png").c_str());
      cairo_surface_destroy(d);
    }
  }

  // zavr-gerber on a plot in the scratch directory, then gerbv on every file it wrote.
  void compare(const std::string& plot_name) {
    const frontend::RunResult run = frontend::run_program({GERBER_PROGRAM, plot_name, "-o", "out"}, "", {});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string error;
    const std::optional<artwork::Board> board = artwork::load_board(plot_name, 1.0, &error);
    ASSERT_TRUE(board) << error;

    std::set<std::string> expected, found;
    for (const auto& e : fs::directory_iterator("out")) found.insert(e.path().filename().string());
    const std::string base = plot_name.substr(0, plot_name.find('.'));
    expected.insert(base + ".gbrjob");
    const std::vector<gerber::Role> roles = gerber::layer_roles(*board, {});
    for (size_t i = 0; i < board->layers.size(); ++i) {
      const artwork::Layer& l = board->layers[i];
      if (roles[i].function == gerber::Function::drill || !gerber::has_gerber(l)) continue;
      const std::string name = "out/" + gerber::layer_file_name(l.name, int(i) + 1) + ".gbr";
      expected.insert(name.substr(4));
      // The layer as the Gerber file has it: flashes of drill-only apertures go to the drill file.
      artwork::Board shown = *board;
      shown.layers = {l};
      std::erase_if(shown.layers[0].flashes, [](const artwork::Flash& f) { return f.kind == ktphoto::kDrill; });
      expect_agreement(name, shown);
    }
    const gerber::Drills drills = gerber::collect_drills(*board, roles, std::nullopt);
    for (const bool plated : {true, false}) {
      artwork::Board shown = *board;
      shown.layers.assign(1, {});
      for (const gerber::Hole& h : drills.holes)
        if (h.plated == plated)
          shown.layers[0].flashes.push_back({h.at(), 0, artwork::Shape::round, drills.diameter(h), drills.diameter(h),
                                              ktphoto::kDrill});
      for (const gerber::Slot& s : drills.slots)
        if (s.plated == plated) shown.layers[0].strokes.push_back({s.from(), s.to(), drills.diameter(s)});
      if (shown.layers[0].empty()) continue;
      const std::string name = "out/" + base + (plated ? "-PTH.drl" : "-NPTH.drl");
      expected.insert(name.substr(4));
      expect_agreement(name, shown);
    }
    if (!drills.drawing.empty()) {
      artwork::Board shown = *board;
      shown.layers = {drills.drawing};
      expected.insert(base + "-DRILLMAP.gbr");
      expect_agreement("out/" + base + "-DRILLMAP.gbr", shown);
    }
    EXPECT_EQ(found, expected);
  }

  std::string gerbv_;
};

TEST_F(GerbvComparison, SampleBoards) {
  for (const char* sample : {"BOARD", "KINDS", "TEXTS", "POLYGONS"}) {
    SCOPED_TRACE(sample);
    const std::string plot = std::string(sample) + ".PLT";
    fs::copy_file(fs::path(SAMPLES_DIR) / plot, plot);
    compare(plot);
    fs::remove_all("out");
  }
}

// A 100 x 75 mm window (DBU of 25 micrometres) with every record kind: copper with lines, rectangles,
// filled rectangles, arcs each way round and across 0 degrees, circles, three-point arcs, flashes of
// round and square apertures of the built-in slide (pads and pads with drill), a text and a polygon
// with a cut-out and a circle hole; a second copper side; a drill layer with a hole, a circle and a slot.
std::string every_kind_plot() {
  std::vector<uint8_t> bytes;
  plot::ByteSink sink(bytes);
  plot::PltHeader h;
  h.xmax = 4000;
  h.ymax = 3000;
  const plot::PltLayer layers[] = {plot::PltLayer::make("TOP", 1, 1), plot::PltLayer::make("BOTTOM", 2, 2),
                                   plot::PltLayer::make("DRILL", 3, 3)};
  h.layer_count = 3;
  plot::write_header(sink, h, layers);
  const auto add = [&sink](const plot::Record& r) { EXPECT_TRUE(plot::write_record(sink, r)); };
  add(plot::make_line(20, 200, 200, 1800, 600));
  add(plot::make_line(12, 200, 800, 200, 800));  // a dot
  add(plot::make_rect(12, 400, 1000, 1400, 1600));
  add(plot::make_frec(1600, 1000, 2000, 1300));
  add(plot::make_arc(16, 2600, 600, 300, 0, 90));
  add(plot::make_arc(16, 3400, 600, 300, 270, 90));  // across 0 degrees
  add(plot::make_arc(16, 2600, 600, 200, 180, 300));
  add(plot::make_circ(12, 2600, 1500, 200));
  add(plot::make_arcp(12, 3400, 1500, 3700, 1500, 3400, 1800));
  add(plot::make_arcp(12, 3400, 1500, 3400, 1200, 3100, 1500));  // three quarters round
  add(plot::make_flash(10, 600, 2000));   // round pad
  add(plot::make_flash(9, 1000, 2000));   // square pad
  add(plot::make_flash(16, 1400, 2000));  // the largest round pad
  add(plot::make_flash(24, 1800, 2000));  // square pad with drill
  add(plot::make_flash(26, 2200, 2000));  // round pad with drill
  add(plot::make_flash(33, 2400, 2200));  // drill only
  add(plot::make_text("ZAVR-19 ПЛАТА"_cp866, 300, 2600, 0, 160, 34));
  add(plot::PolyBuilder()
          .vertex(2800, 1900).vertex(3900, 1900).vertex(3900, 2900).vertex(2800, 2900)
          .contour_break().vertex(2900, 2000).vertex(3200, 2000).vertex(3200, 2300).vertex(2900, 2300)
          .circle(3600, 2600, 150)
          .finish());
  add(plot::make_pen(2));
  add(plot::make_line(40, 300, 300, 3700, 300));
  add(plot::make_flash(17, 2000, 700));
  add(plot::PolyBuilder().vertex(500, 1800).vertex(1500, 1800).vertex(1000, 2900).finish());  // clockwise
  add(plot::make_pen(3));
  add(plot::make_flash(33, 3000, 200));
  add(plot::make_circ(4, 3200, 200, 40));
  add(plot::make_line(40, 3400, 200, 3700, 200));
  sink.flush();
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(GerbvComparison, ABoardWithEveryRecordKind) {
  write_file("KINDS19.PLT", every_kind_plot());
  compare("KINDS19.PLT");
}

// The other plot styles of the configuration: polygons outlined and filled, and outlined with a lattice
// (lattice lines every lattice step); filled rectangles outlined too in the first.
TEST_F(GerbvComparison, ABoardWithEveryRecordKindInTheOtherPlotStyles) {
  write_file("KINDS19.PLT", every_kind_plot());
  for (int style : {1, 2}) {
    SCOPED_TRACE(style);
    ktphoto::PhotoConfig config;
    config.setting(ktphoto::Setting::plot_style) = static_cast<int16_t>(style);
    config.param(ktphoto::Param::lattice_step) = 40;  // a millimetre
    write_file("KTPHOTO.CFP", ktphoto::format_config(config));
    compare("KINDS19.PLT");
    // The lattice leaves the filled rectangle the only region of TOP; filled, the polygon is three pieces,
    // cut through its cut-out and its hole.
    const std::string top = read_file("out/TOP.gbr");
    size_t regions = 0;
    for (size_t at = top.find("G36*"); at != std::string::npos; at = top.find("G36*", at + 1)) ++regions;
    EXPECT_EQ(regions, style == 2 ? 1u : 4u);
    fs::remove_all("out");
  }
}

}  // namespace

#include "artwork/artwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace artwork {
namespace {

// A plot with the window (100, 200)-(1100, 1200) and the given layers and records, read with the default
// settings (25 micrometres per DBU: 40 DBU are one millimetre) unless a test changes them.
struct PlotBuilder {
  plot::PltHeader header{plot::kMagic, 4, 100, 200, 1100, 1200, 0, 0, 0, 0};
  std::vector<plot::PltLayer> layers{plot::PltLayer::make("TOP", 1, 1)};
  std::vector<plot::Record> records;
  Settings settings;

  std::optional<Board> read(std::string* error = nullptr) {
    std::vector<uint8_t> bytes;
    {
      plot::ByteSink sink(bytes);
      header.layer_count = static_cast<uint16_t>(layers.size());
      plot::write_header(sink, header, layers);
      for (const plot::Record& r : records) plot::write_record(sink, r);
    }
    plot::ByteSource in(bytes);
    std::string ignored;
    return read_board(in, settings, error ? error : &ignored);
  }
};

void expect_near(Point got, Point want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

TEST(Board, CoordinatesAreWindowRelativeMillimetresMovedByTheShift) {
  PlotBuilder p;
  p.records = {plot::make_line(10, 100, 200, 140, 280)};
  std::optional<Board> b = p.read();
  ASSERT_TRUE(b);
  EXPECT_DOUBLE_EQ(b->width, 25.0);  // 1000 DBU
  ASSERT_EQ(b->layers.size(), 1u);
  ASSERT_EQ(b->layers[0].strokes.size(), 1u);
  const Stroke& s = b->layers[0].strokes[0];
  expect_near(s.a, {0, 0}, "start");
  expect_near(s.b, {1, 2}, "end");
  EXPECT_DOUBLE_EQ(s.width, 0.25);

  p.settings.config.param(ktphoto::Param::field_shift_x) = 40;  // one millimetre to the right
  p.settings.config.input_unit = 10;                            // and 10 micrometres a DBU
  p.settings.scale = 2;
  b = p.read();
  expect_near(b->layers[0].strokes[0].b, {(40 + 40) * 0.02, 80 * 0.02}, "shifted, scaled");
}


TEST(Board, RecordsGoToTheLayersOfTheirPenAndInsideTheWindowOnly) {
  PlotBuilder p;
  p.layers = {plot::PltLayer::make("TOP", 1, 1), plot::PltLayer::make("BOT", 2, 2), plot::PltLayer::make("TOP2", 1, 3)};
  p.records = {plot::make_line(10, 100, 200, 140, 200),   // pen 1 before any PEN record
               plot::make_pen(2),
               plot::make_line(10, 100, 200, 140, 200),
               plot::make_line(10, 100, 200, 1101, 200)};  // one end outside the window
  const std::optional<Board> b = p.read();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->layers[0].strokes.size(), 1u);
  EXPECT_EQ(b->layers[1].strokes.size(), 1u);
  EXPECT_EQ(b->layers[2].strokes.size(), 1u);  // a second layer of pen 1 has the same records
  EXPECT_EQ(b->layers[1].name, "BOT");
}

TEST(Board, RectanglesArcsAndCircles) {
  PlotBuilder p;
  p.records = {plot::make_rect(20, 140, 280, 100, 200),            // corners in any order
               plot::make_frec(100, 200, 180, 240),
               plot::make_circ(4, 500, 600, 40),
               plot::make_arc(4, 500, 600, 80, 270, 90),           // from 270 round through 0 to 90
               plot::make_arcp(4, 500, 600, 540, 600, 500, 640)};  // a quarter from 0 to 90 degrees
  const std::optional<Board> b = p.read();
  ASSERT_TRUE(b);
  const Layer& l = b->layers[0];
  ASSERT_EQ(l.strokes.size(), 4u);
  expect_near(l.strokes[0].a, {0, 0}, "rect");
  expect_near(l.strokes[0].b, {1, 0}, "rect");
  expect_near(l.strokes[1].b, {1, 2}, "rect");
  EXPECT_DOUBLE_EQ(l.strokes[0].width, 0.5);
  ASSERT_EQ(l.regions.size(), 1u);
  ASSERT_EQ(l.regions[0].contours.size(), 1u);
  const std::vector<Point> frec{{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  for (size_t i = 0; i < 4; ++i) expect_near(l.regions[0].contours[0][i], frec[i], "frec");
  ASSERT_EQ(l.arcs.size(), 3u);
  expect_near(l.arcs[0].centre, {10, 10}, "circle");
  EXPECT_DOUBLE_EQ(l.arcs[0].radius, 1);
  EXPECT_TRUE(l.arcs[0].full());
  EXPECT_DOUBLE_EQ(l.arcs[1].start, 270);
  EXPECT_DOUBLE_EQ(l.arcs[1].end, 450);
  EXPECT_DOUBLE_EQ(l.arcs[2].radius, 1);
  EXPECT_DOUBLE_EQ(l.arcs[2].start, 0);
  EXPECT_DOUBLE_EQ(l.arcs[2].end, 90);
  EXPECT_DOUBLE_EQ(l.arcs[2].width, 0.1);
}

TEST(Board, FlashesTakeTheirApertureFromTheSlide) {
  PlotBuilder p;
  // Built-in slide: pad 5 is a 20 DBU square, 17 a 10 DBU pad with drill, 33 a 10 DBU drill; no 99.
  p.records = {plot::make_flash(5, 140, 240), plot::make_flash(17, 100, 200), plot::make_flash(33, 100, 200),
               plot::make_flash(99, 300, 400)};
  const std::optional<Board> b = p.read();
  ASSERT_TRUE(b);
  const auto& f = b->layers[0].flashes;
  ASSERT_EQ(f.size(), 3u);
  expect_near(f[0].at, {1, 1}, "pad");
  EXPECT_EQ(f[0].shape, Shape::square);
  EXPECT_DOUBLE_EQ(f[0].size_x, 0.5);
  EXPECT_EQ(f[1].kind, ktphoto::kPadDrill);
  EXPECT_EQ(f[2].kind, ktphoto::kDrill);
  EXPECT_DOUBLE_EQ(f[2].size_x, 0.25);
  ASSERT_EQ(b->notes.size(), 1u);
  EXPECT_EQ(b->notes[0], "FLASH of aperture 99 at (300, 400): the slide holds no such aperture; left out\n");
}

// The corners of a contour from its lowest-leftmost one on, and whether it runs counter-clockwise.
std::pair<std::vector<Point>, bool> corners(std::vector<Point> c) {
  double area = 0;
  for (size_t i = 0; i < c.size(); ++i) area += c[i].x * c[(i + 1) % c.size()].y - c[(i + 1) % c.size()].x * c[i].y;
  const auto first = std::min_element(c.begin(), c.end(), [](Point a, Point b) { return std::pair{a.y, a.x} < std::pair{b.y, b.x}; });
  std::rotate(c.begin(), first, c.end());
  for (Point& p : c) p = {std::round(p.x * 1e6) / 1e6, std::round(p.y * 1e6) / 1e6};
  return {c, area > 0};
}

TEST(Board, APolygonIsTheAreaItExposes) {
  PlotBuilder p;
  p.records = {plot::PolyBuilder()
                   .vertex(100, 200).vertex(500, 200).vertex(500, 600).vertex(100, 600)
                   .contour_break()
                   .vertex(140, 240).vertex(180, 240).vertex(180, 280)
                   .circle(400, 500, 40)
                   .finish(),
               plot::PolyBuilder().vertex(100, 200).vertex(1500, 200).vertex(100, 600).finish(),  // leaves the window
               // Crosses itself at (20, 20) DBU from the corner: the lobe on the right runs clockwise, and a
               // contour whose lobes cancel counts as clockwise.
               plot::PolyBuilder().vertex(100, 200).vertex(140, 240).vertex(140, 200).vertex(100, 240).finish(),
               plot::PolyBuilder().vertex(100, 200).vertex(140, 240).vertex(140, 200).vertex(100, 240).finish()};
  const std::optional<Board> b = p.read();
  ASSERT_TRUE(b);
  const Layer& l = b->layers[0];
  ASSERT_EQ(l.regions.size(), 3u);
  const Region& r = l.regions[0];
  ASSERT_EQ(r.contours.size(), 2u);
  EXPECT_EQ(corners(r.contours[0]), (std::pair{std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true}));
  // The cut-out, counter-clockwise in the plot, is a hole running clockwise.
  EXPECT_EQ(corners(r.contours[1]), (std::pair{std::vector<Point>{{1, 1}, {2, 2}, {2, 1}}, false}));
  // The round hole touches nothing: it stays a circle.
  ASSERT_EQ(r.holes.size(), 1u);
  expect_near(r.holes[0].centre, {7.5, 7.5}, "hole");
  EXPECT_DOUBLE_EQ(r.holes[0].radius, 1);
  EXPECT_EQ(corners(l.regions[1].contours[0]), (std::pair{std::vector<Point>{{1, 0}, {1, 1}, {0.5, 0.5}}, true}));
  EXPECT_TRUE(l.strokes.empty());  // the fast plot style draws no outline
  EXPECT_EQ(b->notes, (std::vector<std::string>{
                          "POLY with a vertex at (1500, 200) outside the window: left out\n",
                          "POLY at (100, 200) and 1 more: a contour crosses or touches itself; exposed as the crossing "
                          "weights give\n"}));
}

TEST(Board, LatticePolygonsAreOutlinesAndCrossingStrokes) {
  PlotBuilder p;
  p.settings.config.setting(ktphoto::Setting::plot_style) = 2;
  p.settings.config.param(ktphoto::Param::contour_mask) = 8;
  p.settings.config.param(ktphoto::Param::lattice_mask) = 8;
  p.settings.config.param(ktphoto::Param::lattice_step) = 100;
  // A 200 x 200 square: one lattice line each way, at 100 from its lower left corner, pulled in by 4.
  p.records = {plot::PolyBuilder().vertex(100, 200).vertex(300, 200).vertex(300, 400).vertex(100, 400).finish()};
  const std::optional<Board> b = p.read();
  ASSERT_TRUE(b);
  const Layer& l = b->layers[0];
  EXPECT_TRUE(l.regions.empty());
  ASSERT_EQ(l.strokes.size(), 6u);
  EXPECT_DOUBLE_EQ(l.strokes[0].width, 0.2);
  expect_near(l.strokes[4].a, {2.5, 0.1}, "vertical lattice line");
  expect_near(l.strokes[4].b, {2.5, 4.9}, "vertical lattice line");
  expect_near(l.strokes[5].a, {0.1, 2.5}, "horizontal lattice line");
  expect_near(l.strokes[5].b, {4.9, 2.5}, "horizontal lattice line");
}

TEST(Board, TheLatticeCoversTheExposedAreaOnly) {
  PlotBuilder p;
  p.settings.config.setting(ktphoto::Setting::plot_style) = 2;
  p.settings.config.param(ktphoto::Param::contour_mask) = 8;
  p.settings.config.param(ktphoto::Param::lattice_mask) = 8;
  p.settings.config.param(ktphoto::Param::lattice_step) = 200;
  // A 400 x 400 square with two overlapping cut-outs: the lattice lines at 200 cross both, and their
  // common square stays open (even-odd would light it).
  p.records = {plot::PolyBuilder()
                   .vertex(100, 200).vertex(500, 200).vertex(500, 600).vertex(100, 600)
                   .contour_break().vertex(200, 300).vertex(350, 300).vertex(350, 450).vertex(200, 450)
                   .contour_break().vertex(250, 350).vertex(400, 350).vertex(400, 500).vertex(250, 500)
                   .finish()};
  const std::optional<Board> b = p.read();
  ASSERT_TRUE(b);
  const Layer& l = b->layers[0];
  ASSERT_EQ(l.strokes.size(), 16u);  // 12 outline edges, two lattice spans each way
  const struct {
    Point a, b;
  } lattice[] = {{{5, 0.1}, {5, 2.4}}, {{5, 7.6}, {5, 9.9}}, {{0.1, 5}, {2.4, 5}}, {{7.6, 5}, {9.9, 5}}};
  for (size_t i = 0; i < 4; ++i) {
    expect_near(l.strokes[12 + i].a, lattice[i].a, "lattice start");
    expect_near(l.strokes[12 + i].b, lattice[i].b, "lattice end");
  }
}

TEST(Board, ATextIsStrokesOfTheStrokeFont) {
  PlotBuilder p;
  // "-" of height 70, starting at its reference point on the base line: the glyph "Es" runs from grid
  // (0, 5) to (4, 5), that is from (0, 3 * 70 / 10) to (4 * 50 / 6, 21) with the advance 70 * 5 / 7 = 50,
  // drawn 10 DBU wide (the width table's entry for heights up to 80).
  p.records = {plot::make_text("-", 140, 240, 0, 70, 34)};
  const std::optional<Board> b = p.read();
  ASSERT_TRUE(b);
  ASSERT_EQ(b->layers[0].strokes.size(), 1u);
  const Stroke& s = b->layers[0].strokes[0];
  expect_near(s.a, {40 * 0.025, (40 + 21) * 0.025}, "start");
  expect_near(s.b, {(40 + 33) * 0.025, (40 + 21) * 0.025}, "end");
  EXPECT_DOUBLE_EQ(s.width, 0.25);
}

TEST(Board, ACutOffPlotIsAnError) {
  PlotBuilder p;
  p.records = {plot::make_line(10, 100, 200, 140, 280)};
  std::vector<uint8_t> bytes;
  {
    plot::ByteSink sink(bytes);
    p.header.layer_count = 1;
    plot::write_header(sink, p.header, p.layers);
    plot::write_record(sink, p.records[0]);
  }
  bytes.pop_back();
  plot::ByteSource in(bytes);
  std::string error;
  EXPECT_FALSE(read_board(in, p.settings, &error));
  EXPECT_EQ(error, "the plot ends inside the record TIP[X80a8] at byte 28");
  const std::vector<uint8_t> junk{1, 2, 3};
  plot::ByteSource bad(junk);
  EXPECT_FALSE(read_board(bad, p.settings, &error));
  EXPECT_EQ(error, "not a plot file");
}

}  // namespace
}  // namespace artwork

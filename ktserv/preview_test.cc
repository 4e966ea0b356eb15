#include "ktserv/preview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "drvclient/canvas_testing.h"
#include "ktserv/shell_testing.h"
#include "machine/frontend/test_png.h"
#include "machine/picture/picture.h"

namespace ktserv::test {
namespace {

using drvclient::testing::Calls;
using drvclient::testing::RecordingCanvas;
using strokefont::Point;
using strokefont::Stroke;

TEST(PreviewScale, TheSmallerOfTheTwoRatiosLeavingTheTextStrip) {
  // 0..30000 both ways on 640 x 480: min(639 / 30000, 459 / 30000).
  EXPECT_DOUBLE_EQ(preview_scale(639, 479, 0, 0, 30000, 30000), (479.0 - 20) / 30000);
  EXPECT_DOUBLE_EQ(preview_scale(639, 479, -1000, 0, 1000, 100), 639.0 / 2000);
  // A plot without height is scaled by its width alone; one without extents at one pixel per DBU.
  EXPECT_DOUBLE_EQ(preview_scale(639, 479, 0, 0, 1000, 0), 0.639);
  EXPECT_DOUBLE_EQ(preview_scale(639, 479, 5, 5, 5, 5), 1.0);
  EXPECT_DOUBLE_EQ(preview_scale(639, 479, 32000, 32000, -32000, -32000), 1.0);
}

class Preview : public ::testing::Test {
 protected:
  // The calls without the strokes of the screen texts (lines drawn after "style 0" in colour 9).
  Calls drawing() const {
    Calls out;
    bool text = false;
    for (const std::string& c : canvas.calls) {
      if (c == "style 0") text = true;
      if (c.rfind("colour", 0) == 0 && c != "colour 9") text = false;
      if (!(text && c.rfind("line", 0) == 0)) out.push_back(c);
    }
    return out;
  }
  // Extents (0, 0)-(1000, 1000): scale min(639, 459) / 1000 = 0.459.
  void start() {
    preview.start(0, 0, 1000, 1000);
    canvas.calls.clear();
  }
  static plot::Record rec(plot::Kind kind, int byte3, std::initializer_list<int16_t> words) {
    plot::Record r;
    r.kind = kind;
    r.byte3 = static_cast<uint8_t>(byte3);
    std::copy(words.begin(), words.end(), r.words.begin());
    return r;
  }

  RecordingCanvas canvas;
  int keys = 0;
  ktserv::Preview preview{canvas, strokefont::builtin_glyphs(), nullptr, [this] { ++keys; }};
};

TEST_F(Preview, StartDrawsTheFrameOfTheExtentsAboveTheStrip) {
  preview.start(0, 0, 30000, 30000);
  EXPECT_DOUBLE_EQ(preview.scale(), 459.0 / 30000);
  // 30000 × (459 / 30000) is 459 in doubles: the frame from (0, 20) to (459, 479).
  EXPECT_EQ(drawing(), (Calls{"enter", "clip 0 0 639 479", "mode 0", "style 1", "width 1", "colour 9",
                              "line 0 20 0 479", "line 0 479 459 479", "line 459 479 459 20", "line 459 20 0 20",
                              "style 0", "width 1", "colour 9", "colour 1"}));
  // "Идет процесс перекодировки." in 8 × 15 cells from (100, 3): 27 cells.
  for (const std::string& c : canvas.calls) {
    int x0, y0, x1, y1;
    if (std::sscanf(c.c_str(), "line %d %d %d %d", &x0, &y0, &x1, &y1) != 4 || y0 >= 20 || y1 >= 20) continue;
    EXPECT_GE(std::min(x0, x1), 100) << c;
    EXPECT_LT(std::max(x0, x1), 100 + 27 * 8) << c;
  }
}

TEST_F(Preview, EndClearsTheStripWritesTheLineWaitsAndLeaves) {
  start();
  preview.end();
  EXPECT_EQ(drawing(), (Calls{"colour 0", "fill 0 0 639 19", "colour 9", "style 0", "width 1", "leave"}));
  EXPECT_EQ(keys, 1);
}

TEST_F(Preview, RecordsAreDrawnRelativeToTheExtentsWithScaledWidths) {
  start();
  preview.pen(3);
  preview.record(rec(plot::Kind::Line, 10, {0, 0, 1000, 1000}));     // 4.59 pixels wide
  preview.record(rec(plot::Kind::Line, 1, {1000, 0, 0, 0}));         // 0.459: at least one pixel
  preview.record(rec(plot::Kind::Rect, 0, {100, 100, 200, 300}));    // 45.9, 91.8; 45.9 + 20, 137.7 + 20
  preview.record(rec(plot::Kind::Frec, 0, {-1000, -1000, 500, 500}));  // kept on the screen
  preview.record(rec(plot::Kind::Flash, 0, {1000, 0}));
  preview.record(rec(plot::Kind::Arc, 20, {500, 500, 100, 0, 30, 200}));
  preview.record(rec(plot::Kind::Circ, 0, {500, 500, 100, 0, 0, 0}));
  EXPECT_EQ(canvas.calls, (Calls{"colour 3", "width 4", "line 0 20 459 479", "width 1", "line 459 20 0 20", "width 1",
                                 "line 45 65 91 65", "line 91 65 91 157", "line 91 157 45 157", "line 45 157 45 65",
                                 "fill 0 0 229 249", "pixel 459 20", "width 9", "arc 229 249 45 30 200", "width 1",
                                 "arc 229 249 45 0 0"}));
}

TEST_F(Preview, ArcpTakesItsRadiusAndAnglesFromThePoints) {
  start();
  preview.record(rec(plot::Kind::Arcp, 0, {500, 500, 600, 500, 500, 400}));  // 0 to 270 degrees, r 100
  preview.record(rec(plot::Kind::Arcp, 0, {500, 500, 400, 600, 600, 400}));  // 135 to 315, r 141.42
  preview.record(rec(plot::Kind::Arcp, 0, {500, 500, 500, 700, 300, 500}));  // 90 to 180, r 200
  EXPECT_EQ(canvas.calls, (Calls{"width 1", "arc 229 249 45 0 270", "width 1", "arc 229 249 64 135 315", "width 1",
                                 "arc 229 249 91 90 180"}));
}

TEST_F(Preview, PolygonContoursAreClosedAndCircleItemsAreWholeCircles) {
  start();
  plot::Record r;
  r.kind = plot::Kind::Poly;
  for (const auto& [a, b] : std::initializer_list<std::pair<uint16_t, uint16_t>>{
           {0, 0}, {1000, 0}, {0, 1000}, {plot::kCircleMark, 0}, {500, 500}, {100, 0x8080},
           {plot::kContourBreak, 0}, {200, 200}, {plot::kPolyEnd, 0}})
    for (uint16_t w : {a, b}) {
      r.area.push_back(static_cast<uint8_t>(w & 0xFF));
      r.area.push_back(static_cast<uint8_t>(w >> 8));
    }
  preview.record(r);
  // The circle item's second entry (100, 0x8080) is its radius and reserved word, not a mark; the
  // one-vertex contour closes onto itself.
  EXPECT_EQ(canvas.calls, (Calls{"width 1", "line 0 20 459 20", "line 459 20 0 479", "line 0 479 0 20",
                                 "arc 229 249 45 0 0", "line 91 111 91 111"}));
}

TEST_F(Preview, ACircleMarkWithoutItsTwoEntriesEndsThePolygon) {
  start();
  plot::Record r;
  r.kind = plot::Kind::Poly;
  r.area = {0, 0, 0, 0, 0x7F, 0x80, 0, 0, 0xF4, 0x01, 0xF4, 0x01};  // (0, 0), CIRCLE_MARK, (500, 500)
  preview.record(r);
  EXPECT_EQ(canvas.calls, (Calls{"width 1", "line 0 20 0 20"}));
}

// ---- The TEXT layout -------------------------------------------------------------------------------

struct Strokes {
  std::vector<Stroke> list;
  strokefont::LineOutput out() {
    return [this](const Stroke& s) { list.push_back(s); };
  }
};

// "A" in the built-in font is "BGSmup Es"; with height 70 and advance 70 × 5 / 7 = 50 its grid points are
// B (0, 0), G (0, 35), S (8, 49), m (25, 49), u (33, 35), p (33, 0), E (0, 21), s (33, 21).
TEST(TextStrokes, J42EndsAtTheReferencePointAndStandsOnIt) {
  Strokes s;
  EXPECT_EQ(text_strokes(strokefont::builtin_glyphs(), 42, 0, 70, {1000, 2000}, "AB", s.out()), "");
  ASSERT_GE(s.list.size(), 6u);
  // Two cells of 50 end at x = 1000: the A starts at 900 on the base line y = 2000.
  const std::vector<std::pair<Point, Point>> a = {{{900, 2000}, {900, 2035}}, {{900, 2035}, {908, 2049}},
                                                  {{908, 2049}, {925, 2049}}, {{925, 2049}, {933, 2035}},
                                                  {{933, 2035}, {933, 2000}}, {{900, 2021}, {933, 2021}}};
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(s.list[i].from, a[i].first) << i;
    EXPECT_EQ(s.list[i].to, a[i].second) << i;
  }
  for (const Stroke& k : s.list) {
    EXPECT_LE(std::max(k.from.x, k.to.x), 1000);
    EXPECT_GE(std::min(k.from.y, k.to.y), 2000);
  }
}

TEST(TextStrokes, JustificationsOtherThanEightHPlusVAreRefused) {
  using namespace dos::literals;
  for (int j : {20, 28, 24, 44, 0, 255}) {
    Strokes s;
    EXPECT_EQ(text_strokes(strokefont::builtin_glyphs(), j, 0, 70, {0, 0}, "AB", s.out()),
              std::string("Неверен j=["_cp866) + std::to_string(j) + "] строка [AB]\n"_cp866)
        << j;
    EXPECT_TRUE(s.list.empty()) << j;
  }
  for (int j : {25, 26, 27, 33, 34, 35, 41, 42, 43}) {
    Strokes s;
    EXPECT_EQ(text_strokes(strokefont::builtin_glyphs(), j, 0, 70, {0, 0}, "AB", s.out()), "") << j;
    EXPECT_FALSE(s.list.empty()) << j;
  }
}

TEST(TextStrokes, ATrailingApostropheIsAnOverlineAtHeightPlusAFifteenth) {
  Strokes s;
  EXPECT_EQ(text_strokes(strokefont::builtin_glyphs(), 34, 0, 70, {1000, 2000}, "AB'", s.out()), "");
  ASSERT_FALSE(s.list.empty());
  // Two cells from the reference point; 70 + 70 / 15 = 74 above the base line.
  EXPECT_TRUE(s.list[0].overline);
  EXPECT_EQ(s.list[0].from, (Point{1000, 2074}));
  EXPECT_EQ(s.list[0].to, (Point{1100, 2074}));
  EXPECT_EQ(s.list[1].from, (Point{1000, 2000}));  // the A's stem; no glyph for the apostrophe
  EXPECT_EQ(s.list.back().to.x <= 1100, true);
}

TEST(TextStrokes, MirroredTextsTurnByDMinusFourAndEndAtTheReferencePoint) {
  // "A" with J = 34 mirrored: the cell lies behind the reference point, each glyph is flipped in it, so
  // the stem (B, G at x = 50 - 0) stands on the reference point, turned by d - 4 quarter turns.
  const Point g[4] = {{1000, 2035}, {965, 2000}, {1000, 1965}, {1035, 2000}};
  for (int d = 4; d <= 7; ++d) {
    Strokes s;
    EXPECT_EQ(text_strokes(strokefont::builtin_glyphs(), 34, d, 70, {1000, 2000}, "A", s.out()), "") << d;
    ASSERT_FALSE(s.list.empty()) << d;
    EXPECT_EQ(s.list[0].from, (Point{1000, 2000})) << d;
    EXPECT_EQ(s.list[0].to, g[d - 4]) << d;
  }
  Strokes s;
  EXPECT_EQ(text_strokes(strokefont::builtin_glyphs(), 34, 8, 70, {0, 0}, "A", s.out()), "Illegal Text RR[8] STR[A]\n");
  EXPECT_TRUE(s.list.empty());
}

TEST(TextStrokes, MirroredCharactersAreDrawnInReverseOrder) {
  // "AB" mirrored from (1000, 2000): the B's cell comes first, 900..950, the A's cell 950..1000.
  Strokes ab, a;
  text_strokes(strokefont::builtin_glyphs(), 34, 4, 70, {1000, 2000}, "AB", ab.out());
  text_strokes(strokefont::builtin_glyphs(), 34, 4, 70, {1000, 2000}, "A", a.out());
  ASSERT_GE(ab.list.size(), a.list.size());
  const std::vector<Stroke> tail(ab.list.end() - static_cast<long>(a.list.size()), ab.list.end());
  for (size_t i = 0; i < a.list.size(); ++i) EXPECT_EQ(tail[i].from, a.list[i].from) << i;
  EXPECT_GE(std::min(ab.list[0].from.x, ab.list[0].to.x), 900);
  EXPECT_LE(std::max(ab.list[0].from.x, ab.list[0].to.x), 950);
}

class PreviewLog : public dos::testing::TempDirTest {};

TEST_F(PreviewLog, ARefusedTextIsLoggedAndTheRestDrawn) {
  dos::ReportLog log;
  ASSERT_TRUE(log.open("KTSERV.LOG"));
  RecordingCanvas canvas;
  ktserv::Preview preview(canvas, strokefont::builtin_glyphs(), &log, nullptr);
  preview.start(0, 0, 1000, 1000);
  canvas.calls.clear();
  plot::Record t;
  t.kind = plot::Kind::Text;
  t.justification = 20;
  t.height = 70;
  t.area = {'A', 'B', 0, 0};
  preview.record(t);
  EXPECT_EQ(canvas.calls, (Calls{"width 1"}));
  t.justification = 34;
  t.orientation = 9;
  preview.record(t);
  log.close();
  std::ifstream f("KTSERV.LOG", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(f), {}};
  using namespace dos::literals;
  EXPECT_EQ(text, std::string("Неверен j=[20] строка [AB]\r\n"_cp866) + "Illegal Text RR[9] STR[AB]\r\n");
}

// ---- On the machine's board: the sample board as a PNG ------------------------------------------------

using PreviewPicture = ScreenTest;

TEST_F(PreviewPicture, TheSampleBoardIsDrawnInsideItsFrame) {
  std::ifstream f(std::filesystem::path(ZAVR_DATA_DIR) / "SAMPLES" / "BOARD.PLT", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(plot::LoadPlot(bytes, st.model).ok());

  drvclient::KitCanvas canvas(kit, nullptr);
  picture::Image img;
  ktserv::Preview preview(canvas, strokefont::builtin_glyphs(), &log, [&] {
    img = picture::render(board);
    ASSERT_EQ(picture::write_png(img, "PREVIEW.PNG"), "");
  });
  std::vector<uint8_t> out;
  plot::ByteSink sink(out);
  preview.begin(st.model);
  ASSERT_TRUE(plot::WritePlot(st.model, sink, false, &preview));
  preview.end();
  EXPECT_EQ(kit.text_mode_flag, 1);

  // What the file holds is what was drawn.
  const picture::Image png = frontend::read_png("PREVIEW.PNG");
  ASSERT_EQ(png.width, 1024);
  ASSERT_EQ(png.height, 768);
  EXPECT_EQ(png.rgb, img.rgb);
  if (const char* keep = std::getenv("KTSERV_KEEP_PREVIEW")) std::filesystem::copy_file("PREVIEW.PNG", keep,
                                                                                     std::filesystem::copy_options::overwrite_existing);

  // The frame in colour 9 (070h: DAC 00h 15h 00h) from (0, 20) to (Xe, Ye) counted from the bottom line.
  const double s = preview.scale();
  const int xe = static_cast<int>((st.model.xmax - st.model.xmin) * s);
  const int ye = static_cast<int>((st.model.ymax - st.model.ymin) * s) + 20;
  const int top = 767 - ye, bottom = 767 - 20;
  constexpr uint32_t kFrame = 0x005500, kBlack = 0;
  for (const auto& [x, y] : {std::pair{0, top}, {xe, top}, {0, bottom}, {xe, bottom}})
    EXPECT_EQ(png.at(x, y), kFrame) << x << "," << y;
  // The board's pens inside the frame, nothing drawn outside it but the end line in the strip.
  size_t inside = 0, outside = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      const uint32_t c = png.at(x, y);
      if (c == kBlack || c == kFrame) continue;
      ++(x <= xe && y >= top && y <= bottom ? inside : outside);
    }
  EXPECT_GT(inside, 1000u);
  EXPECT_EQ(outside, 0u);
}

}  // namespace
}  // namespace ktserv::test

#include "ktphoto/polygon.h"

#include "dos/codepage.h"
#include "ktphoto/convert_testing.h"

namespace ktphoto {
namespace {

using namespace dos::literals;
using test::Calls;

// Polygons are given window-relative; the window starts at (100, 200). "band" calls are strokes drawn in
// polygon mode (with the aperture the band chose), "line" calls strokes looked up by width.
class Polygons : public test::PassTest {
 public:  // the case table builds through these
  plot::PolyBuilder& v(int16_t x, int16_t y) { return poly.vertex(int16_t(100 + x), int16_t(200 + y)); }
  plot::PolyBuilder& square(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {  // clockwise, Y up
    v(x0, y0), v(x0, y1), v(x1, y1);
    return v(x1, y0);
  }
  plot::PolyBuilder& circle(int16_t x, int16_t y, int16_t r) { return poly.circle(int16_t(100 + x), int16_t(200 + y), r); }
  void draw() { run({poly.finish(), plot::make_line(3, 100, 200, 110, 200)}); }

  plot::PolyBuilder poly;
};

TEST_F(Polygons, ASquareIsOneBandOfTwoStrokesDrawnForthAndBack) {
  square(0, 0, 100, 100);
  draw();
  // w = 100: square 56 (entry 10), n = 2, pitch 56 - 12 / 1 = 44. The measuring line was line 0, so the
  // first stroke runs backwards.
  EXPECT_EQ(out.calls, (Calls{"band 1 56 72 28 28 28", "band 1 56 28 72 72 72", "line 1 3 0 0 10 0"}));
  EXPECT_EQ(slide.chosen_mask, 10);
  EXPECT_EQ(log.text, "");
}

TEST_F(Polygons, ACutOutMakesThreeBandsAndSplitsTheMiddleOne) {
  square(0, 0, 300, 300).contour_break();
  square(100, 100, 200, 200);
  draw();
  EXPECT_EQ(out.calls, (Calls{"band 1 56 272 28 28 28", "band 1 56 28 72 272 72",          // band 0..100
                              "band 1 56 28 128 72 128", "band 1 56 228 128 272 128",      // band 100..200
                              "band 1 56 272 172 228 172", "band 1 56 72 172 28 172",
                              "band 1 56 272 228 28 228", "band 1 56 28 272 272 272",      // band 200..300
                              "line 1 3 0 0 10 0"}));
}

TEST_F(Polygons, EveryContourFillsWhicheverWayItRuns) {
  // The cut-out test's polygon with each contour written either way: the outer contour always adds and
  // the cut-out always subtracts, so the strokes are those of the clockwise file.
  const Calls clockwise = {"band 1 56 272 28 28 28", "band 1 56 28 72 272 72",
                           "band 1 56 28 128 72 128", "band 1 56 228 128 272 128",
                           "band 1 56 272 172 228 172", "band 1 56 72 172 28 172",
                           "band 1 56 272 228 28 228", "band 1 56 28 272 272 272",
                           "line 1 3 0 0 10 0"};
  const auto counter_clockwise = [this](int16_t x0, int16_t y0, int16_t x1, int16_t y1) -> plot::PolyBuilder& {
    v(x0, y0), v(x1, y0), v(x1, y1);
    return v(x0, y1);
  };
  for (int outer_cw = 0; outer_cw < 2; ++outer_cw) {
    for (int cut_cw = 0; cut_cw < 2; ++cut_cw) {
      poly = {};
      out.calls.clear();
      (outer_cw ? square(0, 0, 300, 300) : counter_clockwise(0, 0, 300, 300)).contour_break();
      if (cut_cw) square(100, 100, 200, 200);
      else counter_clockwise(100, 100, 200, 200);
      draw();
      EXPECT_EQ(out.calls, clockwise) << outer_cw << cut_cw;
    }
  }
  EXPECT_EQ(log.text, "");
}

TEST_F(Polygons, APolygonWithoutAnyStrokeIsReported) {
  v(0, 0), v(100, 0), v(50, 0);  // no area: no band between its boundaries
  draw();
  EXPECT_EQ(out.calls, Calls{"line 1 3 0 0 10 0"});
  EXPECT_EQ(log.text, "POLY:Полигон не дал ни одного штриха [100]/[200].\n"_cp866);
}

TEST_F(Polygons, ACircularCutOutSplitsTheScanLinesThatMeetIt) {
  square(0, 0, 300, 300);
  circle(150, 150, 50);
  draw();
  // One band: the shortest span at its middle is 100, a = 56, n = 300 / 56 + 1 = 6, pitch 56 - 36 / 5 = 49.
  EXPECT_EQ(out.calls, (Calls{"band 1 56 272 28 28 28", "band 1 56 28 77 272 77",
                              "band 1 56 272 126 221 126", "band 1 56 78 126 28 126",  // roots 106 and 193
                              "band 1 56 28 175 78 175", "band 1 56 221 175 272 175",
                              "band 1 56 272 224 28 224", "band 1 56 28 273 272 273",
                              "line 1 3 0 0 10 0"}));
}

TEST_F(Polygons, ScanLinesThroughVerticesCountHalfWeights) {
  // The left side has a vertex at (0, 100) on the way up; the top has a valley at (150, 100) that turns
  // back, and a corner at (200, 200) where a rising edge meets the top edge.
  config.setting(Setting::plot_style) = 2;  // lattice, step 100, mask 32, after the outline of mask 16
  v(0, 0), v(0, 100), v(0, 200), v(100, 200), v(150, 100), v(200, 200), v(300, 200), v(300, 0);
  draw();
  EXPECT_EQ(out.calls, (Calls{"line 1 16 0 0 0 100", "line 1 16 0 100 0 200", "line 1 16 0 200 100 200",
                              "line 1 16 100 200 150 100", "line 1 16 150 100 200 200", "line 1 16 200 200 300 200",
                              "line 1 16 300 200 300 0", "line 1 16 300 0 0 0",
                              // y = 100: one crossing at x = 0 (two halves), none at the valley.
                              "line 1 32 16 100 284 100",
                              // x = 100 (backwards): the top corner counts once (two halves).
                              "line 1 32 100 184 100 16",
                              // x = 200: the rising edge and the top edge meet at (200, 200), two halves
                              // of +2 across (weighed for vertical lines), which close the span.
                              "line 1 32 200 16 200 184", "line 1 3 0 0 10 0"}));
}

TEST_F(Polygons, CrossingsAtOnePlaceKeepTheOrderOuterCirclesCutOuts) {
  // One lattice line each way through (150, 150). At x = 100 the cut-out's right side and the circle's
  // left root meet; listed outer, circles, cut-outs, the exchange sort puts the circle's +2 first and
  // the sum only touches 0 there: no stroke between cut-out and circle.
  config.setting(Setting::plot_style) = 2;
  config.param(Param::lattice_step) = 150;
  square(0, 0, 300, 300).contour_break();
  square(50, 120, 100, 180);
  circle(150, 150, 50);
  draw();
  EXPECT_EQ(out.calls, (Calls{"line 1 16 0 0 0 300", "line 1 16 0 300 300 300", "line 1 16 300 300 300 0",
                              "line 1 16 300 0 0 0", "line 1 16 50 120 50 180", "line 1 16 50 180 100 180",
                              "line 1 16 100 180 100 120", "line 1 16 100 120 50 120", "arc 1 16 150 150 50 0 0",
                              "line 1 32 16 150 34 150", "line 1 32 216 150 284 150",     // y = 150
                              "line 1 32 150 284 150 216", "line 1 32 150 84 150 16",     // x = 150, backwards
                              "line 1 3 0 0 10 0"}));
}

TEST_F(Polygons, LargeBoardsDoNotOverflowTheLineEquations) {
  // Window-relative corners up to 59000: the hypotenuse's c is -3.48e9, beyond 32 bits. Its crossing
  // with y = 30000 lies at x = 30000, and with x = 30000 at y = 30000.
  window = {-30000, -30000, 30000, 30000};
  config.setting(Setting::plot_style) = 2;
  config.param(Param::lattice_step) = 29000;
  poly.vertex(-29000, -29000).vertex(-29000, 29000).vertex(29000, -29000);
  run({poly.finish()});
  // 59000 is -6536 in the 16 bits draw_line takes.
  EXPECT_EQ(out.calls, (Calls{"line 1 16 1000 1000 1000 -6536", "line 1 16 1000 -6536 -6536 1000",
                              "line 1 16 -6536 1000 1000 1000", "line 1 32 1016 30000 29984 30000",
                              "line 1 32 30000 29984 30000 1016"}));
}

TEST_F(Polygons, ALatticeNarrowerThanItsStepIsOnlyOutlined) {
  config.setting(Setting::plot_style) = 2;
  square(0, 0, 90, 60);
  circle(40, 30, 10);
  draw();
  EXPECT_EQ(out.calls, (Calls{"line 1 16 0 0 0 60", "line 1 16 0 60 90 60", "line 1 16 90 60 90 0",
                              "line 1 16 90 0 0 0", "arc 1 16 40 30 10 0 0", "line 1 3 0 0 10 0"}));
}

// A diamond has only slanted edges, whose weights depend on the way the scan lines run: the cross set is
// weighed for its own orientation. Lattice 32, step 100; the scan lines count on from the first set.
TEST_F(Polygons, TheLatticeCrossesSlantedEdgesInBothDirections) {
  config.setting(Setting::plot_style) = 2;
  v(200, 0), v(0, 200), v(200, 400), v(400, 200);  // clockwise
  draw();
  EXPECT_EQ(out.calls, (Calls{"line 1 16 200 0 0 200", "line 1 16 0 200 200 400", "line 1 16 200 400 400 200",
                              "line 1 16 400 200 200 0",
                              // Y = 100, 200 (through the side vertices, backwards), 300
                              "line 1 32 116 100 284 100", "line 1 32 384 200 16 200", "line 1 32 116 300 284 300",
                              // X = 100 (backwards), 200 (through the top and bottom vertices), 300 (backwards)
                              "line 1 32 100 284 100 116", "line 1 32 200 16 200 384", "line 1 32 300 284 300 116",
                              "line 1 3 0 0 10 0"}));
}

TEST_F(Polygons, SlowStyleOutlinesBeforeTheBandFill) {
  config.setting(Setting::plot_style) = 1;
  square(0, 0, 100, 100);
  draw();
  EXPECT_EQ(out.calls, (Calls{"line 1 16 0 0 0 100", "line 1 16 0 100 100 100", "line 1 16 100 100 100 0",
                              "line 1 16 100 0 0 0", "band 1 56 72 28 28 28", "band 1 56 28 72 72 72",
                              "line 1 3 0 0 10 0"}));
}

TEST_F(Polygons, ABandWithoutAnyFittingApertureEndsThePolygon) {
  square(0, 0, 100, 8);  // w = 8: no square, no round aperture below it
  draw();
  EXPECT_EQ(out.calls, Calls{"line 1 3 0 0 10 0"});
  EXPECT_EQ(log.text,
            "POLY:Не найдена квадратная маска для малой [8] стороны [100]/[200]-[100]/[208]...\n"
            "POLY:Пропущен.\n"_cp866);
}

TEST_F(Polygons, RecordsThatCannotBeDrawnAreSkippedWhole) {
  struct Case {
    const char* what;
    std::function<void(Polygons&)> build;
    int16_t layer;
    std::string log;
  };
  const Case cases[] = {
      {"a vertex outside the window", [](Polygons& t) { t.v(0, 0), t.v(0, 100), t.v(-1, 100); }, 1,
       "Полигон не влез в окно\n"_cp866},
      {"outside, on another layer", [](Polygons& t) { t.v(0, 0), t.v(0, 100), t.v(-1, 100); }, 2, ""},
      {"no outer contour", [](Polygons& t) { t.circle(50, 50, 10); }, 1,
       "POLY:Полигон без внешнего контура пропущен.\n"_cp866},
      {"no outer contour, on another layer", [](Polygons& t) { t.circle(50, 50, 10); }, 2, ""},
      // POLY_END at once: the record ends there, the records after it are read as records.
      {"no entry at all", [](Polygons&) {}, 1, "POLY:Полигон без внешнего контура пропущен.\n"_cp866},
      {"no entry at all, on another layer", [](Polygons&) {}, 2, ""},
      {"127 edges",
       [](Polygons& t) {
         for (int16_t i = 0; i < 127; ++i) t.v(i, int16_t(i % 2));
       },
       1, "Превышен размер точек перегиба\n"_cp866},
      {"101 cut-outs",
       [](Polygons& t) {
         t.square(0, 0, 1000, 1000);
         for (int16_t i = 0; i < 101; ++i) t.poly.contour_break(), t.v(int16_t(i + 1), 1);
       },
       1, "Превышено число вырезов полигона\n"_cp866},
      {"43 circles",
       [](Polygons& t) {
         t.square(0, 0, 1000, 1000);
         for (int16_t i = 0; i < 43; ++i) t.circle(500, 500, int16_t(i + 1));
       },
       1, "Превышено число круглых вырезов полигона\n"_cp866},
  };
  for (const Case& c : cases) {
    poly = {};
    out.calls.clear();
    log.text.clear();
    c.build(*this);
    run({plot::make_pen(1), poly.finish(), plot::make_pen(2), plot::make_line(3, 100, 200, 110, 200)}, c.layer);
    EXPECT_EQ(out.calls, c.layer == 2 ? Calls{"line 2 3 0 0 10 0"} : Calls{}) << c.what;
    EXPECT_EQ(log.text, c.log) << c.what;
  }
}

TEST_F(Polygons, TheLimitsThemselvesAreDrawn) {
  square(0, 0, 1000, 1000);
  for (int16_t i = 0; i < 100; ++i) poly.contour_break(), v(int16_t(i + 1), 0);  // no band boundary of their own
  for (int16_t i = 0; i < 42; ++i) circle(500, 500, int16_t(i + 1));
  draw();
  EXPECT_EQ(log.text, "");
  EXPECT_GT(out.calls.size(), 1u);
}

TEST_F(Polygons, APolygonCutOffByTheEndOfTheFileDrawsNothing) {
  std::vector<uint8_t> bytes = {0xA3, 0x80, 0, 0, 100, 0, 200, 0, 100, 0};  // POLY, attribute, 1.5 vertices
  EXPECT_EQ(run_bytes(bytes), PassEnd::end_of_file);
  EXPECT_EQ(out.calls, Calls{});
}

TEST_F(Polygons, TheFullReportListsEdgesAndCutOuts) {
  full_report = true;
  square(0, 0, 100, 100).contour_break();
  v(10, 10), v(10, 20), v(20, 10);
  circle(50, 50, 5);
  draw();
  EXPECT_EQ(trace.substr(0, trace.find("Цвет"_cp866)),
            "\t\tПолигон:\n"
            "\t\tXn[0] - Yn[0]\tXk[0] - Yk[100]\tCost[-2]\n"
            "\t\tXn[0] - Yn[100]\tXk[100] - Yk[100]\tCost[2]\n"
            "\t\tXn[100] - Yn[100]\tXk[100] - Yk[0]\tCost[2]\n"
            "\t\tXn[100] - Yn[0]\tXk[0] - Yk[0]\tCost[-2]\n"
            "\t\tПолигонный вырез:\n"
            "\t\tXn[10] - Yn[10]\tXk[10] - Yk[20]\tCost[2]\n"
            "\t\tXn[10] - Yn[20]\tXk[20] - Yk[10]\tCost[-2]\n"
            "\t\tXn[20] - Yn[10]\tXk[10] - Yk[10]\tCost[2]\n"
            "\t\tКруглый вырез:\n"
            "\t\tX[50]\tY[50]\tR[5]\n"_cp866);
}

}  // namespace
}  // namespace ktphoto

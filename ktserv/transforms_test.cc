#include "ktserv/transforms.h"

#include <gtest/gtest.h>

#include "plot/plot_testing.h"

namespace ktserv {
namespace {

using plot::PlotModel;
using plot::testing::Build;
using plot::testing::Bytes;
using plot::testing::written;

void load(const Bytes& file, PlotModel& m) { ASSERT_TRUE(plot::LoadPlot(file, m).ok()); }

// One record of every kind on pen 1, in the writer's order, with the given extents.
Bytes every_kind(int xmin, int ymin, int xmax, int ymax, std::initializer_list<int> line,
                 std::initializer_list<int> flash, std::initializer_list<int> arc, std::initializer_list<int> arcp,
                 std::initializer_list<int> circ, std::initializer_list<int> rect, std::initializer_list<int> frec,
                 std::initializer_list<int> text, std::initializer_list<int> poly) {
  Build f;
  f.header(xmin, ymin, xmax, ymax).pen(1);
  f.w({0x80A8}).by({0, 10}).w(line);
  f.w({0x80A1}).by({3, 0}).w(flash);
  f.w({0x807A}).by({0, 11}).w(arc);
  f.w({0x80A5}).by({0, 12}).w(arcp);
  f.w({0x80A4}).by({0, 13}).w(circ);
  f.w({0x80A6}).by({0, 14}).w(rect);
  f.w({0x80A7}).by({0, 0}).w(frec);
  // text: x, y, then orientation byte, height word, justification byte; "AB" in one group
  const std::vector<int> t(text);
  f.w({0x80A2, 0, t[0], t[1]}).by({t[2]}).w({40}).by({t[3], 'A', 'B', 0, 0});
  f.w({0x80A3, 0}).w(poly);
  return f.b;
}

TEST(Move, ShiftsEveryPointAndTheExtentsAndKeepsWidthsAndRadii) {
  PlotModel m;
  load(every_kind(0, 0, 1000, 800, {1, 2, 3, 4}, {5, 6}, {10, 20, 30, 0x1234, 0, 90}, {10, 20, 40, 20, 10, 50},
                  {7, 8, 9, 0, 0, 0}, {0, 0, 10, 20}, {1, 1, 2, 2}, {100, 200, 0, 34},
                  {1, 1, 5, 1, 0x807E, 0, 5, 5, 0x807F, 0, 3, 4, 25, 0x77, 0x8080, 0}),
       m);
  ASSERT_FALSE(move_plot(m, 100, -50));
  const Bytes expected =
      every_kind(100, -50, 1100, 750, {101, -48, 103, -46}, {105, -44}, {110, -30, 30, 0x1234, 0, 90},
                 {110, -30, 140, -30, 110, 0}, {107, -42, 9, 0, 0, 0}, {100, -50, 110, -30}, {101, -49, 102, -48},
                 {200, 150, 0, 34}, {101, -49, 105, -49, 0x807E, 0, 105, -45, 0x807F, 0, 103, -46, 25, 0x77, 0x8080, 0});
  EXPECT_EQ(written(m, true), expected);
}

TEST(Move, ACircleItemCutOffByTheEndOfThePolygonLeavesTheEndEntryAlone) {
  // CIRCLE_MARK directly before POLY_END: the list ends there, so the end entry is no circle centre.
  PlotModel m;
  load(Build().header(0, 0, 10, 10).pen(1).poly({1, 1, 0x807F, 0}).b, m);
  ASSERT_FALSE(move_plot(m, 10, 20));
  EXPECT_EQ(written(m, true), Build().header(10, 20, 20, 30).pen(1).poly({11, 21, 0x807F, 0}).b);
}

TEST(Move, TheFieldEndsAtThirtyThousandInclusive) {
  PlotModel m;
  load(Build().header(0, 0, 1000, 800).pen(1).line(1, 0, 0, 1000, 800).b, m);
  EXPECT_TRUE(move_fits_x(m, 29000));   // Xmax 30000
  EXPECT_FALSE(move_fits_x(m, 29001));  // 30001
  EXPECT_TRUE(move_fits_x(m, -30000));  // Xmin -30000
  EXPECT_FALSE(move_fits_x(m, -30001));
  EXPECT_TRUE(move_fits_y(m, 29200));
  EXPECT_FALSE(move_fits_y(m, 29201));
}

TEST(Move, APointOutsideTheExtentsThatWouldLeaveTheFieldChangesNothing) {
  // Extents say 0..1000, but a line reaches 29,950 in Y: a shift of 100 in Y would put it at 30,050.
  const Bytes file = Build().header(0, 0, 1000, 1000).pen(1).line(1, 0, 0, 10, 29950).line(1, 0, 0, 5, 5).b;
  PlotModel m;
  load(file, m);
  const std::optional<OutOfField> out = move_plot(m, 0, 100);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->x, 10);
  EXPECT_EQ(out->y, 29950);
  EXPECT_FALSE(out->x_out);
  EXPECT_EQ(written(m, true), file);
  // Left in 16 bits, a point at 30,000 moved by 2,768 would wrap to -32,768.
  PlotModel w;
  load(Build().header(0, 0, 0, 0).pen(1).line(1, 30000, 0, 0, 0).b, w);
  EXPECT_TRUE(move_plot(w, 2768, 0));
}

TEST(Scale, TruncatesTowardZeroAndKeepsRadiiAndWidths) {
  PlotModel m;
  load(every_kind(-3, -3, 3, 3, {3, -3, 7, -7}, {3, -3}, {3, -3, 50, 0, 0, 90}, {3, 3, 5, 3, 3, 5},
                  {-3, 3, 50, 0, 0, 0}, {-3, -3, 3, 3}, {3, 3, -3, -3}, {3, -3, 0, 34},
                  {3, -3, -3, 3, 0x807F, 0, -3, -3, 9, 0, 0x8080, 0}),
       m);
  ASSERT_FALSE(scale_plot(m, 0.5));
  const Bytes expected = every_kind(-1, -1, 1, 1, {1, -1, 3, -3}, {1, -1}, {1, -1, 50, 0, 0, 90}, {1, 1, 2, 1, 1, 2},
                                    {-1, 1, 50, 0, 0, 0}, {-1, -1, 1, 1}, {1, 1, -1, -1}, {1, -1, 0, 34},
                                    {1, -1, -1, 1, 0x807F, 0, -1, -1, 9, 0, 0x8080, 0});
  EXPECT_EQ(written(m, true), expected);
}

TEST(Scale, FactorsAreCheckedByTheRealProducts) {
  PlotModel m;
  load(Build().header(-1000, 0, 20000, 100).b, m);
  EXPECT_TRUE(scale_fits(m, 1.5));    // 30000 exactly
  EXPECT_FALSE(scale_fits(m, 1.50001));
  EXPECT_FALSE(scale_fits(m, 0));
  EXPECT_FALSE(scale_fits(m, -1));
  PlotModel p;
  load(Build().header(0, 0, 100, 100).pen(1).flash(1, 20001, 0).b, p);
  const std::optional<OutOfField> out = scale_plot(p, 1.5);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->x_out);
  // The real product is compared: 7 x 4285.8 = 30000.6, though truncated it would be 30000.
  PlotModel q;
  load(Build().header(0, 0, 1, 1).pen(1).flash(1, 0, 7).b, q);
  const std::optional<OutOfField> past = scale_plot(q, 4285.8);
  ASSERT_TRUE(past);
  EXPECT_FALSE(past->x_out);
  EXPECT_EQ(past->y, 7);
  EXPECT_FALSE(scale_plot(q, 4285.7));  // 29999.9 becomes 29999
  EXPECT_EQ(q.pen(1).flash[0].words[1], 29999);
}

TEST(Rotate, TurnsPointsRectanglesArcsAndTexts) {
  PlotModel m;
  load(every_kind(0, 0, 10, 20, {10, 20, 0, 0}, {10, 20}, {1, 2, 5, 0x55, 270, 360}, {0, 0, 10, 0, 0, 10},
                  {0, 0, 5, 0, 0, 0}, {0, 0, 10, 20}, {0, 0, 10, 20}, {10, 20, 3, 34},
                  {10, 20, 0, 0, 0x807F, 0, 10, 20, 4, 0, 0x8080, 0}),
       m);
  ASSERT_FALSE(rotate_plot(m, 1));
  // (x, y) -> (-y, x); the rectangles stored lower-left first; 270 + 90 gives 0, 360 + 90 gives 90; the
  // text's quarter turns 3 + 1 give 0.
  const Bytes expected = every_kind(-20, 0, 0, 10, {-20, 10, 0, 0}, {-20, 10}, {-2, 1, 5, 0x55, 0, 90},
                                    {0, 0, 0, 10, -10, 0}, {0, 0, 5, 0, 90, 90}, {-20, 0, 0, 10}, {-20, 0, 0, 10},
                                    {-20, 10, 0, 34}, {-20, 10, 0, 0, 0x807F, 0, -20, 10, 4, 0, 0x8080, 0});
  EXPECT_EQ(written(m, true), expected);

  PlotModel r;
  load(Build().header(0, 0, 10, 20).pen(1).flash(1, 10, 20).b, r);
  ASSERT_FALSE(rotate_plot(r, 3));
  EXPECT_EQ(written(r, true), Build().header(0, -10, 20, 0).pen(1).flash(1, 20, -10).b);
}

TEST(Rotate, TextOrientationKeepsTheMirrorAndTheUpperBits) {
  struct Case {
    int q, before, after;
  };
  for (const Case c : {Case{1, 3, 0}, Case{1, 7, 4}, Case{2, 1, 3}, Case{3, 0x0D, 0x0C}, Case{1, 0xFB, 0xF8}}) {
    PlotModel m;
    load(Build().header(0, 0, 0, 0).pen(1).w({0x80A2, 0, 0, 0}).by({c.before}).w({10}).by({34, 0, 0, 0, 0}).b, m);
    ASSERT_FALSE(rotate_plot(m, c.q));
    EXPECT_EQ(m.pen(1).text[0].orientation(), c.after) << c.q << " " << c.before;
  }
}

TEST(Rotate, RefusesExtentsAndPointsThatLeaveTheField) {
  PlotModel m;
  load(Build().header(0, 0, 100, 30001).b, m);
  EXPECT_FALSE(rotate_fits(m, 1));  // (0, 30001) turns to (-30001, 0)
  EXPECT_TRUE(rotate_fits(m, 2) == false);
  PlotModel p;
  const Bytes file = Build().header(0, 0, 100, 100).pen(1).line(1, 0, 0, 0, 30001).b;
  load(file, p);
  EXPECT_TRUE(rotate_plot(p, 1));
  EXPECT_EQ(written(p), file);
}

TEST(Reverse, MirrorsAboutTheYAxisWithinTheExtents) {
  PlotModel m;
  load(every_kind(0, 0, 100, 50, {10, 5, 20, 5}, {1, 2}, {50, 25, 10, 0, 0, 90}, {50, 25, 60, 25, 50, 35},
                  {0, 0, 5, 0, 270, 0}, {0, 0, 10, 20}, {0, 0, 10, 20}, {10, 20, 1, 42},
                  {1, 1, 2, 2, 3, 3, 0x807E, 0, 4, 4, 5, 5, 0x8080, 0}),
       m);
  ASSERT_FALSE(reverse_plot(m, 'Y'));
  // x -> 100 - x. ARC 0..90 becomes 90..180, CIRC 270..0 becomes 180..270; ARCP start and end
  // exchanged after mirroring; text quarter turn 1 becomes 3 with the mirror bit, justification kept;
  // each vertex run reversed.
  const Bytes expected = every_kind(0, 0, 100, 50, {90, 5, 80, 5}, {99, 2}, {50, 25, 10, 0, 90, 180},
                                    {50, 25, 50, 35, 40, 25}, {100, 0, 5, 0, 180, 270}, {100, 0, 90, 20},
                                    {100, 0, 90, 20}, {90, 20, 7, 42},
                                    {97, 3, 98, 2, 99, 1, 0x807E, 0, 95, 5, 96, 4, 0x8080, 0});
  EXPECT_EQ(written(m, false), expected);
}

TEST(Reverse, MirrorsAboutTheXAxisAndReversesThePolygon) {
  PlotModel m;
  // A B C D, then a circle item that is no vertex, then E F.
  load(every_kind(0, 0, 100, 50, {10, 5, 20, 5}, {1, 2}, {50, 25, 10, 0, 0, 360}, {0, 0, 0, 0, 0, 0},
                  {0, 0, 0, 0, 0, 0}, {0, 0, 10, 20}, {0, 0, 10, 20}, {10, 20, 0, 0},
                  {1, 1, 2, 2, 3, 3, 4, 4, 0x807F, 0, 7, 9, 0x807E, 8, 5, 5, 6, 6, 0x8080, 0}),
       m);
  ASSERT_FALSE(reverse_plot(m, 'X'));
  // y -> 50 - y; ARC 0..360 becomes 0..360 (f(360) = 0, f(0) = 360); text 0 becomes 2 mirrored, and the
  // invalid justification 0 becomes 3; the circle centre is mirrored as a point, its radius entry, which looks
  // like a contour break, stays.
  const Bytes expected = every_kind(0, 0, 100, 50, {10, 45, 20, 45}, {1, 48}, {50, 25, 10, 0, 0, 360},
                                    {0, 50, 0, 50, 0, 50}, {0, 50, 0, 0, 360, 360}, {0, 50, 10, 30},
                                    {0, 50, 10, 30}, {10, 30, 6, 3},
                                    {4, 46, 3, 47, 2, 48, 1, 49, 0x807F, 0, 7, 41, 0x807E, 8, 6, 44, 5, 45, 0x8080, 0});
  EXPECT_EQ(written(m, false), expected);
}

TEST(Reverse, RewritesTheJustificationAsEightHPlusV) {
  struct Case {
    int before, after;
  };
  for (const Case c : {Case{25, 25}, Case{35, 35}, Case{43, 43}, Case{0, 3}, Case{8, 3}, Case{20, 19}, Case{1, 1}}) {
    PlotModel m;
    load(Build().header(0, 0, 0, 0).pen(1).w({0x80A2, 0, 0, 0}).by({0}).w({10}).by({c.before, 0, 0, 0, 0}).b, m);
    ASSERT_FALSE(reverse_plot(m, 'Y'));
    EXPECT_EQ(m.pen(1).text[0].justification(), c.after) << c.before;
  }
}

// A refusal names the point as stored and where the transform would put it: the records' first point
// that leaves, or the corner of the extents that the dialogs refuse.
TEST(Refusals, NameThePointAndWhereItWouldLand) {
  PlotModel board;
  load(Build().header(0, 0, 16000, 12000).pen(1).line(1, 0, 0, 16000, 12000).b, board);
  PlotModel tall;
  load(Build().header(0, 0, 100, 30001).b, tall);
  PlotModel outside;  // extents 0..20000 in X, a flash at -15000 outside them
  load(Build().header(0, 0, 20000, 100).pen(1).flash(1, 100, 0).flash(1, -15000, 0).b, outside);
  const struct {
    const char* name;
    std::optional<OutOfField> out;
    int x, y;
    double to_x, to_y;
    bool x_out;
  } cases[] = {
      {"reverse about Y of a point outside the extents", reverse_plot(outside, 'Y'), -15000, 0, 35000, 0, true},
      {"a move of the records", move_plot(outside, -15001, 0), -15000, 0, -30001, 0, true},
      {"a move of the extents in X", move_corner_out(board, 14001, 5), 16000, 12000, 30001, 12005, true},
      {"a move of the extents down", move_corner_out(board, 0, -30001), 0, 0, 0, -30001, false},
      {"a scale of the extents", scale_corner_out(board, 2), 16000, 12000, 32000, 24000, true},
      {"the real product of a scale", scale_corner_out(board, 2.5), 16000, 12000, 40000, 30000, true},
      {"extents already beyond the field in Y", scale_corner_out(tall, 1), 100, 30001, 100, 30001, false},
      {"a rotation of the extents", rotate_corner_out(tall, 1), 100, 30001, -30001, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.out);
    EXPECT_EQ(c.out->x, c.x);
    EXPECT_EQ(c.out->y, c.y);
    EXPECT_DOUBLE_EQ(c.out->to_x, c.to_x);
    EXPECT_DOUBLE_EQ(c.out->to_y, c.to_y);
    EXPECT_EQ(c.out->x_out, c.x_out);
  }
  EXPECT_FALSE(move_corner_out(board, 14000, 18000));
}

}  // namespace
}  // namespace ktserv

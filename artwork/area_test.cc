#include "artwork/area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace artwork {
namespace {

using Contour = std::vector<Point>;

Contour box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
Contour reversed(Contour c) { return {c.rbegin(), c.rend()}; }

double signed_area(const Contour& c) {
  double a = 0;
  for (size_t i = 0; i < c.size(); ++i) a += c[i].x * c[(i + 1) % c.size()].y - c[(i + 1) % c.size()].x * c[i].y;
  return a / 2;
}

bool in_contour(const Contour& c, Point p) {
  bool in = false;
  for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++)
    if ((c[i].y > p.y) != (c[j].y > p.y) && p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
      in = !in;
  return in;
}

// Whether a point is exposed: inside one region's outer contour and in none of its holes.
bool exposed_at(const Exposure& e, Point p) {
  int count = 0;
  for (const Region& r : e.regions) {
    bool in = in_contour(r.contours[0], p);
    for (size_t k = 1; k < r.contours.size(); ++k) in = in && !in_contour(r.contours[k], p);
    for (const Circle& h : r.holes) in = in && std::hypot(p.x - h.centre.x, p.y - h.centre.y) > h.radius;
    count += in;
  }
  EXPECT_LE(count, 1) << "regions overlap at " << p.x << ", " << p.y;
  return count == 1;
}

double exposed_area(const Exposure& e) {
  double a = 0;
  for (const Region& r : e.regions) {
    EXPECT_GT(signed_area(r.contours[0]), 0) << "outer contours run counter-clockwise";
    for (const Contour& c : r.contours) a += signed_area(c);
    for (const Circle& h : r.holes) a -= std::numbers::pi * h.radius * h.radius;
  }
  return a;
}

constexpr double kGrid = 1.0 / 1024, kTolerance = 0.001;

// Each case: the contours and round holes of one polygon, its exposed area, points exposed and not.
TEST(Exposure, TheOuterContourLessTheUnionOfItsCutOutsAndHoles) {
  const struct {
    const char* what;
    std::vector<Contour> contours;
    std::vector<Circle> holes;
    double area;
    std::vector<Point> lit, dark;
  } cases[] = {
      {"a cut-out", {box(0, 0, 10, 10), box(2, 2, 4, 4)}, {}, 96, {{1, 1}, {5, 3}}, {{3, 3}}},
      {"a cut-out either way round, the outer contour clockwise",
       {reversed(box(0, 0, 10, 10)), reversed(box(2, 2, 4, 4)), box(6, 6, 8, 8)}, {}, 92, {{5, 5}}, {{3, 3}, {7, 7}}},
      // Even-odd would light their common square 4..6 as an island.
      {"overlapping cut-outs", {box(0, 0, 10, 10), box(2, 2, 6, 6), reversed(box(4, 4, 8, 8))}, {}, 100 - 28,
       {{1, 1}, {7, 3}}, {{3, 3}, {5, 5}, {7, 7}}},
      // Even-odd would light the part of the cut-out outside: 8..12 by 4..6 is half outside.
      {"a cut-out across the outer edge", {box(0, 0, 10, 10), box(8, 4, 12, 6)}, {}, 96, {{9, 3}}, {{9, 5}, {11, 5}}},
      {"a cut-out wholly outside", {box(0, 0, 10, 10), box(20, 0, 30, 10)}, {}, 100, {{5, 5}}, {{25, 5}}},
      {"a cut-out inside a cut-out", {box(0, 0, 10, 10), box(2, 2, 8, 8), box(4, 4, 6, 6)}, {}, 64, {{1, 1}},
       {{3, 3}, {5, 5}}},
      {"a round hole across the outer edge", {box(0, 0, 10, 10)}, {{{10, 5}, 2}}, 100 - 2 * std::numbers::pi, {{7.5, 5}},
       {{9, 5}, {11, 5}}},
      {"round holes that overlap", {box(0, 0, 10, 10)}, {{{4, 5}, 1.5}, {{6, 5}, 1.5}}, 0, {{5, 2}}, {{5, 5}, {3, 5}}},
      {"a round hole in a cut-out", {box(0, 0, 10, 10), box(2, 2, 8, 8)}, {{{5, 5}, 1}}, 64, {{1, 5}}, {{5, 5}, {3, 5}}},
      // The contour crosses itself at (5, 5); the signed areas of its lobes cancel, and a contour without
      // area counts as clockwise: the clockwise lobe on the right is exposed.
      {"a bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, {}, 25, {{8, 5}}, {{2, 5}}},
      // The larger lobe sets the sense: the smaller one runs the other way and stays dark.
      {"a lopsided bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 4}}}, {}, 250.0 / 7, {{8, 5}}, {{1, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Exposure e = expose(c.contours, c.holes, kGrid, kTolerance);
    if (c.area > 0) {
      EXPECT_NEAR(exposed_area(e), c.area, 0.02);
    }
    for (const Point& p : c.lit) EXPECT_TRUE(exposed_at(e, p)) << p.x << ", " << p.y;
    for (const Point& p : c.dark) EXPECT_FALSE(exposed_at(e, p)) << p.x << ", " << p.y;
  }
}

TEST(Exposure, ARoundHoleThatTouchesNothingStaysACircle) {
  const Exposure alone = expose({box(0, 0, 10, 10), box(1, 1, 3, 3)}, {{{7, 7}, 1}}, kGrid, kTolerance);
  ASSERT_EQ(alone.regions.size(), 1u);
  ASSERT_EQ(alone.regions[0].holes.size(), 1u);
  EXPECT_EQ(alone.regions[0].holes[0].centre, (Point{7, 7}));
  EXPECT_EQ(alone.regions[0].contours.size(), 2u);
  // Touching the cut-out, the circle is cut out as a polygon and joins the cut-out's hole.
  const Exposure joined = expose({box(0, 0, 10, 10), box(1, 1, 3, 3)}, {{{3.5, 2}, 1}}, kGrid, kTolerance);
  ASSERT_EQ(joined.regions.size(), 1u);
  EXPECT_TRUE(joined.regions[0].holes.empty());
  EXPECT_EQ(joined.regions[0].contours.size(), 2u);
  EXPECT_FALSE(exposed_at(joined, {4.2, 2}));
}

TEST(Exposure, AContourThatCrossesOrOverlapsItselfIsTold) {
  const Exposure ring = expose({box(0, 0, 10, 10), box(2, 2, 8, 8)}, {}, kGrid, kTolerance);
  EXPECT_FALSE(ring.self_crossing);
  EXPECT_EQ(ring.regions.size(), 1u);
  const Exposure tie = expose({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, {}, kGrid, kTolerance);
  EXPECT_TRUE(tie.self_crossing);
  // A contour that runs twice round the same square lies on itself.
  const Exposure twice = expose({{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}}}, {}, kGrid, kTolerance);
  EXPECT_TRUE(twice.self_crossing);
  EXPECT_NEAR(exposed_area(twice), 16, 1e-9);
}

TEST(Exposure, ACircleContourLiesAroundItsCircleWithinTheTolerance) {
  const Circle c{{1, 2}, 3};
  const Contour p = circle_contour(c, 0.001);
  EXPECT_LT(signed_area(p), 0);  // clockwise
  for (size_t i = 0; i < p.size(); ++i) {
    const Point a = p[i], b = p[(i + 1) % p.size()];
    const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    EXPECT_NEAR(std::hypot(mid.x - 1, mid.y - 2), 3, 1e-9);
    EXPECT_LE(std::hypot(a.x - 1, a.y - 2) - 3, 0.001);
  }
}

}  // namespace
}  // namespace artwork

// The host's reckoning of the planar drivers' drawing, worked out by hand from the drivers' rules, and
// the screen shadow's boxes of the pixels that changed.
#include "drvclient/planar_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace drvclient_test {
namespace {

using drvclient::Box;
using drvclient::PlanarBoard;
using drvclient::PlanarRaster;
using drvclient::ScreenShadow;
using drvclient::Span;

Span row(int y, int x0, int x1) { return {false, int16_t(y), int16_t(x0), int16_t(x1)}; }
Span column(int x, int y0, int y1) { return {true, int16_t(x), int16_t(y0), int16_t(y1)}; }

std::string text(const std::vector<Span>& spans) {
  std::string s;
  for (const Span& p : spans)
    s += (p.column ? "col " : "row ") + std::to_string(p.at) + ": " + std::to_string(p.lo) + ".." +
         std::to_string(p.hi) + "\n";
  return s;
}

TEST(PlanarRaster, Lines) {
  struct Case {
    const char* what;
    int style, width;
    std::array<int, 4> ends;
    std::vector<Span> spans;
  };
  const Case cases[] = {
      {"a point at the corner", 0, 0, {0, 0, 0, 0}, {row(0, 0, 0)}},
      {"a horizontal line is solid whatever the style", 1, 0, {20, 5, 10, 5}, {row(5, 10, 20)}},
      {"a vertical one too, ends in order", 2, 0, {7, 30, 7, 20}, {column(7, 20, 30)}},
      // Bresenham along x from (0, 0): the error starts at 4 / 2 and loses 2 a pixel.
      {"flat", 0, 0, {4, 2, 0, 0}, {row(0, 0, 1), row(1, 2, 3), row(2, 4, 4)}},
      // Style 1 is 0F0Fh, rotated right before each pixel: pixels 0-3 and 8-11 of a run.
      {"styled", 1, 0, {0, 0, 9, 9}, {row(0, 0, 0), row(1, 1, 1), row(2, 2, 2), row(3, 3, 3), row(8, 8, 8), row(9, 9, 9)}},
      // Cut at the window's left edge: x = 0 at y = 0 + 10 x 10 / 10, which leaves a vertical line of a pixel.
      {"clipped", 0, 0, {-10, 0, 0, 10}, {column(0, 10, 10)}},
      // Cut at the bottom edge: y = 0 at x = -5 + 5 x 10 / 10.
      {"clipped flat", 0, 0, {-5, -5, 5, 5}, {row(0, 0, 0), row(1, 1, 1), row(2, 2, 2), row(3, 3, 3), row(4, 4, 4), row(5, 5, 5)}},
      // Width 5 at 45 degrees: h = (5 x 27146 / 65536 + 5) / 2 = 3, columns y -+ 3 (a flat walk).
      {"thick, 45 degrees", 0, 5, {10, 10, 12, 12}, {column(10, 7, 13), column(11, 8, 14), column(12, 9, 15)}},
      // Width 5 horizontal: rows y -+ 2, x as given.
      {"thick, horizontal", 0, 5, {3, 50, 6, 50}, {row(48, 3, 6), row(49, 3, 6), row(50, 3, 6), row(51, 3, 6), row(52, 3, 6)}},
  };
  for (const Case& c : cases) {
    PlanarRaster r(PlanarBoard::video_seven, 1024, 768);
    r.set_line_style(c.style);
    r.set_line_width(c.width);
    std::vector<Span> out;
    r.line(c.ends[0], c.ends[1], c.ends[2], c.ends[3], out);
    EXPECT_EQ(text(out), text(c.spans)) << c.what;
  }
}

TEST(PlanarRaster, AThickSteepLineSpansAcrossItsRows) {
  // Major 30, minor 10: r = 3.0, factor 3545 (the 21st): h = (10 x 3545 / 65536 + 10) / 2 = 5; the first
  // row x -+ 5 cut to the window at 0, one row for each of the 31 steps.
  PlanarRaster r(PlanarBoard::video_seven, 1024, 768);
  r.set_line_width(10);
  std::vector<Span> out;
  r.line(0, 0, 10, 30, out);
  ASSERT_EQ(out.size(), 31u);
  EXPECT_EQ(out.front(), row(0, 0, 5));
  EXPECT_EQ(out.back(), row(30, 5, 15));
}

TEST(PlanarRaster, RingsOfRadiusOne) {
  std::vector<Span> out;
  // Video Seven: the octants leave their shared edges to one side; the four pixels next to the centre.
  PlanarRaster v7(PlanarBoard::video_seven, 1024, 768);
  v7.set_line_width(1);
  for (const int angle : {0, 90}) {  // equal angles: the full ring
    v7.arc(100, 100, 1, angle, angle, out);
    EXPECT_EQ(text(out), text({row(100, 101, 101), column(100, 101, 101), row(100, 99, 99), column(100, 99, 99)}));
  }
  // From 270 through 0 to 90: the first and the last pixel.
  v7.arc(100, 100, 1, 270, 90, out);
  EXPECT_EQ(text(out), text({row(100, 101, 101), column(100, 99, 99)}));
  // The Acer boards: quadrants, rows only.
  PlanarRaster acer(PlanarBoard::acer, 1024, 768);
  acer.set_line_width(1);
  acer.arc(100, 100, 1, 0, 0, out);
  EXPECT_EQ(text(out), text({row(100, 101, 101), row(101, 100, 100), row(100, 99, 99), row(99, 100, 100)}));
  // A ring whose outer radius is below 0 is nothing.
  acer.arc(100, 100, -1, 0, 0, out);
  EXPECT_TRUE(out.empty());
}

TEST(PlanarRaster, PixelsAndFills) {
  PlanarRaster r(PlanarBoard::video_seven, 1024, 768);
  r.set_clip(10, 10, 20, 20);
  std::vector<Span> out;
  r.pixel(9, 15, out);
  EXPECT_TRUE(out.empty());
  r.pixel(20, 20, out);
  EXPECT_EQ(text(out), text({row(20, 20, 20)}));
  // A fill takes no window, only the screen; corners out of order fill nothing.
  r.fill_rect(1020, 766, 1030, 900, out);
  EXPECT_EQ(text(out), text({row(766, 1020, 1023), row(767, 1020, 1023)}));
  r.fill_rect(5, 5, 4, 6, out);
  EXPECT_TRUE(out.empty());
}

// Random spans in a few colours: the boxes of what changed cover every changed pixel and hold nothing but
// the colour they are filled in.
TEST(ScreenShadow, BoxesCoverWhatChangedAndOnlyTheColour) {
  constexpr int kW = 64, kH = 48;
  std::mt19937 rng(7);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  ScreenShadow shadow(kW, kH);
  std::vector<uint8_t> board(kW * kH, 0);  // what the boxes have filled so far
  for (int round = 0; round < 200; ++round) {
    const auto colour = uint8_t(pick(0, 3) == 0 ? pick(0, 15) : 1);
    shadow.set_colour(colour);
    for (int n = pick(1, 30); n > 0; --n) {
      const bool col = pick(0, 1);
      const int at = pick(0, col ? kW - 1 : kH - 1), lo = pick(0, col ? kH - 1 : kW - 1);
      const int hi = std::min(lo + pick(0, 20), (col ? kH : kW) - 1);
      shadow.paint({col, int16_t(at), int16_t(lo), int16_t(hi)});
    }
    std::vector<Box> boxes;
    shadow.take_pending(boxes);
    for (const Box& b : boxes)
      for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
          ASSERT_EQ(shadow.at(x, y), colour) << "round " << round << ": a box over another colour at " << x << " " << y;
          board[size_t(y * kW + x)] = colour;
        }
    EXPECT_EQ(shadow.pending(), 0u);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(board[size_t(y * kW + x)], shadow.at(x, y)) << "round " << round << ": not filled at " << x << " " << y;
  }
}

}  // namespace
}  // namespace drvclient_test

#include "strokefont/screentext.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Stroke = std::array<int, 4>;

struct Drawn {
  std::vector<Stroke> strokes;
  int16_t x = 100, y = 3;
};

Drawn draw(std::string& text, int slant = 0, int cos10 = 10, int sin10 = 0) {
  Drawn d;
  strokefont::draw_screen_text(text, 8, 15, d.x, d.y, cos10, sin10, slant,
                               [&d](int x0, int y0, int x1, int y1) {
                                 d.strokes.push_back({x0, y0, x1, y1});
                               });
  return d;
}

// At advance 8 and height 15 a grid point (c, r) lies at (c x 8 / 6, (r - 2) x 15 / 10) from
// the cell's origin: columns 0, 2, 4 give 0, 2, 5; rows 2, 6, 9 give 0, 6, 10.
TEST(ScreenText, LatinCellsOfEightPixelsAndAControlCharacterAdvancesEmpty) {
  std::string text = std::string("LT\x01L\0T", 6);
  const Drawn d = draw(text);
  const std::vector<Stroke> want = {
      {100, 13, 100, 3}, {100, 3, 105, 3},                  // L "IBp"
      {108, 13, 113, 13}, {110, 13, 110, 3},                // T "Iw cV"
      {124, 13, 124, 3}, {124, 3, 129, 3},                  // L after the empty cell
  };
  EXPECT_EQ(d.strokes, want);
  EXPECT_EQ(d.x, 132) << "four cells, the NUL ends the string";
  EXPECT_EQ(d.y, 3);
}

TEST(ScreenText, CyrillicIsConvertedInPlace) {
  std::string text = std::string("\x83\xA3\0\x83", 4);  // cp866 Г г, then past the NUL
  const Drawn d = draw(text);
  EXPECT_EQ(text, std::string("\xE7\xC7\0\x83", 4)) << "KOI-8 codes up to the NUL";
  const std::vector<Stroke> want = {
      {105, 13, 100, 13}, {100, 13, 100, 3},                // Г "wIB"
      {113, 9, 108, 9}, {108, 9, 108, 3},                   // г "tFB"
  };
  EXPECT_EQ(d.strokes, want);
}

TEST(ScreenText, SlantLeansTheCapitalSevenTenthsOfItsHeight) {
  std::string text = "L";
  const Drawn d = draw(text, 10);
  const std::vector<Stroke> want = {{110, 13, 100, 3}, {100, 3, 105, 3}};
  EXPECT_EQ(d.strokes, want);
}

// The comma "VLMWVJ" dips to row 0, ly = -2 x 15 / 10 = -3; slant 5 moves that point by
// 5 x -3 / 10 = -1 (towards zero, not -2), the points on rows 2 and 3 not at all.
TEST(ScreenText, SlantOfADescenderTruncatesTowardsZero) {
  std::string text = ",";
  const Drawn d = draw(text, 5);
  const std::vector<Stroke> want = {{102, 3, 101, 3}, {101, 3, 101, 4}, {101, 4, 102, 4},
                                    {102, 4, 102, 3}, {102, 3, 100, 0}};
  EXPECT_EQ(d.strokes, want);
}

TEST(ScreenText, UpwardsTextTurnsTheGrid) {
  std::string text = "L";
  const Drawn d = draw(text, 0, 0, 10);
  // (lx, ly) -> (-ly, lx): the capital lies on its back to the left of the base line
  const std::vector<Stroke> want = {{90, 3, 100, 3}, {100, 3, 100, 8}};
  EXPECT_EQ(d.strokes, want);
  EXPECT_EQ(d.x, 100);
  EXPECT_EQ(d.y, 11);
}

}  // namespace

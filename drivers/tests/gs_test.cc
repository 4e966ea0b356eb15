// The graphics-screen class of the planar driver files, called through the program's thunks
// on a machine with the matching board, pixels read back from the board's planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/tests/gs_fixture.h"

namespace {

using namespace gs_fixture;

Pixels rect(int x0, int y0, int x1, int y1) {
  Pixels p;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) p.insert({x, y});
  return p;
}

Pixels diagonal(int x0, int y0, int n) {
  Pixels p;
  for (int i = 0; i < n; ++i) p.insert({x0 + i, y0 + i});
  return p;
}

// The test name of a driver case: its file name without the extension.
std::string driver_name(const ::testing::TestParamInfo<DriverCase>& p) {
  const std::string n = p.param.file;
  return n.substr(0, n.find('.'));
}

class EachBoard : public ::testing::TestWithParam<DriverCase> {};
INSTANTIATE_TEST_SUITE_P(Drivers, EachBoard, ::testing::Values(kV7, kAcer1024, kAcer800),
                         driver_name);

TEST_P(EachBoard, OpenReportsTheScreenAndTheEntryCount) {
  Screen s(GetParam(), GetParam().board);
  const drvclient::FarPtr info = s.open();
  ASSERT_FALSE(drvclient::is_null(info));
  EXPECT_EQ(s.m().read16(info), GetParam().width);
  EXPECT_EQ(s.m().read16({info.seg, uint16_t(info.off + 2)}), GetParam().height);
  EXPECT_EQ(s.m().read16({info.seg, uint16_t(info.off + 4)}), GetParam().width / 2);
  EXPECT_EQ(s.m().read16({info.seg, uint16_t(info.off + 6)}), 8);
  EXPECT_EQ(s.m().read16({info.seg, uint16_t(info.off + 8)}), 1);
  EXPECT_EQ(s.m().read16({info.seg, uint16_t(info.off + 10)}), 1);
  drvclient::gs_enter_graphics(s.d());
  EXPECT_TRUE(s.board().display().graphics);
  EXPECT_EQ(s.board().display().width, GetParam().width);
  drvclient::gs_close(s.d());
  EXPECT_FALSE(s.board().display().graphics);
}

TEST_P(EachBoard, ZeroLengthLineIsTheBottomLeftPixel) {
  Screen s(GetParam());
  drvclient::gs_set_line_width(s.d(), 0);
  drvclient::gs_draw_line(s.d(), 0, 0, 0, 0);
  EXPECT_EQ(s.lit(), (Pixels{{0, 0}}));
  EXPECT_EQ(s.at(0, 0), 1) << "the initial colour";
}

TEST_P(EachBoard, HorizontalAndVerticalThickLinesAreRectanglesAndIgnoreTheStyle) {
  Screen s(GetParam());
  drvclient::gs_set_line_style(s.d(), 1);
  drvclient::gs_set_line_width(s.d(), 5);                // half width 2
  drvclient::gs_draw_line(s.d(), 30, 20, 10, 20);
  Pixels want = rect(10, 18, 30, 22);
  drvclient::gs_set_line_width(s.d(), 4);
  drvclient::gs_draw_line(s.d(), 50, 40, 50, 10);
  const Pixels column = rect(48, 10, 52, 40);
  want.insert(column.begin(), column.end());
  EXPECT_EQ(s.lit(), want);
}

TEST_P(EachBoard, StyledThinDiagonalsFollowTheirPatternsAndStyleOneHorizontalIsSolid) {
  struct Case {
    int style;
    std::vector<int> steps;  // pixels i of (i, i), 0..15, that are set
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {1, {0, 1, 2, 3, 8, 9, 10, 11}},
      {2, {0, 1, 2, 3, 4, 5, 6, 7}},
      {3, {2, 3, 10, 11}},
  };
  for (const Case& c : cases) {
    Screen s(GetParam());
    drvclient::gs_set_line_style(s.d(), c.style);
    drvclient::gs_draw_line(s.d(), 115, 15, 100, 0);  // drawn from the left end
    drvclient::gs_draw_line(s.d(), 200, 50, 240, 50);
    Pixels want = rect(200, 50, 240, 50);
    for (int i : c.steps) want.insert({100 + i, i});
    EXPECT_EQ(s.lit(), want) << "style " << c.style;
  }
}

TEST_P(EachBoard, LinesAreClippedAtEverySideOfTheWindow) {
  struct Case {
    int x0, y0, x1, y1;
    Pixels want;
  };
  const Case cases[] = {
      {50, 150, 250, 150, rect(100, 150, 200, 150)},   // left and right
      {150, 250, 150, 50, rect(150, 100, 150, 200)},   // top and bottom
      {50, 50, 150, 150, diagonal(100, 100, 51)},      // in through the bottom-left corner
      {150, 150, 260, 260, diagonal(150, 150, 51)},    // out through the top-right corner
      {20, 60, 90, 130, {}},                           // passes below-left of the window
      {120, 300, 180, 260, {}},                        // above it
  };
  for (const Case& c : cases) {
    Screen s(GetParam());
    drvclient::gs_set_clip(s.d(), 100, 100, 200, 200);
    drvclient::gs_draw_line(s.d(), c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(s.lit(), c.want) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
  }
}

TEST_P(EachBoard, ShallowAndSteepThinLinesArePixelExactReplacedAndExclusiveOred) {
  const auto join = [](std::initializer_list<Pixels> parts) {
    Pixels p;
    for (const Pixels& part : parts) p.insert(part.begin(), part.end());
    return p;
  };
  const auto flip_y = [](const Pixels& in, int top) {
    Pixels p;
    for (const auto& [x, y] : in) p.insert({x, top - y});
    return p;
  };
  // The error starts at half the major extent and the minor coordinate moves on when it
  // drops below zero: (3,0)-(13,2) climbs after its 3rd and 8th pixel, the middle run
  // crossing from one byte into the next; (3,0)-(5,10) moves right after its 3rd and 8th.
  const Pixels shallow = join({rect(3, 0, 5, 0), rect(6, 1, 10, 1), rect(11, 2, 13, 2)});
  const Pixels steep = join({rect(3, 0, 3, 2), rect(4, 3, 4, 7), rect(5, 8, 5, 10)});
  struct Case {
    const char* what;
    int x0, y0, x1, y1, style;
    Pixels want;
  };
  const Case cases[] = {
      {"shallow rising", 3, 0, 13, 2, 0, shallow},
      {"shallow falling", 3, 2, 13, 0, 0, flip_y(shallow, 2)},
      {"steep rising", 3, 0, 5, 10, 0, steep},
      {"steep falling", 3, 10, 5, 0, 0, flip_y(steep, 10)},
      // pattern 0C0Ch: pixels 2, 3, 10 and 11 of the 16 along (3,0)-(18,1), which climbs
      // after its 8th
      {"shallow, style 3", 3, 0, 18, 1, 3, Pixels{{5, 0}, {6, 0}, {13, 1}, {14, 1}}},
      {"steep, style 2", 3, 0, 5, 10, 2, join({rect(3, 0, 3, 2), rect(4, 3, 4, 7)})},
  };
  const Pixels block = rect(0, 0, 7, 7);  // colour 6 under the exclusive-or lines
  for (const Case& c : cases) {
    Screen replaced(GetParam());
    drvclient::gs_set_line_style(replaced.d(), c.style);
    drvclient::gs_set_color(replaced.d(), 3);
    drvclient::gs_draw_line(replaced.d(), c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(replaced.lit(), c.want) << c.what;
    for (const auto& [x, y] : c.want) EXPECT_EQ(replaced.at(x, y), 3) << c.what;

    Screen xored(GetParam());
    drvclient::gs_set_color(xored.d(), 6);
    drvclient::gs_fill_rect(xored.d(), 0, 0, 7, 7);
    drvclient::gs_set_line_style(xored.d(), c.style);
    drvclient::gs_set_write_mode(xored.d(), 1);
    drvclient::gs_set_color(xored.d(), 3);
    drvclient::gs_draw_line(xored.d(), c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(xored.lit(), join({block, c.want})) << c.what;
    for (const auto& [x, y] : join({block, c.want})) {
      const int want = block.count({x, y}) ? (c.want.count({x, y}) ? 6 ^ 3 : 6) : 3;
      EXPECT_EQ(xored.at(x, y), want) << c.what << " at " << x << "," << y;
    }
  }
}

TEST_P(EachBoard, ThickDiagonalWidensByItsFactor) {
  Screen s(GetParam());
  drvclient::gs_set_line_width(s.d(), 10);
  drvclient::gs_draw_line(s.d(), 100, 100, 120, 120);
  // 45 degrees: h = (10 x 27146 / 65536 + 10) / 2 = (4 + 10) / 2 = 7, vertical spans
  Pixels want;
  for (int i = 0; i <= 20; ++i)
    for (int y = 100 + i - 7; y <= 100 + i + 7; ++y) want.insert({100 + i, y});
  EXPECT_EQ(s.lit(), want);
}

// h = (w f / 65536 + w) / 2 with f from the table at r = major / minor rounded to tenths, and
// w / 2 from r = 4 on. The span of the first step is the only one in its column (a line flatter
// than 45 degrees, vertical spans) or its row (a steeper one, horizontal spans).
TEST_P(EachBoard, ThickLineSpanComesFromTheWidthTable) {
  struct Case {
    int dx, dy, width, h;
  };
  const Case cases[] = {
      {40, 20, 20, 11},   // r 2.0: f 7737, 20 x 7737 / 65536 = 2
      {30, 20, 20, 12},   // r 1.5: f 13223 -> 4
      {41, 30, 40, 24},   // r 1.37 rounds to 1.4: f 14997 -> 9 (1.3 would give 25)
      {39, 10, 64, 33},   // r 3.9: f 2121 -> 2
      {119, 30, 66, 34},  // r 3.97 rounds to 4.0, still the table: f 2016 -> 2
      {80, 20, 66, 33},   // r 4: w / 2
      {20, 40, 20, 11},   // steep, r 2.0
  };
  for (const Case& c : cases) {
    Screen s(GetParam());
    drvclient::gs_set_line_width(s.d(), c.width);
    drvclient::gs_draw_line(s.d(), 200 + c.dx, 200 + c.dy, 200, 200);
    Pixels first, want;
    for (const auto& [x, y] : s.lit())
      if (c.dx > c.dy ? x == 200 : y == 200) first.insert({x, y});
    for (int i = -c.h; i <= c.h; ++i) want.insert(c.dx > c.dy ? Pixel{200, 200 + i} : Pixel{200 + i, 200});
    EXPECT_EQ(first, want) << c.dx << "/" << c.dy << " width " << c.width;
  }
}

TEST_P(EachBoard, PatternsStartAgainEveryLineThickOrThin) {
  Screen s(GetParam());
  drvclient::gs_set_line_style(s.d(), 1);  // four on, four off
  drvclient::gs_draw_line(s.d(), 300, 0, 305, 5);
  drvclient::gs_draw_line(s.d(), 306, 6, 311, 11);
  Pixels want = diagonal(300, 0, 4);
  const Pixels second = diagonal(306, 6, 4);
  want.insert(second.begin(), second.end());
  EXPECT_EQ(s.lit(), want);

  Screen thick(GetParam());
  drvclient::gs_set_line_style(thick.d(), 1);
  drvclient::gs_set_line_width(thick.d(), 4);  // r 20: h = 2
  drvclient::gs_draw_line(thick.d(), 100, 100, 119, 100 + 1);
  std::set<int> columns;
  for (const auto& p : thick.lit()) columns.insert(p.first);
  EXPECT_EQ(columns, (std::set<int>{100, 101, 102, 103, 108, 109, 110, 111, 116, 117, 118, 119}));
}

// Long 45-degree lines and thin columns are walks of one bit mask each. In exclusive-or mode a pixel
// drawn twice would vanish: rising and falling lines from every bit of a byte, and columns, across
// screen line 512 (y = 255), where the 1024 x 768 boards change banks.
TEST_P(EachBoard, LongDiagonalsAndColumnsSetEveryPixelOnce) {
  for (const int dy : {1, -1}) {
    Screen s(GetParam());
    drvclient::gs_set_write_mode(s.d(), 1);
    Pixels want;
    for (int b = 0; b < 8; ++b) {
      const int x0 = 97 * b, y0 = dy > 0 ? 200 : 300;  // x0 mod 8 = b
      drvclient::gs_draw_line(s.d(), x0, y0, x0 + 99, y0 + 99 * dy);
      for (int i = 0; i < 100; ++i) want.insert({x0 + i, y0 + i * dy});
    }
    drvclient::gs_draw_line(s.d(), 790, 200, 790, 300);
    drvclient::gs_draw_line(s.d(), 795, 310, 795, 100);
    const Pixels columns[] = {rect(790, 200, 790, 300), rect(795, 100, 795, 310)};
    for (const Pixels& c : columns) want.insert(c.begin(), c.end());
    EXPECT_EQ(s.lit(), want) << "rising " << dy;
  }
}

// (100, 100) .. (101, -300) loses its lower part to the bottom edge, where x = 100 + 1 x 100 /
// 400 = 100: what is left is the vertical line from y = 100 down to 0.
TEST_P(EachBoard, LineThatClippingLeavesVerticalIsItsColumn) {
  for (int width : {0, 5}) {
    Screen s(GetParam());
    drvclient::gs_set_line_width(s.d(), width);
    drvclient::gs_draw_line(s.d(), 100, 100, 101, -300);
    EXPECT_EQ(s.lit(), rect(100 - width / 2, 0, 100 + width / 2, 100)) << "width " << width;
  }
}

// Every pixel of a ring or arc is drawn once: in exclusive-or mode a pixel drawn twice would vanish.
TEST_P(EachBoard, ArcsDrawEachPixelOnce) {
  struct Case {
    int radius, width, start, end;
  };
  const Case cases[] = {
      {40, 0, 0, 0}, {40, 6, 90, 90}, {100, 11, 30, 300}, {25, 0, 350, 10},
      {60, 3, 45, 135}, {7, 20, 0, 0}, {150, 1, 200, 170},
  };
  for (const Case& c : cases) {
    Screen replaced(GetParam()), xored(GetParam());
    for (Screen* s : {&replaced, &xored}) {
      drvclient::gs_set_line_width(s->d(), c.width);
      drvclient::gs_set_write_mode(s->d(), s == &xored ? 1 : 0);
      drvclient::gs_draw_arc(s->d(), 300, 300, c.radius, c.start, c.end);
    }
    const Pixels p = replaced.lit();
    EXPECT_FALSE(p.empty());
    EXPECT_EQ(xored.lit(), p) << "radius " << c.radius << " width " << c.width << " from "
                              << c.start << " to " << c.end;
  }
}

// 200 rows of the whole width in all planes pass 64 KB: the buffer pointer moves into its
// segment and the restore puts back what the save took. Rows follow each other from y0 up, each
// row plane 3 first, so the pixel (8, 180) of plane 0 is byte 180 x 4 b + 3 b + 1 (b bytes a row).
TEST_P(EachBoard, SaveAndRestoreOfMoreThanSixtyFourKilobytes) {
  Screen s(GetParam());
  const int b = s.width / 8;
  const uint32_t bytes = uint32_t(200) * 4 * b;
  drvclient::gs_set_color(s.d(), 8);
  drvclient::gs_draw_pixel(s.d(), 0, 0);
  drvclient::gs_set_color(s.d(), 1);
  drvclient::gs_draw_pixel(s.d(), 8, 180);
  for (int c = 2; c < 16; ++c) {
    drvclient::gs_set_color(s.d(), c);
    drvclient::gs_draw_line(s.d(), 7 * c, 0, s.width - 1 - 5 * c, 199 - c);
  }
  const Pixels before = s.lit();
  ASSERT_EQ(drvclient::gs_measure_rect(s.d(), 0, 0, s.width - 1, 199, 0xFFFE), int32_t(bytes));
  const auto seg = s.m().alloc_paragraphs(bytes / 16 + 2);
  ASSERT_TRUE(seg);
  const machine::FarPtr buffer{*seg, 8};
  const auto save_restore = [&](uint16_t direction) {
    const uint16_t args[] = {direction, buffer.off, buffer.seg};
    return drvclient::call_entry(s.d(), DriverClass::GS, 16, args).long_value();
  };
  EXPECT_EQ(save_restore(1), int32_t(bytes));
  std::vector<uint8_t> saved(bytes);
  s.m().copy_out(buffer, saved);
  EXPECT_EQ(saved[0], 0x80) << "plane 3 of (0, 0)";
  EXPECT_EQ(saved[180 * 4 * b + 3 * b + 1], 0x80) << "plane 0 of (8, 180)";
  drvclient::gs_clear_screen(s.d());
  EXPECT_EQ(save_restore(0), int32_t(bytes));
  EXPECT_EQ(s.lit(), before);
}

// 1 byte a row x 1 plane x 65536 rows needs more than a word's multiplication.
TEST_P(EachBoard, MeasureCountsAllSixtyFiveThousandRows) {
  Screen s(GetParam());
  EXPECT_EQ(drvclient::gs_measure_rect(s.d(), 0, -32768, 7, 32767, 0x0002), 65536);
  EXPECT_EQ(drvclient::gs_measure_rect(s.d(), 0, 10, 7, 9, 0x0002), 0) << "corners crossed";
}

// A window larger than the screen is held to the screen: a line past the right edge does not
// reappear at the start of the next line, and one above the top draws nothing at all.
TEST_P(EachBoard, ClipWindowLargerThanTheScreenIsHeldToIt) {
  Screen s(GetParam());
  drvclient::gs_set_clip(s.d(), -50, -50, 5000, 5000);
  const int w = s.width, h = s.height;
  drvclient::gs_draw_line(s.d(), w - 3, 100, w + 20, 100);
  drvclient::gs_draw_line(s.d(), 10, h + 5, 60, h + 5);
  drvclient::gs_draw_pixel(s.d(), w + 1, 50);
  drvclient::gs_draw_pixel(s.d(), 5, -1);
  EXPECT_EQ(s.lit(), rect(w - 3, 100, w - 1, 100));
}

TEST_P(EachBoard, PixelOnlyInsideTheClipWindowAndDotGridEverywhere) {
  Screen s(GetParam());
  drvclient::gs_set_clip(s.d(), 10, 10, 20, 20);
  drvclient::gs_set_color(s.d(), 9);
  drvclient::gs_draw_pixel(s.d(), 9, 15);
  drvclient::gs_draw_pixel(s.d(), 15, 21);
  drvclient::gs_draw_pixel(s.d(), 20, 10);
  const int16_t xs[] = {1, 3}, ys[] = {2, 700};  // 700 is off the 800 x 600 screen
  ASSERT_TRUE(drvclient::gs_draw_dot_grid(s.d(), xs, ys));
  Pixels want{{20, 10}, {1, 2}, {3, 2}};
  if (s.height > 700) want.insert({{1, 700}, {3, 700}});
  EXPECT_EQ(s.lit(), want);
  EXPECT_EQ(s.at(20, 10), 9);
}

TEST_P(EachBoard, ExclusiveOrTwiceLeavesNothingAndClearEmptiesEveryBank) {
  Screen s(GetParam());
  drvclient::gs_set_write_mode(s.d(), 1);
  drvclient::gs_draw_line(s.d(), 0, 0, 300, 700 % s.height);
  drvclient::gs_draw_line(s.d(), 0, 0, 300, 700 % s.height);
  EXPECT_EQ(s.lit(), Pixels{});
  drvclient::gs_set_write_mode(s.d(), 0);
  drvclient::gs_fill_rect(s.d(), 0, 0, s.width - 1, s.height - 1);
  EXPECT_EQ(s.at(s.width - 1, 0), 1);
  EXPECT_EQ(s.at(0, s.height - 1), 1);
  drvclient::gs_clear_screen(s.d());
  EXPECT_EQ(s.lit(), Pixels{});
}

TEST_P(EachBoard, ArcFromThreeHundredFiftyToTenPassesThroughZero) {
  // thin ring of radius 50 about (300, 300): t = 50 sin 10 degrees = 8 rows each side;
  // outer u is 50 at t = 0 and 49 for t = 1 .. 9
  Pixels want{{350, 300}};
  for (int t = 1; t <= 8; ++t) want.insert({{349, 300 + t}, {349, 300 - t}});
  Screen s(GetParam());
  drvclient::gs_set_line_width(s.d(), 0);
  drvclient::gs_draw_arc(s.d(), 300, 300, 50, 350, 10);
  EXPECT_EQ(s.lit(), want);
  if (std::string(GetParam().file) != "V7VGA.EXE") {
    Screen fine(GetParam());
    drvclient::gs_set_line_width(fine.d(), 0);
    const uint16_t args[] = {300, 300, 50, 35000, 1000};  // hundredths of a degree
    drvclient::call_entry(fine.d(), DriverClass::GS, 20, args);
    EXPECT_EQ(fine.lit(), want) << "gs_draw_arc_fine";
  }
}

// 30 to 60 degrees at radius 100: both ends are cut at 100 x sin 30 = 100 x 32768 / 65536 = 50
// from the axis they leave, so the arc begins on the row y = yc + 50 and ends on the column
// x = xc + 50, and nothing lies below or left of them.
TEST_P(EachBoard, ArcEndsAreCutWhereTheSineTablePutsThem) {
  Screen s(GetParam());
  drvclient::gs_draw_arc(s.d(), 300, 300, 100, 30, 60);
  int min_x = 1 << 20, min_y = 1 << 20;
  for (const auto& [x, y] : s.lit()) min_x = std::min(min_x, x), min_y = std::min(min_y, y);
  EXPECT_EQ(min_x, 350);
  EXPECT_EQ(min_y, 350);
}

TEST_P(EachBoard, FullRingStaysBetweenItsRadiiAndIsClipped) {
  Screen s(GetParam());
  drvclient::gs_set_line_width(s.d(), 6);  // radii 37 to 43
  drvclient::gs_set_clip(s.d(), 0, 0, 399, 399);
  drvclient::gs_draw_arc(s.d(), 400, 200, 40, 90, 90);
  const Pixels p = s.lit();
  for (const auto& [x, y] : p) {
    const int d2 = (x - 400) * (x - 400) + (y - 200) * (y - 200);
    EXPECT_TRUE(d2 >= 36 * 36 && d2 <= 43 * 43 && x <= 399) << x << "," << y;
  }
  // the left half in every row: each row from the centre's line is one solid run
  for (int y = 200 - 36; y <= 200 + 36; ++y) {
    const int dy = y - 200;
    for (int x = 400 - 43; x <= 399; ++x) {
      const int d2 = (x - 400) * (x - 400) + dy * dy;
      if (d2 > 37 * 37 && d2 < 42 * 42) {
        EXPECT_TRUE(p.count({x, y})) << x << "," << y;
      }
    }
  }
}

TEST_P(EachBoard, MeasureSaveRestoreAndScroll) {
  Screen s(GetParam());
  // colour set 4000h: colour 14 only, planes 1, 2 and 3
  EXPECT_EQ(drvclient::gs_measure_rect(s.d(), 0, 0, 15, 9, 0x4000), 2 * 3 * 10);
  drvclient::gs_set_color(s.d(), 14);
  drvclient::gs_fill_rect(s.d(), 0, 0, 7, 0);
  std::vector<uint8_t> saved(60, 0xEE);
  EXPECT_EQ(drvclient::gs_save_restore_rect(s.d(), 1, saved), 60);
  std::vector<uint8_t> want(60, 0);
  for (int plane = 0; plane < 3; ++plane) want[2 * plane] = 0xFF;  // row y0: planes 3, 2, 1
  EXPECT_EQ(saved, want);
  EXPECT_EQ(drvclient::gs_save_restore_rect(s.d(), 2, saved), 0) << "no such direction";

  // save everything in (3, 40) .. (20, 45), clear, mark a pixel beside it, restore
  drvclient::gs_clear_screen(s.d());
  drvclient::gs_set_color(s.d(), 6);
  drvclient::gs_fill_rect(s.d(), 0, 40, 30, 45);
  drvclient::gs_set_color(s.d(), 13);
  drvclient::gs_draw_line(s.d(), 5, 42, 18, 44);
  const int32_t bytes = drvclient::gs_measure_rect(s.d(), 3, 40, 20, 45, 0xFFFF);
  EXPECT_EQ(bytes, 3 * 4 * 6);
  std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
  EXPECT_EQ(drvclient::gs_save_restore_rect(s.d(), 1, buffer), bytes);
  std::vector<int> before;
  for (int y = 40; y <= 45; ++y)
    for (int x = 3; x <= 20; ++x) before.push_back(s.at(x, y));
  drvclient::gs_clear_screen(s.d());
  drvclient::gs_set_color(s.d(), 5);
  drvclient::gs_draw_pixel(s.d(), 1, 41);
  drvclient::gs_draw_pixel(s.d(), 22, 41);
  EXPECT_EQ(drvclient::gs_save_restore_rect(s.d(), 0, buffer), bytes);
  std::vector<int> after;
  for (int y = 40; y <= 45; ++y)
    for (int x = 3; x <= 20; ++x) after.push_back(s.at(x, y));
  EXPECT_EQ(after, before);
  EXPECT_EQ(s.at(1, 41), 5) << "left of x0 in the first byte";
  EXPECT_EQ(s.at(22, 41), 5) << "right of x1 in the last byte";
  EXPECT_EQ(s.at(2, 41), 0);

  // scroll left by 3: whole bytes, so by 8; the right strip becomes colour 0
  drvclient::gs_clear_screen(s.d());
  drvclient::gs_set_color(s.d(), 3);
  drvclient::gs_draw_pixel(s.d(), 20, 5);
  drvclient::gs_draw_pixel(s.d(), 60, 5);
  EXPECT_EQ(drvclient::gs_scroll_rect(s.d(), 0, 0, 63, 9, 2, 3), 8);
  EXPECT_EQ(s.lit(), (Pixels{{12, 5}, {52, 5}}));
}

TEST_P(EachBoard, ScrollMovesEveryWayAndRefusesOtherDirections) {
  struct Case {
    int direction, count, result;
    Pixels want;
  };
  // a pixel at (20, 5) in the rectangle (8, 0) .. (47, 15)
  const Case cases[] = {
      {0, 4, 4, {{20, 9}}},
      {1, 4, 4, {{20, 1}}},
      {2, 9, 16, {}},  // byte 2 would land left of the rectangle
      {3, 1, 8, {{28, 5}}},
      {0, 20, 20, {}},
      {4, 1, 0, {{20, 5}}},
  };
  for (const Case& c : cases) {
    Screen s(GetParam());
    drvclient::gs_set_color(s.d(), 7);
    drvclient::gs_draw_pixel(s.d(), 20, 5);
    drvclient::gs_set_color(s.d(), 2);
    EXPECT_EQ(drvclient::gs_scroll_rect(s.d(), 8, 0, 47, 15, c.direction, c.count), c.result);
    EXPECT_EQ(s.lit(), c.want) << "direction " << c.direction << " count " << c.count;
    drvclient::gs_draw_pixel(s.d(), 0, 0);
    EXPECT_EQ(s.at(0, 0), 2) << "the drawing colour is back";
  }
}

TEST_P(EachBoard, PaletteKeepsWhatTheBoardShowsAndLoadsAtEnterGraphics) {
  Screen s(GetParam());
  std::array<uint16_t, 16> colours{};
  colours[1] = 0x0555;
  colours[2] = 0x0ABC;
  colours[3] = 0x0F00;
  drvclient::gs_set_palette(s.d(), colours);
  const drvclient::FarPtr gi = s.open();
  auto word = [&](int i) { return s.m().read16({gi.seg, uint16_t(gi.off + 2 * i)}); };
  EXPECT_EQ(word(6 + 1), 0x0777);
  EXPECT_EQ(word(6 + 2), 0x0BBF);
  EXPECT_EQ(word(6 + 3), 0x0F00);
  EXPECT_EQ(s.board().palette_register(1), 0x12) << "green (0F0h) until graphics starts again";
  drvclient::gs_enter_graphics(s.d());
  EXPECT_EQ(s.board().palette_register(1), 0x38);  // bits 10, 6, 2
  EXPECT_EQ(s.board().palette_register(2), 0x0F);  // 11 -> 04h, 7 -> 02h, 3 -> 01h, 2 -> 08h
  EXPECT_EQ(s.board().palette_register(3), 0x24);
  EXPECT_EQ(s.board().rgb_of(1), 0x555555u);
  EXPECT_EQ(s.board().rgb_of(2), 0xAAAAFFu);
}

class BankedBoard : public ::testing::TestWithParam<DriverCase> {};
INSTANTIATE_TEST_SUITE_P(Drivers, BankedBoard, ::testing::Values(kV7, kAcer1024),
                         driver_name);

TEST_P(BankedBoard, DrawingCrossesScreenLineFiveHundredTwelve) {
  // screen line 511 is y = 256 (bank 0), line 512 is y = 255 (bank 1)
  Screen s(GetParam());
  drvclient::gs_draw_line(s.d(), 10, 250, 10, 260);
  drvclient::gs_draw_line(s.d(), 100, 250, 110, 260);
  drvclient::gs_draw_line(s.d(), 300, 262, 290, 252);
  drvclient::gs_set_line_width(s.d(), 3);
  drvclient::gs_draw_line(s.d(), 500, 254, 512, 257);
  Pixels want = rect(10, 250, 10, 260);
  for (const Pixels& p : {diagonal(100, 250, 11), diagonal(290, 252, 11)})
    want.insert(p.begin(), p.end());
  // 500,254 .. 512,257 thick: r = 12 / 3 = 4, so h = 1; the error starts at 12 / 2 and loses
  // 3 a step, so y grows after x = 502, 506 and 510
  const int ys[] = {254, 254, 254, 255, 255, 255, 255, 256, 256, 256, 256, 257, 257};
  for (int i = 0; i <= 12; ++i)
    for (int y = ys[i] - 1; y <= ys[i] + 1; ++y) want.insert({500 + i, y});
  EXPECT_EQ(s.lit(), want);
  EXPECT_EQ(s.board().plane(0)[0x10000 + 1], 0x20) << "(10, 255): bank 1, byte 1";
  EXPECT_EQ(s.board().plane(0)[511 * 128 + 1], 0x20) << "(10, 256): bank 0";

  // a scroll up carries a pixel from bank 1 to bank 0
  drvclient::gs_clear_screen(s.d());
  drvclient::gs_set_color(s.d(), 4);
  drvclient::gs_draw_pixel(s.d(), 4, 254);
  EXPECT_EQ(drvclient::gs_scroll_rect(s.d(), 0, 250, 15, 262, 0, 4), 4);
  EXPECT_EQ(s.lit(), (Pixels{{4, 258}}));
  EXPECT_EQ(s.at(4, 258), 4);
}

// The bank registers: on the Video Seven the low four bits of sequencer F6h (read bank x 4 +
// write bank) with its high bits kept and index 06h given back its old value; on the Acer
// graphics controller 10h (write) and 11h (read) as bank + 10h behind FFh = 2. A scroll down
// from line 509 to 513 reads bank 0 and writes bank 1.
TEST_P(BankedBoard, BankRegistersAndAScrollDownIntoTheSecondBank) {
  Screen s(GetParam());
  vga::Vga& b = s.board();
  const bool v7 = b.board().video_seven;
  const auto reg = [&b](uint16_t port, uint8_t index) {
    b.out8(port, index);
    return b.in8(uint16_t(port + 1));
  };
  if (v7) {
    b.out8(0x3C4, 0x06), b.out8(0x3C5, 0xEA);
    b.out8(0x3C4, 0xF6), b.out8(0x3C5, 0xA0);
    b.out8(0x3C4, 0x06), b.out8(0x3C5, 0x00);
  }
  drvclient::gs_draw_pixel(s.d(), 3, 100);  // line 667: bank 1
  if (v7) {
    EXPECT_EQ(reg(0x3C4, 0xF6), 0xA5);
    EXPECT_EQ(reg(0x3C4, 0x06), 0) << "extensions off again, as they were";
  } else {
    EXPECT_EQ(reg(0x3CE, 0xFF), 2);
    EXPECT_EQ(reg(0x3CE, 0x10), 0x11);
    EXPECT_EQ(reg(0x3CE, 0x11), 0x11);
  }
  drvclient::gs_draw_pixel(s.d(), 3, 700);  // line 67: bank 0
  if (v7) EXPECT_EQ(reg(0x3C4, 0xF6), 0xA0);
  else EXPECT_EQ(reg(0x3CE, 0x10), 0x10);

  drvclient::gs_clear_screen(s.d());
  drvclient::gs_set_color(s.d(), 12);
  drvclient::gs_draw_pixel(s.d(), 4, 258);
  EXPECT_EQ(drvclient::gs_scroll_rect(s.d(), 0, 250, 15, 262, 1, 4), 4);
  EXPECT_EQ(s.lit(), (Pixels{{4, 254}}));
  EXPECT_EQ(s.at(4, 254), 12);
}

TEST(BoardCheck, EachDriverRefusesABoardWithoutItsFeatures) {
  vga::Board mono = vga::Board::acer_super_vga();
  mono.colour = false;
  vga::Board no_info = vga::Board::acer_super_vga();
  no_info.answers_ega_info = false;
  vga::Board little_v7 = vga::Board::video_seven_vram();
  little_v7.v7_memory = 0x81;
  vga::Board dram_v7 = vga::Board::video_seven_vram();
  dram_v7.v7_memory = 0x03;
  vga::Board many_switches = vga::Board::acer_super_vga();
  many_switches.switches = 0x0C;
  struct Case {
    const DriverCase& driver;
    vga::Board board;
    bool opens;
  };
  const Case cases[] = {
      {kV7, vga::Board::plain(), false},   {kV7, vga::Board::acer_super_vga(), false},
      {kV7, little_v7, false},             {kV7, dram_v7, false},
      {kV7, vga::Board::video_seven_vram(), true},
      {kAcer1024, mono, false},            {kAcer1024, no_info, false},
      {kAcer800, many_switches, false},    {kAcer800, vga::Board::acer_super_vga(), true},
  };
  for (const Case& c : cases) {
    Screen s(c.driver, c.board);
    EXPECT_EQ(!drvclient::is_null(s.open()), c.opens) << c.driver.file;
  }
}

}  // namespace

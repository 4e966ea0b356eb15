// The Clipper board fed with command words; pixels read back from its frame buffer.
#include "machine/clipper/clipper.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;  // x, y with y from the bottom line

// Each test gets its own 64 by 48 board without a machine, fed through write_word(); whatever the
// board logs collects in log.
class Board : public ::testing::Test {
 protected:
  // Set in the constructor body, where log already exists although it is declared after board.
  Board() { board.set_log([this](const std::string& s) { log.push_back(s); }); }

  // Words narrow to 16 bits, so a negative angle goes out in two's complement: -90 becomes 0xFFA6.
  void send(std::initializer_list<int> words) {
    for (int w : words) board.write_word(uint16_t(w));
  }
  // Any non-zero pixel counts as lit and its colour is lost, so tests that care about the colour
  // also ask pixel().
  Pixels lit() const {
    Pixels p;
    for (int y = 0; y < board.height(); ++y)
      for (int x = 0; x < board.width(); ++x)
        if (board.pixel(x, y)) p.insert({x, y});
    return p;
  }

  clipper::Clipper board{clipper::Config{0x0120, 64, 48}};
  std::vector<std::string> log;
};

// Both corners are included: rect(10, 10, 11, 10) is two pixels.
Pixels rect(int x0, int y0, int x1, int y1) {
  Pixels p;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) p.insert({x, y});
  return p;
}

Pixels join(std::initializer_list<Pixels> parts) {
  Pixels p;
  for (const Pixels& part : parts) p.insert(part.begin(), part.end());
  return p;
}

TEST_F(Board, LineLeavesItsEndPixelToThePlotAfterIt) {
  // (10,10)-(20,13): the error starts at 5 and takes 3 a step; y moves on after the 2nd, 6th
  // and 9th pixel.
  send({0x06, 4, 0x10, 10, 10, 0x28, 20, 13});
  // The error runs 5, 2, -1: below zero, y goes up and 10, the width, is added back, giving 9.
  // Then 6, 3, 0, -3 gives 7, and 4, 1, -2 gives 8. Hence runs of 2, 4 and 3 pixels, and one at x
  // = 19.
  const Pixels line = join({rect(10, 10, 11, 10), rect(12, 11, 15, 11), rect(16, 12, 18, 12),
                            rect(19, 13, 19, 13)});
  EXPECT_EQ(lit(), line);
  // The line left the current point at (20,13), so a plot without a new move completes it.
  send({0x08});
  EXPECT_EQ(lit(), join({line, {{20, 13}}}));
  EXPECT_EQ(board.pixel(20, 13), 4);
}

TEST_F(Board, FilledPolygonIsItsInsideAndItsOutline) {
  send({0x30, 3, 10, 10, 20, 10, 10, 20});
  Pixels want;
  // Row y reaches from x = 10 to the slanted edge at 30 - y: 11 pixels at y = 10, one at y = 20,
  // 66 in all.
  for (int y = 10; y <= 20; ++y) want.merge(rect(10, y, 30 - y, y));
  EXPECT_EQ(lit(), want);
  EXPECT_EQ(want.size(), 66u);
  // drawn once: exclusive-or of the same polygon clears every pixel of it
  send({0xEB, 0x0B, 0x30, 3, 10, 10, 20, 10, 10, 20});
  // A pixel painted twice by the second polygon would be back in its first colour and show up here
  // as lit.
  EXPECT_EQ(lit(), Pixels{});
}

TEST_F(Board, DrawingIsClippedToTheWindow) {
  send({0x62, 5, 15, 8, 30});  // y 5..15, x 8..30
  send({0x10, 0, 10, 0x28, 63, 10});
  // On the diagonal x equals y, so x >= 8 and y <= 15 leave 8 to 15. The plot at (2,2) that
  // follows falls outside and must add nothing.
  send({0x10, 0, 0, 0x28, 40, 40});
  send({0x10, 2, 2, 0x08});
  Pixels diagonal;
  for (int i = 8; i <= 15; ++i) diagonal.insert({i, i});
  EXPECT_EQ(lit(), join({rect(8, 10, 30, 10), diagonal}));
  send({0x07, 9});  // the clear is the window's too
  EXPECT_EQ(lit(), rect(8, 5, 30, 15));
  EXPECT_EQ(board.pixel(8, 5), 9);
}

TEST_F(Board, ExclusiveOrLineDrawnTwiceLeavesWhatWasThere) {
  send({0x06, 5, 0x10, 0, 0, 0x34, 3, 3});
  send({0x06, 3, 0xEB, 0x0B});
  // The closing 0x08 draws the end pixel (9,2), which the line itself leaves out.
  const auto line = [this] { send({0x10, 0, 2, 0x28, 9, 2, 0x08}); };
  line();
  // Inside the filled square 5 ^ 3 = 6; outside it 0 ^ 3 = 3. The second pass gives 6 ^ 3 = 5 and
  // 3 ^ 3 = 0, so the square alone remains.
  EXPECT_EQ(board.pixel(0, 2), 5 ^ 3);
  EXPECT_EQ(board.pixel(9, 2), 3);
  EXPECT_EQ(board.pixel(0, 1), 5);
  line();
  EXPECT_EQ(lit(), rect(0, 0, 3, 3));
  EXPECT_EQ(board.pixel(2, 2), 5);
}

TEST_F(Board, CircleAndArcsOfTheMidpointCircle) {
  // radius 3: (0,3) (1,3) (2,2) in the first octant and their mirror images, each pixel once
  // even under exclusive-or
  const Pixels ring = {{10, 13}, {11, 13}, {12, 12}, {13, 11}, {13, 10}, {13, 9},  {12, 8},
                       {11, 7},  {10, 7},  {9, 7},   {8, 8},   {7, 9},   {7, 10},  {7, 11},
                       {8, 12},  {9, 13}};
  send({0xEB, 0x0B, 0x10, 10, 10, 0x38, 3});
  // A pixel drawn twice would be back at 0 and missing from the set, so equality also proves that
  // none is repeated.
  EXPECT_EQ(lit(), ring);
  send({0xEB, 0x0C});
  struct Case {
    int from, to;
    Pixels want;
  };
  // Degrees run counter-clockwise from the right. 270 to 90 passes through 0 and gives the right
  // half; -90 to 450 is the same arc once both are taken modulo 360, not a full turn. Equal angles
  // give the whole ring.
  const Case cases[] = {
      {0, 90, {{13, 10}, {13, 11}, {12, 12}, {11, 13}, {10, 13}}},
      {270, 90, {{10, 7}, {11, 7}, {12, 8}, {13, 9}, {13, 10}, {13, 11}, {12, 12}, {11, 13}, {10, 13}}},
      {-90, 450, {{10, 7}, {11, 7}, {12, 8}, {13, 9}, {13, 10}, {13, 11}, {12, 12}, {11, 13}, {10, 13}}},
      {45, 45, ring},
  };
  for (const Case& c : cases) {
    // No move is sent, so the arcs rely on the current point still being the circle's centre
    // (10,10).
    send({0x07, 0, 0x3C, 3, c.from, c.to});
    EXPECT_EQ(lit(), c.want) << c.from << " to " << c.to;
  }
}

TEST_F(Board, PatternsRunFromTheirTopBitAndStretch) {
  send({0x5C, 1, 0xF000, 0xF000, 0xEA, 1, 0x10, 0, 0, 0x28, 40, 0});
  EXPECT_EQ(lit(), join({rect(0, 0, 3, 0), rect(16, 0, 19, 0), rect(32, 0, 35, 0)}));
  send({0x07, 0, 0xEA, 0x0201, 0x10, 0, 0, 0x28, 40, 0});
  // With a high byte of 2 each pattern bit covers two pixels: bits 0 to 3 light 0 to 7, bits 16 to
  // 19 light 32 to 39. Pixel 40 is the line's end and stays dark.
  EXPECT_EQ(lit(), join({rect(0, 0, 7, 0), rect(32, 0, 39, 0)}));
  send({0x07, 0, 0xEA, 0x0201, 0x10, 0, 0, 0x34, 5, 2});  // fills are solid
  EXPECT_EQ(lit(), rect(0, 0, 5, 2));
}

TEST_F(Board, RepliesSetUpSwitchAndPalette) {
  EXPECT_EQ(board.read_word(), 0) << "nothing asked";
  send({0x42, 0x5F});
  // Replies queue in the order asked: one word for 0x42, then four for 0x5F, the x range before
  // the y range, whereas 0x62 takes y first.
  for (int want : {0x0120, 0, 63, 0, 47}) EXPECT_EQ(board.read_word(), want);
  send({0x6E, 0x1000, 0x1000, 0x61, 0x69, 0x2E});
  ASSERT_NE(board.setup(0x6E), nullptr);
  EXPECT_EQ(*board.setup(0x6E), (std::vector<uint16_t>{0x1000, 0x1000}));
  ASSERT_NE(board.setup(0x61), nullptr);
  // An empty list means the command came without parameters; null, as for 0xEC below, means it
  // never came.
  EXPECT_TRUE(board.setup(0x61)->empty());
  EXPECT_EQ(*board.setup(0x69), std::vector<uint16_t>{0x2E});
  EXPECT_EQ(board.setup(0xEC), nullptr);
  EXPECT_EQ(lit(), Pixels{}) << "set-up draws nothing";

  send({0xEE, 7, 0xF, 0x8, 0x1});
  EXPECT_EQ(board.palette_entry(7), 0xF81);
  // Each 4-bit level is doubled into a byte: F, 8, 1 become FF, 88, 11.
  EXPECT_EQ(board.rgb_of(7), 0xFF8811u);

  int replaced = 0;
  board.set_replace_listener([&] { ++replaced; });
  EXPECT_FALSE(board.showing());
  send({0x07, 0});
  EXPECT_EQ(replaced, 0) << "the PC's adapter is shown";
  // The same word switches the display on and, sent again, off.
  send({0xD0});
  EXPECT_TRUE(board.showing());
  send({0x07, 0, 0xD0});
  EXPECT_FALSE(board.showing());
  EXPECT_EQ(replaced, 2);
}

TEST_F(Board, UnknownCommandsAreCountedLoggedOnceAndSkipped) {
  send({0x77, 0x77, 0x1234, 0x4321, 0x06, 5, 0x10, 1, 1, 0x08});
  EXPECT_EQ(board.unknown_commands(), 4u);
  // Four words are counted but two logged: the second 0x77 adds no line, nor does 0x4321 after
  // 0x1234.
  EXPECT_EQ(log, (std::vector<std::string>{"Clipper board: unknown command 0077h ignored",
                                           "Clipper board: unknown command 1234h ignored"}));
  // An unknown word is dropped alone, without parameters, so the 0x06 after it is still read as a
  // command.
  EXPECT_EQ(board.pixel(1, 1), 5);
}

TEST(BoardOnTheMachine, WordsArriveAsTwoBytesLowFirst) {
  machine::Machine m;
  clipper::Clipper board(m, clipper::Config{0x0300});
  board.out8(0x330, 0x06), board.out8(0x331, 0x00);
  board.out8(0x330, 0x34), board.out8(0x331, 0x12);
  EXPECT_EQ(board.colour(), 0x1234);
  board.write_word(0x42);
  EXPECT_EQ(board.in8(0x330), 0x00);
  EXPECT_EQ(board.in8(0x331), 0x03);
  // Reading both bytes has used up the reply, so the queue is empty and gives 0.
  EXPECT_EQ(board.read_word(), 0);
  EXPECT_EQ(board.width(), 1280);
  EXPECT_EQ(board.height(), 1024);
}

}  // namespace

#include <gtest/gtest.h>

#include "machine/probe_fixture.h"

namespace machine {
namespace {

class VideoTest : public ProbeTest {
 protected:
  CallResult bios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    CallResult r = call(kBios10, ax, bx, cx, dx);
    EXPECT_TRUE(r.ok()) << r.message;
    return r;
  }
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    m.write8({0xB800, uint16_t((row * 80 + col) * 2)}, ch);
    m.write8({0xB800, uint16_t((row * 80 + col) * 2 + 1)}, attr);
  }
  uint16_t cell(int row, int col, uint16_t video = 0xB800) const {
    return m.read16({video, uint16_t((row * 80 + col) * 2)});
  }
  // Rows 0..24 get the letters 'A'.. in column 0 and 79, attribute 07h.
  void letter_rows() {
    for (int row = 0; row < 25; ++row) {
      put(row, 0, uint8_t('A' + row), 0x07);
      put(row, 79, uint8_t('A' + row), 0x07);
    }
  }
};

TEST_F(VideoTest, WriteCharacterLandsInTextMemoryAndLeavesTheCursor) {
  bios(0x0200, 0, 0, 0x0205);           // row 2, column 5
  bios(0x0941, 0x001E, 3);              // 'A', yellow on blue, three times
  EXPECT_EQ(m.read8({0xB800, 0x014A}), 'A');  // (2 * 80 + 5) * 2 = 330
  EXPECT_EQ(m.read8({0xB800, 0x014B}), 0x1E);
  EXPECT_EQ(cell(2, 7), 0x1E41);
  EXPECT_EQ(cell(2, 8), 0x0720);
  bios(0x0300);
  EXPECT_EQ(word(kOutDx), 0x0205);
  EXPECT_EQ(bios(0x0800).ax, 0x1E41);
}

TEST_F(VideoTest, CursorPastTheLastColumnAddressesTheNextRow) {
  bios(0x0200, 0, 0, 0x0250);     // row 2, column 80: the cell of row 3, column 0
  bios(0x0942, 0x0070, 2);
  EXPECT_EQ(cell(3, 0), 0x7042);
  EXPECT_EQ(cell(3, 1), 0x7042);
  EXPECT_EQ(cell(2, 79), 0x0720);
  EXPECT_EQ(bios(0x0800).ax, 0x7042);
  bios(0x0200, 0, 0, 0x1850);     // row 24, column 80: past the screen, nothing
  bios(0x0943, 0x0070, 1);
  EXPECT_EQ(m.read16({0xB800, 4000}), 0x0720);
}

TEST_F(VideoTest, WriteCharacterStopsAtTheEndOfThePage) {
  bios(0x0200, 0, 0, 0x184F);   // last cell
  bios(0x0958, 0x0070, 500);
  EXPECT_EQ(cell(24, 79), 0x7058);
  EXPECT_EQ(m.read16({0xB800, 4000}), 0x0720) << "nothing beyond the last cell";
}

TEST_F(VideoTest, SetModeClearsUnlessBitSevenAndResetsTheCursor) {
  put(0, 0, 'Z', 0x4F);
  bios(0x0200, 0, 0, 0x0A0A);
  bios(0x0083);                       // mode 3, keep memory
  EXPECT_EQ(cell(0, 0), 0x4F5A);
  EXPECT_EQ(m.text_screen().cursor_row, 0);
  bios(0x0003);
  EXPECT_EQ(cell(0, 0), 0x0720);
  EXPECT_EQ(bios(0x0F00).ax, 0x5003);
}

TEST_F(VideoTest, MonochromeModeUsesSegmentB000) {
  bios(0x0007);
  const CallResult r = bios(0x0F00);
  EXPECT_EQ(r.ax, 0x5007);
  EXPECT_EQ(r.bx >> 8, 0);
  bios(0x0200, 0, 0, 0x0001);
  bios(0x0921, 0x0007, 1);
  EXPECT_EQ(cell(0, 1, 0xB000), 0x0721);
  const TextScreen s = m.text_screen();
  EXPECT_EQ(s.mode, 7);
  EXPECT_EQ(s.cells.size(), 4000u);
  EXPECT_EQ(s.cells[2], '!');
  bios(0x0300);
  EXPECT_EQ(word(kOutCx), 0x0B0C);
}

TEST_F(VideoTest, CursorShapeBitFiveHidesTheCursor) {
  bios(0x0100, 0, 0x2607);
  EXPECT_FALSE(m.text_screen().cursor_visible);
  bios(0x0300);
  EXPECT_EQ(word(kOutCx), 0x2607);
  bios(0x0100, 0, 0x0607);
  const TextScreen s = m.text_screen();
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_start, 6);
  EXPECT_EQ(s.cursor_end, 7);
}

TEST_F(VideoTest, ScrollWindowUpAndDown) {
  struct Case {
    uint16_t ax;            // function and line count
    int row1, row2, row3;   // letters expected in rows 1..3 of column 0 afterwards; 0 = blank
  };
  const Case cases[] = {
      {0x0601, 'C', 'D', 0},     // up one: the bottom row of the window is blanked
      {0x0602, 'D', 0, 0},
      {0x0600, 0, 0, 0},         // 0 blanks the window
      {0x0605, 0, 0, 0},         // more lines than the window has
      {0x0701, 0, 'B', 'C'},     // down one: the top row is blanked
  };
  for (const Case& c : cases) {
    letter_rows();
    bios(c.ax, 0x7000, 0x0100, 0x034E);  // rows 1-3, columns 0-78, fill attribute 70h
    const int want[] = {c.row1, c.row2, c.row3};
    for (int i = 0; i < 3; ++i) {
      const uint16_t expect = want[i] ? uint16_t(0x0700 | want[i]) : 0x7020;
      EXPECT_EQ(cell(1 + i, 0), expect) << std::hex << c.ax << " row " << 1 + i;
      EXPECT_EQ(cell(1 + i, 79), 0x0700 | ('B' + i)) << "column 79 is outside the window";
    }
    EXPECT_EQ(cell(0, 0), 0x0741);
    EXPECT_EQ(cell(4, 0), 0x0745);
  }
}

TEST_F(VideoTest, ScrollOfAnInvertedWindowChangesNothing) {
  letter_rows();
  bios(0x0600, 0x7000, 0x0505, 0x0504);  // right column left of the left one
  bios(0x0600, 0x7000, 0x0600, 0x0500);  // bottom above top
  EXPECT_EQ(cell(5, 0), 0x0746);
  EXPECT_EQ(cell(5, 79), 0x0746);
}

TEST_F(VideoTest, TeletypeWrapsAndScrollsAtTheBottom) {
  letter_rows();
  bios(0x0200, 0, 0, 0x184E);  // row 24, column 78
  bios(0x0E58);
  bios(0x0E59);                // fills column 79, wraps to a new line and scrolls
  EXPECT_EQ(cell(23, 78), 0x0758);
  EXPECT_EQ(cell(23, 79), 0x0759);
  EXPECT_EQ(cell(23, 0), 0x0700 | 'Y');  // rows moved up by one
  EXPECT_EQ(cell(22, 0), 0x0700 | 'X');
  EXPECT_EQ(cell(24, 0), 0x0720);
  TextScreen s = m.text_screen();
  EXPECT_EQ(s.cursor_row, 24);
  EXPECT_EQ(s.cursor_column, 0);
  bios(0x0E41);
  bios(0x0E08);  // backspace
  bios(0x0E0D);
  bios(0x0E0A);  // line feed on the last row scrolls again
  EXPECT_EQ(cell(23, 0), 0x0741);
  s = m.text_screen();
  EXPECT_EQ(s.cursor_row, 24);
  EXPECT_EQ(s.cursor_column, 0);
}

TEST_F(VideoTest, TeletypeControlCharactersMoveTheCursorOnly) {
  struct Case {
    uint8_t ch;
    uint16_t from, to;  // cursor before and after, row in the high byte
    int written_col;    // the column of row 3 that takes the character, or -1
  };
  const Case cases[] = {
      {0x07, 0x030A, 0x030A, -1},  // bell: no glyph, no move
      {0x08, 0x030A, 0x0309, -1},  // backspace moves left and erases nothing
      {0x08, 0x0300, 0x0300, -1},  // ... but not past column 0
      {0x0D, 0x030A, 0x0300, -1},
      {0x0A, 0x030A, 0x040A, -1},  // line feed keeps the column
      {'x', 0x0328, 0x0329, 40},   // the character takes the cell's own attribute
      {'y', 0x034F, 0x0400, 79},   // the last column wraps to the next line
  };
  for (const Case& c : cases) {
    letter_rows();
    put(3, 9, '.', 0x07);
    put(3, 40, ' ', 0x4E);
    bios(0x0200, 0, 0, c.from);
    bios(uint16_t(0x0E00 | c.ch));
    bios(0x0300);
    EXPECT_EQ(word(kOutDx), c.to) << "char " << int{c.ch};
    EXPECT_EQ(cell(3, 0), 0x0744) << "char " << int{c.ch};
    EXPECT_EQ(cell(3, 9), 0x072E) << "char " << int{c.ch};
    EXPECT_EQ(cell(3, 40), c.written_col == 40 ? 0x4E78 : 0x4E20) << "char " << int{c.ch};
    EXPECT_EQ(cell(3, 79), c.written_col == 79 ? 0x0779 : 0x0744) << "char " << int{c.ch};
    EXPECT_EQ(cell(3, 10), 0x0720) << "char " << int{c.ch};
  }
}

TEST_F(VideoTest, TeletypeScrollFillsWithTheAttributeUnderTheCursor) {
  letter_rows();
  put(24, 5, ' ', 0x1F);
  bios(0x0200, 0, 0, 0x1805);  // row 24, column 5
  bios(0x0E0A);
  EXPECT_EQ(cell(23, 0), 0x0759);  // the old last row moved up
  EXPECT_EQ(cell(23, 5), 0x1F20);
  for (int col : {0, 5, 79}) EXPECT_EQ(cell(24, col), 0x1F20) << col;
  bios(0x0300);
  EXPECT_EQ(word(kOutDx), 0x1805);
}

TEST_F(VideoTest, ScreenListenerHearsOfChangesOnly) {
  int calls = 0;
  m.set_screen_listener([&] { ++calls; });
  const uint64_t before = m.text_screen().generation;
  bios(0x0300);
  EXPECT_EQ(calls, 0);
  bios(0x0200, 0, 0, 0x0101);
  EXPECT_EQ(calls, 1);
  bios(0x0941, 0x0007, 1);
  EXPECT_EQ(calls, 2);
  EXPECT_GT(m.text_screen().generation, before);
  int waits = 0;
  m.set_key_wait_listener([&] { ++waits; });
  m.notify_key_wait();
  EXPECT_EQ(waits, 1);
}

}  // namespace
}  // namespace machine

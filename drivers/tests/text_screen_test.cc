// The text-screen class of the display files, run on the emulated PC: every operation's
// effect on the BIOS text page, the cursor and the caller's buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/tests/driver_fixture.h"

namespace {

using drivers_test::FarPtr;
using drivers_test::LoadedDriver;

enum Slot {
  kOpen, kClose, kInit, kSignOn, kSetCursor, kGetCursor, kMakeAttr, kSetAttr, kShowCursor,
  kClearChars, kClearEol, kClearEos, kClearScreen, kClearRect, kRecolorRect, kSaveRestore,
  kWriteString, kScroll, kReadCell, kWriteCell,
};

constexpr uint16_t kTextSeg = 0xB800;
constexpr uint8_t kBlank = ' ';

struct Cell {
  uint8_t ch = 0, attr = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

void PrintTo(const Cell& c, std::ostream* os) {
  *os << "'" << char(c.ch) << "'/" << std::hex << int(c.attr);
}

// The pattern the screen is filled with before each test: characters and attributes that
// differ from cell to cell, so that every move and every blank shows.
Cell pattern(int row, int col) {
  return {uint8_t('A' + (row * 7 + col) % 26), uint8_t(((row % 7) + 1) << 4 | (col % 15 + 1))};
}

class TextScreen : public testing::Test {
 protected:
  void SetUp() override {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) put(r, c, pattern(r, c));
  }

  template <class... Args>
  machine::CallResult ts(Slot slot, Args... args) {
    return drv.call("TS", slot, args...);
  }

  void put(int row, int col, Cell c) {
    m.write8({kTextSeg, uint16_t((row * 80 + col) * 2)}, c.ch);
    m.write8({kTextSeg, uint16_t((row * 80 + col) * 2 + 1)}, c.attr);
  }
  Cell cell(int row, int col) {
    const machine::TextScreen s = m.text_screen();
    return {s.cells[size_t(row * 80 + col) * 2], s.cells[size_t(row * 80 + col) * 2 + 1]};
  }
  std::pair<int, int> cursor() {
    const machine::TextScreen s = m.text_screen();
    return {s.cursor_row, s.cursor_column};
  }
  bool cursor_visible() { return m.text_screen().cursor_visible; }

  FarPtr text(const std::string& s) {
    FarPtr p = drivers_test::scratch(m, uint32_t(s.size() + 1));
    m.copy_in(p, std::span(reinterpret_cast<const uint8_t*>(s.c_str()), s.size() + 1));
    return p;
  }

  void write(const std::string& s) {
    const FarPtr p = text(s);
    ts(kWriteString, p.off, p.seg);
  }

  // Every cell: inside `blank(row, col)` a blank in `attr`, elsewhere still the pattern.
  template <class Pred>
  void expect_blanked(Pred blank, uint8_t attr) {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        ASSERT_EQ(cell(r, c), (blank(r, c) ? Cell{kBlank, attr} : pattern(r, c)))
            << "row " << r << " column " << c;
  }

  machine::Machine m;
  LoadedDriver drv{m, "V7VGA.EXE"};
};

TEST_F(TextScreen, OpenReturnsTsInfo) {
  const machine::CallResult r = ts(kOpen);
  const FarPtr info = drivers_test::far_result(r);
  EXPECT_EQ(info.seg, drv.segment());
  const uint16_t want[12] = {25, 80, 31, 1, 0, 1, 2, 3, 4, 5, 6, 7};
  for (uint16_t i = 0; i < 12; ++i)
    EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 2 * i)}), want[i]) << "word " << i;
}

TEST_F(TextScreen, MakeAttr) {
  struct Case {
    int blink, bright, fg, bg;
    uint16_t attr;
  };
  for (const Case& c : {Case{1, 1, 6, 1, 0x9E}, Case{0, 0, 7, 0, 0x07}, Case{0, 1, 0, 4, 0x48},
                        Case{1, 0, 7, 7, 0xF7}, Case{0, 0, 0, 0, 0x00}}) {
    EXPECT_EQ(ts(kMakeAttr, c.blink, c.bright, c.fg, c.bg).ax, c.attr)
        << c.blink << c.bright << c.fg << c.bg;
  }
}

TEST_F(TextScreen, InitSetsModeThreeAndGreyOnBlack) {
  ts(kSetAttr, 0x4F);
  ts(kInit);
  EXPECT_EQ(m.text_screen().mode, 3);
  EXPECT_EQ(cell(0, 0), (Cell{kBlank, 0x07}));  // the mode set cleared the pattern
  ts(kSetCursor, 5, 5);
  write("Hi");
  EXPECT_EQ(cell(5, 5), (Cell{'H', 0x07}));
  EXPECT_EQ(cell(5, 6), (Cell{'i', 0x07}));
}

TEST_F(TextScreen, WriteStringWritesEveryByteAndLeavesTheCursorBehindIt) {
  ts(kSetAttr, 0x1E);
  ts(kSetCursor, 3, 77);
  ts(kShowCursor, 0);
  write("\a\r\n");
  EXPECT_EQ(cell(3, 77), (Cell{0x07, 0x1E}));
  EXPECT_EQ(cell(3, 78), (Cell{0x0D, 0x1E}));
  EXPECT_EQ(cell(3, 79), (Cell{0x0A, 0x1E}));
  EXPECT_EQ(cell(4, 0), pattern(4, 0));
  EXPECT_EQ(cursor(), std::make_pair(3, 80));
  EXPECT_TRUE(cursor_visible());
}

TEST_F(TextScreen, WriteEmptyStringKeepsTheCursorAndShowsIt) {
  ts(kSetCursor, 9, 40);
  ts(kShowCursor, 0);
  write("");
  EXPECT_EQ(cursor(), std::make_pair(9, 40));
  EXPECT_TRUE(cursor_visible());
  expect_blanked([](int, int) { return false; }, 0);
}

TEST_F(TextScreen, ShowCursorSetsTheFlagAndTheShape) {
  const FarPtr info = drivers_test::far_result(ts(kOpen));
  m.write8({0x40, 0x61}, 0x46);  // start line 6 with bit 6 set
  ts(kShowCursor, 0);
  EXPECT_FALSE(cursor_visible());
  EXPECT_EQ(m.text_screen().cursor_start, 0x26);
  EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 6)}), 0);
  ts(kShowCursor, 1);
  EXPECT_TRUE(cursor_visible());
  EXPECT_EQ(m.text_screen().cursor_start, 0x06);
  EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 6)}), 1);
}

TEST_F(TextScreen, CursorAndCellAccess) {
  ts(kSetCursor, 12, 34);
  FarPtr words = drivers_test::scratch(m, 8);
  for (uint16_t i = 0; i < 4; ++i) m.write16({words.seg, uint16_t(2 * i)}, 0xFFFF);
  ts(kGetCursor, words.off, words.seg, words.off + 4, words.seg);
  EXPECT_EQ(m.read16(words), 12);
  EXPECT_EQ(m.read16({words.seg, 4}), 34);
  EXPECT_EQ(m.read16({words.seg, 2}), 0xFFFF);

  ts(kWriteCell, 'Q', 0x5A);
  EXPECT_EQ(cell(12, 34), (Cell{'Q', 0x5A}));
  EXPECT_EQ(cursor(), std::make_pair(12, 34));
  ts(kReadCell, words.off, words.seg, words.off + 4, words.seg);
  EXPECT_EQ(m.read16(words), 'Q');
  EXPECT_EQ(m.read16({words.seg, 4}), 0x5A);
}

TEST_F(TextScreen, ClearCharsBlanksFromTheCursorWithinTheLine) {
  struct Case {
    int n;
    int last_column;  // of the blanked cells; below 20 for none
  };
  for (const Case& c : {Case{1, 20}, Case{5, 24}, Case{0, 19}, Case{-3, 19}, Case{200, 79}}) {
    SetUp();
    ts(kSetAttr, 0x70);
    ts(kSetCursor, 6, 20);
    ts(kClearChars, c.n);
    SCOPED_TRACE("n = " + std::to_string(c.n));
    expect_blanked([&](int r, int col) { return r == 6 && col >= 20 && col <= c.last_column; },
                   0x70);
    EXPECT_EQ(cursor(), std::make_pair(6, 20));
    EXPECT_TRUE(cursor_visible());
  }
}

TEST_F(TextScreen, ClearToEndOfLineAndOfScreen) {
  ts(kSetAttr, 0x17);
  ts(kSetCursor, 10, 70);
  ts(kClearEol);
  expect_blanked([](int r, int c) { return r == 10 && c >= 70; }, 0x17);
  EXPECT_EQ(cursor(), std::make_pair(10, 70));

  SetUp();
  ts(kSetCursor, 23, 5);
  ts(kClearEos);
  expect_blanked([](int r, int c) { return (r == 23 && c >= 5) || r == 24; }, 0x17);
  EXPECT_EQ(cursor(), std::make_pair(23, 5));

  SetUp();  // on the last row only that row's rest goes
  ts(kSetCursor, 24, 78);
  ts(kClearEos);
  expect_blanked([](int r, int c) { return r == 24 && c >= 78; }, 0x17);
}

TEST_F(TextScreen, ClearScreenBlanksAllAndHomesTheCursor) {
  ts(kSetAttr, 0x1F);
  ts(kSetCursor, 7, 7);
  ts(kClearScreen);
  expect_blanked([](int, int) { return true; }, 0x1F);
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(TextScreen, ClearRectBlanksOnlyTheRectangle) {
  ts(kSetAttr, 0x4E);
  ts(kSetCursor, 3, 4);
  ts(kShowCursor, 0);
  ts(kClearRect, 2, 3, 4, 5);
  expect_blanked([](int r, int c) { return r >= 2 && r <= 4 && c >= 3 && c <= 5; }, 0x4E);
  EXPECT_EQ(cursor(), std::make_pair(3, 4));
  EXPECT_TRUE(cursor_visible());

  SetUp();  // a rectangle reaching past the screen blanks what lies on it
  ts(kClearRect, 22, 75, 40, 200);
  expect_blanked([](int r, int c) { return r >= 22 && c >= 75; }, 0x4E);
}

TEST_F(TextScreen, RecolorRectKeepsCharacters) {
  ts(kSetAttr, 0x2A);
  ts(kSetCursor, 0, 0);
  ts(kRecolorRect, 1, 78, 2, 79);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const bool inside = r >= 1 && r <= 2 && c >= 78;
      ASSERT_EQ(cell(r, c), (inside ? Cell{pattern(r, c).ch, 0x2A} : pattern(r, c))) << r << "," << c;
    }
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
  EXPECT_TRUE(cursor_visible());
}

TEST_F(TextScreen, SaveAndRestoreUseScreenShapedBufferIndexes) {
  constexpr uint16_t kWords = 25 * 80, kFill = 0xEEEE;
  const FarPtr buf = drivers_test::scratch(m, kWords * 2 + 16);
  for (uint16_t i = 0; i < kWords + 8; ++i) m.write16({buf.seg, uint16_t(2 * i)}, kFill);
  ts(kSetCursor, 1, 1);
  ts(kSaveRestore, 1, buf.off, buf.seg, 3, 10, 4, 11);
  for (uint16_t i = 0; i < kWords + 8; ++i) {
    const uint16_t w = m.read16({buf.seg, uint16_t(2 * i)});
    if (i == 250 || i == 251 || i == 330 || i == 331) {
      const Cell c = pattern(i / 80, i % 80);
      EXPECT_EQ(w, c.ch | c.attr << 8) << "word " << i;
    } else {
      ASSERT_EQ(w, kFill) << "word " << i;
    }
  }
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  EXPECT_TRUE(cursor_visible());

  for (int direction : {0, 2}) {  // anything but 1 restores
    ts(kSetAttr, 0x07);
    ts(kClearScreen);
    ts(kSaveRestore, direction, buf.off, buf.seg, 3, 10, 4, 11);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        const bool inside = r >= 3 && r <= 4 && c >= 10 && c <= 11;
        ASSERT_EQ(cell(r, c), (inside ? pattern(r, c) : Cell{kBlank, 0x07})) << r << "," << c;
      }
  }
}

TEST_F(TextScreen, SaveOfARectanglePastTheScreenStaysInTheBuffer) {
  constexpr uint16_t kWords = 25 * 80;
  const FarPtr buf = drivers_test::scratch(m, kWords * 2 + 64);
  for (uint16_t i = 0; i < kWords + 32; ++i) m.write16({buf.seg, uint16_t(2 * i)}, 0xEEEE);
  ts(kSaveRestore, 1, buf.off, buf.seg, 23, 78, 60, 300);
  const Cell last = pattern(24, 79);
  EXPECT_EQ(m.read16({buf.seg, (kWords - 1) * 2}), last.ch | last.attr << 8);
  for (uint16_t i = kWords; i < kWords + 32; ++i)
    ASSERT_EQ(m.read16({buf.seg, uint16_t(2 * i)}), 0xEEEE) << "word " << i;
}

// Scrolling the rectangle rows 2..5, columns 10..15 (4 high, 6 wide).
struct ScrollCase {
  const char* name;
  int direction, n;
  int row_from, col_from;  // the cell (r, c) shows the old cell (r + row_from, c + col_from)
  bool all_blank;          // n past the rectangle's extent
  std::pair<int, int> cursor_after;  // from (4, 12)
};

class TextScroll : public TextScreen, public testing::WithParamInterface<ScrollCase> {};

TEST_P(TextScroll, MovesTheRectangleAndBlanksWithTheCornerAttribute) {
  const ScrollCase& p = GetParam();
  constexpr int kTop = 2, kLeft = 10, kBottom = 5, kRight = 15;
  auto inside = [](int r, int c) { return r >= kTop && r <= kBottom && c >= kLeft && c <= kRight; };
  const bool moves = p.direction <= 3 && p.n > 0;
  // moving up or left blanks with the bottom-right cell's attribute, down or right the top-left's
  const uint8_t blank_attr =
      (p.direction == 0 || p.direction == 2) ? pattern(kBottom, kRight).attr : pattern(kTop, kLeft).attr;

  ts(kSetAttr, 0x1F);
  ts(kSetCursor, 4, 12);
  ts(kScroll, kTop, kLeft, kBottom, kRight, p.direction, p.n);

  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      Cell want = pattern(r, c);
      if (inside(r, c) && moves) {
        const int sr = r + p.row_from, sc = c + p.col_from;
        want = (!p.all_blank && inside(sr, sc)) ? pattern(sr, sc) : Cell{kBlank, blank_attr};
      }
      ASSERT_EQ(cell(r, c), want) << "row " << r << " column " << c;
    }
  EXPECT_EQ(cursor(), p.cursor_after);
  EXPECT_TRUE(cursor_visible());
  // the attribute of the caller is back
  ts(kSetCursor, 20, 0);
  write("x");
  EXPECT_EQ(cell(20, 0), (Cell{'x', 0x1F}));
}

INSTANTIATE_TEST_SUITE_P(
    Directions, TextScroll,
    testing::Values(ScrollCase{"Up1", 0, 1, 1, 0, false, {3, 12}},
                    ScrollCase{"Up3", 0, 3, 3, 0, false, {2, 12}},
                    ScrollCase{"UpPastHeight", 0, 4, 0, 0, true, {2, 12}},
                    ScrollCase{"Down2", 1, 2, -2, 0, false, {5, 12}},
                    ScrollCase{"DownPastHeight", 1, 9, 0, 0, true, {5, 12}},
                    ScrollCase{"Left2", 2, 2, 0, 2, false, {4, 10}},
                    ScrollCase{"LeftPastWidth", 2, 6, 0, 0, true, {4, 10}},
                    ScrollCase{"Right2", 3, 2, 0, -2, false, {4, 14}},
                    ScrollCase{"Right5", 3, 5, 0, -5, false, {4, 15}},
                    ScrollCase{"NoSuchDirection", 4, 1, 0, 0, false, {4, 12}},
                    ScrollCase{"ZeroCount", 0, 0, 0, 0, false, {4, 12}}),
    [](const testing::TestParamInfo<ScrollCase>& i) { return i.param.name; });

TEST_F(TextScreen, ScrollLeavesACursorOutsideWhereItWas) {
  ts(kSetCursor, 0, 79);
  ts(kScroll, 2, 10, 5, 15, 0, 1);
  EXPECT_EQ(cursor(), std::make_pair(0, 79));
}

TEST_F(TextScreen, SignOnOfThePlainBoardsDoesNothing) {
  const FarPtr line = text("TITLE");
  EXPECT_EQ(ts(kSignOn, line.off, line.seg, 0, 0, 0, 0, 0, 0, 0, 0).ax, 0);
  expect_blanked([](int, int) { return false; }, 0);
}

class ClipperText : public TextScreen {
 protected:
  LoadedDriver clipper{m, "CLIPPER.EXE"};
  template <class... Args>
  machine::CallResult cts(Slot slot, Args... args) {
    return clipper.call("TS", slot, args...);
  }
};

TEST_F(ClipperText, ColourFlagAndTextModeFollowTheAdapter) {
  FarPtr info = drivers_test::far_result(cts(kOpen));
  EXPECT_EQ(m.read16(info), 32);
  EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 4)}), 31);
  cts(kInit);
  EXPECT_EQ(m.text_screen().mode, 3);

  m.write8({0x40, 0x49}, 7);  // the BIOS reports a monochrome adapter
  info = drivers_test::far_result(cts(kOpen));
  EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 4)}), 0);
  cts(kInit);
  EXPECT_EQ(m.text_screen().mode, 7);
}

TEST_F(ClipperText, SignOnCentresTheLinesOnEvenRows) {
  cts(kInit);
  const FarPtr a = text("ABC"), b = text("Hello"), wide = text(std::string(90, 'W'));
  cts(kSignOn, a.off, a.seg, 0, 0, b.off, b.seg, wide.off, wide.seg, 0, 0);
  auto row_text = [&](int r) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(cell(r, c).ch);
    return s;
  };
  EXPECT_EQ(row_text(2), std::string(38, ' ') + "ABC" + std::string(39, ' '));
  EXPECT_EQ(row_text(4), std::string(80, ' '));
  EXPECT_EQ(row_text(6), std::string(37, ' ') + "Hello" + std::string(38, ' '));
  EXPECT_EQ(row_text(8).substr(0, 80), std::string(80, 'W'));
  EXPECT_EQ(row_text(10), std::string(80, ' '));
  for (int r = 15; r <= 18; ++r) EXPECT_NE(row_text(r), std::string(80, ' ')) << "credit row " << r;
  EXPECT_EQ(row_text(21), std::string(27, ' ') + "Press a key to continue..." + std::string(27, ' '));
  EXPECT_TRUE(cursor_visible());
}

}  // namespace

// The text-screen class of the display files, run on the emulated PC through the programs'
// call thunks: every operation's effect on the BIOS text page, the cursor and the caller's
// buffers.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/tests/driver_fixture.h"

namespace {

using namespace drvclient;
using SignOnLines = std::array<std::optional<std::string_view>, 5>;

// Segment of the colour text page; each cell is a character byte followed by its attribute byte.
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
  // Characters are letters, so no cell looks like a blank, and both attribute halves are at least
  // 1. Cell (3, 10) is 'A' + 31 % 26 = 'F' with attribute 4Bh.
  return {uint8_t('A' + (row * 7 + col) % 26), uint8_t(((row % 7) + 1) << 4 | (col % 15 + 1))};
}

class TextScreen : public testing::Test {
 protected:
  TextScreen() : TextScreen("V7VGA.EXE") {}
  // Lets a derived fixture run the same helpers on another driver file.
  explicit TextScreen(const char* file) : drv(m, file, DriverClass::TS) {}

  // Tests also call this midway to refill the page. It writes only screen memory, so the cursor
  // and the attribute set in the driver carry over.
  void SetUp() override {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) put(r, c, pattern(r, c));
  }

  void put(int row, int col, Cell c) {
    // Written straight to page 0, past the driver: cell (3, 10) lies at (3 * 80 + 10) * 2 = 500.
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

  // NUL-terminated text for a raw call.
  FarPtr text(const std::string& s) {
    // The extra byte holds the terminating NUL, which c_str() supplies.
    FarPtr p = drivers_test::scratch(m, uint32_t(s.size() + 1));
    m.copy_in(p, std::span(reinterpret_cast<const uint8_t*>(s.c_str()), s.size() + 1));
    return p;
  }

  // Every cell: inside `blank(row, col)` a blank in `attr`, elsewhere still the pattern.
  template <class Pred>
  void expect_blanked(Pred blank, uint8_t attr) {
    // A failed ASSERT leaves only this helper, at the first wrong cell; the calling test goes on.
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        ASSERT_EQ(cell(r, c), (blank(r, c) ? Cell{kBlank, attr} : pattern(r, c)))
            << "row " << r << " column " << c;
  }

  // The order of these members matters: the driver is built on the machine, and the client
  // reference is taken from the driver.
  machine::Machine m;
  drivers_test::BoundDriver drv;
  Drivers& d = drv.client();
};

TEST_F(TextScreen, OpenReturnsTsInfo) {
  const FarPtr info = ts_open(d);
  // The information block lies in the driver's own segment, so no caller's buffer is involved.
  EXPECT_EQ(info.seg, drv.segment());
  // Word 2 is the one the Clipper test sees change with the adapter, and word 3 is the flag
  // ts_show_cursor keeps.
  const uint16_t want[12] = {25, 80, 31, 1, 0, 1, 2, 3, 4, 5, 6, 7};
  for (uint16_t i = 0; i < 12; ++i)
    EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 2 * i)}), want[i]) << "word " << i;
}

TEST_F(TextScreen, MakeAttr) {
  struct Case {
    int blink, bright, fg, bg;
    uint16_t attr;
  };
  // Blink is bit 7, the background bits 4 to 6, bright bit 3 and the foreground bits 0 to 2. The
  // first case is 80h + 10h + 08h + 06h = 9Eh.
  for (const Case& c : {Case{1, 1, 6, 1, 0x9E}, Case{0, 0, 7, 0, 0x07}, Case{0, 1, 0, 4, 0x48},
                        Case{1, 0, 7, 7, 0xF7}, Case{0, 0, 0, 0, 0x00}}) {
    EXPECT_EQ(ts_make_attr(d, c.blink, c.bright, c.fg, c.bg), c.attr)
        << c.blink << c.bright << c.fg << c.bg;
  }
}

TEST_F(TextScreen, InitSetsModeThreeAndGreyOnBlack) {
  // A different attribute goes in first, so the grey-on-black text below proves that ts_init
  // resets it.
  ts_set_attr(d, 0x4F);
  ts_init(d);
  EXPECT_EQ(m.text_screen().mode, 3);
  EXPECT_EQ(cell(0, 0), (Cell{kBlank, 0x07}));  // the mode set cleared the pattern
  ts_set_cursor(d, 5, 5);
  ts_write_string(d, "Hi");
  EXPECT_EQ(cell(5, 5), (Cell{'H', 0x07}));
  EXPECT_EQ(cell(5, 6), (Cell{'i', 0x07}));
}

TEST_F(TextScreen, WriteStringWritesEveryByteAndLeavesTheCursorBehindIt) {
  ts_set_attr(d, 0x1E);
  // Three cells are left on the row, exactly as many as the string has bytes.
  ts_set_cursor(d, 3, 77);
  // Hidden first, so that the last check shows the write itself turned the cursor on. Other tests
  // below use the same step.
  ts_show_cursor(d, 0);
  ts_write_string(d, "\a\r\n");
  // Control bytes are stored as characters, with no bell, carriage return or line feed carried
  // out.
  EXPECT_EQ(cell(3, 77), (Cell{0x07, 0x1E}));
  EXPECT_EQ(cell(3, 78), (Cell{0x0D, 0x1E}));
  EXPECT_EQ(cell(3, 79), (Cell{0x0A, 0x1E}));
  EXPECT_EQ(cell(4, 0), pattern(4, 0));
  // The column runs on to 80, one past the row, and does not wrap to row 4.
  EXPECT_EQ(cursor(), std::make_pair(3, 80));
  EXPECT_TRUE(cursor_visible());
}

TEST_F(TextScreen, WriteEmptyStringKeepsTheCursorAndShowsIt) {
  ts_set_cursor(d, 9, 40);
  ts_show_cursor(d, 0);
  ts_write_string(d, "");
  EXPECT_EQ(cursor(), std::make_pair(9, 40));
  EXPECT_TRUE(cursor_visible());
  // The predicate selects no cell, so the attribute argument is never used and the whole pattern
  // must still be there.
  expect_blanked([](int, int) { return false; }, 0);
}

TEST_F(TextScreen, ShowCursorSetsTheFlagAndTheShape) {
  const FarPtr info = ts_open(d);
  // This byte of the BIOS data area holds the start line of the cursor shape. Hiding turns 46h
  // into 26h, with bit 5 set and bit 6 gone; showing then leaves the plain line, 06h.
  m.write8({0x40, 0x61}, 0x46);  // start line 6 with bit 6 set
  ts_show_cursor(d, 0);
  EXPECT_FALSE(cursor_visible());
  EXPECT_EQ(m.text_screen().cursor_start, 0x26);
  // Word 3 of the information block follows the call, so a program holding the pointer sees the
  // current state.
  EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 6)}), 0);
  ts_show_cursor(d, 1);
  EXPECT_TRUE(cursor_visible());
  EXPECT_EQ(m.text_screen().cursor_start, 0x06);
  EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 6)}), 1);
}

TEST_F(TextScreen, CursorAndCellAccess) {
  ts_set_cursor(d, 12, 34);
  // No valid position or cell value is negative, so a result the call failed to store would show.
  int row = -1, column = -1;
  ts_get_cursor(d, row, column);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(column, 34);
  // Each result is one word: the raw call shows that the words beside them keep what they held.
  FarPtr words = drivers_test::scratch(m, 8);
  for (uint16_t i = 0; i < 4; ++i) m.write16({words.seg, uint16_t(2 * i)}, 0xFFFF);
  // Each far pointer goes as offset, then segment. The row lands in word 0 and the column in word
  // 2, so a result stored as 32 bits would overwrite word 1.
  drv.call(TsSlot::get_cursor, {words.off, words.seg, uint16_t(words.off + 4), words.seg});
  EXPECT_EQ(m.read16(words), 12);
  EXPECT_EQ(m.read16({words.seg, 4}), 34);
  EXPECT_EQ(m.read16({words.seg, 2}), 0xFFFF);

  ts_write_cell(d, 'Q', 0x5A);
  EXPECT_EQ(cell(12, 34), (Cell{'Q', 0x5A}));
  // Writing a cell leaves the cursor in place, which is why the read below finds the same cell.
  EXPECT_EQ(cursor(), std::make_pair(12, 34));
  int character = -1, attribute = -1;
  ts_read_cell(d, character, attribute);
  EXPECT_EQ(character, 'Q');
  EXPECT_EQ(attribute, 0x5A);
}

TEST_F(TextScreen, ClearCharsBlanksFromTheCursorWithinTheLine) {
  struct Case {
    int n;
    int last_column;  // of the blanked cells; below 20 for none
  };
  // The last column is 20 + n - 1, held to 79: n = 5 ends at 24, and n = 200 would end at 219.
  // Zero and negative counts blank nothing, written as 19.
  for (const Case& c : {Case{1, 20}, Case{5, 24}, Case{0, 19}, Case{-3, 19}, Case{200, 79}}) {
    // Each case needs the full pattern again, or blanks of the case before would count as its own.
    SetUp();
    ts_set_attr(d, 0x70);
    ts_set_cursor(d, 6, 20);
    ts_clear_chars(d, c.n);
    SCOPED_TRACE("n = " + std::to_string(c.n));
    expect_blanked([&](int r, int col) { return r == 6 && col >= 20 && col <= c.last_column; },
                   0x70);
    EXPECT_EQ(cursor(), std::make_pair(6, 20));
    EXPECT_TRUE(cursor_visible());
  }
}

TEST_F(TextScreen, ClearToEndOfLineAndOfScreen) {
  ts_set_attr(d, 0x17);
  ts_set_cursor(d, 10, 70);
  ts_clear_eol(d);
  expect_blanked([](int r, int c) { return r == 10 && c >= 70; }, 0x17);
  EXPECT_EQ(cursor(), std::make_pair(10, 70));

  // The attribute 17h set above still holds in the driver, so it is not set again.
  SetUp();
  ts_set_cursor(d, 23, 5);
  ts_clear_eos(d);
  expect_blanked([](int r, int c) { return (r == 23 && c >= 5) || r == 24; }, 0x17);
  EXPECT_EQ(cursor(), std::make_pair(23, 5));

  SetUp();  // on the last row only that row's rest goes
  ts_set_cursor(d, 24, 78);
  ts_clear_eos(d);
  expect_blanked([](int r, int c) { return r == 24 && c >= 78; }, 0x17);
}

TEST_F(TextScreen, ClearScreenBlanksAllAndHomesTheCursor) {
  ts_set_attr(d, 0x1F);
  ts_set_cursor(d, 7, 7);
  ts_clear_screen(d);
  expect_blanked([](int, int) { return true; }, 0x1F);
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(TextScreen, ClearRectBlanksOnlyTheRectangle) {
  ts_set_attr(d, 0x4E);
  // The cursor starts inside the rectangle and must be back there after the call.
  ts_set_cursor(d, 3, 4);
  ts_show_cursor(d, 0);
  // Top, left, bottom, right, with both ends included: rows 2 to 4 and columns 3 to 5, nine cells.
  ts_clear_rect(d, 2, 3, 4, 5);
  expect_blanked([](int r, int c) { return r >= 2 && r <= 4 && c >= 3 && c <= 5; }, 0x4E);
  EXPECT_EQ(cursor(), std::make_pair(3, 4));
  EXPECT_TRUE(cursor_visible());

  SetUp();  // a rectangle reaching past the screen blanks what lies on it
  // Only rows 22 to 24 and columns 75 to 79 exist, so 15 cells go blank and nothing wraps into
  // other rows.
  ts_clear_rect(d, 22, 75, 40, 200);
  expect_blanked([](int r, int c) { return r >= 22 && c >= 75; }, 0x4E);
}

TEST_F(TextScreen, RecolorRectKeepsCharacters) {
  ts_set_attr(d, 0x2A);
  ts_set_cursor(d, 0, 0);
  // The rectangle touches the right edge, so a column counted one too far would recolour the start
  // of the next row.
  ts_recolor_rect(d, 1, 78, 2, 79);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const bool inside = r >= 1 && r <= 2 && c >= 78;
      ASSERT_EQ(cell(r, c), (inside ? Cell{pattern(r, c).ch, 0x2A} : pattern(r, c))) << r << "," << c;
    }
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
  EXPECT_TRUE(cursor_visible());
}

TEST_F(TextScreen, SaveAndRestoreUseScreenShapedBufferIndexes) {
  constexpr size_t kWords = 25 * 80;
  constexpr uint16_t kFill = 0xEEEE;
  // The buffer has one word for each screen cell, and the eight words behind them must keep the
  // fill too.
  std::vector<uint16_t> buf(kWords + 8, kFill);
  ts_set_cursor(d, 1, 1);
  ASSERT_TRUE(ts_save_restore_rect(d, 1, buf, 3, 10, 4, 11));
  for (size_t i = 0; i < buf.size(); ++i) {
    const uint16_t w = buf[i];
    // The index is row * 80 + column, not a packed count: (3, 10) is 250 and (4, 10) is 330.
    if (i == 250 || i == 251 || i == 330 || i == 331) {
      const Cell c = pattern(i / 80, i % 80);
      // The character is the low byte and the attribute the high one, as in screen memory.
      EXPECT_EQ(w, c.ch | c.attr << 8) << "word " << i;
    } else {
      ASSERT_EQ(w, kFill) << "word " << i;
    }
  }
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  EXPECT_TRUE(cursor_visible());

  for (int direction : {0, 2}) {  // anything but 1 restores
    ts_set_attr(d, 0x07);
    // Wiping the screen first means the pattern inside the rectangle can only come from the
    // buffer, while the cells outside must stay blank.
    ts_clear_screen(d);
    ASSERT_TRUE(ts_save_restore_rect(d, direction, buf, 3, 10, 4, 11));
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        const bool inside = r >= 3 && r <= 4 && c >= 10 && c <= 11;
        ASSERT_EQ(cell(r, c), (inside ? pattern(r, c) : Cell{kBlank, 0x07})) << r << "," << c;
      }
  }
}

TEST_F(TextScreen, SaveAndRestoreWorkOnTheActivePageTheOthersOnPageZero) {
  constexpr uint16_t kPage1 = 0x1000;  // 80x25 colour pages are 4 KB apart
  const uint16_t at = (3 * 80 + 10) * 2;
  // The active page number is changed only in the BIOS data area; screen memory stays as it is.
  m.write8({0x40, 0x62}, 1);  // the BIOS shows page 1
  m.write16({kTextSeg, uint16_t(kPage1 + at)}, 0x5C70);  // 'p' in 5Ch

  std::vector<uint16_t> buf(25 * 80, 0);
  ASSERT_TRUE(ts_save_restore_rect(d, 1, buf, 3, 10, 3, 10));
  EXPECT_EQ(buf[250], 0x5C70);

  // A value different from the saved one shows that the restore really wrote to page 1.
  buf[250] = 0x2141;  // 'A' in 21h
  ASSERT_TRUE(ts_save_restore_rect(d, 0, buf, 3, 10, 3, 10));
  EXPECT_EQ(m.read16({kTextSeg, uint16_t(kPage1 + at)}), 0x2141);
  const Cell p0 = pattern(3, 10);
  EXPECT_EQ(m.read16({kTextSeg, at}), p0.ch | p0.attr << 8) << "page 0 untouched";

  // a cell written by ts_write_cell goes to page 0 whatever page is shown
  ts_set_cursor(d, 3, 10);
  ts_write_cell(d, 'Z', 0x4F);
  EXPECT_EQ(m.read16({kTextSeg, at}), 0x4F5A);
  EXPECT_EQ(m.read16({kTextSeg, uint16_t(kPage1 + at)}), 0x2141);
}

TEST_F(TextScreen, SaveOfARectanglePastTheScreenStaysInTheBuffer) {
  // The thunk passes no rectangle that leaves the screen, so the raw entry.
  constexpr uint16_t kWords = 25 * 80;
  // The 64 extra bytes are 32 guard words behind the screen-shaped buffer.
  const FarPtr buf = drivers_test::scratch(m, kWords * 2 + 64);
  for (uint16_t i = 0; i < kWords + 32; ++i) m.write16({buf.seg, uint16_t(2 * i)}, 0xEEEE);
  // Direction, buffer offset and segment, then the rectangle. Unclipped, its far corner would be
  // word 60 * 80 + 300 = 5100 of a 2000-word buffer.
  drv.call(TsSlot::save_restore_rect, {1, buf.off, buf.seg, 23, 78, 60, 300});
  const Cell last = pattern(24, 79);
  // Cell (24, 79) belongs in the last word, 1999, so the part on the screen is still saved in
  // full.
  EXPECT_EQ(m.read16({buf.seg, (kWords - 1) * 2}), last.ch | last.attr << 8);
  for (uint16_t i = kWords; i < kWords + 32; ++i)
    ASSERT_EQ(m.read16({buf.seg, uint16_t(2 * i)}), 0xEEEE) << "word " << i;
}

// Scrolling the rectangle rows 2..5, columns 10..15 (4 high, 6 wide).
struct ScrollCase {
  const char* name;
  // Directions are 0 up, 1 down, 2 left and 3 right; a larger number moves nothing.
  int direction, n;
  int row_from, col_from;  // the cell (r, c) shows the old cell (r + row_from, c + col_from)
  // An n equal to the extent is already enough: 4 rows up or 6 columns left empties the rectangle.
  bool all_blank;          // n past the rectangle's extent
  // The cursor moves with the text but stops at the rectangle's edge: three up from row 4 gives 1,
  // held to 2, and five right from column 12 gives 17, held to 15.
  std::pair<int, int> cursor_after;  // from (4, 12)
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }


// The fixture is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TextScroll : public TextScreen, public testing::WithParamInterface<ScrollCase> {};

TEST_P(TextScroll, MovesTheRectangleAndBlanksWithTheCornerAttribute) {
  const ScrollCase& p = GetParam();
  constexpr int kTop = 2, kLeft = 10, kBottom = 5, kRight = 15;
  auto inside = [](int r, int c) { return r >= kTop && r <= kBottom && c >= kLeft && c <= kRight; };
  const bool moves = p.direction <= 3 && p.n > 0;
  // moving up or left blanks with the bottom-right cell's attribute, down or right the top-left's
  const uint8_t blank_attr =
      (p.direction == 0 || p.direction == 2) ? pattern(kBottom, kRight).attr : pattern(kTop, kLeft).attr;

  // Unlike both corner attributes, 61h at the bottom right and 3Bh at the top left, so blanks made
  // in the caller's attribute would be noticed.
  ts_set_attr(d, 0x1F);
  ts_set_cursor(d, 4, 12);
  ts_scroll_rect(d, kTop, kLeft, kBottom, kRight, p.direction, p.n);

  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      Cell want = pattern(r, c);
      if (inside(r, c) && moves) {
        // For Up1, cell (2, 10) takes the old (3, 10), while (5, 10) would take (6, 10), which is
        // outside, and so becomes blank.
        const int sr = r + p.row_from, sc = c + p.col_from;
        want = (!p.all_blank && inside(sr, sc)) ? pattern(sr, sc) : Cell{kBlank, blank_attr};
      }
      ASSERT_EQ(cell(r, c), want) << "row " << r << " column " << c;
    }
  EXPECT_EQ(cursor(), p.cursor_after);
  EXPECT_TRUE(cursor_visible());
  // the attribute of the caller is back
  ts_set_cursor(d, 20, 0);
  // Text written after the scroll shows which attribute the driver now holds, away from the
  // rectangle.
  ts_write_string(d, "x");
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
  ts_set_cursor(d, 0, 79);
  ts_scroll_rect(d, 2, 10, 5, 15, 0, 1);
  // Holding this cursor to the rectangle would have put it at (2, 15); only one that starts inside
  // is moved.
  EXPECT_EQ(cursor(), std::make_pair(0, 79));
}

TEST_F(TextScreen, SignOnOfThePlainBoardsDoesNothing) {
  // The four lines not given are empty optionals.
  ts_sign_on(d, SignOnLines{"TITLE"});
  expect_blanked([](int, int) { return false; }, 0);
  // the thunk drops the 0 it returns
  const FarPtr line = text("TITLE");
  // Five far pointers make ten words, and an absent line is passed as 0:0.
  EXPECT_EQ(drv.call(TsSlot::sign_on, {line.off, line.seg, 0, 0, 0, 0, 0, 0, 0, 0}).ax, 0);
  expect_blanked([](int, int) { return false; }, 0);
}

class ClipperText : public TextScreen {
 protected:
  // Only the driver file differs. The tests of TextScreen are not repeated for it, since they
  // belong to that suite's name.
  ClipperText() : TextScreen("CLIPPER.EXE") {}
};

TEST_F(ClipperText, ColourFlagAndTextModeFollowTheAdapter) {
  FarPtr info = ts_open(d);
  // The first word differs from the 25 that V7VGA.EXE reports.
  EXPECT_EQ(m.read16(info), 32);
  EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 4)}), 31);
  ts_init(d);
  EXPECT_EQ(m.text_screen().mode, 3);

  // The BIOS data area keeps the current video mode in this byte.
  m.write8({0x40, 0x49}, 7);  // the BIOS reports a monochrome adapter
  // The block is asked for again because the colour word is set when the driver is opened.
  info = ts_open(d);
  EXPECT_EQ(m.read16({info.seg, uint16_t(info.off + 4)}), 0);
  ts_init(d);
  EXPECT_EQ(m.text_screen().mode, 7);
}

TEST_F(ClipperText, SignOnCentresTheLinesOnEvenRows) {
  // The mode set clears the pattern, so rows the sign-on leaves alone read as 80 spaces.
  ts_init(d);
  const std::string wide(90, 'W');
  // Line i goes to row 2 + 2 * i. An absent line keeps its place, so "Hello", the third, stands on
  // row 6 and row 4 stays empty.
  ts_sign_on(d, SignOnLines{"ABC", std::nullopt, "Hello", wide, std::nullopt});
  auto row_text = [&](int r) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(cell(r, c).ch);
    return s;
  };
  // The left margin is rounded down: (80 - 3) / 2 = 38, which leaves 39 on the right.
  EXPECT_EQ(row_text(2), std::string(38, ' ') + "ABC" + std::string(39, ' '));
  EXPECT_EQ(row_text(4), std::string(80, ' '));
  EXPECT_EQ(row_text(6), std::string(37, ' ') + "Hello" + std::string(38, ' '));
  // A line of 90 characters gets no margin and fills the row.
  EXPECT_EQ(row_text(8).substr(0, 80), std::string(80, 'W'));
  EXPECT_EQ(row_text(10), std::string(80, ' '));
  // Only the presence of something on these four rows is checked, not the wording.
  for (int r = 15; r <= 18; ++r) EXPECT_NE(row_text(r), std::string(80, ' ')) << "credit row " << r;
  // The prompt has 26 characters, so both margins are 27.
  EXPECT_EQ(row_text(21), std::string(27, ' ') + "Press a key to continue..." + std::string(27, ' '));
  EXPECT_TRUE(cursor_visible());
}

}  // namespace

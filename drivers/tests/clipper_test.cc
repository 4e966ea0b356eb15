// CLIPPER.EXE's graphics class on a machine with the Clipper board: the words every entry
// writes to port 330h, captured by the board, and what the board draws from them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "drivers/tests/driver_fixture.h"
#include "machine/clipper/clipper.h"

namespace {

using drivers_test::BoundDriver;
using drvclient::DriverClass;
using Words = std::vector<uint16_t>;

// Each value is cut to 16 bits, so expected coordinates can be written with their sign: -2 becomes
// FFFEh, the word the port receives for it.
Words words(std::initializer_list<int> list) {
  Words w;
  for (int v : list) w.push_back(uint16_t(v));
  return w;
}

// The left operand is taken by value and extended, so a chain such as kSetup + kFullWindow leaves
// the shared constants as they are.
Words operator+(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The display set-up of the start sequence and of the close.
const Words kSetup = words({0x6F, 3, 0x68, 0, 0, 0x6E, 0x1000, 0x1000, 0x61, 0xE8, 0xFF, 0x5B, 0xFF,
                            0x5A, 0});
// The order after 62h is y0, y1, x0, x1, so this is the whole 1280 x 1024 screen and not a window
// 1023 wide.
const Words kFullWindow = words({0x62, 0, 1023, 0, 1279});

// Couples one driver and one board on a machine and records the words that pass between them. A
// test wraps its calls in sent() and compares the result; start() first brings the driver to the
// state most drawing tests need, while the open and close tests call open() themselves.
class ClipperDriver {
 public:
  explicit ClipperDriver(const clipper::Config& config = {}) : board_(m_, config) {
    // The constructor body runs after all members are built, so sent_ exists here although it is
    // declared last. Tracing begins only after gs_ has loaded and bound the driver.
    board_.trace_words(&sent_);
  }

  drvclient::Drivers& d() { return gs_.client(); }
  machine::Machine& m() { return m_; }
  clipper::Clipper& board() { return board_; }

  // The words the calls in `f` sent to the board.
  Words sent(const std::function<void()>& f) {
    // The record is emptied first and returned as a copy, so a result holds the words of this one
    // call and stays valid when the next sent() clears the record. A sent() inside `f` would wipe
    // what the outer one had gathered.
    sent_.clear();
    f();
    return sent_;
  }
  drvclient::FarPtr open() { return drvclient::gs_open(d(), {}); }
  // Opened and in graphics, nothing sent yet.
  void start() {
    // The fixture binds the class without opening it, so the info pointer has to be stored by
    // hand. info() reads through it, and a test that calls open() alone must store it before using
    // info().
    d().cls(DriverClass::GS).info = open();
    drvclient::gs_enter_graphics(d());
    sent_.clear();
  }
  // Counts in words of two bytes. Words 0 and 1 are width and height and the sixteen palette
  // colours start at word 6, so colour 8 is word 14, at byte offset 28.
  uint16_t info(int word) {
    const drvclient::FarPtr p = d().cls(DriverClass::GS).info;
    return m_.read16({p.seg, uint16_t(p.off + 2 * word)});
  }

 private:
  // Members are built in the order they are declared: the machine must come first because the
  // board and the driver are both constructed on it, and it must be destroyed after them.
  machine::Machine m_;
  clipper::Clipper board_;
  BoundDriver gs_{m_, "CLIPPER.EXE", DriverClass::GS};
  Words sent_;
};

// The cases sit on both sides of the two limits. Below revision 28h no 5Fh is sent and the driver
// reports 1280 x 1024 even though the board here is 1024 x 768; from 28h the reported size follows
// the board; from 300h 69h, 2Eh and 42h come in place of the second 42h.
TEST(ClipperOpen, AsksTheRevisionAndTheSizeAsTheRevisionSays) {
  struct Case {
    uint16_t revision;
    int board_width, board_height;
    Words want;
    int width, height;
  };
  const Case cases[] = {
      {0x0010, 1024, 768, words({0xD0, 0x42, 0x42}), 1280, 1024},
      {0x0027, 1024, 768, words({0xD0, 0x42, 0x42}), 1280, 1024},
      {0x0028, 1024, 768, words({0xD0, 0x42, 0x42, 0x5F}), 1024, 768},
      {0x02FF, 1280, 1024, words({0xD0, 0x42, 0x42, 0x5F}), 1280, 1024},
      {0x0300, 800, 600, words({0xD0, 0x42, 0x69, 0x2E, 0x42, 0x5F}), 800, 600},
  };
  for (const Case& c : cases) {
    ClipperDriver s({c.revision, c.board_width, c.board_height});
    drvclient::FarPtr info;
    EXPECT_EQ(s.sent([&] { info = s.open(); }), c.want) << std::hex << c.revision;
    // Stops the test here on a failed open, since the checks below read memory through this
    // pointer.
    ASSERT_FALSE(drvclient::is_null(info));
    s.d().cls(DriverClass::GS).info = info;
    const std::array<int, 6> want_info = {c.width, c.height, 0, 0, 1, 1};
    for (int w = 0; w < 6; ++w) EXPECT_EQ(s.info(w), want_info[w]) << "word " << w;
    EXPECT_EQ(s.info(6 + 8), 0x444) << "colour 8 of the default palette";
    EXPECT_TRUE(s.board().showing());
  }
}

// The same word D0h goes out for the switch to the board and for the switch back, so the driver
// has to remember which display is shown. The sequence of calls checks that memory: D0h appears
// just where the display changes.
TEST(ClipperOpen, DisplaySwitchesOnOpenBackOnCloseOnceAndOnAgainOnTheNextEnter) {
  ClipperDriver s;
  EXPECT_FALSE(s.board().showing()) << "the board starts with the PC's adapter";
  const Words open = s.sent([&] { s.open(); });
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(open.front(), 0xD0);
  EXPECT_TRUE(s.board().showing());

  const Words enter = s.sent([&] { drvclient::gs_enter_graphics(s.d()); });
  ASSERT_FALSE(enter.empty());
  EXPECT_EQ(enter.front(), 0x6F) << "no switch: the board is shown already";
  EXPECT_TRUE(s.board().showing());

  const Words close = s.sent([&] { drvclient::gs_close(s.d()); });
  ASSERT_FALSE(close.empty());
  EXPECT_EQ(close.back(), 0xD0);
  EXPECT_FALSE(s.board().showing());

  const Words close_again = s.sent([&] { drvclient::gs_close(s.d()); });
  EXPECT_EQ(close_again, Words(close.begin(), close.end() - 1)) << "the PC's adapter is shown already";
  EXPECT_FALSE(s.board().showing());

  const Words again = s.sent([&] { drvclient::gs_enter_graphics(s.d()); });
  // The second enter follows a close, so it is the earlier enter sequence with one D0h put in
  // front; the rest must match word for word.
  EXPECT_EQ(Words(again.begin(), again.begin() + 2), words({0xD0, 0x6F}));
  EXPECT_EQ(Words(again.begin() + 1, again.end()), enter);
  EXPECT_TRUE(s.board().showing());
}

TEST(ClipperEnter, SendsTheStartSequenceWordForWord) {
  ClipperDriver s;
  s.open();
  // 5Ch takes a pattern number and its two words, so the four line styles are loaded here: style 1
  // is F000h twice, 4 pixels on and 12 off, and style 2 is 16 off and 16 on. EAh then selects
  // pattern 0, the solid one.
  const Words patterns = words({0xEB, 0x0C, 0x5C, 0, 0xFFFF, 0xFFFF, 0x5C, 1, 0xF000, 0xF000, 0x5C, 2,
                                0, 0xFFFF, 0x5C, 3, 0xCCCC, 0xCCCC, 0xEA, 0});
  // the default palette 000h, 0F0h, F00h, FF0h, 00Fh, 0FFh, F0Fh, FFFh, 444h, 4B4h, B44h, BB4h,
  // 44Bh, 4BBh, B4Bh, BBBh as red, green, blue
  const Words palette = words({
      0xEE, 0, 0, 0, 0,      0xEE, 1, 0, 15, 0,     0xEE, 2, 15, 0, 0,     0xEE, 3, 15, 15, 0,
      0xEE, 4, 0, 0, 15,     0xEE, 5, 0, 15, 15,    0xEE, 6, 15, 0, 15,    0xEE, 7, 15, 15, 15,
      0xEE, 8, 4, 4, 4,      0xEE, 9, 4, 11, 4,     0xEE, 10, 11, 4, 4,    0xEE, 11, 11, 11, 4,
      0xEE, 12, 4, 4, 11,    0xEE, 13, 4, 11, 11,   0xEE, 14, 11, 4, 11,   0xEE, 15, 11, 11, 11});
  const Words tail = words({0xEE, 0xFE, 0, 0, 0, 0xEE, 0xFF, 15, 15, 15, 0x07, 0, 0x06, 1, 0x10, 0, 0});
  EXPECT_EQ(s.sent([&] { drvclient::gs_enter_graphics(s.d()); }),
            kSetup + patterns + kFullWindow + palette + tail);
  // Each four-bit part of a colour is doubled into a byte: 4B4h gives 44h, BBh, 44h.
  EXPECT_EQ(s.board().rgb_of(9), 0x44BB44u);
  EXPECT_EQ(*s.board().setup(0x6E), words({0x1000, 0x1000}));
}

TEST(ClipperEnter, PaletteReachesTheBoardAtTheNextEnterKeptToTwelveBits) {
  ClipperDriver s;
  s.start();
  std::array<uint16_t, 16> colours{};
  colours[0] = 0x1234;
  colours[15] = 0xF00F;
  // Setting the palette only changes the info block, where the top four bits are dropped: 1234h is
  // kept as 234h and F00Fh as 00Fh.
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_palette(s.d(), colours); }), Words{});
  EXPECT_EQ(s.info(6), 0x234);
  EXPECT_EQ(s.info(6 + 15), 0x00F);
  const Words enter = s.sent([&] { drvclient::gs_enter_graphics(s.d()); });
  const Words first = words({0xEE, 0, 2, 3, 4});
  // Searches for the entry anywhere in the sequence, so this test does not depend on what is sent
  // before the palette.
  EXPECT_NE(std::search(enter.begin(), enter.end(), first.begin(), first.end()), enter.end());
  EXPECT_EQ(s.board().palette_entry(15), 0x00F);
}

// The start sequence puts window, function and pattern back to the board's defaults; the
// settings made before are sent again after it.
TEST(ClipperEnter, SettingsMadeBeforeSurviveTheStartSequence) {
  ClipperDriver s;
  s.start();
  drvclient::gs_set_clip(s.d(), 10, 20, 300, 400);
  drvclient::gs_set_write_mode(s.d(), 1);
  drvclient::gs_set_line_width(s.d(), 3);
  drvclient::gs_set_line_style(s.d(), 1);
  drvclient::gs_close(s.d());
  const Words enter = s.sent([&] { drvclient::gs_enter_graphics(s.d()); });
  ASSERT_GE(enter.size(), 9u);
  // The last nine words are the window, the exclusive-or function and the pattern. In 0401h the
  // low byte is style 1 and the high byte the stretch of 4 that belongs to width 3.
  EXPECT_EQ(Words(enter.end() - 9, enter.end()),
            words({0x62, 20, 400, 10, 300, 0xEB, 0x0B, 0xEA, 0x0401}));
  EXPECT_EQ(s.board().window(), (clipper::Window{10, 20, 300, 400}));
  EXPECT_EQ(s.board().function(), clipper::kExclusiveOr);
}

TEST(ClipperClose, ClearsResetsSwitchesBackAndRestoresTheBiosMode) {
  for (const int mode : {3, 7, 0x12}) {
    ClipperDriver s;
    // Has to be written before start(), because the driver reads the mode at its first open.
    s.m().write8({0x40, 0x49}, uint8_t(mode));  // the mode the BIOS reports at open
    s.start();
    // Something must be on the board before the close, or drawn() would be false afterwards even
    // without a clear.
    drvclient::gs_fill_rect(s.d(), 0, 0, 99, 99);
    EXPECT_TRUE(s.board().drawn());
    EXPECT_EQ(s.sent([&] { drvclient::gs_close(s.d()); }),
              kSetup + kFullWindow + words({0x5C, 0, 0xFFFF, 0xFFFF, 0xEA, 0, 0x07, 0, 0xEC, 0xD0}))
        << mode;
    EXPECT_FALSE(s.board().drawn());
    EXPECT_EQ(s.m().text_screen().mode, mode == 7 ? 7 : 3) << mode;
    // the mode is read once a run: a later open does not ask again
    s.m().write8({0x40, 0x49}, uint8_t(mode == 7 ? 3 : 7));
    s.open();
    drvclient::gs_close(s.d());
    EXPECT_EQ(s.m().text_screen().mode, mode == 7 ? 7 : 3) << mode;
  }
}

TEST(ClipperClose, TheTextClassResetsTheBoardToo) {
  ClipperDriver s;
  // Loads the driver file a second time on the same machine. Nothing has opened the graphics
  // class, so the words are those of a graphics close without the final D0h.
  BoundDriver ts{s.m(), "CLIPPER.EXE", DriverClass::TS};
  EXPECT_EQ(s.sent([&] { drvclient::ts_close(ts.client()); }),
            kSetup + kFullWindow + words({0x5C, 0, 0xFFFF, 0xFFFF, 0xEA, 0, 0x07, 0, 0xEC}))
      << "the PC's adapter is shown: no switch";
  EXPECT_EQ(s.m().text_screen().mode, 3);
}

TEST(ClipperSettings, ClipIsClampedAndSentAsY0Y1X0X1) {
  ClipperDriver s;
  s.start();
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_clip(s.d(), -5, -1, 2000, 1100); }), kFullWindow);
  // Crossed corners are sent as they stand; the driver does not swap them.
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_clip(s.d(), 10, 20, 5, 8); }), words({0x62, 20, 8, 10, 5}));
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_clip(s.d(), 1300, 1100, -3, -4); }),
            words({0x62, 1100, -4, 1300, -3}))
      << "only the low corner is held above 0 and only the high one below the maximum";
}

TEST(ClipperSettings, ColourAndWriteMode) {
  ClipperDriver s;
  s.start();
  // 300 does not fit in a byte and still arrives whole: the driver does not cut the colour to
  // eight bits.
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_color(s.d(), 300); }), words({0x06, 300}));
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_write_mode(s.d(), 1); }), words({0xEB, 0x0B}));
  // An unknown mode sends nothing.
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_write_mode(s.d(), 2); }), Words{});
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_write_mode(s.d(), 0); }), words({0xEB, 0x0C}));
}

// Even widths go up to the next odd one, so a line has the same number of rows on both sides of
// its centre. The pattern's stretch grows in steps: none for 0 and 1, 4 for 2 and 3, 8 for 4 to 7,
// 10h at 8, and 20h from 16 to 639.
TEST(ClipperSettings, WidthIsMadeOddAndThePatternScaledToIt) {
  struct Case {
    int width;
    Words want;  // with style 2 set before
    int lines;   // parallel lines of a horizontal line drawn after it
  };
  const Case cases[] = {
      {0, words({0xEA, 2}), 1},        {1, words({0xEA, 2}), 1},
      {2, words({0xEA, 0x0402}), 3},   {3, words({0xEA, 0x0402}), 3},
      {4, words({0xEA, 0x0802}), 5},   {7, words({0xEA, 0x0802}), 7},
      {8, words({0xEA, 0x1002}), 9},   {16, words({0xEA, 0x2002}), 17},
      {100, words({0xEA, 0x2002}), 101}, {639, words({0xEA, 0x2002}), 639},
      {640, Words{}, 5},               {-1, Words{}, 5},
  };
  for (const Case& c : cases) {
    ClipperDriver s;
    s.start();
    // A width of 5 is set first so that a refused width shows: after 640 or -1 the line still has
    // 5 parallel lines.
    drvclient::gs_set_line_width(s.d(), 5);
    drvclient::gs_set_line_style(s.d(), 2);
    EXPECT_EQ(s.sent([&] { drvclient::gs_set_line_width(s.d(), c.width); }), c.want) << c.width;
    const Words line = s.sent([&] { drvclient::gs_draw_line(s.d(), 10, 500, 20, 500); });
    // One thin line is seven words, 10h x y 28h x y 08h, so width 3 gives 21.
    EXPECT_EQ(line.size(), 7u * c.lines) << c.width;
  }
}

TEST(ClipperSettings, StyleSendsItsPatternAndIgnoresUnknownStyles) {
  ClipperDriver s;
  s.start();
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_line_style(s.d(), 3); }), words({0xEA, 3}));
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_line_style(s.d(), 4); }), Words{});
  // The 03h in the low byte shows that the refused style 4 left style 3 in force.
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_line_width(s.d(), 9); }), words({0xEA, 0x1003}));
  // Solid is sent without a stretch even at width 9, and the next style gets 10h again, so the
  // stretch comes from the remembered width.
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_line_style(s.d(), 0); }), words({0xEA, 0}));
  EXPECT_EQ(s.sent([&] { drvclient::gs_set_line_style(s.d(), 1); }), words({0xEA, 0x1001}));
}

TEST(ClipperLines, ThinHorizontalVerticalAndSlantedWideLines) {
  ClipperDriver s;
  s.start();
  EXPECT_EQ(s.sent([&] { drvclient::gs_draw_line(s.d(), 1, 2, 3, 4); }),
            words({0x10, 1, 2, 0x28, 3, 4, 0x08}));

  drvclient::gs_set_line_width(s.d(), 5);
  Words horizontal;
  for (int y = 18; y <= 22; ++y) horizontal = horizontal + words({0x10, 10, y, 0x28, 30, y, 0x08});
  EXPECT_EQ(s.sent([&] { drvclient::gs_draw_line(s.d(), 10, 20, 30, 20); }), horizontal);

  drvclient::gs_set_line_width(s.d(), 3);
  Words vertical;
  // The lines keep the direction of the call, from y = 40 to 10; only x steps across the width.
  for (int x = 49; x <= 51; ++x) vertical = vertical + words({0x10, x, 40, 0x28, x, 10, 0x08});
  EXPECT_EQ(s.sent([&] { drvclient::gs_draw_line(s.d(), 50, 40, 50, 10); }), vertical);

  // width 5, h = 2 across a line of length 50: o = 2 (-40, 30) / 50 = (-1.6, 1.2), rounded (-2, 1)
  drvclient::gs_set_line_width(s.d(), 5);
  // With o = (-2, 1) the corners are start + o, end + o, end - o and start - o: (-2, 1), (28, 41),
  // (32, 39), (2, -1).
  EXPECT_EQ(s.sent([&] { drvclient::gs_draw_line(s.d(), 0, 0, 30, 40); }),
            words({0x30, 4, -2, 1, 28, 41, 32, 39, 2, -1}));
  // Drawn backwards, o changes sign to (2, -1), so the same four corners come out, beginning at
  // the other end.
  EXPECT_EQ(s.sent([&] { drvclient::gs_draw_line(s.d(), 30, 40, 0, 0); }),
            words({0x30, 4, 32, 39, 2, -1, -2, 1, 28, 41}));
}

// Each dash is a quadrilateral of its own around its centre line. The first runs from (96, 128) to
// (191, 255), and adding and subtracting (-2, 1) gives 94, 129 to 98, 127. The second would last
// until step 511 but is cut at the line's end, step 400.
TEST(ClipperLines, WideStyledSlantedLineIsOneQuadrilateralPerDash) {
  ClipperDriver s;
  s.start();
  drvclient::gs_set_line_width(s.d(), 5);
  drvclient::gs_set_line_style(s.d(), 2);  // 16 bits off, 16 on, each 8 steps of y here
  // (0,0)-(300,400): o = 2 (-400, 300) / 500, rounded (-2, 1); dashes over the steps 128-255
  // and 384-400, their ends at x = 0.75 t rounded: 96, 191 (191.25), 288, 300
  EXPECT_EQ(s.sent([&] { drvclient::gs_draw_line(s.d(), 0, 0, 300, 400); }),
            words({0x30, 4, 94, 129, 189, 256, 193, 254, 98, 127,
                   0x30, 4, 286, 385, 298, 401, 302, 399, 290, 383}));
}

TEST(ClipperLines, WideLinesOnTheBoardLookLikeTheThinOnesScaled) {
  ClipperDriver s;
  s.start();
  drvclient::gs_set_line_width(s.d(), 3);
  drvclient::gs_set_line_style(s.d(), 1);  // 4 on, 12 off, stretched by 4: 16 on, 48 off
  drvclient::gs_draw_line(s.d(), 100, 100, 227, 100);
  for (int y = 99; y <= 101; ++y) {
    for (int x = 100; x <= 227; ++x) {
      // The line is two periods of 64 pixels, lit at 100 to 115 and 164 to 179. Pixel 227 is step
      // 127, in the second gap, and is lit only by the 08h that closes each line.
      const bool on = (x - 100) % 64 < 16 || x == 227;  // the end pixel is plotted
      EXPECT_EQ(s.board().pixel(x, y), on ? 1 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(s.board().pixel(100, 98), 0);
  EXPECT_EQ(s.board().pixel(100, 102), 0);
}

TEST(ClipperArcs, EqualAnglesAreCirclesAnglesAreReducedAndWideArcsAreConcentric) {
  ClipperDriver s;
  s.start();
  const auto arc = [&](int r, int a0, int a1) {
    return s.sent([&] { drvclient::gs_draw_arc(s.d(), 100, 200, r, a0, a1); });
  };
  EXPECT_EQ(arc(50, 90, 90), words({0x10, 100, 200, 0x38, 50}));
  EXPECT_EQ(arc(50, 30, 300), words({0x10, 100, 200, 0x3C, 50, 30, 300}));
  EXPECT_EQ(arc(50, 370, 1079), words({0x10, 100, 200, 0x3C, 50, 10, 359}));
  // The angles are reduced before they are compared: 360 becomes 0, equals the other end and gives
  // a full circle. In the case above, 1079 - 2 x 360 = 359.
  EXPECT_EQ(arc(50, 360, 0), words({0x10, 100, 200, 0x38, 50}));
  drvclient::gs_set_line_width(s.d(), 3);
  Words rings;
  for (int r = 49; r <= 51; ++r) rings = rings + words({0x10, 100, 200, 0x3C, r, 0, 90});
  EXPECT_EQ(arc(50, 0, 90), rings);
  drvclient::gs_set_line_width(s.d(), 5);
  Words circles;
  // Radius 1 at width 5 starts at 1 - 2 = -1, and the driver sends that radius as FFFFh instead of
  // skipping the ring.
  for (int r = -1; r <= 3; ++r) circles = circles + words({0x10, 100, 200, 0x38, r});
  EXPECT_EQ(arc(1, 45, 45), circles) << "width rings from r - width / 2, the board draws none below 0";
}

TEST(ClipperDrawing, ClearScreenSwitchesStyleAndExclusiveOrOffAroundTheClear) {
  ClipperDriver s;
  s.start();
  drvclient::gs_set_color(s.d(), 4);
  drvclient::gs_set_clip(s.d(), 10, 20, 100, 200);
  // The window is opened to the full screen first, so the clear reaches beyond the clip rectangle;
  // the clip and the colour are sent again afterwards.
  EXPECT_EQ(s.sent([&] { drvclient::gs_clear_screen(s.d()); }),
            kFullWindow + words({0x07, 0, 0x62, 20, 200, 10, 100, 0x06, 4}));
  drvclient::gs_set_line_style(s.d(), 1);
  drvclient::gs_set_write_mode(s.d(), 1);
  // Style and function are put back in the reverse of the order in which they were switched off,
  // and the colour comes last.
  EXPECT_EQ(s.sent([&] { drvclient::gs_clear_screen(s.d()); }),
            words({0xEA, 0, 0xEB, 0x0C}) + kFullWindow +
                words({0x07, 0, 0x62, 20, 200, 10, 100, 0xEB, 0x0B, 0xEA, 1, 0x06, 4}));
}

TEST(ClipperDrawing, FillRectIsClampedToTheScreenAndSolid) {
  ClipperDriver s;
  s.start();
  EXPECT_EQ(s.sent([&] { drvclient::gs_fill_rect(s.d(), -10, -5, 2000, 1500); }),
            words({0x10, 0, 0, 0x34, 1279, 1023}));
  drvclient::gs_set_line_style(s.d(), 2);
  // The solid pattern is selected before the fill and style 2 again after it, so the line style
  // does not show in the rectangle and still holds for the next line.
  EXPECT_EQ(s.sent([&] { drvclient::gs_fill_rect(s.d(), 5, 6, 7, 8); }),
            words({0xEA, 0, 0x10, 5, 6, 0x34, 7, 8, 0xEA, 2}));
}

TEST(ClipperDrawing, DotsPixelsAndTheRectangleSlotsThatDoNothing) {
  ClipperDriver s;
  s.start();
  const int16_t xs[] = {1, 2, 3}, ys[] = {5, 6};
  EXPECT_EQ(s.sent([&] { EXPECT_TRUE(drvclient::gs_draw_dot_grid(s.d(), xs, ys)); }),
            words({0x10, 1, 5, 0x08, 0x10, 1, 6, 0x08, 0x10, 2, 5, 0x08, 0x10, 2, 6, 0x08,
                   0x10, 3, 5, 0x08, 0x10, 3, 6, 0x08}))
      << "every x of the list in turn, with every y";
  // Unlike the corners of a filled rectangle, a pixel's position is not clamped: -3 goes out as
  // FFFDh.
  EXPECT_EQ(s.sent([&] { drvclient::gs_draw_pixel(s.d(), -3, 7); }), words({0x10, -3, 7, 0x08}));
  Words none;
  none = s.sent([&] {
    EXPECT_EQ(drvclient::gs_measure_rect(s.d(), -5, 0, 5000, 10, 0xFFFF), -1);
    std::vector<uint8_t> buffer(16);
    EXPECT_EQ(drvclient::gs_save_restore_rect(s.d(), 1, buffer), 0);
    EXPECT_EQ(drvclient::gs_scroll_rect(s.d(), 0, 0, 10, 10, 0, 3), 0);
  });
  EXPECT_EQ(none, Words{});
}

// With no board to answer, the driver must not wait forever or fail, since a failing call ends the
// test program in the fixture. The width is the reported maximum plus one, and FFFFh + 1 wraps to
// 0 in a word.
TEST(ClipperWithoutBoard, EveryEntryEndsNormallyOnAnEmptyPort) {
  machine::Machine m;
  BoundDriver gs{m, "CLIPPER.EXE", DriverClass::GS};
  drvclient::Drivers& d = gs.client();
  const drvclient::FarPtr info = drvclient::gs_open(d, {});
  ASSERT_FALSE(drvclient::is_null(info));
  // every reply reads FFFFh: the size question is asked and its maximum is FFFFh
  EXPECT_EQ(m.read16(info), 0);
  drvclient::gs_enter_graphics(d);
  drvclient::gs_set_line_width(d, 5);
  drvclient::gs_draw_line(d, 0, 0, 300, 200);
  drvclient::gs_draw_arc(d, 100, 100, 50, 0, 90);
  drvclient::gs_clear_screen(d);
  drvclient::gs_close(d);
  EXPECT_EQ(m.text_screen().mode, 3);
}

}  // namespace

/*
 * Checks the screen kit by the driver calls it makes: a test driver on an emulated machine logs
 * each call, and the fixture turns the log into lines of text that the tests compare whole, order
 * included. The fixture starts the drivers before each of its tests, so most tests first call
 * calls() to drop the startup lines. The title page tests replace the key hooks and the DOS time
 * to steer the wait. One test without the fixture checks the default hooks against the installed
 * keyboard and bell.
 */
#include "drvclient/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/keyboard.h"
#include "drvclient/test_support.h"
#include "drvclient/thunks.h"

namespace drvclient_test {
namespace {

using namespace drvclient;

// How a logged call is printed: the name, then this many of its argument words as numbers.
struct SlotName {
  const char* name;
  int args;  // -1: a string
};
// Slots by class and number. A call that is not listed here shows up as "slot N", so a new driver
// call in the kit makes a comparison fail visibly until it is added.
const std::map<int, SlotName>& slot_names() {
  static const std::map<int, SlotName> names = {
      {id(DriverClass::GS, 0), {"gs_open", 2}},
      {id(DriverClass::GS, 1), {"gs_close", 0}},
      {id(DriverClass::GS, 2), {"gs_enter_graphics", 0}},
      {id(DriverClass::GS, 3), {"gs_set_clip", 4}},
      {id(DriverClass::GS, 5), {"gs_set_color", 1}},
      {id(DriverClass::GS, 6), {"gs_set_write_mode", 1}},
      {id(DriverClass::GS, 7), {"gs_set_line_style", 1}},
      {id(DriverClass::GS, 8), {"gs_set_line_width", 1}},
      {id(DriverClass::GS, 9), {"gs_draw_line", 4}},
      {id(DriverClass::GS, 14), {"gs_fill_rect", 4}},
      {id(DriverClass::TS, 0), {"ts_open", 0}},
      {id(DriverClass::TS, 1), {"ts_close", 0}},
      {id(DriverClass::TS, 2), {"ts_init", 0}},
      {id(DriverClass::TS, 4), {"ts_set_cursor", 2}},
      {id(DriverClass::TS, 5), {"ts_get_cursor", 0}},
      {id(DriverClass::TS, 6), {"ts_make_attr", 4}},
      {id(DriverClass::TS, 7), {"ts_set_attr", 1}},
      {id(DriverClass::TS, 8), {"ts_show_cursor", 1}},
      {id(DriverClass::TS, 12), {"ts_clear_screen", 0}},
      {id(DriverClass::TS, 13), {"ts_clear_rect", 4}},
      {id(DriverClass::TS, 16), {"ts_write_string", -1}},
  };
  return names;
}

// Starts the drivers for each test and reads back what the kit asked of them. The kit runs on d,
// and d on m and con, so the members have to stay declared in this order.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page would otherwise hold each test that shows it for up to two seconds; the tests of
    // the wait itself unset this again.
    setenv("ZAVR_NO_TITLE_WAIT", "1", 1);
    drive.put("DRV.EXE", TestDriver().bytes);
    // The three lines name the same test driver.
    drive.put("ZAVRDRV.SYS", "SYSTEM DRV.EXE\nDISPLAY DRV.EXE\nINPUT DRV.EXE\n");
    ui_graph_mode(k, 16);
    // The log is read from the segment of the GS class, and the TS calls are found there too.
    screen = d.cls(DriverClass::GS).header.seg;
  }
  void TearDown() override {
    // The environment and the fake time belong to the whole process and would reach the tests that
    // follow.
    unsetenv("ZAVR_NO_TITLE_WAIT");
    dos::set_fake_time(std::nullopt);
  }

  // The screen calls since the last look, one line each ("ts_set_attr 0x17").
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (const Call& c : call_log(m, screen)) {
      const auto it = slot_names().find(c.id);
      if (it == slot_names().end()) {
        out.push_back("slot " + std::to_string(c.id));
        continue;
      }
      std::string s = it->second.name;
      // The word a[2] is the string's offset in the driver's own segment.
      if (it->second.args < 0) s += " '" + text_at(m, {screen, c.a[2]}) + "'";
      for (int i = 0; i < it->second.args; ++i) {
        char num[16];
        // The comparison holds while s is still the bare name, that is for the first argument, and
        // ts_set_attr has just one. The cast prints words from 8000h up as negative numbers.
        std::snprintf(num, sizeof num, s == "ts_set_attr" ? " 0x%02X" : " %d", int16_t(c.a[i]));
        s += num;
      }
      out.push_back(s);
    }
    // Emptied after each look, so that the next one returns just the calls made in between.
    clear_log(m, screen);
    return out;
  }

  Drive drive;
  machine::Machine m;
  CapturedIo con;
  Drivers d{m, con.io()};
  Kit k{d};
  uint16_t screen = 0;
};

using Lines = std::vector<std::string>;

TEST_F(KitTest, GraphModeStartsTheDriversAndPreparesGraphics) {
  EXPECT_EQ(calls(), (Lines{"gs_open 0 0", "ts_open", "ts_init", "gs_enter_graphics",
                            "gs_set_clip 0 0 639 479", "gs_set_write_mode 0",
                            "gs_set_line_style 0", "gs_set_line_width 1"}));
  EXPECT_EQ(k.width, 640);
  EXPECT_EQ(k.height, 480);
  EXPECT_EQ(k.word5, 2);
  EXPECT_EQ(k.word4, 1);
  EXPECT_EQ(k.text_mode_flag, -1);

  // A refused mode writes its message and reaches no driver, so the drivers are still running for
  // the shutdown below.
  ui_graph_mode(k, 3);
  EXPECT_EQ(con.out, "Illegal Graph Mode\n");
  EXPECT_EQ(calls(), Lines{});

  ui_graph_mode(k, -1);
  EXPECT_EQ(calls(), (Lines{"gs_close", "ts_close"}));
  EXPECT_TRUE(is_null(d.cls(DriverClass::GI).info));
  // Neither starting nor ending the drivers goes through the ensure functions, so the flag keeps
  // its first value.
  EXPECT_EQ(k.text_mode_flag, -1);
}

// One gs_close stands before three colours, because the flag is 1 after the first. The attribute
// is background x 16 + bright x 8 + colour: 9 becomes 09h, and 16 becomes 08h, bright with colour
// 0.
TEST_F(KitTest, TextColoursAreBrightAboveSevenOnBlack) {
  calls();
  ui_set_text_color(k, 9);
  ui_set_text_color(k, 7);
  ui_set_text_color(k, 16);
  EXPECT_EQ(calls(), (Lines{"gs_close", "ts_make_attr 0 1 1 0", "ts_set_attr 0x09",
                            "ts_make_attr 0 0 7 0", "ts_set_attr 0x07", "ts_make_attr 0 1 0 0",
                            "ts_set_attr 0x08"}));
  EXPECT_EQ(k.text_mode_flag, 1);
}

TEST_F(KitTest, CursorCallsAreOneBased) {
  calls();
  ui_goto(k, 1, 1);
  EXPECT_EQ(ui_where(k), (std::array<int, 2>{1, 1}));
  ui_goto(k, 25, 80);
  EXPECT_EQ(ui_where(k), (std::array<int, 2>{25, 80}));
  EXPECT_EQ(calls(), (Lines{"gs_close", "ts_set_cursor 0 0", "ts_get_cursor",
                            "ts_set_cursor 24 79", "ts_get_cursor"}));
}

TEST_F(KitTest, PrintCenteredCentresOnTheWholeScreen) {
  calls();
  // Ten characters start at (80 - 10) / 2 = 35, and the 99 has no effect. No gs_close is expected,
  // since this call does not switch modes.
  ui_print_centered(k, "0123456789", -1, 99, 12);
  ui_print_centered(k, "abc", 3, 0, 2);
  EXPECT_EQ(calls(), (Lines{"ts_set_cursor 12 35", "ts_write_string '0123456789'",
                            "ts_set_cursor 2 3", "ts_write_string 'abc'"}));
}

TEST_F(KitTest, RectanglesAreGivenFromTheTop) {
  calls();
  // The height is 480, so y 100 and 1 become 380 and 479; x goes to the driver as given, 640
  // included.
  ui_draw_rect(k, 3, 0, 100, 640, 1);
  // The same rectangle from the opposite corners has to give the same edges.
  ui_draw_rect(k, 2, 640, 1, 0, 100);
  ui_draw_rect(k, 1, 0, 0, 10, 10);
  EXPECT_EQ(con.out, "Illegal Rectangle mod [1]\n");
  EXPECT_EQ(calls(), (Lines{"gs_enter_graphics", "gs_fill_rect 0 380 640 479",
                            "gs_draw_line 0 380 640 380", "gs_draw_line 640 380 640 479",
                            "gs_draw_line 640 479 0 479", "gs_draw_line 0 479 0 380"}));
  ui_move_to(k, 5, 30);
  EXPECT_EQ(k.x, 5);
  EXPECT_EQ(k.y, 450);

  // A wrong mode still leaves text for graphics first, then draws nothing.
  con.out.clear();
  // Puts the kit in text mode, so that the refused rectangle has a mode to leave; the calls()
  // after it drops what this logged.
  ui_puts(k, "");
  calls();
  ui_draw_rect(k, 4, 0, 0, 10, 10);
  EXPECT_EQ(con.out, "Illegal Rectangle mod [4]\n");
  EXPECT_EQ(calls(), Lines{"gs_enter_graphics"});
  EXPECT_EQ(k.text_mode_flag, 0);
}

// A switch is expected just where the kind of call changes: once before the two colours and once
// before the two strings.
TEST_F(KitTest, TextAfterGraphicsLeavesGraphicsFirst) {
  calls();
  ui_set_graphics_color(k, 4);
  ui_set_graphics_color(k, 5);
  ui_puts(k, "X");
  ui_puts(k, "Y");
  EXPECT_EQ(calls(), (Lines{"gs_enter_graphics", "gs_set_color 4", "gs_set_color 5", "gs_close",
                            "ts_write_string 'X'", "ts_write_string 'Y'"}));
}

TEST_F(KitTest, TitlePage) {
  calls();
  ui_title_box(k, "KTSORT", "4.504", "credit one", "credit two!", "1992");
  // The order matters, as later areas are drawn over earlier ones. Centred columns follow from the
  // lengths: 10 characters at 35, 11 at 34 (69 / 2 rounded down), 6 at 37. The credit of 18
  // characters starts at 74 - 18 - 2 = 54.
  EXPECT_EQ(calls(), (Lines{
                         "gs_close",
                         "ts_clear_screen",
                         "ts_show_cursor 0",
                         "ts_make_attr 0 0 7 7",
                         "ts_set_attr 0x77",
                         "ts_clear_rect 0 0 24 79",
                         "ts_make_attr 0 0 7 1",
                         "ts_set_attr 0x17",
                         "ts_clear_rect 5 6 19 74",
                         "ts_make_attr 0 1 6 4",
                         "ts_set_attr 0x4E",
                         "ts_clear_rect 6 8 10 23",
                         "ts_set_cursor 7 10",
                         "ts_write_string '\x7f'",
                         "ts_make_attr 0 1 7 0",
                         "ts_set_attr 0x0F",
                         "ts_clear_rect 6 4 20 5",
                         "ts_clear_rect 20 4 20 72",
                         "ts_make_attr 0 0 7 1",
                         "ts_set_attr 0x17",
                         "ts_set_cursor 13 35",
                         "ts_write_string 'credit one'",
                         "ts_set_cursor 14 34",
                         "ts_write_string 'credit two!'",
                         "ts_make_attr 0 1 7 1",
                         "ts_set_attr 0x1F",
                         "ts_set_cursor 7 35",
                         "ts_write_string 'ZAVR Orbel'",
                         "ts_make_attr 0 1 6 1",
                         "ts_set_attr 0x1E",
                         "ts_set_cursor 9 37",
                         "ts_write_string 'KTSORT'",
                         "ts_make_attr 0 0 7 1",
                         "ts_set_attr 0x17",
                         "ts_set_cursor 18 9",
                         "ts_write_string 'Release 4.504'",
                         "ts_set_cursor 18 54",
                         "ts_write_string 'Copyright (c) 1992'",
                         "ts_make_attr 0 1 7 0",
                         "ts_set_attr 0x0F",
                     }));
  EXPECT_EQ(con.keys_read, 0);
}

TEST_F(KitTest, TitlePageWaitsTwoSecondsAcrossTheMinute) {
  unsetenv("ZAVR_NO_TITLE_WAIT");
  dos::DosDateTime t;
  t.year = 1992, t.minute = 10, t.second = 59;
  dos::set_fake_time(t);
  int polls = 0;
  // The look for a key also moves the clock. The wait looks before it reads the time in each
  // round, so every round sees one second more.
  d.io.key_waiting = [&] {
    ++polls;
    dos::DosDateTime next = t;
    next.second = (59 + polls) % 60;  // one second per look
    dos::set_fake_time(next);
    return false;
  };
  ui_title_box(k, "T", "1", "", "", "1992");
  // 59 -> 0 -> 1: the second look finds two seconds passed; one more look for a key.
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(con.keys_read, 0);
}

TEST_F(KitTest, TitlePageDoesNotWaitWhereNoKeyCanCome) {
  unsetenv("ZAVR_NO_TITLE_WAIT");
  dos::DosDateTime t;
  t.year = 1992, t.minute = 10, t.second = 30;
  dos::set_fake_time(t);
  int polls = 0;
  d.io.key_waiting = [&] {
    ++polls;
    // Had the page waited, the second look would have brought the two seconds and the look for a
    // key would have been the third.
    t.second += 1;  // one second per look
    dos::set_fake_time(t);
    return false;
  };
  // The loop asks for a waiting key before it asks whether the keys have ended, hence one look
  // even here.
  d.io.keys_ended = [] { return true; };
  ui_title_box(k, "T", "1", "", "", "1992");
  // One look before the wait gives up, one for a key to take: no second went by waiting.
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(con.keys_read, 0);
}

// What the title page and the bell reach in a program: its keyboard and its console.
TEST(ProgramIo, TellsTheEndOfTheKeysAndRingsTheConsolesBell) {
  struct EndedInput : dos::Keyboard {
    int get_key() override { return 27; }
    bool key_ready() override { return false; }
    bool keys_ended() override { return true; }
  } ended;
  // The setters return what was installed before, which is put back at the end: ended and rung are
  // locals, and must not stay reachable after the test.
  dos::Keyboard* const keyboard = dos::set_keyboard(&ended);
  int rung = 0;
  const dos::BellRinger ringer = dos::set_bell_ringer([&] { ++rung; });
  const ClientIo io = default_io();
  EXPECT_TRUE(io.keys_ended());
  io.bell();
  EXPECT_EQ(rung, 1);
  dos::set_bell_ringer(ringer);
  dos::set_keyboard(keyboard);
}

TEST_F(KitTest, TitlePageKeyEndsTheWaitAndIsConsumed) {
  unsetenv("ZAVR_NO_TITLE_WAIT");
  // The key is there at the first look, so the wait ends at once; the page then takes a single
  // key.
  con.key_ready = true;
  ui_title_box(k, "T", "1", "", "", "1992");
  EXPECT_EQ(con.keys_read, 1);
}

// The seconds never differ from the start, so the limit on the steady clock ends the wait; this
// test takes about two real seconds.
TEST_F(KitTest, TitlePageEndsEvenWhenTheClockStands) {
  unsetenv("ZAVR_NO_TITLE_WAIT");
  dos::DosDateTime t;
  t.year = 1992;
  dos::set_fake_time(t);
  ui_title_box(k, "T", "1", "", "", "1992");
  EXPECT_EQ(con.keys_read, 0);
}

}  // namespace
}  // namespace drvclient_test

/*
 * Calls the driver thunks against a test driver loaded into an emulated machine and checks both
 * directions of each call. What went in is read from the log and data words kept in the driver's
 * own segment; what came out is read from results and reference arguments. The fixture loads the
 * driver and clears its logs, so a test counts its own calls alone. The failure cases at the end
 * run in a child, since they finish with exit status 1 and a banner.
 */
#include "drvclient/thunks.h"

#include <gtest/gtest.h>

#include "drvclient/test_support.h"

namespace drvclient_test {
namespace {

using namespace drvclient;

class ThunkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.put("DRV.EXE", TestDriver().bytes);
    drive.put("ZAVRDRV.SYS", "SYSTEM DRV.EXE\nDISPLAY DRV.EXE\nINPUT DRV.EXE\n");
    // The drive must hold both files before this call, and the segments below are known only after
    // it. The logs are cleared last, so that calls made while loading don't count.
    load_driver_system(d, kSystemFile, kToolClassMask);
    screen = d.cls(DriverClass::GS).header.seg;
    serial = d.cls(DriverClass::SP).header.seg;
    clear_log(m, screen);
    clear_log(m, serial);
  }
  // Tests use this log for GS and TS calls alike; SP calls are read from the serial segment.
  std::vector<Call> calls() const { return call_log(m, screen); }
  uint16_t word(uint16_t off) const { return m.read16({screen, off}); }

  Drive drive;
  machine::Machine m;
  CapturedIo con;
  // Declared after the machine and the captured console because it is built from both.
  Drivers d{m, con.io()};
  uint16_t screen = 0, serial = 0;
};

TEST_F(ThunkTest, ArgumentsArrivePushedRightToLeft) {
  gs_draw_line(d, 1, 2, 3, -4);
  gs_scroll_rect(d, 10, 20, 30, 40, 2, 8);
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].id, id(DriverClass::GS, 9));
  EXPECT_EQ(c[0].a[0], 1);
  EXPECT_EQ(c[0].a[1], 2);
  EXPECT_EQ(c[0].a[2], 3);
  // Arguments travel as 16-bit words, so -4 arrives as 0x10000 - 4 = 0xFFFC.
  EXPECT_EQ(c[0].a[3], 0xFFFC);
  EXPECT_EQ(c[1].id, id(DriverClass::GS, 17));
  EXPECT_EQ((std::array<uint16_t, 6>{c[1].a[0], c[1].a[1], c[1].a[2], c[1].a[3], c[1].a[4],
                                     c[1].a[5]}),
            (std::array<uint16_t, 6>{10, 20, 30, 40, 2, 8}));
}

TEST_F(ThunkTest, StringGoesThroughTheCallArea) {
  ts_write_string(d, "HELLO");
  // The explicit length 5 keeps the NUL and "CD" in the string; without it the literal would
  // already end at "AB".
  ts_write_string(d, std::string("AB\0CD", 5));  // the driver stops at the NUL
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].id, id(DriverClass::TS, 16));
  // A far pointer takes two argument words, the offset first and the segment second.
  EXPECT_EQ((FarPtr{c[0].a[1], c[0].a[0]}), d.call_area);
  EXPECT_EQ(text_at(m, {screen, c[0].a[2]}), "HELLO");
  EXPECT_EQ(text_at(m, {screen, c[1].a[2]}), "AB");
  // Five columns for "HELLO" and two for "AB".
  EXPECT_EQ(word(kCursorCol), 7);
}

TEST_F(ThunkTest, StringLongerThanTheCallAreaGoesInPieces) {
  // Ten characters over the limit give one full piece and a short one, hence two calls, while the
  // cursor moves by the whole length.
  const std::string line(kCallAreaBytes + 10, 'x');
  ts_write_string(d, line);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(word(kCursorCol), uint16_t(line.size()));
}

TEST_F(ThunkTest, ResultsCopiedBackFromTheDriver) {
  ts_set_cursor(d, 3, 7);
  int row = -1, column = -1;
  ts_get_cursor(d, row, column);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 7);

  int ch = 0, attr = 0;
  ts_read_cell(d, ch, attr);
  EXPECT_EQ(ch, 'Q');
  EXPECT_EQ(attr, 0x1E);
  // 0x9E is 0x80 + 0x10 + 0x08 + 6: a place of its own for each of the three ones and for the six.
  EXPECT_EQ(ts_make_attr(d, 1, 1, 6, 1), 0x9E);

  uint8_t byte = 0;
  EXPECT_EQ(sp_read_byte(d, 1, byte), 0);
  EXPECT_EQ(byte, 'b');
  byte = 0;
  EXPECT_EQ(sp_read_buffered(d, byte), 0x0200);
  EXPECT_EQ(byte, 'b');
  const auto sp_calls = call_log(m, serial);
  ASSERT_EQ(sp_calls.size(), 2u);
  EXPECT_EQ(sp_calls[0].a[0], 1);  // the port comes before the far pointer

  // A refused read stores nothing: the caller's byte keeps its value.
  byte = 0x55;
  EXPECT_EQ(sp_read_byte(d, 2, byte), 0x8000);
  EXPECT_EQ(byte, 0x55);
}

TEST_F(ThunkTest, PaletteAndDotListsAreCopiedIn) {
  std::array<uint16_t, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[i] = uint16_t(0x111 * (i % 15));
  gs_set_palette(d, colours);
  EXPECT_EQ(read_gs_info(d)->palette, colours);

  const int16_t xs[] = {1, 2, 3}, ys[] = {100, -1};
  EXPECT_TRUE(gs_draw_dot_grid(d, xs, ys));
  EXPECT_EQ(word(kSumX), 6);
  // 100 + (-1) = 99, so the sign survives the copy.
  EXPECT_EQ(word(kSumY), 99);
  const Call grid = calls().back();
  EXPECT_EQ(grid.a[2], 3);
  EXPECT_EQ(grid.a[5], 2);
  // Three x values of two bytes each take up the first 6 bytes.
  EXPECT_GE(grid.a[3], grid.a[0] + 6);  // the y list lies behind the x list

  // The x list alone fills the call area, which leaves no room for the two y values.
  const std::vector<int16_t> too_many(kCallAreaBytes / 2, 1);
  EXPECT_FALSE(gs_draw_dot_grid(d, too_many, ys));
}

TEST_F(ThunkTest, SaveRestoreUsesTheMeasuredSizeOnly) {
  std::vector<uint8_t> buffer(10, 0xEE);
  EXPECT_EQ(gs_save_restore_rect(d, 1, buffer), 0);  // nothing measured yet
  EXPECT_EQ(calls().size(), 0u);

  // Corners are inclusive: columns 0 to 3 by rows 0 to 1 make 4 * 2 = 8 bytes.
  EXPECT_EQ(gs_measure_rect(d, 0, 0, 3, 1, 0xFFFF), 8);
  EXPECT_EQ(gs_save_restore_rect(d, 1, buffer), 8);
  // Byte i is 0x5A ^ i for the eight measured bytes; the last two keep 0xEE because the copy stops
  // at the measured size.
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0x5A, 0x5B, 0x58, 0x59, 0x5E, 0x5F, 0x5C, 0x5D, 0xEE,
                                          0xEE}));
  // Clearing the first byte takes 0x5A out of the sum, which shows that the caller's current bytes
  // reach the driver.
  buffer[0] = 0;
  EXPECT_EQ(gs_save_restore_rect(d, 0, buffer), 8);
  EXPECT_EQ(word(kRestoreSum), 0x5B + 0x58 + 0x59 + 0x5E + 0x5F + 0x5C + 0x5D);

  // 32-bit counts: AX holds the high word.
  EXPECT_EQ(gs_measure_rect(d, 0, 0, 999, 99, 1), 100000);
  std::vector<uint8_t> big(100000);
  const size_t before = calls().size();
  EXPECT_EQ(gs_save_restore_rect(d, 1, big), 0);  // more than the call area
  EXPECT_EQ(gs_measure_rect(d, 0, 0, 3, 3, 1), 16);
  EXPECT_EQ(gs_save_restore_rect(d, 1, buffer), 0);  // buffer smaller than the selection
  // Only the second measurement was logged; both refused transfers returned before calling the
  // driver.
  EXPECT_EQ(calls().size(), before + 1);
}

TEST_F(ThunkTest, TextRectangleMustLieInTheScreenBuffer) {
  std::vector<uint16_t> screen_buffer(25 * 80, 0x0720);
  EXPECT_TRUE(ts_save_restore_rect(d, 1, screen_buffer, 3, 10, 4, 11));
  EXPECT_TRUE(ts_save_restore_rect(d, 1, screen_buffer, 24, 0, 24, 79));
  // Valid rows are 0 to 24 and columns 0 to 79. The refused cases are a bottom row of 25, a right
  // column of 80, a negative top row and a bottom above the top.
  EXPECT_FALSE(ts_save_restore_rect(d, 1, screen_buffer, 24, 0, 25, 79));
  EXPECT_FALSE(ts_save_restore_rect(d, 1, screen_buffer, 0, 70, 0, 80));
  EXPECT_FALSE(ts_save_restore_rect(d, 1, screen_buffer, -1, 0, 0, 0));
  EXPECT_FALSE(ts_save_restore_rect(d, 1, screen_buffer, 5, 0, 4, 0));
  EXPECT_EQ(calls().size(), 2u);
}

TEST(ThunkFailure, RunawayEntryOrUnboundClassEndsInTheBanner) {
  Drive drive;
  drive.put("DRV.EXE", TestDriver().fail(16).bytes);
  drive.put("ZAVRDRV.SYS", "SYSTEM DRV.EXE\nDISPLAY DRV.EXE\nINPUT DRV.EXE\n");
  const ChildResult runaway = run_child([] {
    machine::Machine m;
    // Bounds the emulated run, so an entry that never returns ends in the error banner and not in
    // a hung test.
    m.set_instruction_budget(100000);
    Drivers d(m, child_io());
    load_driver_system(d, kSystemFile, kToolClassMask);
    gs_draw_pixel(d, 1, 1);
  });
  EXPECT_EQ(runaway.status, 1);
  EXPECT_EQ(runaway.out.rfind("Device Driver call error: DRV.EXE", 0), 0u) << runaway.out;
  EXPECT_TRUE(runaway.out.ends_with("\nFATAL ERROR, Strike any key to exit.\n")) << runaway.out;

  // No driver system is loaded here, so the text screen class has nothing bound to it.
  const ChildResult unbound = run_child([] {
    machine::Machine m;
    Drivers d(m, child_io());
    ts_clear_screen(d);
  });
  EXPECT_EQ(unbound.status, 1);
  EXPECT_EQ(unbound.out,
            "Device Driver call error: text screen functions not bound\n"
            "FATAL ERROR, Strike any key to exit.\n");
}

}  // namespace
}  // namespace drvclient_test

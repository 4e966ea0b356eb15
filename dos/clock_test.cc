/*
 * Checks the order in which dos_now() picks its source, and the weekday and text made from a fake
 * time. The environment supplies one fake time and set_fake_time() another, and malformed values
 * must lead to the real clock.
 */
#include "dos/clock.h"

#include <gtest/gtest.h>

#include "dos/testing_tempdir.h"

namespace dos {
namespace {

class ClockTest : public testing::TempDirTest {
 protected:
  void TearDown() override {
    // The override outlives a test and would hide the environment value that the next one sets.
    set_fake_time(std::nullopt);
    TempDirTest::TearDown();
  }
};

TEST_F(ClockTest, FakeTimeFromTheEnvironment) {
  set_env("ZAVR_FAKE_TIME", "1992-12-21 11:24:16");
  const DosDateTime t = dos_now();
  EXPECT_EQ(t.year, 1992);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 21);
  EXPECT_EQ(t.hour, 11);
  EXPECT_EQ(t.minute, 24);
  EXPECT_EQ(t.second, 16);
  EXPECT_EQ(t.hundredths, 0);
  EXPECT_EQ(ctime_text(t), "Mon Dec 21 11:24:16 1992\n");
}

TEST_F(ClockTest, FakeTimeFromCodeWinsAndGetsItsWeekday) {
  set_env("ZAVR_FAKE_TIME", "1992-12-21 11:24:16");
  DosDateTime when;
  when.year = 1999, when.month = 1, when.day = 5, when.hour = 7, when.minute = 3, when.second = 9;
  set_fake_time(when);
  EXPECT_EQ(ctime_text(dos_now()), "Tue Jan  5 07:03:09 1999\n");
  // A leap day in a century year tests both the 400-year rule and the January-February shift.
  when.year = 2000, when.month = 2, when.day = 29;
  set_fake_time(when);
  EXPECT_EQ(dos_now().weekday, 2);  // a Tuesday
}

TEST_F(ClockTest, MalformedFakeTimeFallsBackToTheRealClock) {
  for (const char* bad : {"1992-13-01 00:00:00", "1992-02-30 00:00:00", "1992-12-21", "1992-12-21 11:24:16x"}) {
    set_env("ZAVR_FAKE_TIME", bad);
    EXPECT_GE(dos_now().year, 2024) << bad;
  }
}

}  // namespace
}  // namespace dos

// The client with the installation's own driver files and ZAVRDRV.SYS on the machine's video
// BIOS: the title page as it stands on the text screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "drvclient/screen.h"
#include "drvclient/test_support.h"
#include "drvclient/thunks.h"
#include "machine/vga/vga.h"

namespace drvclient_test {
namespace {

using namespace drvclient;

// Runs the client against real driver files on an emulated VGA board. The members are built before
// SetUp() and the Drivers constructor opens no file, so setting the root there is early enough for
// the loads made in the test body.
class InstalledDrivers : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path root = ZAVR_DATA_DIR;
    // GTEST_SKIP() returns from SetUp() and keeps the test body from running, so a machine without
    // the driver files reports a skip and not a failure.
    if (!std::filesystem::exists(root / "ZAVRDRV.SYS") ||
        !std::filesystem::exists(root / "DRIVERS/V7VGA.EXE"))
      GTEST_SKIP() << "no installed driver files in " << root;
    setenv("ZAVR_ROOT", root.c_str(), 1);
    setenv("ZAVR_NO_TITLE_WAIT", "1", 1);
  }
  // The environment belongs to the whole process, so the variables are removed before another test
  // runs. This also happens after a skip, where unsetting an absent name does nothing.
  void TearDown() override {
    unsetenv("ZAVR_ROOT");
    unsetenv("ZAVR_NO_TITLE_WAIT");
  }

  std::string chars(int row) const {
    const machine::TextScreen s = m.text_screen();
    std::string line;
    // A cell is two bytes, character first and attribute second. Row and column count from 0, so
    // with 80 columns row 2, column 6 has its character at byte 332 and its attribute at 333.
    for (int c = 0; c < s.columns; ++c) line += char(s.cells[size_t(row * s.columns + c) * 2]);
    return line;
  }
  // One letter per cell: g 77h grey field, b 17h box, e 4Eh emblem, s 0Fh shadow,
  // W 1Fh product line, Y 1Eh title; '?' anything else.
  std::string attrs(int row) const {
    const machine::TextScreen s = m.text_screen();
    std::string line;
    for (int c = 0; c < s.columns; ++c) {
      switch (s.cells[size_t(row * s.columns + c) * 2 + 1]) {
        case 0x77: line += 'g'; break;
        case 0x17: line += 'b'; break;
        case 0x4E: line += 'e'; break;
        case 0x0F: line += 's'; break;
        case 0x1F: line += 'W'; break;
        case 0x1E: line += 'Y'; break;
        default: line += '?';
      }
    }
    return line;
  }

  machine::Machine m;
  vga::Vga board{m, vga::Board::video_seven_vram()};
  CapturedIo con;
  Drivers d{m, con.io()};
  Kit k{d};
};

std::string rep(char c, int n) { return std::string(size_t(n), c); }

TEST_F(InstalledDrivers, TitlePageOnTheTextScreen) {
  ui_graph_mode(k, 16);
  ui_title_box(k, "KTSORT", "4.504", "credit one", "credit two!", "1992");
  // No console text means that no loader message was printed on the way to the title page.
  EXPECT_EQ(con.out, "");

  // Text is centred with the odd space on the right: "KTSORT" starts at (80 - 6) / 2 = 37, and the
  // 11 characters of "credit two!" at 34, leaving 35 behind them.
  const std::string blank = rep(' ', 80);
  const std::string texts[25] = {
      blank, blank, blank, blank, blank, blank, blank,
      rep(' ', 10) + "\x7f" + rep(' ', 24) + "ZAVR Orbel" + rep(' ', 35),
      blank,
      rep(' ', 37) + "KTSORT" + rep(' ', 37),
      blank, blank, blank,
      rep(' ', 35) + "credit one" + rep(' ', 35),
      rep(' ', 34) + "credit two!" + rep(' ', 35),
      blank, blank, blank,
      rep(' ', 9) + "Release 4.504" + rep(' ', 32) + "Copyright (c) 1992" + rep(' ', 8),
      blank, blank, blank, blank, blank, blank,
  };
  // The box covers rows 5 to 19 and columns 6 to 74. Its shadow is the same shape moved one row
  // down and two columns left, which is why row 5 has none and row 20 shows nothing else.
  const std::string grey = rep('g', 80);
  const std::string box = rep('g', 4) + "ss" + rep('b', 69) + rep('g', 5);
  const std::string emblem = rep('g', 4) + "ssbb" + rep('e', 16) + rep('b', 51) + rep('g', 5);
  const std::string attributes[25] = {
      grey, grey, grey, grey, grey,
      rep('g', 6) + rep('b', 69) + rep('g', 5),
      emblem,
      rep('g', 4) + "ssbb" + rep('e', 16) + rep('b', 11) + rep('W', 10) + rep('b', 30) +
          rep('g', 5),
      emblem,
      rep('g', 4) + "ssbb" + rep('e', 16) + rep('b', 13) + rep('Y', 6) + rep('b', 32) +
          rep('g', 5),
      emblem,
      box, box, box, box, box, box, box, box, box,
      rep('g', 4) + rep('s', 69) + rep('g', 7),
      grey, grey, grey, grey,
  };
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(chars(row), texts[row]) << "row " << row;
    EXPECT_EQ(attrs(row), attributes[row]) << "row " << row;
  }

  // The kit's cursor calls on the real text driver.
  ui_goto(k, 3, 7);
  EXPECT_EQ(ui_where(k), (std::array<int, 2>{3, 7}));
  ui_set_text_color(k, 14);
  ui_puts(k, "ok");
  // ui_goto() counts from 1, the cell buffer from 0: row 3, column 7 is read back as row 2, column
  // 6.
  EXPECT_EQ(chars(2).substr(6, 2), "ok");
  EXPECT_EQ(m.text_screen().cells[size_t(2 * 80 + 6) * 2 + 1], 0x0E);
  ui_graph_mode(k, -1);
  // After mode -1 the text class has no information block any more, which is how a closed class is
  // marked.
  EXPECT_TRUE(is_null(d.cls(DriverClass::TS).info));
}

}  // namespace
}  // namespace drvclient_test

#include "ktarc/form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dos/codepage.h"
#include "drvclient/screen_testing.h"
#include "ktarc/run.h"
#include "ktarc/testlib.h"
#include "machine/frontend/test_run.h"

namespace ktarc {
namespace {

using drvclient::testing::row;
using drvclient::testing::Shot;
using namespace dos::literals;

// The add mode on the installation's drivers, headless, with the test's library behind \ZAVRDRV.SYS.
class AddForm : public drvclient::testing::ScreenTest<test::Library> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("ZAVR_ROOT", root().c_str(), 1);  // the drivers are up; the library is the test's
    ASSERT_TRUE(log.open("KTARC.LOG"));
  }
  int run_add() {
    RunState st;
    st.add_mode = true;
    int status = -1;
    run([&] { status = run_modes(kit, st, log); });
    EXPECT_TRUE(log.close());
    return status;
  }
  dos::ReportLog log;
};

// A frame line from its corner and crossing characters, with the columns 8, 5, 14, 12, 20 and 12 wide.
std::string frame_line(const std::string& left, const std::string& cross, const std::string& right,
                       const std::string& fill) {
  std::string line = left;
  const int widths[] = {8, 5, 14, 12, 20, 12};
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < widths[i]; ++k) line += fill;
    line += i < 5 ? cross : right;
  }
  return line;
}
const std::string kTop = frame_line("┌", "┬", "┐", "─");
const std::string kHeading = "│   Тип  │Gates│   Имя РЭК    │  Имя_PRT   │      Питание       │  Имя_SYM   │";
const std::string kSeparator = frame_line("├", "┼", "┤", "─");
const std::string kInputRow = frame_line("│", "│", "│", " ");
const std::string kBottom = frame_line("└", "┴", "┘", "─");

void expect_form(const Shot& s, const std::string& input_row, const std::string& what) {
  EXPECT_EQ(s.line(1), row({{1, kTop}})) << what;
  EXPECT_EQ(s.line(2), row({{1, kHeading}})) << what;
  EXPECT_EQ(s.line(3), row({{1, kSeparator}})) << what;
  EXPECT_EQ(s.line(4), input_row) << what;
  EXPECT_EQ(s.line(5), row({{1, kBottom}})) << what;
}

TEST_F(AddForm, ComponentsTypedKeyByKeyArePackedAndAppended) {
  write_file("ROOT/LIB/KTARC.TBL", "% library\r\n");
  for (const char* f : {"P4011", "S4011", "P4001", "S4001"}) write_file(f, f);
  // 1: every field typed; a blank in the type field and a letter in the gates field ring the bell.
  keys.type(" cmos\rx4\rk561la7abcdefg\rp4011\r(14=vcc,7=gnd)\rs4011\r");
  const std::size_t row2 = 51;
  // 2: type and gates kept, power emptied by Del.
  keys.type("\r\rk561le5\rp4001\r");
  keys.type({dos::kKeyDel});
  keys.type("s4001\r");
  const std::size_t row3 = row2 + 23;
  // 3: a type that would reach outside the library; the other fields kept.
  keys.type("..\\x\r\r\r\r\r\r");
  const std::size_t row4 = row3 + 10;
  // 4: exit.
  keys.type("exit\r");

  EXPECT_EQ(run_add(), 1);
  const std::string outside = "reaches outside the library or the current directory";
  EXPECT_EQ(read_file("KTARC.LOG"), "Component [K561LE5] refused: type [..\\X] " + outside + "\r\n");
  EXPECT_EQ(read_file("ROOT/LIB/KTARC.TBL"),
            "% library\r\n"
            " CMOS    4       K561LA7A P4011        (14=VCC,7=GND)             S4011       \r\n"
            " CMOS    4       K561LE5  P4001        " + std::string(26, ' ') + " S4001       \r\n"
            "\x1A");
  EXPECT_EQ(members("CMOS.ZIP"), (std::vector<std::string>{"P4001", "P4011", "S4001", "S4011"}));
  EXPECT_EQ(bells(), 2);

  ASSERT_EQ(keys.waits.size(), row4 + 5);
  const std::string empty_row = row({{1, kInputRow}});
  expect_form(keys.waits[0], empty_row, "first key");
  EXPECT_EQ(keys.waits[0].cursor_line, 4);
  EXPECT_EQ(keys.waits[0].cursor_column, 2);
  // Before the Enter of the first row's SYM name: every field as typed, upper-cased.
  expect_form(keys.waits[row2 - 1],
              row({{1, kInputRow}, {2, "CMOS"}, {11, "4"}, {17, "K561LA7ABCDEFG"}, {32, "P4011"},
                   {45, "(14=VCC,7=GND)"}, {66, "S4011"}}),
              "row 1 typed");
  EXPECT_EQ(keys.waits[row2 - 1].cursor_column, 71);
  // The next row starts on a cleared screen: the kept fields are not shown.
  expect_form(keys.waits[row2], empty_row, "row 2");
  EXPECT_EQ(keys.waits[row2].line(7), drvclient::testing::kBlankLine);
  EXPECT_EQ(keys.waits[row2].line(8), drvclient::testing::kBlankLine);
  // The refusal stays on line 7 while the next row is typed.
  expect_form(keys.waits[row4], empty_row, "row 4");
  EXPECT_EQ(keys.waits[row4].line(7),
            row({{1, ("Component [K561LE5] refused: type [..\\X] " + outside).substr(0, 79)}}));
}

// The add mode as the program runs it, headless after its title page (which takes the first key of the
// input): the text screen at each key wait, from the screen log.
class AddProgram : public test::Library {
 protected:
  struct Screen {
    std::vector<std::string> lines;  // 25, UTF-8
    std::string cursor;              // "cursor R C shown" (0-based)
  };
  std::vector<Screen> screens_at_key_waits(const std::string& keys) {
    const std::string log = (dir_ / "screen.log").string();
    const frontend::RunResult r = frontend::run_program(
        {KTARC_PROGRAM, "-a"}, keys,
        {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + root(), "ZAVR_SCREEN_LOG=" + log});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(read_file(log));
    std::vector<Screen> waits;
    for (std::string head; std::getline(in, head);) {
      if (!head.starts_with("--- key wait")) continue;
      Screen s;
      std::string line;
      for (int i = 0; i < 50 && std::getline(in, line); ++i)  // the characters, then the attributes
        if (i < 25) s.lines.push_back(line);
      std::getline(in, s.cursor);
      waits.push_back(s);
    }
    return waits;
  }
};

TEST_F(AddProgram, AfterTheTitlePageTheFormIsFramedAndTypedInItsFields) {
  write_file("ROOT/LIB/KTARC.TBL", "% library\r\n");
  // The blank is the title page's; then a type is typed, and the end of the input gives Esc.
  const std::vector<Screen> waits = screens_at_key_waits(" cmos");
  ASSERT_EQ(waits.size(), 6u);  // the title page's, four letters, the Esc
  const std::string frame[] = {row({{1, kTop}}), row({{1, kHeading}}), row({{1, kSeparator}}), row({{1, kInputRow}}),
                               row({{1, kBottom}})};
  for (size_t r = 0; r < 5; ++r) EXPECT_EQ(waits[1].lines[r], frame[r]) << "line " << r + 1;
  EXPECT_EQ(waits[1].lines[5], drvclient::testing::kBlankLine);  // nothing of the title page is left
  EXPECT_EQ(waits[1].cursor, "cursor 3 1 shown");
  EXPECT_EQ(waits[5].lines[3], row({{1, kInputRow}, {2, "CMOS"}}));
  EXPECT_EQ(waits[5].cursor, "cursor 3 5 shown");
}

TEST_F(AddForm, AMissingSystemFileOrLibKeyEndsTheRun) {
  RunState st;
  std::filesystem::create_directory("EMPTY");
  setenv("ZAVR_ROOT", (dir_ / "EMPTY").c_str(), 1);
  EXPECT_EQ(run_modes(kit, st, log), 1);
  system_file("EXE4    \\EXE4\\\r\n");
  setenv("ZAVR_ROOT", root().c_str(), 1);
  EXPECT_EQ(run_modes(kit, st, log), 1);
  EXPECT_TRUE(log.close());
  EXPECT_EQ(read_file("KTARC.LOG"),
            "Не найден файл [ZAVRDRV.SYS]\r\nВ файле 'ZAVRDRV.SYS' нет ключевого слова 'LIB'\r\n"_cp866);
}

}  // namespace
}  // namespace ktarc

#include "dos/samefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "dos/console.h"
#include "dos/report_log.h"
#include "dos/testing_tempdir.h"

namespace dos {
namespace {

class SameFileTest : public testing::TempDirTest {};

TEST_F(SameFileTest, EveryNameOfOneFileIsTheSameFile) {
  write_file("BOARD.PLT", "x");
  write_file("OTHER.PLT", "x");
  ASSERT_EQ(symlink("BOARD.PLT", "SOFT.PLT"), 0);
  ASSERT_EQ(link("BOARD.PLT", "HARD.PLT"), 0);
  const std::string absolute = (dir_ / "BOARD.PLT").string();
  for (const char* other : {"BOARD.PLT", "board.plt", ".\\BOARD.PLT", "./Board.Plt", "SOFT.PLT", "HARD.PLT"})
    EXPECT_TRUE(same_file("BOARD.PLT", other)) << other;
  EXPECT_TRUE(same_file(absolute, "board.plt"));
  EXPECT_FALSE(same_file("BOARD.PLT", "OTHER.PLT"));
  // A name that reaches no file is never the same file, not even as itself.
  EXPECT_FALSE(same_file("NEW.PLO", "NEW.PLO"));
}

TEST_F(SameFileTest, AnOpenStreamKnowsItsFile) {
  write_file("A.PLT", "x");
  std::FILE* f = std::fopen("A.PLT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_id(f), file_id("a.plt"));
  std::fclose(f);
}

class ReportLogTest : public testing::TempDirTest {};

TEST_F(ReportLogTest, WritesCrLfLinesAndFlushesOnRequest) {
  ReportLog log;
  ASSERT_TRUE(log.open("TEST.LOG"));
  EXPECT_FALSE(log.holds_something());
  log.printf("*** %s [%d]\n", "Pen", 3);
  log.write_line("ended\n");  // one line end, not a second
  log.write_line("unended");
  log.write("half");
  ASSERT_TRUE(log.flush());
  EXPECT_TRUE(log.holds_something());
  // Flushed: the file holds the text while the log is still open.
  EXPECT_EQ(read_file("TEST.LOG"), "*** Pen [3]\r\nended\r\nunended\r\nhalf");
  EXPECT_TRUE(log.close());
  EXPECT_FALSE(log.failed());
}

TEST_F(ReportLogTest, AFailedWriteIsRemembered) {
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ReportLog log;
  ASSERT_TRUE(log.open("/dev/full"));
  log.write("a line\n");
  EXPECT_FALSE(log.flush());
  EXPECT_TRUE(log.failed());
  EXPECT_FALSE(log.close());
}

TEST_F(ReportLogTest, EchoesTheStartOfWhatWasWrittenOnTheConsole) {
  std::string shown;
  const ConsoleSink before = set_console_sink([&](ConStream, std::string_view cp866) { shown += cp866; });
  ReportLog log;
  ASSERT_TRUE(log.open("TEST.LOG"));
  log.echo_to_console("TEST.LOG");
  EXPECT_EQ(shown, "");  // nothing written, nothing shown
  log.write("first\nno line end");
  log.echo_to_console("TEST.LOG");
  EXPECT_EQ(shown, "first\nno line end\n");
  // Beyond the first 4000 bytes a line names the log instead.
  shown.clear();
  log.write(std::string(4000, 'x'));
  log.echo_to_console("TEST.LOG");
  EXPECT_EQ(shown, "first\nno line end" + std::string(4000 - 17, 'x') + "\n(more in TEST.LOG)\n");
  // A new run of the log starts anew.
  ASSERT_TRUE(log.open("TEST.LOG"));
  shown.clear();
  log.echo_to_console("TEST.LOG");
  EXPECT_EQ(shown, "");
  set_console_sink(before);
}

}  // namespace
}  // namespace dos

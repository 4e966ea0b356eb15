/*
 * Runs TextFile against real files in a fresh directory and compares raw bytes with translated
 * lines. Writing tests look at the file through read_file, so CR LF and end marks show. Reading
 * tests prepare exact bytes with write_file. Several open a name in another case than the file
 * has, which exercises the name lookup too.
 */
#include "dos/textfile.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "dos/codepage.h"
#include "dos/testing_tempdir.h"

namespace dos {
namespace {

using namespace dos::literals;

class TextFileTest : public testing::TempDirTest {
 protected:
  // Stops at the first status other than ok, so a line over the limit ends the list just as the
  // end of the file does.
  std::vector<std::string> all_lines(const std::string& name, std::size_t limit = 200) {
    TextFile f = TextFile::open(name, TextMode::read);
    EXPECT_TRUE(f.is_open());
    std::vector<std::string> lines;
    std::string line;
    while (f.read_line(line, limit) == LineStatus::ok) lines.push_back(line);
    return lines;
  }
};

TEST_F(TextFileTest, WritingEndsLinesWithCrLf) {
  TextFile f = TextFile::open("OUT.TXT", TextMode::write);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f.write("a\n\nб"_cp866));
  // Two cp866 bytes padded to 5, then "|", "7" and "\n" make 8; the CR added in the file is not
  // counted.
  EXPECT_EQ(f.printf("%-5s|%d\n", "Ёж"_cp866, 7), 8);  // bytes before the CR LF translation
  EXPECT_TRUE(f.close());
  EXPECT_EQ(read_file("OUT.TXT"), "a\r\n\r\n\xA1\xF0\xA6   |7\r\n");
}

TEST_F(TextFileTest, ReadingAcceptsCrLfAndLf) {
  // The lone CR stays inside "three\rx", the empty line is kept, and "last" counts without a line
  // end.
  write_file("in.txt", "one\r\ntwo\nthree\rx\r\n\r\nlast");
  EXPECT_EQ(all_lines("IN.TXT"), (std::vector<std::string>{"one", "two", "three\rx", "", "last"}));
}

TEST_F(TextFileTest, CtrlZEndsTheFile) {
  // The literal is split because a "b" right after \x1A would be read as another hex digit.
  write_file("in.txt", "a\r\n\x1A" "b\r\n");
  EXPECT_EQ(all_lines("in.txt"), std::vector<std::string>{"a"});
}

TEST_F(TextFileTest, OverLongLineIsReported) {
  write_file("in.txt", "abcdefgh\r\nabcde\r\nxy");
  TextFile f = TextFile::open("in.txt", TextMode::read);
  std::string line;
  EXPECT_EQ(f.read_line(line, 5), LineStatus::too_long);
  EXPECT_EQ(line, "abcde");
  EXPECT_EQ(f.read_line(line, 5), LineStatus::ok);  // the rest reads as a line of its own
  EXPECT_EQ(line, "fgh");
  EXPECT_EQ(f.read_line(line, 5), LineStatus::ok);  // exactly at the limit is not too long
  EXPECT_EQ(line, "abcde");
  EXPECT_EQ(f.read_line(line, 5), LineStatus::ok);
  EXPECT_EQ(line, "xy");
  EXPECT_EQ(f.read_line(line, 5), LineStatus::end);
}

TEST_F(TextFileTest, SkipLineDropsTheRestAndTellCountsFileBytes) {
  write_file("in.txt", "abcdefgh\r\nsecond\r\nthird\n");
  TextFile f = TextFile::open("in.txt", TextMode::read);
  std::string line;
  ASSERT_EQ(f.read_line(line, 3), LineStatus::too_long);
  // The fourth character was read ahead to detect the long line, but must not count.
  EXPECT_EQ(f.tell(), 3);
  f.skip_line();
  // "abcdefgh" and its CR LF take 10 bytes; "second" with its own takes 8 more, which gives 18
  // below.
  EXPECT_EQ(f.tell(), 10);
  ASSERT_EQ(f.read_line(line, 80), LineStatus::ok);
  EXPECT_EQ(line, "second");
  const long third = f.tell();
  EXPECT_EQ(third, 18);
  ASSERT_TRUE(f.seek(10));
  ASSERT_EQ(f.read_line(line, 80), LineStatus::ok);
  EXPECT_EQ(line, "second");
  ASSERT_TRUE(f.seek(third));
  ASSERT_EQ(f.read_line(line, 80), LineStatus::ok);
  EXPECT_EQ(line, "third");
}

TEST_F(TextFileTest, AppendingReplacesTheEndMark) {
  write_file("Table.txt", "x\r\n\x1A");
  {
    // Opening already removes the mark, so the read that follows sees a single line.
    TextFile f = TextFile::open("TABLE.TXT", TextMode::read_append);
    ASSERT_TRUE(f);
    std::string line;
    ASSERT_EQ(f.read_line(line, 80), LineStatus::ok);
    EXPECT_EQ(line, "x");
    // A write straight after a read on one stream, which needs the seek in switch_to.
    EXPECT_TRUE(f.write("y\n"));
    // Puts a new end mark in place for the next append to remove.
    EXPECT_TRUE(f.write("\x1A"));
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(read_file("Table.txt"), "x\r\ny\r\n\x1A");
  {
    TextFile f = TextFile::open("table.txt", TextMode::append);
    // No close here: the destructor at the end of the block must write the text out before the
    // file is read back.
    EXPECT_TRUE(f.write("z\n"));
  }
  EXPECT_EQ(read_file("Table.txt"), "x\r\ny\r\nz\r\n");
  // Appending to a missing file creates it.
  TextFile fresh = TextFile::open("NEW.TXT", TextMode::append);
  EXPECT_TRUE(fresh.write("n\n"));
  EXPECT_TRUE(fresh.close());
  EXPECT_EQ(read_file("NEW.TXT"), "n\r\n");
}

TEST_F(TextFileTest, OpenFailuresKeepErrno) {
  errno = 0;
  EXPECT_FALSE(TextFile::open("MISSING.TXT", TextMode::read));
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  // For a new file it is the missing directory that makes the open fail.
  EXPECT_FALSE(TextFile::open("NODIR\\X.TXT", TextMode::write));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace dos

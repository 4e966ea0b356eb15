/*
 * Pins the line splitter and the line parser to exact results, mostly at their limits: the length
 * cut, field widths, 16-bit wrap-around, embedded NUL bytes and the maximum number counts. The
 * parser tests pass literal lines straight to parse_sys_line, so they do not depend on the
 * splitter.
 */
#include "drvclient/sysfile.h"

#include <gtest/gtest.h>

namespace drvclient {
namespace {

TEST(SplitSysLines, TranslatesLineEndsAndCutsAt159Characters) {
  EXPECT_EQ(split_sys_lines("SYSTEM A\r\nDISPLAY B\nlast"),
            (std::vector<std::string>{"SYSTEM A\n", "DISPLAY B\n", "last"}));
  // A line of exactly 159 characters leaves its line end as an empty line of its own.
  const std::string exact(159, 'x');
  EXPECT_EQ(split_sys_lines(exact + "\r\nNEXT\r\n"),
            (std::vector<std::string>{exact, "\n", "NEXT\n"}));
  const std::string longer(200, 'y');
  // 200 characters split into 159 and 41, and the LF stays with the second part.
  EXPECT_EQ(split_sys_lines(longer + "\r\n"),
            (std::vector<std::string>{std::string(159, 'y'), std::string(41, 'y') + "\n"}));
  // Ctrl-Z ends a DOS text file; a lone CR stays.
  EXPECT_EQ(split_sys_lines("A\rB\r\n\x1aSYSTEM X\r\n"), (std::vector<std::string>{"A\rB\n"}));
}

TEST(ParseSysLine, KeysFileNamesAndOptionWords) {
  struct Case {
    const char* line;
    const char* key;
    const char* file;
    const char* third;
    bool option_word;
    std::vector<uint16_t> options;
  };
  const std::string name80(80, 'n');
  // Both strings must outlive the cases array, which keeps their c_str() pointers.
  const std::string long_name = "DISPLAY " + name80 + "X OPTION 1\n";
  // In the row with 70000, the value wraps to 4464; "5x" gives 5, then the x stops the reading, so
  // the 6 is not reached and four numbers count.
  const Case cases[] = {
      {"display drv.exe\n", "DISPLAY", "drv.exe", "", false, {}},
      {"\tSYSTEM \t \\DRIVERS\\SERIAL.EXE\n", "SYSTEM", "\\DRIVERS\\SERIAL.EXE", "", false, {}},
      {"INPUT\n", "INPUT", "", "", false, {}},
      {"DISPLAY d OPTION\n", "DISPLAY", "d", "OPTION", true, {}},
      {"DISPLAY d OPTION 5\n", "DISPLAY", "d", "OPTION", true, {5}},
      {"DISPLAY d option 1 2\n", "DISPLAY", "d", "option", true, {1, 2}},
      {"DISPLAY d OPTIONS 1 2\n", "DISPLAY", "d", "OPTIONS", false, {}},
      {"DISPLAY d OPTION +7 -1 70000 5x 6\n", "DISPLAY", "d", "OPTION", true,
       {7, 0xFFFF, 70000 % 65536, 5}},
      // A word longer than its field goes on as the next word.
      {long_name.c_str(), "DISPLAY", name80.c_str(), "X", false, {}},
      {"ABCDEFGHIJKLMNOPQRSTUV file\n", "ABCDEFGHIJKLMNOPQRST", "UV", "file", false, {}},
  };
  for (const Case& c : cases) {
    const auto got = parse_sys_line(c.line);
    ASSERT_TRUE(got) << c.line;
    EXPECT_EQ(got->key, c.key) << c.line;
    EXPECT_EQ(got->file, c.file) << c.line;
    EXPECT_EQ(got->third, c.third) << c.line;
    EXPECT_EQ(got->has_option_word, c.option_word) << c.line;
    EXPECT_EQ(got->option_count, int(c.options.size())) << c.line;
    std::vector<uint16_t> words(got->options.begin(), got->options.end());
    std::vector<uint16_t> expected = c.options;
    // Padding with zeros makes the comparison cover the unread tail of options as well.
    expected.resize(kOptionWordCount);
    EXPECT_EQ(words, expected) << c.line;
  }
  // A NUL byte ends the line's text.
  using namespace std::string_view_literals;
  // The sv suffix keeps the bytes after the NUL. A plain literal would be cut there during
  // conversion, and the parser's own cut would go untested.
  const auto nul = parse_sys_line("SYSTEM A\0B.EXE OPTION 1\n"sv);
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->file, "A");
  EXPECT_EQ(nul->third, "");
  // With the NUL first, the text is empty and there is no key.
  EXPECT_FALSE(parse_sys_line("\0DISPLAY D.EXE\n"sv));
  EXPECT_FALSE(parse_sys_line(" \t\n"));
  EXPECT_FALSE(parse_sys_line(""));
}

TEST(ParseSysLine, OptionNumbersStopAfterEighteen) {
  const auto got =
      parse_sys_line("DISPLAY d OPTION 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->option_count, 18);
  EXPECT_EQ(got->options[17], 18);
  // The array has room past the limit, so a zero here shows that the nineteenth number was not
  // stored.
  EXPECT_EQ(got->options[18], 0);
}

TEST(ParseSysLine, ColorsReadUpToSixteenHexWords) {
  const auto partial = parse_sys_line("colors 0 f0 F00\n");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->key, "COLORS");
  EXPECT_EQ(partial->color_count, 3);
  // Lower-case digits count and short numbers are not padded: "f0" is 0x0F0, or 240.
  EXPECT_EQ(partial->colors[1], 0x0F0);
  EXPECT_EQ(partial->colors[2], 0xF00);

  const auto full = parse_sys_line(
      "COLORS 000 0F0 F00 FF0 00F 0FF F0F FFF 777 070 FB0 B70 0BF FBB F0B bbb 123\n");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->color_count, 16);
  EXPECT_EQ(full->colors[15], 0xBBB);
  EXPECT_EQ(full->colors[16], 0);  // the 17th number is not read

  const auto stops = parse_sys_line("COLORS 1 2 zz 4\n");
  ASSERT_TRUE(stops);
  // "zz" holds no hexadecimal digit, which ends the list before the 4.
  EXPECT_EQ(stops->color_count, 2);
}

}  // namespace
}  // namespace drvclient

/*
 * Checks the command line parser from the outside: each test passes an argument list through parse
 * and looks at the exit status, the text and the Settings that come back. Expected flags are
 * written as plain hexadecimal numbers, so the tests also pin the bit layout of mode_flags,
 * including the name and merge counts in its low byte. Expected messages are UTF-8, and utf8
 * converts the parser's cp866 output before the comparison.
 */
#include "ktserv/command_line.h"

#include <gtest/gtest.h>

#include "dos/codepage.h"

namespace ktserv {
namespace {

// A std::string, because the message tests join it to another string with +.
const std::string kUsageLine(kUsage);

// Keeps the settings beside the result, so a test can look at both after one call.
struct Parsed {
  CommandLine cl;
  Settings st;
};

// Puts a program name in front, because the parser starts at index 1; without it the first switch
// would be skipped. Settings are new for each call, so no flag carries over from one case to the
// next.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "ktserv");
  Parsed p;
  p.cl = parse_command_line(args, p.st);
  return p;
}

std::string utf8(const std::string& cp866) { return dos::cp866_to_utf8(cp866); }

// 0x4000 comes without the 0x8000 that the batch modes set, so the missing mode is no error.
TEST(CommandLine, PreviewAloneIsNoBatchRun) {
  const Parsed p = parse({"-g"});
  EXPECT_FALSE(p.cl.exit_status);
  EXPECT_EQ(p.st.mode_flags, 0x4000);
}

TEST(CommandLine, EachModeSetsItsBitsAndValues) {
  struct Case {
    std::vector<std::string> args;
    uint16_t flags;  // names count included
  };
  // 0xA001 is 0x8000 for a batch run, 0x2000 for -st and 1 for the single name. The -ro case gives
  // three names but ends in 2, because the third is not read. The last case has no switch and so
  // only its name count.
  const Case cases[] = {
      {{"-st", "b.plt"}, 0xA001},
      {{"-stat", "b.plt"}, 0xA001},  // matched by its beginning
      {{"-ch", "a.plt", "b.plt"}, 0x9002},
      {{"-sc", "1.5", "in.plt", "out.plt"}, 0x8802},
      {{"-mv", "100", "-50", "in.plt", "out.plt"}, 0x8402},
      {{"-rev", "y", "in.plt", "out.plt"}, 0x8202},
      {{"-ro", "90", "in.plt", "out.plt", "ignored.plt"}, 0x8102},
      {{"in.plt", "out.plt"}, 0x0002},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.cl.exit_status) << c.args[0];
    // The first argument labels a failure, since the loop gives all cases the same source line.
    EXPECT_EQ(p.st.mode_flags, c.flags) << c.args[0];
  }
  Parsed p = parse({"-sc", "1.5", "in.plt", "out.plt"});
  EXPECT_EQ(p.st.scale, 1.5);
  EXPECT_EQ(p.st.input_name, "in.plt");
  EXPECT_EQ(p.st.output_name, "out.plt");
  p = parse({"-mv", "100", "-50", "in.plt", "out.plt"});
  // The -50 shows that a value may begin with a dash and is not mistaken for the next switch.
  EXPECT_EQ(p.st.shift_x, 100);
  EXPECT_EQ(p.st.shift_y, -50);
  p = parse({"-ro", "270", "a", "b"});
  EXPECT_EQ(p.st.angle, 270);
  // "Q" is no axis and still gives Y, while "Xylo" gives X by its first letter.
  EXPECT_EQ(parse({"-rev", "y", "a", "b"}).st.axis, 'Y');
  EXPECT_EQ(parse({"-rev", "Q", "a", "b"}).st.axis, 'Y');
  EXPECT_EQ(parse({"-rev", "x", "a", "b"}).st.axis, 'X');
  EXPECT_EQ(parse({"-rev", "Xylo", "a", "b"}).st.axis, 'X');
}

TEST(CommandLine, AddTakesTheRestOfTheLine) {
  Parsed p = parse({"-add", "a.plt", "b.plt", "c.plt", "d.plt", "out.plt"});
  // Stops the test here if the line was refused; the settings checked below would then be
  // incomplete.
  ASSERT_FALSE(p.cl.exit_status);
  // 0x40 is the merge count 4 in units of 0x10. The name count stays 0, because -add takes the
  // output as well.
  EXPECT_EQ(p.st.mode_flags, 0x8040);
  EXPECT_EQ(p.st.merge_inputs[3], "d.plt");
  EXPECT_EQ(p.st.merge_output, "out.plt");

  // Another mode before a merge runs first; -add consumed the names, so both are asked for.
  p = parse({"-mv", "10", "20", "-add", "x.plt", "y.plt", "z.plt"});
  ASSERT_FALSE(p.cl.exit_status);
  // 0x8000 for a batch run, 0x0400 for -mv and 0x20 for two merge inputs.
  EXPECT_EQ(p.st.mode_flags, 0x8420);
  EXPECT_EQ(p.st.merge_inputs[0], "x.plt");
  EXPECT_EQ(p.st.merge_inputs[1], "y.plt");
  EXPECT_EQ(p.st.merge_output, "z.plt");
  EXPECT_EQ(p.st.output_name, "PLT_Filename");  // Move asks for its own output
  // None of the three files after -add counts as an input or output name.
  EXPECT_EQ(p.st.names_given(), 0);

  // Two modes are allowed with a merge.
  EXPECT_FALSE(parse({"-st", "-ch", "-add", "x.plt", "z.plt"}).cl.exit_status);

  // Without an input there is no merge; the one mode before it runs.
  p = parse({"-st", "-add", "z.plt"});
  ASSERT_FALSE(p.cl.exit_status);
  // The only argument after -add is taken as the output, so the merge count stays 0 and the single
  // -st bit satisfies the one-mode rule.
  EXPECT_EQ(p.st.mode_flags, 0xA000);
  EXPECT_EQ(p.st.merge_count(), 0);
}

TEST(CommandLine, ErrorsPrintTheirMessageAndTheUsageLineAndEndWithOne) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // UTF-8, before the usage line
  };
  // Messages repeat the switch as it was typed, so "-scale" is not shortened to "-sc". With "-mv
  // 10 a.plt b.plt" the first file name is taken for the missing Y_shift and refused as a number.
  // Five inputs and an output after -add are six arguments, one more than the limit of four inputs
  // plus the output.
  const Case cases[] = {
      {{"-st", "-ch", "a.plt", "b.plt"}, "*** Error: Можно использовать только один режим.\n"},
      {{"-add", "a", "b", "c", "d", "e", "out"}, "*** Error: Превышено число [max 4] входных файлов.\n"},
      {{"-"}, "Illegal switch [-]\n"},
      {{"-x", "a.plt"}, "Illegal switch [-x]\n"},
      // A value missing at the end of the line, or badly formed: which one, and why.
      {{"-sc"}, "*** Error: Ключ -sc: нет значения Scale.\n"},
      {{"-sc", "abc", "a", "b"}, "*** Error: Ключ -sc: значение Scale [abc] не принято: нужно число.\n"},
      {{"-scale", "1e999", "a", "b"}, "*** Error: Ключ -scale: значение Scale [1e999] не принято: число вне пределов.\n"},
      {{"-ro"}, "*** Error: Ключ -ro: нет значения Ang.\n"},
      {{"-ro", "90x", "a", "b"}, "*** Error: Ключ -ro: значение Ang [90x] не принято: нужно целое число.\n"},
      {{"-ro", "90.5", "a", "b"}, "*** Error: Ключ -ro: значение Ang [90.5] не принято: нужно целое число.\n"},
      {{"-ro", "99999999999", "a", "b"},
       "*** Error: Ключ -ro: значение Ang [99999999999] не принято: число вне пределов.\n"},
      {{"-mv", "1.5", "2", "a", "b"}, "*** Error: Ключ -mv: значение X_shift [1.5] не принято: нужно целое число.\n"},
      {{"-mv", "10"}, "*** Error: Ключ -mv: нет значения Y_shift.\n"},
      {{"-mv", "10", "a.plt", "b.plt"},
       "*** Error: Ключ -mv: значение Y_shift [a.plt] не принято: нужно целое число.\n"},
      {{"-mv", "", "2"}, "*** Error: Ключ -mv: значение X_shift [] не принято: нужно целое число.\n"},
      {{"-rev"}, "*** Error: Ключ -rev: нет значения Axe.\n"},
      // -add without an input names no mode of its own.
      {{"-add"}, "*** Error: Можно использовать только один режим.\n"},
      {{"-add", "out.plt"}, "*** Error: Можно использовать только один режим.\n"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    // An empty exit_status does not equal 1, so a line accepted by mistake fails here too.
    EXPECT_EQ(p.cl.exit_status, 1) << c.args[0];
    // The usage line is plain ASCII, which cp866 and UTF-8 share, so it can be compared
    // unconverted.
    EXPECT_EQ(utf8(p.cl.output), c.message + kUsageLine) << c.args[0];
  }
}

// Names of any length, as the system takes them: absolute paths, merge inputs and output.
TEST(CommandLine, NamesLongerThanTheOldBuffersAreTakenWhole) {
  // 16 characters of directory, 40 of name and 4 of extension make 60.
  const std::string board = "/home/me/boards/" + std::string(40, 'b') + ".plt";
  Parsed p = parse({"-ro", "90", board, "/home/me/boards/rotated.plt"});
  EXPECT_FALSE(p.cl.exit_status);
  EXPECT_EQ(p.st.input_name, board);
  EXPECT_EQ(p.st.output_name, "/home/me/boards/rotated.plt");
  // The same long name goes through -add, which stores names by a different path than the plain
  // input and output.
  p = parse({"-add", board, "/tmp/second-input-of-the-merge.plt", "/tmp/merged-output-of-two.plt"});
  EXPECT_FALSE(p.cl.exit_status);
  EXPECT_EQ(p.st.merge_inputs[0], board);
  EXPECT_EQ(p.st.merge_inputs[1], "/tmp/second-input-of-the-merge.plt");
  EXPECT_EQ(p.st.merge_output, "/tmp/merged-output-of-two.plt");
}

// "-help" is accepted because the parser compares only the beginning, "-h".
TEST(CommandLine, HelpPrintsTheEightLinesAndTheUsageLineAndEndsWithZero) {
  const Parsed p = parse({"-help"});
  EXPECT_EQ(p.cl.exit_status, 0);
  // The usage line is spelled out instead of taken from kUsageLine, so a change to kUsage fails
  // here while the error tests would follow it.
  EXPECT_EQ(utf8(p.cl.output),
            "-g\t\t\tОбеспечить графический вывод на экран;\n"
            "-st\t\t\tВыдача статистики по PLT файлу;\n"
            "-ch\t\t\tРежим смены инструментов;\n"
            "-sc Scale\t\tМасштаб;\n"
            "-mv X_shift Y_shift\tРежим перемещения PLT файла;\n"
            "-rev Axe\t\tРеверсирование PLT файла вокруг оси X или Y;\n"
            "-ro Ang\t\tПоворот против часовой стрелки на угол Ang.\n"
            "-add Inp... Out\t\tСращивание PLT файлов.\n"
            "V4.504 Usage: ktserv [[-h][-st][-ch][-sc Scale][-mv X_shift Y_shift][-rev Axe][-ro Ang]] "
            "[-add Inp...Out] [Input.plt [Output.plt]]]\n");
}

}  // namespace
}  // namespace ktserv

// The program as a script runs it: no terminal, keys (if any) from standard input, Esc at its end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos/codepage.h"
#include "dos/testing_tempdir.h"
#include "machine/frontend/test_run.h"
#include "plot/plot_testing.h"

namespace ktserv {
namespace {

namespace fs = std::filesystem;
using namespace dos::literals;
using plot::testing::Build;
using plot::testing::Bytes;

// The tests compare it with the program's whole console output, so the line break and the spacing
// count as much as the words.
const std::string kUsageLine =
    "V4.504 Usage: ktserv [[-h][-st][-ch][-sc Scale][-mv X_shift Y_shift][-rev Axe][-ro Ang]] "
    "[-add Inp...Out] [Input.plt [Output.plt]]]\n";

// Built from the iterator range, so zero bytes, which are common in PLT words, stay in the string
// instead of ending it.
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Runs the real program as a child process and judges it from outside: by exit status, console
// output and the files left in dir_. The methods take names relative to that directory, so a test
// writes its plots, calls ktserv and then reads the output and the log.
class Program : public dos::testing::TempDirTest {
 protected:
  frontend::RunResult ktserv(std::vector<std::string> args, const std::string& keys = "") {
    // The program's path goes in as argv[0], so the tests list only the arguments proper. With the
    // default empty keys the first prompt already finds the input at its end and gets Esc, which
    // is how a refused value ends a run instead of hanging it.
    args.insert(args.begin(), KTSERV_PROGRAM);
    return frontend::run_program(args, keys,
                                 {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + std::string(ZAVR_DATA_DIR)});
  }
  std::string file(const std::string& name) { return read_file(dir_ / name); }
  // Decoded from code page 866 to UTF-8 so that the Russian messages can be compared with plain
  // literals. The line ends stay as the program wrote them, hence the \r\n in the expected texts.
  // Loops compare the whole log after each run, so they rely on a run starting the log afresh.
  std::string log() { return dos::cp866_to_utf8(file("KTSERV.LOG")); }
  // An absolute name replaces dir_ in the path join, so dir_ / "IN.PLT" and a bare "IN.PLT" reach
  // the same file.
  void plot(const std::string& name, const Bytes& b) { write_file(dir_ / name, str(b)); }
};

// Extents (0, 0)-(1000, 800): a line, a flash and a circle on pen 2.
Bytes board() {
  // One layer and three kinds of record, so a transform has to treat each kind correctly for the
  // whole-file comparison to hold. The header extents match the line exactly: (0, 0) to (1000,
  // 800).
  Build f;
  f.header(0, 0, 1000, 800, 1).layer("TOP", 2, 1).pen(2).line(10, 0, 0, 1000, 800).flash(5, 500, 400);
  f.w({0x80A4}).by({0, 3}).w({100, 100, 50, 0, 0, 0});
  return f.b;
}

// The whole file is compared, not only the extents. The shift (100, -50) takes the corner (1000,
// 800) to (1100, 750), the flash from (500, 400) to (600, 350) and the circle's centre from (100,
// 100) to (200, 50), while its third word, 50, stays. The input must be unchanged and the log
// empty, since success writes nothing there.
TEST_F(Program, MovesAPlotGivenOnTheCommandLine) {
  plot(dir_ / "IN.PLT", board());
  const frontend::RunResult r = ktserv({"-mv", "100", "-50", "IN.PLT", "OUT.PLT"});
  EXPECT_EQ(r.status, 0) << r.out;
  Build f;
  f.header(100, -50, 1100, 750, 1).layer("TOP", 2, 1).pen(2).line(10, 100, -50, 1100, 750).flash(5, 600, 350);
  f.w({0x80A4}).by({0, 3}).w({200, 50, 50, 0, 0, 0});
  EXPECT_EQ(file("OUT.PLT"), str(f.b));
  EXPECT_EQ(file("IN.PLT"), str(board()));
  EXPECT_EQ(log(), "");
}

TEST_F(Program, AbsolutePathsOfAnyLengthAreNames) {
  const fs::path boards = dir_ / "home" / "me" / "boards";
  fs::create_directories(boards);
  plot(boards / "BOARD.PLT", board());
  const std::string in = (boards / "BOARD.PLT").string(), out = (boards / "ROTATED.PLT").string();
  ASSERT_GT(in.size(), 19u);
  const frontend::RunResult r = ktserv({"-ro", "90", in, out});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(file("home/me/boards/ROTATED.PLT").substr(4, 8), str(Build().w({-800, 0, 0, 1000}).b));
  EXPECT_EQ(log(), "");
}

TEST_F(Program, EveryTransformRunsFromTheCommandLine) {
  plot(dir_ / "IN.PLT", board());
  EXPECT_EQ(ktserv({"-sc", "0.5", "IN.PLT", "S.PLT"}).status, 0);
  // Bytes 0 to 3 hold the magic word and the version; the next 8 are the extents Xmin, Ymin, Xmax,
  // Ymax as 16-bit words. Half of (1000, 800) is (500, 400).
  EXPECT_EQ(file("S.PLT").substr(4, 8), str(Build().w({0, 0, 500, 400}).b));
  // The factor as given, to the last digit: 1000 x 2.9999999 = 2999.9999 is 2999, not 3000.
  EXPECT_EQ(ktserv({"-sc", "2.9999999", "IN.PLT", "S3.PLT"}).status, 0);
  // The Y extent is cut the same way: 800 x 2.9999999 = 2399.99992 gives 2399.
  EXPECT_EQ(file("S3.PLT").substr(4, 8), str(Build().w({0, 0, 2999, 2399}).b));
  EXPECT_EQ(ktserv({"-ro", "90", "IN.PLT", "R.PLT"}).status, 0);
  // A quarter turn takes (x, y) to (-y, x), so Y from 0 to 800 becomes X from -800 to 0, and X
  // from 0 to 1000 becomes Y. The minimum and maximum have to be sorted again after the turn.
  EXPECT_EQ(file("R.PLT").substr(4, 8), str(Build().w({-800, 0, 0, 1000}).b));
  // Any axis but X mirrors about Y: the line (0, 0)-(1000, 800) becomes (1000, 0)-(0, 800).
  EXPECT_EQ(ktserv({"-rev", "Q", "IN.PLT", "V.PLT"}).status, 0);
  // Offset 36 is where the line's coordinates begin, after the 20-byte header, the layer entry,
  // the PEN record and the line's own leading words. The extents would not show the mirroring,
  // because they are the same before and after it.
  EXPECT_EQ(file("V.PLT").substr(36, 8), str(Build().w({1000, 0, 0, 800}).b));
  EXPECT_EQ(ktserv({"-st", "IN.PLT"}).status, 0);
  EXPECT_EQ(log(), "");
}

// The log says why: the corner of the extents that would leave the field and where it would land, or
// what the value may be; then that nothing was written.
// Headless, the statistics table nobody sees on the screen goes to standard output, rows as on the screen.
TEST_F(Program, StatisticsWithoutAScreenPrintsTheTable) {
  plot(dir_ / "IN.PLT", board());
  const frontend::RunResult r = ktserv({"-st", "IN.PLT"});
  EXPECT_EQ(r.status, 0);
  std::string table =
      "  Pen  Ndot   Line   Flash  Arc    Arcp   Circ   Frec   Rect   Text   Poly\n"
      "  ---  -----  -----  -----  -----  ----   -----  -----  -----  -----  -----\n"
      "  1      0      0      0      0      0      0      0      0      0      0\n"
      "  2      3      1      1      0      0      1      0      0      0      0\n";
  for (int pen = 3; pen <= 9; ++pen)
    table += "  " + std::to_string(pen) + "      0      0      0      0      0      0      0      0      0      0\n";
  for (int pen = 10; pen <= 15; ++pen)
    table += " " + std::to_string(pen) + "      0      0      0      0      0      0      0      0      0      0\n";
  EXPECT_EQ(r.out, table);
}

TEST_F(Program, ARefusedValueWithNoKeysLeftEndsWithOneAndLeavesNoOutput) {
  plot(dir_ / "IN.PLT", board());
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"-mv", "29001", "0", "IN.PLT", "OUT.PLT"},  // Xmax 30001
       "Сдвиг [29001, 0]: точка габарита (1000, 800) попадает в (30001, 800), за поле -30000 .. +30000."},
      {{"-mv", "0", "-30001", "IN.PLT", "OUT.PLT"},
       "Сдвиг [0, -30001]: точка габарита (0, 0) попадает в (0, -30001), за поле -30000 .. +30000."},
      {{"-sc", "0", "IN.PLT", "OUT.PLT"}, "Масштаб [0]: коэффициент должен быть больше 0."},
      {{"-sc", "-1", "IN.PLT", "OUT.PLT"}, "Масштаб [-1]: коэффициент должен быть больше 0."},
      {{"-sc", "30.0001", "IN.PLT", "OUT.PLT"},  // 1000 x 30.0001, 800 x 30.0001
       "Масштаб [30.0001]: точка габарита (1000, 800) попадает в (30000.1, 24000.08), за поле -30000 .. +30000."},
      {{"-sc", "40", "IN.PLT", "OUT.PLT"},
       "Масштаб [40]: точка габарита (1000, 800) попадает в (40000, 32000), за поле -30000 .. +30000."},
      {{"-ro", "45", "IN.PLT", "OUT.PLT"}, "Угол поворота [45]: поворот только на 90, 180 или 270 градусов."},
  };
  for (const Case& c : cases) {
    const frontend::RunResult r = ktserv(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_FALSE(exists(dir_ / "OUT.PLT")) << c.args[1];
    const std::string expected = "*** Error: " + c.reason + "\r\n*** Error: Значение не принято, файл [OUT.PLT] не записан.\r\n";
    EXPECT_EQ(log(), expected) << c.args[1];
    // The screen is gone at the end: the log is said on standard output.
    EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
  }
  // The limit itself is inside the field.
  EXPECT_EQ(ktserv({"-mv", "29000", "0", "IN.PLT", "OUT.PLT"}).status, 0);
  EXPECT_EQ(file("OUT.PLT").substr(4, 8), str(Build().w({29000, 0, 30000, 800}).b));
}

// A record outside the extents that the transform would take out of the field: the log names the point
// and where it would land.
TEST_F(Program, APointOutsideTheExtentsThatWouldLeaveTheFieldStopsTheOperation) {
  plot(dir_ / "IN.PLT", Build().header(0, 0, 100, 100).pen(1).line(1, 0, 0, 29950, 50).b);
  plot(dir_ / "TALL.PLT", Build().header(0, 0, 100, 100).pen(1).flash(1, 5, 30001).b);
  plot(dir_ / "WIDE.PLT", Build().header(0, 0, 20000, 100).pen(1).flash(1, 10, 10).flash(1, -15000, 0).b);
  struct Case {
    std::vector<std::string> args;
    std::string point;
  };
  const Case cases[] = {
      {{"-mv", "100", "0", "IN.PLT", "OUT.PLT"}, "(29950, 50) попадает в (30050, 50)"},
      {{"-rev", "Y", "WIDE.PLT", "OUT.PLT"}, "(-15000, 0) попадает в (35000, 0)"},  // 20000 + 15000
      {{"-ro", "90", "TALL.PLT", "OUT.PLT"}, "(5, 30001) попадает в (-30001, 5)"},
  };
  for (const Case& c : cases) {
    const frontend::RunResult r = ktserv(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_FALSE(exists(dir_ / "OUT.PLT")) << c.args[0];
    EXPECT_EQ(log(), "*** Error: Точка " + c.point + ", за поле -30000 .. +30000, файл [OUT.PLT] не записан.\r\n")
        << c.args[0];
  }
}

TEST_F(Program, AnOutputThatIsTheInputUnderAnotherNameIsNeverOpened) {
  plot(dir_ / "IN.PLT", board());
  fs::create_symlink(dir_ / "IN.PLT", dir_ / "LINK.PLT");
  fs::create_directory(dir_ / "SUB");
  for (const std::string out : {"in.plt", ".\\IN.PLT", "SUB\\..\\IN.PLT", "LINK.PLT"}) {
    const frontend::RunResult r = ktserv({"-mv", "1", "1", "IN.PLT", out});
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_EQ(file("IN.PLT"), str(board())) << out;
    // Why the name was asked for again, then that none came (the end of standard input).
    const std::string why = "*** Error: Входной и выходной файлы должны быть разными: [IN.PLT] и [" + out +
                            "] - один и тот же файл.\r\n";
    EXPECT_EQ(log(), why + "*** Error: Имя файла не задано, операция не выполнена.\r\n") << out;
    EXPECT_NE(r.out.find(why.substr(0, why.size() - 2) + "\n"), std::string::npos) << out << r.out;
  }
}

TEST_F(Program, PlotsThatCannotBeLoadedAreRefusedWithTheirOffset) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string log;
  };
  const Case cases[] = {
      {"SHORT.PLT", Build().w({0x804E, 4, 0}).b,
       "*** Error: Файл [SHORT.PLT] кончается внутри заголовка PLT-файла, после 6 байт из 20.\r\n"},
      {"CUT.PLT", Build().header(0, 0, 1, 1).pen(1).w({0x80A8, 0, 1}).b,
       "*** Error: Файл [CUT.PLT] кончается внутри записи [0x80a8], смещение 24.\r\n"},
      {"PEN17.PLT", Build().header(0, 0, 1, 1).pen(17).b,
       "*** Error: Недопустимый номер пера [17] в файле [PEN17.PLT], смещение 20.\r\n"},
      {"LAYER.PLT", Build().header(0, 0, 1, 1, 1).layer("X", 0, 1).b,
       "*** Error: Недопустимый номер пера [0] в таблице слоев файла [LAYER.PLT], смещение 20.\r\n"},
      {"TIP.PLT", Build().header(0, 0, 1, 1).w({0x1234}).b, "Illegal Tip [0x1234]\r\n"},
      {"TEXT.PLT", Build().w({0x6548, 0x6C6C, 0, 0, 0, 0, 0, 0, 0, 0}).b,
       "[TEXT.PLT] is not PLT-file. w1[6548] w2[6c6c]\r\n"},
      {"HELLO.PLT", Build().by({'H', 'e', 'l', 'l', 'o', '\n'}).b, "[HELLO.PLT] is not PLT-file. w1[6548] w2[6c6c]\r\n"},
      {"MISSING.PLT", {}, "Ошибка открытия файлов [MISSING.PLT] или [OUT.PLT]\r\n"},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) != "MISSING.PLT") plot(dir_ / c.name, c.bytes);
    const frontend::RunResult r = ktserv({"-ro", "90", c.name, "OUT.PLT"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(log(), c.log) << c.name;
    // The message again on the console, with its line ends; the bell rings on terminals only.
    std::string shown = c.log;
    std::erase(shown, '\r');
    EXPECT_EQ(r.out, shown) << c.name;
    EXPECT_FALSE(exists(dir_ / "OUT.PLT")) << c.name;
  }
}

TEST_F(Program, APlotCutShortIsRefusedWithWhereItEndsBeforeTheOutputIsTouched) {
  const std::string kinds = read_file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / "KINDS.PLT");
  const std::string old_output = "the output of an earlier run";
  for (const plot::testing::Cut& c : plot::testing::cuts_inside(kinds)) {
    char text[128];
    if (c.code == plot::ReadCode::ShortHeader)
      std::snprintf(text, sizeof text, "Файл [CUT.PLT] кончается внутри заголовка PLT-файла, после %zu байт из 20.",
                    c.length);
    else if (c.code == plot::ReadCode::ShortLayerTable)
      std::snprintf(text, sizeof text, "Файл [CUT.PLT] кончается в таблице слоев, смещение %llu.",
                    static_cast<unsigned long long>(c.offset));
    else
      std::snprintf(text, sizeof text, "Файл [CUT.PLT] кончается внутри записи [0x%4.4x], смещение %llu.",
                    unsigned{c.type}, static_cast<unsigned long long>(c.offset));
    const std::string message = "*** Error: " + std::string(text) + "\r\n";
    write_file(dir_ / "CUT.PLT", kinds.substr(0, c.length));
    // A transform loads the whole plot; the merge looks at every input before it makes its output.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-ro", "90", "CUT.PLT", "O.PLT"},
                                                 std::vector<std::string>{"-add", "CUT.PLT", "O.PLT"}}) {
      write_file(dir_ / "O.PLT", old_output);
      const frontend::RunResult r = ktserv(args);
      EXPECT_EQ(r.status, 1) << args[0] << " " << c.length;
      EXPECT_TRUE(log().starts_with(message)) << args[0] << " " << c.length << log();
      EXPECT_EQ(file("O.PLT"), old_output) << args[0] << " " << c.length;
    }
  }
}

TEST_F(Program, AFailedReadOrWriteLogsItsErrorLineOnce) {
  // A read the system refuses (memory address 0 of the process) and a write to a full device.
  plot(dir_ / "IN.PLT", board());
  // Both links open without error, so the failures come from the read and the write themselves and
  // not from the opening: address 0 is not mapped, and /dev/full answers each write with "no space
  // left".
  fs::create_symlink("/proc/self/mem", dir_ / "MEM.PLT");
  fs::create_symlink("/dev/full", dir_ / "FULL.PLT");
  frontend::RunResult r = ktserv({"-ro", "90", "MEM.PLT", "OUT.PLT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(log(), "*** Error: Ошибка чтения. Stat_read[-1]\r\n");
  r = ktserv({"-ro", "90", "IN.PLT", "FULL.PLT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(log(), "*** Error: Ошибка записи.\r\n");
}

TEST_F(Program, AnOldOutputSurvivesEveryRunThatDoesNotWriteItWhole) {
  const std::string old = "an old plot";
  plot(dir_ / "IN.PLT", board());
  plot(dir_ / "L1.PLT", Build().header(0, 0, 1, 1, 1).layer("L", 1, 0).pen(1).line(1, 0, 0, 1, 1).b);
  plot(dir_ / "CUT.PLT", Build().header(0, 0, 1, 1).pen(1).w({0x80A1, 1}).b);
  write_file(dir_ / "OUT.PLT", old);
  ASSERT_EQ(mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
  make_device((dir_ / "FULL").string());
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    int status;
    std::string log;
  };
  const Case cases[] = {
      {{"-mv", "29001", "0", "IN.PLT", "OUT.PLT"}, "", 1,
       "*** Error: Сдвиг [29001, 0]: точка габарита (1000, 800) попадает в (30001, 800), за поле -30000 .. +30000.\r\n"
       "*** Error: Значение не принято, файл [OUT.PLT] не записан.\r\n"},
      // The merge fails after its header was written.
      {{"-add", "L1.PLT", "CUT.PLT", "OUT.PLT"}, "", 1,
       "*** Error: Файл [CUT.PLT] кончается внутри записи [0x80a1], смещение 24.\r\n"},
      {{"-add", "L1.PLT", "CUT.PLT", "/dev/null"}, "", 1,
       "*** Error: Файл [CUT.PLT] кончается внутри записи [0x80a1], смещение 24.\r\n"},
      // PLT Move chosen from the menu, its dialog abandoned with Esc, then the menu left.
      {{"IN.PLT", "OUT.PLT"}, "    \r", 0, ""},
      {{"-ro", "90", "IN.PLT", "PIPE"}, "", 1, "Ошибка открытия файлов [IN.PLT] или [PIPE]: no process reads it\r\n"},
      {{"-add", "L1.PLT", "PIPE"}, "", 1, "Ошибка открытия файла [PIPE]: no process reads it.\r\n"},
      {{"-ro", "90", "IN.PLT", "FULL"}, "", 1, "*** Error: Ошибка записи.\r\n"},
  };
  for (const Case& c : cases) {
    const frontend::RunResult r = ktserv(c.args, c.keys);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(log(), c.log) << c.args.back();
    EXPECT_EQ(file("OUT.PLT"), old) << c.args.back();
  }
  // An input named like the log is not emptied as the log, nor is a plot written into the log.
  plot(dir_ / "KTSERV.LOG", board());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-ro", "90", "KTSERV.LOG", "OUT.PLT"},
                                               std::vector<std::string>{"-ro", "90", "IN.PLT", "ktserv.log"}}) {
    const frontend::RunResult r = ktserv(args);
    EXPECT_EQ(r.status, 1) << args[3];
    EXPECT_EQ(r.out, "Can't open [KTSERV.LOG]: it is one of the files of this run\n") << args[3];
    EXPECT_EQ(file("KTSERV.LOG"), str(board())) << args[3];
    EXPECT_EQ(file("OUT.PLT"), old) << args[3];
  }
  EXPECT_TRUE(is_device((dir_ / "FULL").string()));
  EXPECT_TRUE(is_device("/dev/null", 1, 3));
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"CUT.PLT", "FULL", "IN.PLT", "KTSERV.LOG", "L1.PLT", "OUT.PLT",
                                                     "PIPE"}));
}

TEST_F(Program, CommandLineErrorsPrintTheUsageLineBeforeTheScreenStarts) {
  frontend::RunResult r = ktserv({"-st", "-ch", "a.plt", "b.plt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "*** Error: Можно использовать только один режим.\n" + kUsageLine);
  r = ktserv({"-sc", "abc", "a.plt", "b.plt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "*** Error: Ключ -sc: значение Scale [abc] не принято: нужно число.\n" + kUsageLine);
  r = ktserv({"-mv", "10"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "*** Error: Ключ -mv: нет значения Y_shift.\n" + kUsageLine);
  r = ktserv({"-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.ends_with(kUsageLine));
}

TEST_F(Program, WithTwoNamesAndNoModeTheMenuUsesThem) {
  plot(dir_ / "IN.PLT", board());
  // A key typed ahead is taken by the title page; Space three times to PLT Move, Enter; shifts 5 and 7; a
  // key after the end message; Esc at the menu.
  const frontend::RunResult r = ktserv({"IN.PLT", "OUT.PLT"}, "    \r5\r7\r\r\x1b");
  // Both names came from the command line, so SelectFiles shows them and the typed keys hold no
  // names. Without an operation the run is no batch, and its status is that of leaving the menu.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(file("OUT.PLT").substr(4, 8), str(Build().w({5, 7, 1005, 807}).b));
}

// The names after -add belong to the merge alone and do not count as names for Move, which
// therefore prompts. Move's answer goes into output_name; the merge must still write Z.PLT and not
// MOVED.PLT. No key follows Move, since a batch run does not wait after an operation.
TEST_F(Program, AModeBeforeAMergeAsksForItsNamesAndTheMergeKeepsItsOutput) {
  plot(dir_ / "IN.PLT", board());
  plot(dir_ / "X.PLT", Build().header(0, 0, 1, 1).pen(1).line(1, 0, 0, 1, 1).b);
  plot(dir_ / "Y.PLT", Build().header(0, 0, 2, 2).pen(2).line(2, 0, 0, 2, 2).b);
  // The title page's key, the two name prompts of Move: IN.PLT and MOVED (".PLT" is added).
  const frontend::RunResult r =
      ktserv({"-mv", "10", "20", "-add", "X.PLT", "Y.PLT", "Z.PLT"}, " IN.PLT\rMOVED\r");
  EXPECT_EQ(r.status, 0) << log();
  EXPECT_EQ(file("MOVED.PLT").substr(4, 8), str(Build().w({10, 20, 1010, 820}).b));
  EXPECT_EQ(file("Z.PLT"), str(Build()
                                   .w({0x804E, 4, 0, 0, 2, 2, 2, 1, 0, 0})
                                   .pen(1)
                                   .line(1, 0, 0, 1, 1)
                                   .pen(2)
                                   .line(2, 0, 0, 2, 2)
                                   .b));
}

TEST_F(Program, ALogThatCannotBeCreatedEndsAtOnce) {
  // A directory of that name makes the opening of the log fail whatever the user's rights are. The
  // log comes before the command line, so A.PLT need not exist.
  fs::create_directory(dir_ / "KTSERV.LOG");
  const frontend::RunResult r = ktserv({"-st", "A.PLT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Can't open [KTSERV.LOG]\n");
}

// ---- Merge ------------------------------------------------------------------------------------------------

TEST_F(Program, MergesExtentsLayersAndRecordStreams) {
  // A: (0, 0)-(100, 100), TOP on pen 1 twice (merged within the file too), records on pen 3 at the end.
  plot(dir_ / "A.PLT", Build()
                           .header(0, 0, 100, 100, 2)
                           .layer("TOP", 1, 1)
                           .layer("TOP", 1, 1)
                           .line(1, 1, 1, 2, 2)
                           .pen(3)
                           .flash(9, 5, 5)
                           .b);
  // B: (-50, 20)-(60, 300), TOP on pen 1 (the same layer), TOP on pen 2 (another), BOTTOM; its first
  // record is no PEN record.
  plot(dir_ / "B.PLT", Build()
                           .header(-50, 20, 60, 300, 3)
                           .layer("TOP", 1, 1)
                           .layer("TOP", 2, 1)
                           .layer("BOTTOM", 2, 2)
                           .line(4, 7, 7, 8, 8)
                           .b);
  // The extents are the union: the smaller minima (-50, 0) and the larger maxima (100, 300). Five
  // layer entries shrink to three, because only entries equal in all their values count as one
  // layer. A's records end on pen 3, so a PEN record for pen 1 has to be put before B's line or it
  // would be drawn with pen 3.
  const frontend::RunResult r = ktserv({"-add", "A.PLT", "B.PLT", "M.PLT"});
  EXPECT_EQ(r.status, 0);
  const Bytes expected = Build()
                             .w({0x804E, 4, -50, 0, 100, 300, 2, 1, 3, 0})
                             .layer("TOP", 1, 1)
                             .layer("TOP", 2, 1)
                             .layer("BOTTOM", 2, 2)
                             .line(1, 1, 1, 2, 2)
                             .pen(3)
                             .flash(9, 5, 5)
                             .pen(1)  // B's records keep pen 1, as when B is read alone
                             .line(4, 7, 7, 8, 8)
                             .b;
  EXPECT_EQ(file("M.PLT"), str(expected));
  EXPECT_EQ(log(), "");

  // One input: its records and its layers once each, version 4, reserved words 2, 1, 0.
  EXPECT_EQ(ktserv({"-add", "A.PLT", "ONE.PLT"}).status, 0);
  // No PEN record is put before the first input's records, so the line still follows the layer
  // table directly.
  EXPECT_EQ(file("ONE.PLT"), str(Build()
                                     .w({0x804E, 4, 0, 0, 100, 100, 2, 1, 1, 0})
                                     .layer("TOP", 1, 1)
                                     .line(1, 1, 1, 2, 2)
                                     .pen(3)
                                     .flash(9, 5, 5)
                                     .b));
}

TEST_F(Program, TheMergeDialogTypedKeyByKey) {
  plot(dir_ / "A.PLT", Build().header(0, 0, 1, 1).pen(1).line(1, 0, 0, 1, 1).b);
  plot(dir_ / "B.PLT", Build().header(0, 0, 2, 2).pen(2).line(2, 0, 0, 2, 2).b);
  // The title page's key; Space six times to PLT Add, Enter; inputs A and B (".PLT" added), Esc ends the
  // list; output A is refused (an input), then M; the key after the end message; Esc at the menu.
  const frontend::RunResult r = ktserv({}, "       \rA\rB\r\x1b" "A\rM\r\r\x1b");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");  // the refused output rings on terminals only
  EXPECT_EQ(file("M.PLT"), str(Build()
                                   .w({0x804E, 4, 0, 0, 2, 2, 2, 1, 0, 0})
                                   .pen(1)
                                   .line(1, 0, 0, 1, 1)
                                   .pen(2)
                                   .line(2, 0, 0, 2, 2)
                                   .b));
  EXPECT_EQ(file("A.PLT"), str(Build().header(0, 0, 1, 1).pen(1).line(1, 0, 0, 1, 1).b));
}

TEST_F(Program, AMergeThatCannotFinishLeavesNoOutput) {
  const auto layers = [](int count, int first) {
    Build f;
    f.header(0, 0, 1, 1, count);
    for (int i = 0; i < count; ++i) f.layer("L", 1, first + i);
    return f.b;
  };
  plot(dir_ / "L100.PLT", layers(100, 0));
  plot(dir_ / "L101.PLT", layers(101, 0));
  plot(dir_ / "L1.PLT", layers(1, 200));
  plot(dir_ / "CUT.PLT", Build().header(0, 0, 1, 1).pen(1).w({0x80A1, 1}).b);
  plot(dir_ / "PEN0.PLT", Build().header(0, 0, 1, 1).pen(1).line(1, 0, 0, 1, 1).pen(0).line(1, 0, 0, 1, 1).b);
  // Refused in the middle of a run of whole records: a PEN record for pen 17 at offset 36, and a type word
  // 0x80A0 after a TEXT and a FLASH.
  plot(dir_ / "PEN17.PLT", Build().header(0, 0, 1, 1).pen(1).line(1, 0, 0, 1, 1).pen(17).line(1, 0, 0, 1, 1).b);
  plot(dir_ / "TIP.PLT", Build().header(0, 0, 1, 1).pen(2).text(0, 0, "AB").flash(1, 0, 0).w({0x80A0, 0, 0}).b);

  EXPECT_EQ(ktserv({"-add", "L100.PLT", "OUT.PLT"}).status, 0);  // exactly 100 is allowed
  fs::remove(dir_ / "OUT.PLT");
  struct Case {
    std::vector<std::string> args;
    std::string log;
  };
  const Case cases[] = {
      {{"-add", "L101.PLT", "OUT.PLT"}, "Превышен размер одновременно открытых слоев в файле [L101.PLT].\r\n"},
      {{"-add", "L100.PLT", "L1.PLT", "OUT.PLT"},
       "*** Error: Сращиваемые файлы имеют больше 100 разных слоев. Файл [OUT.PLT] не создан.\r\n"},
      {{"-add", "L1.PLT", "CUT.PLT", "OUT.PLT"},
       "*** Error: Файл [CUT.PLT] кончается внутри записи [0x80a1], смещение 24.\r\n"},
      {{"-add", "L1.PLT", "NONE.PLT", "OUT.PLT"}, "Can't open Input file [NONE.PLT]\r\n"},
      // A PEN 0 in the second input: refused before the output is made, no write meets a closed file.
      {{"-add", "L1.PLT", "PEN0.PLT", "OUT.PLT"}, "*** Error: Недопустимый номер пера [0] в файле [PEN0.PLT], смещение 36.\r\n"},
      {{"-add", "L1.PLT", "PEN17.PLT", "OUT.PLT"},
       "*** Error: Недопустимый номер пера [17] в файле [PEN17.PLT], смещение 36.\r\n"},
  };
  for (const Case& c : cases) {
    const frontend::RunResult r = ktserv(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(log(), c.log) << c.args[1];
    EXPECT_FALSE(exists(dir_ / "OUT.PLT")) << c.args[1];
  }
  EXPECT_EQ(ktserv({"-add", "TIP.PLT", "L1.PLT", "OUT.PLT"}).status, 1);
  EXPECT_EQ(log(), "Illegal Tip [0x80a0]\r\n");  // one line end: the text has its own
  EXPECT_FALSE(exists(dir_ / "OUT.PLT"));
}

TEST_F(Program, AMergeInputThatIsNoPlotStopsTheProgramAsTheLoaderDoes) {
  plot(dir_ / "A.PLT", board());
  plot(dir_ / "HELLO.PLT", Build().by({'H', 'e', 'l', 'l', 'o', '\n'}).b);
  const frontend::RunResult r = ktserv({"-add", "A.PLT", "HELLO.PLT", "OUT.PLT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(log(), "[HELLO.PLT] is not PLT-file. w1[6548] w2[6c6c]\r\n");
  EXPECT_FALSE(exists(dir_ / "OUT.PLT"));
}

TEST_F(Program, AMergeOutputThatIsAnInputIsRefused) {
  plot(dir_ / "A.PLT", board());
  plot(dir_ / "B.PLT", board());
  const struct {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{"-add", "A.PLT", "B.PLT", "b.plt"}, "B.PLT"},
      {{"-add", "A.PLT", "./a.plt"}, "A.PLT"},
  };
  for (const auto& c : cases) {
    const frontend::RunResult r = ktserv(c.args);
    EXPECT_EQ(r.status, 1) << c.args.back();
    const std::string why = "*** Error: Входной и выходной файлы должны быть разными: [" + c.input + "] и [" +
                            c.args.back() + "] - один и тот же файл.";
    EXPECT_EQ(log(), why + "\r\n") << c.args.back();
    EXPECT_NE(r.out.find(why + "\n"), std::string::npos) << c.args.back() << r.out;
  }
  EXPECT_EQ(file("A.PLT"), str(board()));
  EXPECT_EQ(file("B.PLT"), str(board()));
}

}  // namespace
}  // namespace ktserv

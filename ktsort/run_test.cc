#include "ktsort/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "dos/codepage.h"
#include "dos/testing_tempdir.h"
#include "ktsort/plot_testing.h"
#include "machine/frontend/test_run.h"

namespace ktsort {
namespace {

using namespace ktsort::testing;
using namespace dos::literals;

// ---- The command line --------------------------------------------------------------------------------

CommandLine parse(std::vector<std::string> args, RunState& st) {
  args.insert(args.begin(), "ktsort");
  return parse_command_line(args, st);
}

const std::string kHelp = "-s\tИмя алгоритма [SORT-C, SORT, Bubble, Bub-C, U_Bub, U_BubC]\n"_cp866;
const std::string kUsageLine = "V4.504 Usage: ktsort [[-h][-s Algor] Inp.plt Out.plt]\n";

TEST(CommandLine, NamesAndOptions) {
  const struct {
    std::vector<std::string> args;
    int given;
    std::string input, output;
    int algorithm;
    bool algorithm_given;
    uint64_t max_records;
  } cases[] = {
      {{}, 0, "", "", 0, false, 6999},
      {{"a.plt"}, 1, "a.plt", "", 0, false, 6999},
      {{"a.plt", "b"}, 2, "a.plt", "b", 0, false, 6999},
      {{"a", "b", "c", "-x", "-s"}, 2, "a", "b", 0, false, 6999},  // after the output name nothing counts
      {{"-s", "U_BubC", "a"}, 1, "a", "", 5, true, 6999},
      {{"-sfoo", "Bub-C", "-n", "1000000", "x", "-h"}, 2, "x", "-h", 3, true, 1000000},  // "-s..." is -s
      {{"-s", "SORT", "-s", "Bubble"}, 0, "", "", 2, true, 6999},
  };
  for (const auto& c : cases) {
    RunState st;
    const CommandLine cl = parse(c.args, st);
    EXPECT_EQ(cl.exit_status, std::nullopt) << c.args.size();
    EXPECT_EQ(st.names.given, c.given);
    EXPECT_EQ(st.names.input, c.input);
    EXPECT_EQ(st.names.output, c.output);
    EXPECT_EQ(st.algorithm, c.algorithm);
    EXPECT_EQ(st.algorithm_given, c.algorithm_given);
    EXPECT_EQ(st.max_records, c.max_records);
  }
}

TEST(CommandLine, HelpAndRefusals) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string output;
  } cases[] = {
      {{"-h"}, 0, kHelp},
      {{"-hilfe", "a", "b"}, 0, kHelp},
      {{"-s", "sort"}, 1, kHelp},  // names count case
      {{"-s"}, 1, kHelp},          // the name missing
      {{"a.plt", "-s"}, 0, ""},    // a name first: no option any more
      {{"-x"}, 1, "Illegal switch [-x]\n" + kUsageLine},
      {{"-"}, 1, "Illegal switch [-]\n" + kUsageLine},
      {{"-n", "0"}, 1, kUsageLine},
      {{"-n", "12x"}, 1, kUsageLine},
      {{"-n"}, 1, kUsageLine},
      {{"-n", "99999999999999"}, 1, kUsageLine},
  };
  for (const auto& c : cases) {
    RunState st;
    const CommandLine cl = parse(c.args, st);
    EXPECT_EQ(cl.exit_status.value_or(0), c.status) << c.args[0];
    EXPECT_EQ(cl.output, c.output) << c.args[0];
  }
}

// ---- The program ---------------------------------------------------------------------------------------

// Each test runs in a fresh current directory; the clock stands still.
class Program : public dos::testing::TempDirTest {
 protected:
  frontend::RunResult ktsort(std::vector<std::string> args, const std::string& keys = "") {
    args.insert(args.begin(), KTSORT_PROGRAM);
    return frontend::run_program(args, keys,
                                 {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + std::string(ZAVR_DATA_DIR),
                                  "ZAVR_FAKE_TIME=2026-12-25 05:30:00"});
  }
};

const std::string kTime = "Время: Fri Dec 25 05:30:00 2026\r\n\r\n"_cp866;
const std::string kTableHead =
    " " + std::string(kReportHeader) + "\r\n" + " " + std::string(kReportRule) + "\r\n";
const std::string kBounds = "        Формируем граничные параметры для сортировки образов.\r\n"_cp866;
const std::string kWriting = "                            Запись в файл.\r\n"_cp866;
// A pen's row by the report's format.
std::string row(int pen, int ndot, int placed, int run, int opt, int percent) {
  char line[128];
  std::snprintf(line, sizeof line, "            %3d  %5d   %6d %10d   %10d    %4d\r\n", pen, ndot, placed, run, opt,
                percent);
  return line;
}
std::string zero_rows(int from, int to) {
  std::string s;
  for (int p = from; p <= to; ++p) s += row(p, 0, 0, 0, 0, 0);
  return s;
}

// Window (0,0)-(100,100), pens 1 to 3 named; the pens come in the order 3, 1, 3, 2.
const std::string kHead = header(0, 0, 100, 100, 3) + layer("TOP", 1, 1) + layer("BOT", 2, 2) + layer("SILK", 3, 3);
const std::string kPlot = kHead + flash(50, 50) +                                          // before any PEN
                          pen(3) + line(10, 10, 0, 0) +                                    //
                          pen(1) + flash(30, 0) + flash(10, 0) +                           //
                          pen(3) + text(0, 5, std::string("AB\0\x55", 4)) + line(200, 0, 0, 0) +  // padding; outside
                          pen(2) + line(100, 100, 0, 0);

TEST_F(Program, SortsEveryPenAndReportsItInTheLog) {
  write_file("BOARD.PLT", kPlot);
  const frontend::RunResult r = ktsort({"-s", "SORT-C", "BOARD.PLT", "SORTED.PLT"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Pen 1: (10,0) first, then (30,0): 10 + 20 against 30 + 20 in file order. Pen 2: its LINE is drawn from
  // its second end, on the corner; one record keeps its run travel of 141. Pen 3: the LINE's second end
  // lies on the corner (reversed), then the TEXT at (0,5) 11 away from (10,10); in file order 14 + 5.
  EXPECT_EQ(read_file("SORTED.PLT"), kHead + pen(1) + flash(10, 0) + flash(30, 0) + pen(2) + line(0, 0, 100, 100) +
                                         pen(3) + line(0, 0, 10, 10) + text(0, 5, std::string("AB\0\x55", 4)));
  EXPECT_EQ(read_file("KTSORT.LOG"),
            kTime + kTableHead + kBounds + row(1, 2, 0, 50, 0, 0) + row(2, 1, 0, 141, 0, 0) + row(3, 2, 0, 19, 0, 0) +
                zero_rows(4, 15) + "Пропущено записей: 1 (вне окна чертежа).\r\n"_cp866 +
                "Пропущено записей: 1 (до первой записи PEN или на карандаше 0).\r\n"_cp866 + kTableHead +
                row(1, 2, 2, 50, 30, 40) + kWriting + row(2, 1, 1, 141, 141, 0) + kWriting + row(3, 2, 2, 19, 11, 42) +
                kWriting + kTime);
  // The records left out once more on standard output, when the screen is gone.
  EXPECT_EQ(r.out,
            "Пропущено записей: 1 (вне окна чертежа).\nПропущено записей: 1 (до первой записи PEN или на карандаше 0).\n");
}

TEST_F(Program, RecordsAllOutsideTheWindowLeaveTheHeaderAlone) {
  const std::string head = header(0, 0, 10, 10, 1) + layer("A", 1, 0);
  write_file("OUT.PLT", head + pen(1) + flash(11, 0) + line(0, 0, 0, -1));
  ASSERT_EQ(ktsort({"-s", "Bubble", "OUT.PLT", "NEW.PLT"}).status, 0);
  EXPECT_EQ(read_file("NEW.PLT"), head);
  EXPECT_EQ(read_file("KTSORT.LOG"), kTime + kTableHead + kBounds + zero_rows(1, 15) +
                                         "Пропущено записей: 2 (вне окна чертежа).\r\n"_cp866 + kTableHead + kTime);
}

TEST_F(Program, PenSixteenIsSortedLikeAnyOther) {
  const std::string head = header(0, 0, 100, 100, 1) + layer("DRILL", 16, 0);
  write_file("P.PLT", head + pen(16) + flash(9, 0) + flash(3, 4) + pen(5) + flash(1, 1));
  ASSERT_EQ(ktsort({"-s", "U_Bub", "P.PLT", "Q.PLT"}).status, 0);
  EXPECT_EQ(read_file("Q.PLT"), head + pen(16) + flash(3, 4) + flash(9, 0));
  EXPECT_EQ(read_file("KTSORT.LOG"),
            kTime + kTableHead + kBounds + zero_rows(1, 15) + row(16, 2, 0, 9 + 7, 0, 0) +
                "Пропущено записей: 1 (на карандаше, не названном ни одним слоем).\r\n"_cp866 + kTableHead +
                row(16, 2, 2, 16, 5 + 7, 25) + kWriting + kTime);
}

TEST_F(Program, AsksForTheNamesTheCommandLineDidNotGive) {
  write_file("in.plt", kPlot);
  // The title page takes the first key. Typed names are upper-cased and get ".PLT"; the chooser takes the
  // algorithm shown at the end of the input (Esc), and so does the end pause.
  frontend::RunResult r = ktsort({}, " in\rsorted\r");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(exists("SORTED.PLT"));
  // One name given: only the output is asked for, a name with a dot is kept.
  r = ktsort({"-s", "SORT", "in.plt"}, " o.x\r");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file("O.X").substr(0, kHead.size()), kHead);
  // Names from the command line are used as they stand, without ".PLT".
  write_file("BOARD", kPlot);
  ASSERT_EQ(ktsort({"-s", "SORT", "BOARD", "OUTFILE"}).status, 0);
  EXPECT_TRUE(exists("OUTFILE"));
  EXPECT_FALSE(exists("OUTFILE.PLT"));
}

TEST_F(Program, AbsolutePathsOfAnyLengthNameTheFiles) {
  const std::filesystem::path dir = std::filesystem::current_path() / "home" / "me" / "boards";
  std::filesystem::create_directories(dir);
  write_file("home/me/boards/MAIN-BOARD.PLT", kPlot);
  const std::string in = (dir / "MAIN-BOARD.PLT").string(), out = (dir / "MAIN-BOARD-SORTED.PLT").string();
  const frontend::RunResult r = ktsort({"-s", "SORT-C", in, out});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file("home/me/boards/MAIN-BOARD-SORTED.PLT").substr(0, kHead.size()), kHead);
}

TEST_F(Program, FatalStops) {
  write_file("A.PLT", kPlot);
  write_file("CUT.PLT", kHead + pen(1) + flash(1, 1).substr(0, 5));
  write_file("MANY.PLT", kHead + pen(2) + flash(1, 1) + flash(2, 2) + flash(3, 3));
  const std::string foreign = words({0x804F, 4, 0, 0, 100, 100, 7, 8, 1, 9});
  write_file("FOREIGN.PLT", foreign + layer("A", 1, 0) + pen(1) + flash(1, 1));
  const struct {
    std::vector<std::string> args;
    std::string log_tail;  // the message with one line end
  } cases[] = {
      {{"-s", "SORT", "A.PLT", "./a.plt"}, "Input and output are the same file [./a.plt]\r\n"},
      {{"-s", "SORT", "NONE.PLT", "B.PLT"}, "Can't open [NONE.PLT]\r\n"},
      {{"-s", "SORT", "A.PLT", "NODIR/B.PLT"}, "Can't open [NODIR/B.PLT]\r\n"},
      {{"-s", "SORT", "CUT.PLT", "B.PLT"}, "Input file ends inside the record TIP[X80a1] at byte 48\r\n"},
      {{"-s", "SORT", "-n", "2", "MANY.PLT", "B.PLT"}, "Карандаш [2]. Превышено максимальное число примитивов.\r\n"_cp866},
      {{"-s", "SORT", "A.PLT", "/dev/full"}, "Can't write [/dev/full]\r\n"},
      {{"-s", "SORT", "A.PLT", "./ktsort.log"}, "Output and log are the same file [./ktsort.log]\r\n"},
      {{"-s", "SORT", "FOREIGN.PLT", "F.PLT"}, "Input file is not PLT-file\r\n"},
  };
  for (const auto& c : cases) {
    const frontend::RunResult r = ktsort(c.args);
    EXPECT_EQ(r.status, 1) << c.log_tail;
    const std::string log = read_file("KTSORT.LOG");
    EXPECT_TRUE(log.ends_with(c.log_tail)) << dos::cp866_to_utf8(log);
    // The message again on the console once the screen is gone; the bell rings on terminals only.
    std::string shown = dos::cp866_to_utf8(c.log_tail);
    std::erase(shown, '\r');
    EXPECT_EQ(r.out, shown) << c.log_tail;
  }
  EXPECT_EQ(read_file("A.PLT"), kPlot);  // never truncated as its own output
  EXPECT_FALSE(exists("F.PLT"));          // no output but a whole one
}

TEST_F(Program, AnOldOutputSurvivesEveryRunThatDoesNotWriteItWhole) {
  const std::string old = "an old plot";
  write_file("A.PLT", kPlot);
  write_file("OUT.PLT", old);
  write_file("FOREIGN.PLT", words({0x804F, 4, 0, 0, 100, 100, 7, 8, 1, 9}) + layer("A", 1, 0));
  write_file("MANY.PLT", kHead + pen(2) + flash(1, 1) + flash(2, 2) + flash(3, 3));
  write_file("KTSORT.LOG", kPlot);  // an input named like the log
  ASSERT_EQ(mkfifo("PIPE", 0600), 0);
  make_device("FULL");
  const struct {
    std::vector<std::string> args;
    std::string keys, said;  // said: the console after the two bells, when it matters
  } cases[] = {
      {{"-s", "SORT", "KTSORT.LOG", "OUT.PLT"}, "", "Can't open [KTSORT.LOG]: it is one of the files of this run\n"},
      {{"-s", "SORT", "FOREIGN.PLT", "OUT.PLT"}, "", "Input file is not PLT-file\n"},
      {{"-s", "SORT", "-n", "2", "MANY.PLT", "OUT.PLT"}, "", ""},
      {{"-s", "SORT"}, " A\rOUT",
       "End of standard input at the file-name prompt; nothing written (give the names on the command line)\n"},
      {{"-s", "SORT", "A.PLT", "PIPE"}, "", "Can't open [PIPE]: no process reads it\n"},
      {{"-s", "SORT", "A.PLT", "FULL"}, "", "Can't write [FULL]\n"},
      {{"-s", "SORT", "-n", "2", "MANY.PLT", "/dev/null"}, "", ""},
  };
  for (const auto& c : cases) {
    const frontend::RunResult r = ktsort(c.args, c.keys);
    EXPECT_EQ(r.status, 1) << c.args.back();
    if (!c.said.empty()) {
      EXPECT_EQ(r.out, c.said) << c.args.back();
    }
    EXPECT_EQ(read_file("OUT.PLT"), old) << c.args.back();
    if (c.args.back() == "OUT.PLT" && c.args[2] == "KTSORT.LOG") {
      EXPECT_EQ(read_file("KTSORT.LOG"), kPlot);  // the input not emptied as the log
    }
  }
  EXPECT_EQ(read_file("A.PLT"), kPlot);
  EXPECT_TRUE(is_device("FULL"));
  EXPECT_TRUE(is_device("/dev/null", 1, 3));
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"A.PLT", "FOREIGN.PLT", "FULL", "KTSORT.LOG", "MANY.PLT",
                                                     "OUT.PLT", "PIPE"}));
}

TEST_F(Program, ALogInUseByAnotherRunEndsTheRunUntouched) {
  write_file("A.PLT", kPlot);
  write_file("KTSORT.LOG", "the other run's log");
  const int held = ::open("KTSORT.LOG", O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const frontend::RunResult r = ktsort({"-s", "SORT", "A.PLT", "OUT.PLT"});
  ::close(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Can't open [KTSORT.LOG]: another run is using it\n");
  EXPECT_EQ(read_file("KTSORT.LOG"), "the other run's log");
  EXPECT_FALSE(exists("OUT.PLT"));
}

TEST_F(Program, TheTitlePageTakesTheFirstKeyOfTheInput) {
  write_file("A.PLT", kPlot);
  const frontend::RunResult r = ktsort({"-s", "SORT", "A.PLT"}, "OUT\r");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(exists("UT.PLT"));  // the O was the title page's
  EXPECT_FALSE(exists("OUT.PLT"));
}

TEST_F(Program, OnATerminalTheFatalStopRingsTheBellOnce) {
  const frontend::RunResult r = frontend::run_program_on_terminal(
      {KTSORT_PROGRAM, "-s", "SORT", "NONE.PLT", "B.PLT"}, "",
      {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + std::string(ZAVR_DATA_DIR)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\aCan't open [NONE.PLT]\n");
}

TEST_F(Program, APlotCutShortIsRefusedWithWhereItEndsBeforeTheOutputIsOpened) {
  const std::string kinds = read_file(std::filesystem::path(ZAVR_DATA_DIR) / "SAMPLES" / "KINDS.PLT");
  const std::string old_output = "the output of an earlier run";
  for (const plot::testing::Cut& c : plot::testing::cuts_inside(kinds)) {
    write_file("CUT.PLT", kinds.substr(0, c.length));
    write_file("O.PLT", old_output);
    const frontend::RunResult r = ktsort({"-s", "SORT", "CUT.PLT", "O.PLT"});
    const std::string message = "Input file " + plot::testing::cut_text(c);
    EXPECT_EQ(r.status, 1) << c.length;
    EXPECT_EQ(r.out, message + "\n") << c.length;
    EXPECT_NE(read_file("KTSORT.LOG").find(message + "\r\n"), std::string::npos) << c.length;
    EXPECT_EQ(read_file("O.PLT"), old_output) << c.length;
  }
}

TEST_F(Program, EscAtTheInputNameEndsTheRunBeforeTheLog) {
  // The title page takes the first key; an Esc typed at the input prompt, or at the output prompt and
  // then at the input prompt it goes back to (also for an input named on the command line).
  const std::string bye = "До свидания!\n";
  const std::string ended =
      "End of standard input at the file-name prompt; nothing written (give the names on the command line)\n";
  const struct {
    std::vector<std::string> args;
    std::string keys, out;
  } cases[] = {
      {{}, " \x1b", bye},
      {{}, " a\r\x1b\x1b", bye},
      {{"A.PLT"}, " \x1b\x1b", bye},
      // No key left: the Esc of the end of standard input is no user's.
      {{}, "", ended},
      {{"A.PLT"}, " ", ended},
      {{}, " a\r", ended},
  };
  for (const auto& c : cases) {
    const frontend::RunResult r = ktsort(c.args, c.keys);
    EXPECT_EQ(r.status, 1) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.keys);
    EXPECT_FALSE(exists("KTSORT.LOG")) << ::testing::PrintToString(c.keys);
  }
}

TEST_F(Program, EscAtTheOutputNameGoesBackToTheInputName) {
  write_file("OTHER.PLT", kPlot);
  // The command line's input is asked for again and another one typed.
  const frontend::RunResult r = ktsort({"-s", "SORT", "MISSING.PLT"}, " \x1bother\rsorted\r");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file("SORTED.PLT").substr(0, kHead.size()), kHead);
}

}  // namespace
}  // namespace ktsort

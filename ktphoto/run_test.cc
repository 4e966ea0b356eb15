#include "ktphoto/run.h"

#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "dos/codepage.h"
#include "dos/testing_tempdir.h"
#include "machine/frontend/test_run.h"
#include "plot/plot.h"
#include "plot/plot_testing.h"

namespace ktphoto {
namespace {

namespace fs = std::filesystem;
using namespace dos::literals;

// ---- The command line --------------------------------------------------------------------------------

CommandLine parse(std::vector<std::string> args, RunState& st) {
  args.insert(args.begin(), "ktphoto");
  return parse_command_line(args, st);
}

TEST(CommandLine, OptionsAreRecognisedByTheirBeginning) {
  RunState st;
  EXPECT_EQ(parse({"-lx", "-_sm", "10", "-20", "-rr", "-sm", "2", "-cfoo", "BAR", "a.plt", "b.plo", "c"}, st).exit_status,
            std::nullopt);
  EXPECT_TRUE(st.full_report);
  EXPECT_TRUE(st.no_menu);
  EXPECT_TRUE(st.shift_given);
  EXPECT_EQ(st.shift_x, 10);
  EXPECT_EQ(st.shift_y, -20);
  EXPECT_TRUE(st.scale_given);
  EXPECT_EQ(st.scale, 2.0);
  EXPECT_EQ(st.report_name, "BAR");
  EXPECT_EQ(st.input_name, "a.plt");
  EXPECT_EQ(st.output_name, "b.plo");
  EXPECT_EQ(st.names_given, 2);
}

TEST(CommandLine, TheFirstNameEndsTheOptions) {
  RunState st;
  EXPECT_EQ(parse({"board", "-r"}, st).exit_status, std::nullopt);
  EXPECT_FALSE(st.no_menu);
  EXPECT_EQ(st.input_name, "board");
  EXPECT_EQ(st.output_name, "-r");
  RunState none;
  parse({}, none);
  EXPECT_EQ(none.names_given, 0);
  EXPECT_EQ(none.input_name, "Input  File");
  EXPECT_EQ(none.output_name, "Output File");
}

TEST(CommandLine, HelpAndRefusals) {
  const std::string usage =
      "V4.507 Usage: ktphoto [[-h][-l][-r][-s Scale][-c Report][-_sm X Y][-p Plotter][-u Unit] File.plt File.plo]\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {{"-h"}, 0,
       "-l\tВыдача полного протокола работы;\n-r\tУбить выдачу главного меню.\n-s\tМасштаб 1.0\n"
       "-c\tГлобальное имя Report\n-_sm\tВвести смещение по X Y\n"
       "-p\tТип фотоплоттера: EMMA-2, КПА-1200, Минск, E-2, E-30, Admap\n-u\tOutput unit (mkm) для этого запуска\n"_cp866},
      {{"-x"}, 1, "Illegal switch [-x]\n" + usage},
      {{"-r", "-", "a"}, 1, "Illegal switch [-]\n" + usage},
      {{"-s", "0"}, 1, usage},
      {{"-s", "-1"}, 1, usage},
      {{"-s", "abc"}, 1, usage},
      {{"-s", "1.5x"}, 1, usage},
      {{"-s"}, 1, usage},
      {{"-c"}, 1, usage},
      {{"-_sm", "1"}, 1, usage},
      {{"-_sm", "1", "y"}, 1, usage},
      {{"-p", "EMMA"}, 1,
       "Unknown plotter [EMMA]: EMMA-2, КПА-1200 (KPA-1200), Минск (MINSK), E-2, E-30, Admap\n"_cp866 + usage},
      {{"-p", "Пермь", "a.plt"}, 1,
       "Unknown plotter [Пермь]: EMMA-2, КПА-1200 (KPA-1200), Минск (MINSK), E-2, E-30, Admap\n"_cp866 + usage},
      {{"-p"}, 1, usage},
      {{"-u", "0"}, 1, "Output unit [0] is not a number of micrometres above 0, at most 100000\n" + usage},
      {{"-u", "10mkm"}, 1, "Output unit [10mkm] is not a number of micrometres above 0, at most 100000\n" + usage},
      {{"-u", "1e9"}, 1, "Output unit [1e9] is not a number of micrometres above 0, at most 100000\n" + usage},
      {{"-u"}, 1, usage},
  };
  for (const Case& c : cases) {
    RunState st;
    const CommandLine cl = parse(c.args, st);
    EXPECT_EQ(cl.exit_status, c.status) << c.args[0];
    EXPECT_EQ(cl.output, c.output) << c.args[0];
  }
}

TEST(CommandLine, ThePlotterByNameInAnyCaseAndTheOutputUnit) {
  const struct {
    std::string name;  // as the command line has it
    int16_t type;
  } cases[] = {
      {"EMMA-2", kEmma2}, {"emma-2", kEmma2},
      {"КПА-1200", kKpa1200}, {"кпа-1200", kKpa1200}, {"KPA-1200", kKpa1200}, {"Kpa-1200", kKpa1200},
      {"Минск", kMinsk}, {"МИНСК", kMinsk}, {"минск"_cp866, kMinsk}, {"minsk", kMinsk},  // cp866 from a DOS box too
      {"E-2", kE2}, {"e-2", kE2}, {"E-30", kE30}, {"Admap", kAdmap}, {"ADMAP", kAdmap},
  };
  for (const auto& c : cases) {
    RunState st;
    EXPECT_EQ(parse({"-p", c.name, "-u", "2.5", "a.plt"}, st).exit_status, std::nullopt) << c.name;
    EXPECT_EQ(st.plotter_type, c.type) << c.name;
    EXPECT_EQ(st.output_unit_text, "2.500     ") << c.name;
    EXPECT_EQ(st.input_name, "a.plt") << c.name;
  }
  RunState none;
  parse({"a.plt"}, none);
  EXPECT_EQ(none.plotter_type, std::nullopt);
  EXPECT_EQ(none.output_unit_text, std::nullopt);
}

// The text rows of snapshot `title` ("key wait 14") in a screen log, as cp866.
std::vector<std::string> snapshot(const std::string& log, const std::string& title) {
  const size_t at = log.find("--- " + title + "\n");
  if (at == std::string::npos) return {};
  std::vector<std::string> rows;
  size_t p = log.find('\n', at) + 1;
  for (int r = 0; r < 25 && p < log.size(); ++r) {
    const size_t e = log.find('\n', p);
    rows.push_back(dos::utf8_to_cp866(log.substr(p, e - p)));
    p = e + 1;
  }
  return rows;
}

std::string row(std::vector<std::pair<int, std::string>> parts) {
  std::string r(80, ' ');
  for (const auto& [column, text] : parts) r.replace(size_t(column - 1), text.size(), text);
  return r;
}

// ---- The program ---------------------------------------------------------------------------------------

// A configuration file: plotter type, input and output unit, and parameters as given.
std::string cfp(int plotter_type, const std::string& in_unit, const std::string& out_unit, int post_filter = 0,
                const std::string& command = "NO", int output_device = 0) {
  std::string s;
  const int settings[12] = {0, output_device, plotter_type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int v : settings) s += std::to_string(v) + "\r\n";
  s += in_unit + "\r\n" + out_unit + "\r\n";
  const int params[17] = {16, 32, 100, 0, 0, 16, 0, 2, post_filter, 0, 25, 0, 0, 0, 0, 0, 0};
  for (int v : params) s += std::to_string(v) + "\r\n";
  return s + command;
}

using plot::testing::one_layer_plot;

// Each test runs in a fresh current directory, dir_.
class Program : public dos::testing::TempDirTest {
 protected:
  frontend::RunResult ktphoto(std::vector<std::string> args, const std::string& keys = "",
                              std::vector<std::string> env = {}) {
    args.insert(args.begin(), KTPHOTO_PROGRAM);
    env.push_back("ZAVR_HEADLESS=1");
    env.push_back("ZAVR_NO_TITLE_WAIT=1");
    env.push_back("ZAVR_ROOT=" + std::string(ZAVR_DATA_DIR));
    return frontend::run_program(args, keys, env);
  }
  std::string file(const std::string& name) { return read_file(dir_ / name); }
};

TEST_F(Program, ConvertsALineOntoAnEmma2TapeWithoutTheKeyboard) {
  // 10 µm per DBU, 1000 µm per step and hundredths on the tape: one tape unit per DBU.
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  const frontend::RunResult r = ktphoto({"-r", "-s", "1", "ONE.PLT", "ONE.PLO"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file("ONE.PLO"), "R0000M00L00X00100Y00200S22\r\nX00300S12\r\nL00S22\r\nR6000\r\n");
  EXPECT_EQ(file("KTPHOTO.LOG"), "");
}

// Without a configuration file the output unit is the one EMMA-2 counts in, a millimetre: with 25 µm
// per DBU in and hundredths on the tape, 2.5 tape units per DBU.
TEST_F(Program, ANewUsersFirstRunWithoutAConfigurationWritesHundredthsOfAMillimetre) {
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  const frontend::RunResult r = ktphoto({"-r", "-s", "1", "ONE.PLT", "ONE.PLO"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(file("ONE.PLO"), "R0000M00L00X00250Y00500S22\r\nX00750S12\r\nL00S22\r\nR6000\r\n");
  EXPECT_EQ(file("KTPHOTO.LOG"), "");
  EXPECT_FALSE(fs::exists(dir_ / "KTPHOTO.CFP"));  // nothing is written for the user

  // The installed sample: every coordinate in its five digits.
  fs::copy_file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / "BOARD.PLT", dir_ / "BOARD.PLT");
  const frontend::RunResult board = ktphoto({"-r", "-s", "1", "BOARD.PLT", "OUT.TAP"});
  EXPECT_EQ(board.status, 0) << board.out;
  EXPECT_EQ(board.out, "");
  const std::string tape = file("OUT.TAP");
  ASSERT_TRUE(tape.starts_with("R0000M")) << tape.substr(0, 40);
  int coordinates = 0;
  for (size_t at = 0; (at = tape.find_first_of("XY", at)) != std::string::npos; ++at, ++coordinates) {
    const size_t digits = tape.find_first_not_of("0123456789", at + 1) - (at + 1);
    EXPECT_EQ(digits, 5u) << tape.substr(at, 12);
  }
  EXPECT_GT(coordinates, 100);

  // The menu's Configure, left at once, saves the unit the run counted in.
  const frontend::RunResult menu = ktphoto({}, std::string(" \0H\0H\r\x1b\x1b\x1b", 9));
  EXPECT_EQ(menu.status, 0) << menu.out;
  const std::string saved = file("KTPHOTO.CFP");
  EXPECT_NE(saved.find("\r\n25.0   \r\n1000.000  \r\n16\r\n"), std::string::npos) << saved;
}

TEST_F(Program, TheModelAndUnitSwitchesHoldForTheRunAndNeverChangeTheFile) {
  const std::string config = cfp(3, "10", "25");  // E-2 at 25 µm
  write_file(dir_ / "KTPHOTO.CFP", config);
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  // 10 µm per DBU, 1000 µm a step, hundredths: one tape unit per DBU, on EMMA-2.
  const frontend::RunResult r = ktphoto({"-p", "emma-2", "-u", "1000", "-r", "-s", "1", "ONE.PLT", "ONE.PLO"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(file("ONE.PLO"), "R0000M00L00X00100Y00200S22\r\nX00300S12\r\nL00S22\r\nR6000\r\n");
  EXPECT_EQ(file("KTPHOTO.LOG"), "");
  EXPECT_EQ(file("KTPHOTO.CFP"), config);

  // The menu's Configure, left untouched, saves the file's own model and unit; a field changed on the
  // screen is saved, and holds for the rest of the run.
  const frontend::RunResult menu = ktphoto({"-p", "Admap", "-u", "2500"}, std::string(" \0H\0H\r\x1b\x1b\x1b", 9));
  EXPECT_EQ(menu.status, 0) << menu.out;
  EXPECT_EQ(file("KTPHOTO.CFP"), config);
  // Down twice to the type row, Right (Admap to "--------"), Esc on the rows and on the sub-screen.
  const frontend::RunResult changed = ktphoto({"-p", "Admap"}, std::string(" \0H\0H\r\0P\0P\0M\x1b\x1b\x1b", 15));
  EXPECT_EQ(changed.status, 0) << changed.out;
  EXPECT_EQ(file("KTPHOTO.CFP"), cfp(6, "10", "25"));
}

TEST_F(Program, ConvertsTheSampleBoardForEveryTapeFamily) {
  fs::copy_file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / "BOARD.PLT", dir_ / "BOARD.PLT");
  const std::string zeros32(32, '\0');
  struct Case {
    int type;
    std::string head, tail;
  };
  const Case cases[] = {
      {0, "R0000M", "R6000\r\n"},
      // 30 blank bytes, then "R5" punched with even parity: R = 52h has three bits and gets bit 7.
      {3, std::string(30, '\0') + "\xD2\x35", "\xD2\x36\x30\x30\x30\x8D\x0A" + zeros32},
      // 15 blank bytes, then "%\r\nC ": 25h, 0Dh, 43h and 20h have odd bit counts.
      {4, std::string(15, '\0') + "\xA5\x8D\x0A\xC3\xA0", zeros32 + "\x24\x8D\x0A" + zeros32},
  };
  for (const Case& c : cases) {
    write_file(dir_ / "KTPHOTO.CFP", cfp(c.type, "25.0", "1000"));
    fs::remove(dir_ / "BOARD.PLO");
    const frontend::RunResult r = ktphoto({"-r", "-s", "1", "BOARD.PLT", "BOARD.PLO"});
    EXPECT_EQ(r.status, 0) << c.type << r.err;
    const std::string tape = file("BOARD.PLO");
    ASSERT_GT(tape.size(), c.head.size() + c.tail.size() + 100) << c.type;
    EXPECT_EQ(tape.substr(0, c.head.size()), c.head) << c.type;
    EXPECT_EQ(tape.substr(tape.size() - c.tail.size()), c.tail) << c.type;
    EXPECT_EQ(file("KTPHOTO.LOG"), "") << c.type;
  }
}

TEST_F(Program, FatalErrorsAreLoggedAndEndWithStatus1) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "NOT.PLT", "hello, world, this is text");
  struct Case {
    std::string input, log;
  };
  const Case cases[] = {
      {"NOT.PLT", "Input File is not PLT-file\r\n"},
      {"MISSING.PLT", "Can't open PLT-File [MISSING.PLT]\r\n"},
  };
  for (const Case& c : cases) {
    const frontend::RunResult r = ktphoto({"-r", "-s", "1", c.input, "X.PLO"});
    EXPECT_EQ(r.status, 1) << c.input;
    // The screen is gone when the reason is printed.
    const std::string message = c.log.substr(0, c.log.find('\r')) + "\n";
    EXPECT_EQ(r.out, message) << c.input;  // no bell in a file
    EXPECT_EQ(file("KTPHOTO.LOG"), c.log) << c.input;
  }
  std::string bad_version = one_layer_plot({});
  bad_version[2] = 5;
  write_file(dir_ / "V5.PLT", bad_version);
  const frontend::RunResult r = ktphoto({"-r", "-s", "1", "V5.PLT", "X.PLO"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Illegal vers. ZAVR not 1.31, 2.0, 3.0 or not 4.50\n");
  EXPECT_EQ(file("KTPHOTO.LOG"), "Illegal vers. ZAVR not 1.31, 2.0, 3.0 or not 4.50\r\n");
  write_file(dir_ / "ONE.PLT", one_layer_plot({}));
  const frontend::RunResult no_tape = ktphoto({"-r", "-s", "1", "ONE.PLT", "NODIR\\X.PLO"});
  EXPECT_EQ(no_tape.status, 1);
  EXPECT_EQ(no_tape.out, "Can't open PLO-File [NODIR\\X.PLO]\n");
}

TEST_F(Program, ARunWithoutMenuNeedsBothNamesAndSaysThatThePlotIsMissing) {
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  const std::string usage = "-r needs both names: File.plt File.plo\n" + std::string(kUsage);
  for (const std::vector<std::string>& names : {std::vector<std::string>{"ONE.PLT"}, std::vector<std::string>{}}) {
    std::vector<std::string> args = {"-r", "-s", "1"};
    args.insert(args.end(), names.begin(), names.end());
    const frontend::RunResult r = ktphoto(args);
    EXPECT_EQ(r.status, 1) << names.size();
    EXPECT_EQ(r.out, usage) << names.size();
    EXPECT_FALSE(fs::exists(dir_ / "KTPHOTO.LOG")) << names.size();  // nothing is started
  }
  const frontend::RunResult missing = ktphoto({"-r", "-s", "1", "NOFILE.PLT"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Can't open PLT-File [NOFILE.PLT]\n");
  EXPECT_EQ(file("KTPHOTO.LOG"), "Can't open PLT-File [NOFILE.PLT]\r\n");
}

TEST_F(Program, APlotCutShortIsRefusedWithWhereItEndsBeforeTheTapeIsTouched) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  const std::string kinds = read_file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / "KINDS.PLT");
  const std::string old_tape = "R0000M the tape of an earlier run";
  for (const plot::testing::Cut& c : plot::testing::cuts_inside(kinds)) {
    write_file(dir_ / "CUT.PLT", kinds.substr(0, c.length));
    write_file(dir_ / "O.PLO", old_tape);
    const frontend::RunResult r = ktphoto({"-r", "-s", "1", "CUT.PLT", "O.PLO"});
    const std::string message = "Input File [CUT.PLT] " + plot::testing::cut_text(c);
    EXPECT_EQ(r.status, 1) << c.length;
    EXPECT_EQ(r.out, message + "\n") << c.length;
    EXPECT_TRUE(file("KTPHOTO.LOG").starts_with(message + "\r\n")) << c.length;
    EXPECT_EQ(file("O.PLO"), old_tape) << c.length;
  }
}

TEST_F(Program, AnOwnFileThatIsThereButCannotBeUsedIsAFatalStopNotTheDefaults) {
  write_file(dir_ / "ONE.PLT", one_layer_plot({}));
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string message;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo((dir_ / "KTPHOTO.CFP").c_str(), 0600), 0); },
       "Can't read CFP-File [KTPHOTO.CFP]: not a regular file (a device or a pipe)\n"},
      {"a directory", [&] { std::filesystem::create_directory(dir_ / "KTPHOTO.CFP"); },
       "Can't read CFP-File [KTPHOTO.CFP]: a directory, not a file\n"},
      {"too large a slide", [&] { write_file(dir_ / "KTPHOTO.SLD", std::string(64 * 1024 + 1, ' ')); },
       "Can't read SLD-File [KTPHOTO.SLD]: larger than such a file can be\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ / "KTPHOTO.CFP");
    std::filesystem::remove_all(dir_ / "KTPHOTO.SLD");
    c.make();
    const frontend::RunResult r = ktphoto({"-r", "-s", "1", "ONE.PLT", "ONE.PLO"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.message) << c.what;
    EXPECT_EQ(file("KTPHOTO.LOG"), c.message.substr(0, c.message.size() - 1) + "\r\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ONE.PLO")) << c.what;
  }
}

TEST_F(Program, AnOutputThatIsAFileOfTheRunIsRefusedBeforeItIsWritten) {
  const std::string plot = one_layer_plot({plot::make_line(10, 100, 200, 300, 200)});
  const std::string config = cfp(0, "10", "1000");
  write_file(dir_ / "ONE.PLT", plot);
  write_file(dir_ / "KTPHOTO.CFP", config);
  fs::create_symlink("ONE.PLT", dir_ / "LINK.PLO");
  fs::create_hard_link(dir_ / "ONE.PLT", dir_ / "HARD.PLO");
  write_file(dir_ / "BOARD.LOG", plot);
  write_file(dir_ / "KTPHOTO.SLD", "");  // read, and found empty: the built-in slide stays
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::string abs = (dir_ / "ONE.PLT").string();
  const Case cases[] = {
      {{"ONE.PLT", "ONE.PLT"}, "PLO-File [ONE.PLT] is the same file as [ONE.PLT]\n"},
      {{"ONE.PLT", "one.plt"}, "PLO-File [one.plt] is the same file as [ONE.PLT]\n"},
      {{"ONE.PLT", ".\\ONE.PLT"}, "PLO-File [.\\ONE.PLT] is the same file as [ONE.PLT]\n"},
      {{"ONE.PLT", abs}, "PLO-File [" + abs + "] is the same file as [ONE.PLT]\n"},
      {{"ONE.PLT", "LINK.PLO"}, "PLO-File [LINK.PLO] is the same file as [ONE.PLT]\n"},
      {{"ONE.PLT", "HARD.PLO"}, "PLO-File [HARD.PLO] is the same file as [ONE.PLT]\n"},
      {{"ONE.PLT", "ktphoto.cfp"}, "PLO-File [ktphoto.cfp] is the same file as [KTPHOTO.CFP]\n"},
      {{"ONE.PLT", "KTPHOTO.SLD"}, "PLO-File [KTPHOTO.SLD] is the same file as [KTPHOTO.SLD]\n"},
      {{"-c", "BOARD", "BOARD.LOG", "B.PLO"}, "Report-File [BOARD.LOG] is the same file as [BOARD.LOG]\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-r", "-s", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const frontend::RunResult r = ktphoto(args);
    EXPECT_EQ(r.status, 1) << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(file("ONE.PLT"), plot) << c.args.back();
    EXPECT_EQ(file("KTPHOTO.CFP"), config) << c.args.back();
    EXPECT_EQ(file("BOARD.LOG"), plot) << c.args.back();
    EXPECT_EQ(file("KTPHOTO.SLD"), "") << c.args.back();
    EXPECT_FALSE(fs::exists(dir_ / "B.PLO"));
  }
  // The report log of this run, named as the tape: the log is open when the tape is refused.
  const frontend::RunResult r = ktphoto({"-r", "-s", "1", "ONE.PLT", "KTPHOTO.LOG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "PLO-File [KTPHOTO.LOG] is the same file as [KTPHOTO.LOG]\n");
  EXPECT_EQ(file("KTPHOTO.LOG"), "PLO-File [KTPHOTO.LOG] is the same file as [KTPHOTO.LOG]\r\n");
  // Typed at the prompt (the menu's Convert, then the names): the same refusal.
  const frontend::RunResult typed = ktphoto({}, " \rone.plt\rone.plt\r");
  EXPECT_EQ(typed.status, 1);
  EXPECT_EQ(typed.out, "PLO-File [ONE.PLT] is the same file as [ONE.PLT]\n");
  EXPECT_EQ(file("ONE.PLT"), plot);
}

TEST_F(Program, AReportLogThatCannotBeCreatedEndsAtOnce) {
  const frontend::RunResult r = ktphoto({"-r", "-c", "NODIR\\R", "A.PLT", "A.PLO"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Can't open Report-File [NODIR\\R.LOG]\n");
}

TEST_F(Program, AnUnknownRecordKindEndsTheRunAndRemovesTheUnfinishedTape) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  std::string bytes = one_layer_plot({plot::make_line(10, 100, 200, 300, 200)});
  bytes += std::string("\x01\x02\x03\x04", 4);
  write_file(dir_ / "BAD.PLT", bytes);
  const std::string message = "Unknown record kind in [BAD.PLT]: PLO-File [BAD.PLO] not written";
  const frontend::RunResult r = ktphoto({"-r", "-s", "1", "BAD.PLT", "BAD.PLO"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, message + "\n");
  EXPECT_EQ(file("KTPHOTO.LOG"),
            "Данный тип примитива в программе неопределен TIP[X201]\r\nX3\r\nX4\r\nXffff\r\nXffff\r\nXffff\r\nXffff\r\nXffff\r\n"_cp866 +
                message + "\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "BAD.PLO"));

  // In the menu the screen says so, and the pause lets it be read.
  const std::string log_path = (dir_ / "screen.log").string();
  const frontend::RunResult menu = ktphoto({"-s", "1", "BAD.PLT", "BAD.PLO"}, " \r \x1b", {"ZAVR_SCREEN_LOG=" + log_path});
  EXPECT_EQ(menu.status, 0);
  const std::vector<std::string> screen = snapshot(read_file(log_path), "key wait 3");
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[21], row({{1, message}}));
  EXPECT_EQ(screen[24].substr(0, 19), "Look at KTPHOTO.LOG");
  EXPECT_FALSE(fs::exists(dir_ / "BAD.PLO"));
}

TEST_F(Program, AnOldTapeSurvivesEveryRunThatDoesNotWriteItWhole) {
  const std::string old = "an old tape";
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  write_file(dir_ / "BAD.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}) + "\x01\x02\x03\x04");
  write_file(dir_ / "ONE.PLO", old);
  ASSERT_EQ(mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
  make_device((dir_ / "FULL").string());
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"-r", "-s", "1", "BAD.PLT", "ONE.PLO"}, "", 1,
       "Unknown record kind in [BAD.PLT]: PLO-File [ONE.PLO] not written\n"},
      // Convert chosen, both names typed, then Esc (the keys' end) at the second and at the first.
      {{}, " \rone\rone.plo", 0, ""},
      {{"-r", "-s", "1", "ONE.PLT", "PIPE"}, "", 1, "Can't open PLO-File [PIPE]: no process reads it\n"},
      {{"-r", "-s", "1", "ONE.PLT", "FULL"}, "", 1, "Can't write PLO-File [FULL]\n"},
      {{"-r", "-s", "1", "BAD.PLT", "/dev/null"}, "", 1,
       "Unknown record kind in [BAD.PLT]: PLO-File [/dev/null] not written\n"},
  };
  for (const Case& c : cases) {
    const frontend::RunResult r = ktphoto(c.args, c.keys);
    EXPECT_EQ(r.status, c.status) << c.keys;
    EXPECT_EQ(r.out, c.out) << c.keys;
    EXPECT_EQ(file("ONE.PLO"), old) << c.keys;
  }
  EXPECT_TRUE(is_device((dir_ / "FULL").string()));
  EXPECT_TRUE(is_device("/dev/null", 1, 3));
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"BAD.PLT", "FULL", "KTPHOTO.CFP", "KTPHOTO.LOG", "ONE.PLO",
                                                     "ONE.PLT", "PIPE"}));
}

TEST_F(Program, TheFilesTheRunStartsFromAreNoOutputs) {
  // A copy of the installation, so that a fault cannot spoil the one the other tests use.
  const fs::path root = dir_ / "root";
  fs::copy(ZAVR_DATA_DIR, root, fs::copy_options::recursive);
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  const std::string refused = ": it is one of the files of this run\n";
  const struct {
    std::string name, out;
  } cases[] = {
      {"\\ZAVRDRV.SYS", "Can't open PLO-File [\\ZAVRDRV.SYS]" + refused},
      {"\\DRIVERS\\V7VGA.EXE", "Can't open PLO-File [\\DRIVERS\\V7VGA.EXE]" + refused},
      {"ktphoto.cfp", "PLO-File [ktphoto.cfp] is the same file as [KTPHOTO.CFP]\n"},  // the program's own check
  };
  for (const auto& [name, out] : cases) {
    const frontend::RunResult r =
        frontend::run_program({KTPHOTO_PROGRAM, "-r", "-s", "1", "ONE.PLT", name}, "",
                              {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + root.string()});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, out) << name;
  }
  EXPECT_EQ(read_file(root / "ZAVRDRV.SYS"), read_file(fs::path(ZAVR_DATA_DIR) / "ZAVRDRV.SYS"));
  EXPECT_EQ(read_file(root / "DRIVERS" / "V7VGA.EXE"), read_file(fs::path(ZAVR_DATA_DIR) / "DRIVERS" / "V7VGA.EXE"));
  EXPECT_EQ(file("KTPHOTO.CFP"), cfp(0, "10", "1000"));
}

TEST_F(Program, TheFullReportTracesEveryLayerPass) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  const frontend::RunResult r = ktphoto({"-l", "-r", "-s", "1", "ONE.PLT", "ONE.PLO"});
  EXPECT_EQ(r.out, dos::cp866_to_utf8("--> Выводим слой [1]\nЦвет[1]. Линия maska[10] x1[100] y1[200] x2[300] y2[200]\n"_cp866));
}

TEST_F(Program, ThePostFilterAndThePortCopyRunWithoutAShell) {
  // The filter is a program given the temporary copy and the tape as two arguments.
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000", 1, "cp", 1));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  const std::string port = (dir_ / "lpt1.out").string();
  const frontend::RunResult r = ktphoto({"-r", "-s", "1", "ONE.PLT", "ONE.PLO"}, "", {"ZAVR_LPT1=" + port});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string tape = "R0000M00L00X00100Y00200S22\r\nX00300S12\r\nL00S22\r\nR6000\r\n";
  EXPECT_EQ(file("KTPHOTO.LOG"), "copy ONE.PLO KTPHOTO.TMP /b\r\ncp KTPHOTO.TMP ONE.PLO\r\ncopy ONE.PLO LPT1: /b\r\n");
  EXPECT_EQ(file("KTPHOTO.TMP"), tape);
  EXPECT_EQ(file("ONE.PLO"), tape);
  EXPECT_EQ(read_file(port), tape);
}

TEST_F(Program, AFailedPostFilterOrPortCopyIsReportedAndKeepsTheTapeAsConverted) {
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  // A filter that cuts the tape and fails.
  write_file(dir_ / "CUT", "#!/bin/sh\n: > \"$2\"\nexit 3\n");
  fs::permissions(dir_ / "CUT", fs::perms::owner_all);
  const std::string tape = "R0000M00L00X00100Y00200S22\r\nX00300S12\r\nL00S22\r\nR6000\r\n";
  struct Case {
    std::string command;
    int output_device;
    std::string log;  // after the copy command
  };
  const Case cases[] = {
      {"false", 0,
       "false KTPHOTO.TMP ONE.PLO\r\nCommand failed [false KTPHOTO.TMP ONE.PLO]: exit status 1\r\n"},
      {"nosuch", 0,
       "nosuch KTPHOTO.TMP ONE.PLO\r\n"
       "Command failed [nosuch KTPHOTO.TMP ONE.PLO]: Bad command or file name - nosuch\r\n"},
      {".\\CUT", 0, ".\\CUT KTPHOTO.TMP ONE.PLO\r\nCommand failed [.\\CUT KTPHOTO.TMP ONE.PLO]: exit status 3\r\n"},
      // No post-filter; the port copy goes to LPT1:, which ZAVR_LPT1 does not map.
      {"NO", 1, "Command failed [copy ONE.PLO LPT1: /b]: Device LPT1 is not connected (set ZAVR_LPT1)\r\n"},
  };
  for (const Case& c : cases) {
    write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000", c.command == "NO" ? 0 : 1, c.command, c.output_device));
    const frontend::RunResult r = ktphoto({"-r", "-s", "1", "ONE.PLT", "ONE.PLO"});
    EXPECT_EQ(r.status, 1) << c.command;
    const std::string log = file("KTPHOTO.LOG");
    const std::string copy = c.command == "NO" ? "copy ONE.PLO LPT1: /b\r\n" : "copy ONE.PLO KTPHOTO.TMP /b\r\n";
    EXPECT_EQ(log, copy + c.log) << c.command;
    const std::string failure = c.log.substr(c.log.find("Command failed"));
    EXPECT_EQ(r.out, failure.substr(0, failure.size() - 2) + "\n") << c.command;
    EXPECT_EQ(file("ONE.PLO"), tape) << c.command;
    if (c.command != "NO") {
      EXPECT_EQ(file("KTPHOTO.TMP"), tape) << c.command;  // the copy the filter was given
    }
  }
}

// The report log is on the disk while the program waits for a key. Keys are fed through a pipe only
// once the log holds the scale line, so a log kept in a buffer makes the wait time out.
TEST_F(Program, TheReportLogIsOnTheDiskAtEveryKeyWait) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(keys[0], 0);
    close(keys[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (const char* e : {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1"}) putenv(const_cast<char*>(e));
    setenv("ZAVR_ROOT", ZAVR_DATA_DIR, 1);
    execl(KTPHOTO_PROGRAM, KTPHOTO_PROGRAM, "ONE.PLT", "ONE.PLO", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  const std::string typed = " \r2\r";  // title page, Convert, scale 2; then the end pause waits
  ASSERT_EQ(write(keys[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  const std::string line = "*** Масштаб [2.000]\r\n"_cp866;
  bool on_disk = false;
  for (int i = 0; i < 400 && !on_disk; ++i, usleep(25'000)) on_disk = file("KTPHOTO.LOG") == line;
  close(keys[1]);  // Esc from here on: the pause and the menu end
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(on_disk) << file("KTPHOTO.LOG");
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Program, PlaceholdersAreNoNamesAndEnterTakesTheProposedScale) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  // Convert; Enter on each placeholder (the bell, the prompt again) before the names; Enter at the
  // scale, which proposes 5.250; a key after the conversion; Esc.
  const frontend::RunResult r = ktphoto({}, " \r\rone\r\rone.plo\r\r \x1b");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");  // the two bells ring on terminals only
  // 5.25 × 10 / 1000 × 100: 5.25 tape units per DBU.
  EXPECT_EQ(file("ONE.PLO"), "R0000M00L00X00525Y01050S22\r\nX01575S12\r\nL00S22\r\nR6000\r\n");
  EXPECT_EQ(file("KTPHOTO.LOG"), "*** Масштаб [5.250]\r\n"_cp866);
  EXPECT_FALSE(fs::exists(dir_ / "Output File"));
  EXPECT_FALSE(fs::exists(dir_ / "Input  File.PLT"));
}

TEST_F(Program, ConfigureUnderTheFullReportLeavesThePreviewOffAndItsSettingInTheFile) {
  std::string config = cfp(0, "10", "1000");
  const size_t view = config.rfind("0\r\n0\r\nNO");  // parameter 15, view_conversion
  config.replace(view, 1, "1");
  write_file(dir_ / "KTPHOTO.CFP", config);
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  const std::string log_path = (dir_ / "screen.log").string();
  // The title page; Up twice to Configure, Esc on the device rows and on the sub-screen; Down to
  // Convert; a key at the end pause (no preview); Esc in the menu.
  const frontend::RunResult r = ktphoto({"-l", "-s", "1", "ONE.PLT", "ONE.PLO"},
                                        std::string(" \0H\0H\r\x1b\x1b\0P\r \x1b", 13),
                                        {"ZAVR_SCREEN_LOG=" + log_path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(file("KTPHOTO.CFP"), config);
  EXPECT_EQ(file("ONE.PLO"), "R0000M00L00X00100Y00200S22\r\nX00300S12\r\nL00S22\r\nR6000\r\n");
  EXPECT_NE(read_file(log_path).find(dos::cp866_to_utf8("Для продолжения нажмите любую клавишу."_cp866)),
            std::string::npos);
}

TEST_F(Program, AConversionWhoseCoordinatesDoNotFitTheTapeIsRefused) {
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  struct Case {
    std::string out_unit, scale, message;  // cp866
  };
  // EMMA-2 writes five digits of hundredths: 999.99 output units. The window is 1000 DBU wide. The
  // message says what mends it, on standard output and in the log.
  const std::string set_unit = "Set Output unit to 1000 (Configure KT-PHOTO, row \"Output unit\"), or -u 1000\n";
  const std::string advice = "*** Рекомендуется Out_unit = 1000.00 т.к. отсчет в мм.\n"_cp866;
  const Case cases[] = {
      // 1000 DBU × 100 × 10 / 1000 = 1000.00, in the unit EMMA-2 counts in: a smaller scale
      {"1000", "100",
       "Plot does not fit the tape: [1000] units, at most [999.99]\n"
       "Give a smaller scale: -s Scale, or at the Scale prompt\n"},
      // 1000 DBU × 3 × 10 / 25 = 1200 in another unit: EMMA-2's, and where it is set
      {"25", "3", "Plot does not fit the tape: [1200] units, at most [999.99]\n" + advice + set_unit},
      // no output unit: no scale at all
      {"0", "1", "Plot does not fit the tape: [inf] units, at most [999.99]\n" + advice + set_unit},
  };
  for (const Case& c : cases) {
    write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", c.out_unit));
    fs::remove(dir_ / "ONE.PLO");
    const frontend::RunResult r = ktphoto({"-r", "-s", c.scale, "ONE.PLT", "ONE.PLO"});
    EXPECT_EQ(r.status, 1) << c.scale;
    EXPECT_EQ(r.out, dos::cp866_to_utf8(c.message)) << c.scale;  // UTF-8 on standard output
    std::string log;
    for (size_t at = 0, end; (end = c.message.find('\n', at)) != std::string::npos; at = end + 1)
      log += c.message.substr(at, end - at) + "\r\n";
    EXPECT_EQ(file("KTPHOTO.LOG"), log) << c.scale;
    EXPECT_FALSE(fs::exists(dir_ / "ONE.PLO")) << c.scale;
  }
  // In the menu the refusal is one conversion's: the screen says it, the pause lets it be read, and the
  // menu comes back (Esc ends it).
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "25"));
  const std::string log_path = (dir_ / "screen.log").string();
  const frontend::RunResult menu = ktphoto({"-s", "3", "ONE.PLT", "ONE.PLO"}, " \r \x1b", {"ZAVR_SCREEN_LOG=" + log_path});
  EXPECT_EQ(menu.status, 0) << menu.out;
  EXPECT_EQ(menu.out, "");  // the bell rings on a terminal only
  const std::string screens = read_file(log_path);
  const std::vector<std::string> pause = snapshot(screens, "key wait 3");
  ASSERT_EQ(pause.size(), 25u);
  EXPECT_EQ(pause[19], row({{1, "Plot does not fit the tape: [1200] units, at most [999.99]"}}));
  EXPECT_EQ(pause[20], row({{1, advice.substr(0, advice.size() - 1)}}));
  EXPECT_EQ(pause[21], row({{1, set_unit.substr(0, set_unit.size() - 1)}}));
  EXPECT_EQ(pause[23], row({{21, "Для продолжения нажмите любую клавишу."_cp866}}));
  EXPECT_EQ(pause[24].substr(0, 19), "Look at KTPHOTO.LOG");
  const std::vector<std::string> back = snapshot(screens, "key wait 4");
  ASSERT_EQ(back.size(), 25u);
  EXPECT_EQ(back[13], row({{30, "Convert a file"}}));
  EXPECT_FALSE(fs::exists(dir_ / "ONE.PLO"));
  // 999.9 units fit.
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  EXPECT_EQ(ktphoto({"-r", "-s", "99.99", "ONE.PLT", "ONE.PLO"}).status, 0);
}

TEST_F(Program, AnInteractiveConversionTypedKeyByKey) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  // A key typed ahead is taken by the title page; then Convert (highlighted at start), "one" and
  // "one.plo", scale 2, a key after the conversion, Esc in the menu.
  const std::string keys = " \rone\rone.plo\r2\r \x1b";
  const std::string log_path = (dir_ / "screen.log").string();
  const frontend::RunResult r = ktphoto({}, keys, {"ZAVR_SCREEN_LOG=" + log_path});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string log = read_file(log_path);

  const std::string blank(80, ' ');
  std::vector<std::string> screen(25, blank);
  screen[1] = row({{34, "KT-PHOTO"}});
  screen[3] = row({{26, "Photoplotter tape converter"}});
  screen[5] = row({{2, "           Pen  Layer     Name                  Pen  Layer     Name"}});
  screen[6] = row({{2, "           ---  -----    ------                 ---  -----    ------"}});
  screen[8] = row({{12, "  1"}, {19, "21"}, {27, "TOP"}});
  // The typed output name is shown again in its 12 places, so nothing of "Output File" stays.
  screen[22] = row({{5, "Имя PLT файла:"_cp866}, {19, "ONE.PLT     "}, {31, "Scale:5.250     "},
                    {48, "Имя PLO файла:"_cp866}, {62, "ONE.PLO     "}});
  screen[24] = row({{6, "                     Протокол работы в KTPHOTO.LOG."_cp866}});
  // Keys 1 to 14 are the title page, the menu and the names; 15 is the first key of the scale.
  EXPECT_EQ(snapshot(log, "key wait 15"), screen);

  screen[22].replace(30, 16, "Scale:2.000     ");
  screen[23] = row({{21, "Для продолжения нажмите любую клавишу."_cp866}});
  screen[24].replace(0, 19, "Look at KTPHOTO.LOG");
  EXPECT_EQ(snapshot(log, "key wait 17"), screen);

  EXPECT_EQ(file("ONE.PLO"), "R0000M00L00X00200Y00400S22\r\nX00600S12\r\nL00S22\r\nR6000\r\n");
  EXPECT_EQ(file("KTPHOTO.LOG"), "*** Масштаб [2.000]\r\n"_cp866);
  EXPECT_EQ(log.find("--- key wait 19"), std::string::npos);  // Esc in the menu was the last key
}

TEST_F(Program, NamesFromTheCommandLineAreShownWithoutThePrompts) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(10, 100, 200, 300, 200)}));
  const std::string log_path = (dir_ / "screen.log").string();
  const frontend::RunResult r =
      ktphoto({"-r", "ONE.PLT", "board_of_twenty.plo"}, " 2\r", {"ZAVR_SCREEN_LOG=" + log_path});
  EXPECT_EQ(r.status, 0) << r.err;
  // Key 1 is taken by the title page, key 2 is the first one of the scale.
  const std::vector<std::string> screen = snapshot(read_file(log_path), "key wait 2");
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[22], row({{19, "ONE.PLT     "}, {31, "Scale:5.250     "}, {62, "board_of_twe"}}));
  EXPECT_EQ(file("board_of_twenty.plo"), "R0000M00L00X00200Y00400S22\r\nX00600S12\r\nL00S22\r\nR6000\r\n");
}

TEST_F(Program, AWindowThatFitsNoSheetProposesScaleOne) {
  write_file(dir_ / "KTPHOTO.CFP", cfp(0, "10", "1000"));
  // A window of one point, and one stored the wrong way round: Enter at the scale takes 1.000.
  for (const int16_t corner : {0, -100}) {
    write_file(dir_ / "ONE.PLT", one_layer_plot({}, corner, corner));
    fs::remove(dir_ / "ONE.PLO");
    const std::string log_path = (dir_ / "screen.log").string();
    const frontend::RunResult r = ktphoto({"-r", "ONE.PLT", "ONE.PLO"}, " \r", {"ZAVR_SCREEN_LOG=" + log_path});
    EXPECT_EQ(r.status, 0) << corner << r.out;
    const std::vector<std::string> screen = snapshot(read_file(log_path), "key wait 2");
    ASSERT_EQ(screen.size(), 25u) << corner;
    EXPECT_EQ(screen[22].substr(30, 16), "Scale:1.000     ") << corner;
    EXPECT_TRUE(fs::exists(dir_ / "ONE.PLO")) << corner;
    EXPECT_EQ(file("KTPHOTO.LOG"), "") << corner;  // scale 1 is not logged
  }
}

}  // namespace
}  // namespace ktphoto

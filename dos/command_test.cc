/*
 * Runs the command interpreter end to end: each case hands a command line or a word list to it,
 * then checks the exit status, the console text and what is left on disk. A shared fixture routes
 * the console into two strings, so outside programs' output is captured as well, and unmaps the
 * printer and serial ports, which single tests then map to files, device nodes or a
 * pseudo-terminal. The archiver tests run the real zip, unzip and arc, so these must be installed.
 * Much of the checking concerns names: case, wildcards, device names and characters special to a
 * shell.
 */
#include "dos/command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "dos/codepage.h"
#include "dos/console.h"
#include "dos/testing_tempdir.h"

namespace dos {
namespace {

using namespace dos::literals;

// Every byte value, with CR, LF and Ctrl-Z among them.
std::string all_bytes() {
  std::string s;
  // The counter is an int: an unsigned char would wrap from 255 to 0 and the loop would not end.
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  // The tail holds no NUL, so appending it as a C string loses nothing; the result is 260 bytes,
  // with the NUL of the loop at the front.
  return s + "\r\n\x1A\n";
}

// Fixture that collects console output for comparison. Text piles up over all commands of a test,
// so a test that checks several messages clears the strings in between.
class CommandTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // A mapping inherited from the environment would send a copy to a real port and spoil the "not
    // connected" cases.
    for (const char* dev : {"ZAVR_LPT1", "ZAVR_LPT2", "ZAVR_COM1", "ZAVR_COM2"}) set_env(dev, std::nullopt);
    set_console_sink([this](ConStream s, std::string_view bytes) {
      (s == ConStream::out ? out_ : err_) += bytes;
    });
  }
  void TearDown() override {
    // The sink holds this fixture's address, so it has to go before the fixture does.
    set_console_sink(nullptr);
    TempDirTest::TearDown();
  }
  std::string out_, err_;  // what the console received, cp866
};

// A pseudo-terminal standing in for a serial line.
struct Pty {
  // -1 marks an end that was not opened, which the destructor skips.
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[256];
    // On failure the path stays empty, and the tests assert on that before going on. The slave end
    // stays open too, so that a test can read the line settings after the command has closed its
    // own descriptor.
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  std::string drain() {
    std::string got;
    char buf[1024];
    // Without O_NONBLOCK the last read would wait for more bytes; with it, read fails once the
    // buffer is empty and the loop ends.
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
};

TEST(CommandLine, SplitsAtBlanksAndTabs) {
  // CR and LF count as blanks too, so a line read with its ending gives no stray last word.
  EXPECT_EQ(split_command_line("  copy\tA.PLO  LPT1: /b \r\n"),
            (std::vector<std::string>{"copy", "A.PLO", "LPT1:", "/b"}));
  EXPECT_TRUE(split_command_line(" \t ").empty());
  // A blank line yields no words, which is success and not an unknown command.
  EXPECT_EQ(run_command_line("   "), kCommandOk);
}

TEST_F(CommandTest, CopyIsBinaryAndFindsNamesIgnoringCase) {
  write_file("board.plo", all_bytes());
  // The file is there only to make the directory Sub.
  write_file("Sub/keep", "");
  EXPECT_EQ(run_command_line("copy BOARD.PLO KTPHOTO.TMP /b"), kCommandOk);
  EXPECT_EQ(read_file("KTPHOTO.TMP"), all_bytes());
  // The destination resolves to the existing KTPHOTO.TMP, so its spelling stays and no second file
  // appears beside it.
  EXPECT_EQ(run_command_line("COPY /B board.plo ktphoto.tmp"), kCommandOk);  // replaces KTPHOTO.TMP
  EXPECT_FALSE(exists("ktphoto.tmp"));
  // Inside a directory the copy takes the source's name as found on disk, board.plo.
  EXPECT_EQ(run_command_line("Copy board.plo SUB\\"), kCommandOk);  // into a directory
  EXPECT_EQ(read_file("Sub/board.plo"), all_bytes());
  EXPECT_EQ(err_, "");
  EXPECT_EQ(out_, "");
}

TEST_F(CommandTest, CopyErrors) {
  write_file("a.plo", "data");
  // Each line is refused before the destination is opened, which is why a.plo keeps its data and b
  // does not exist at the end. A path message repeats the name as typed, while a device is named
  // in upper case without its colon: "lpt2:" is reported as LPT2.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"copy none.plo x", "File not found - none.plo\n"},
      {"copy a.plo A.PLO /b", "File cannot be copied onto itself\n"},
      {"copy a.plo b /a", "Invalid switch - /a\n"},
      {"copy", "Required parameter missing\n"},
      {"copy a.plo b c", "Too many parameters - c\n"},
      {"copy a.plo NODIR\\B", "File not found - NODIR\\B\n"},
      {"copy a.plo lpt2: /b", "Device LPT2 is not connected (set ZAVR_LPT2)\n"},
      {"copy a.plo COM1 /b", "Device COM1 is not connected (set ZAVR_COM1)\n"},
  };
  for (const auto& c : cases) {
    err_.clear();
    EXPECT_EQ(run_command_line(c.line), kCommandError) << c.line;
    EXPECT_EQ(err_, c.message) << c.line;
  }
  EXPECT_EQ(read_file("a.plo"), "data");
  EXPECT_FALSE(exists("b"));
}

TEST_F(CommandTest, CopyToAPrinterFileAppends) {
  write_file("a.plo", all_bytes());
  set_env("ZAVR_LPT1", (dir_ / "printer.out").string());
  EXPECT_EQ(run_command_line("copy a.plo LPT1: /b"), kCommandOk);
  EXPECT_EQ(run_command_line("copy a.plo lpt1 /b"), kCommandOk);
  EXPECT_EQ(read_file("printer.out"), all_bytes() + all_bytes());
  // The printer now stands for the source itself. The same-inode check must come before the copy
  // loop: reading a file while appending to it would keep finding new bytes and not end.
  set_env("ZAVR_LPT1", (dir_ / "a.plo").string());
  EXPECT_EQ(run_command_line("copy A.PLO LPT1"), kCommandError);
  EXPECT_EQ(err_, "File cannot be copied onto itself\n");
  EXPECT_EQ(read_file("a.plo"), all_bytes());
}

TEST_F(CommandTest, ACopyOntoADeviceWritesInPlaceAndNeverRemovesIt) {
  write_file("a.plo", all_bytes());
  make_device("FULL");
  // The same full device is reached in two ways, as a file name and as the mapping of LPT1, and
  // each way has its own wording. The third case names a FIFO.
  const struct {
    const char* line;
    const char* lpt1;  // ZAVR_LPT1, or none
    const char* message;
  } cases[] = {
      {"copy a.plo FULL /b", nullptr, "Write error - FULL: No space left on device\n"},
      {"copy a.plo LPT1: /b", "FULL", "Write fault error writing device LPT1: No space left on device\n"},
      {"copy a.plo PIPE /b", nullptr, "Cannot open PIPE: no process reads it\n"},
  };
  // No process opens the FIFO for reading, so an open that waited for a reader would hang the
  // test.
  ASSERT_EQ(mkfifo("PIPE", 0600), 0);
  for (const auto& c : cases) {
    err_.clear();
    // The mapping is set anew for each case, so that a case without one does not inherit the last.
    set_env("ZAVR_LPT1", c.lpt1 ? std::optional<std::string>((dir_ / c.lpt1).string()) : std::nullopt);
    EXPECT_EQ(run_command_line(c.line), kCommandError) << c.line;
    EXPECT_EQ(err_, c.message) << c.line;
  }
  EXPECT_TRUE(is_device("FULL"));
  // The exact listing also shows that a failed copy leaves no temporary file behind.
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"FULL", "PIPE", "a.plo"}));
}

TEST_F(CommandTest, CopyToASerialTerminalSendsBytesUnchanged) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  write_file("a.plo", all_bytes());
  set_env("ZAVR_COM1", pty.path);
  EXPECT_EQ(run_command_line("copy a.plo com1: /b"), kCommandOk) << err_;
  // The terminal starts with output processing on, which would send LF as CR LF; the copy has to
  // switch the line to raw first.
  EXPECT_EQ(pty.drain(), all_bytes());  // no LF -> CR LF, no CR dropped
}

// A pseudo-terminal keeps CS8 and no parity enable whatever is asked (the frame itself is
// checked in serial_mode_test.cc); speed, odd/mark/space and stop bits are read back.
TEST_F(CommandTest, ModeSetsTheSerialTerminal) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  set_env("ZAVR_COM2", pty.path);
  // The cases run on one terminal whose settings persist, so they also show that old flags are
  // cleared: two stop bits from the second case must be gone in the third, and PARODD from "O"
  // must be gone for "S". Mark parity is CMSPAR with PARODD, space is CMSPAR alone. "96" stands
  // for 9600, 1.5 stop bits set CSTOPB, and 110 baud alone gives two stop bits.
  const struct {
    const char* line;
    speed_t speed;
    tcflag_t parity;  // PARODD | CMSPAR
    bool two_stop;
  } cases[] = {
      {"MODE COM2:9600,N,8,1,P", B9600, 0, false},
      {"mode COM2:2400,n,8,2,p", B2400, 0, true},
      {"mode COM2:600 ,e,7,1,-", B600, 0, false},
      {"MODE com2:96,O,7,1", B9600, PARODD, false},
      {"MODE COM2 19200,S,8,1", B19200, CMSPAR, false},
      {"MODE COM2:4800,m,5,1.5", B4800, CMSPAR | PARODD, true},
      {"MODE COM2:110", B110, 0, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run_command_line(c.line), kCommandOk) << c.line << ": " << err_;
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.line;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.line;
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parity) << c.line;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop) << c.line;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.line;  // a raw line
  }
}

TEST_F(CommandTest, ModeRejectsWhatDosRejects) {
  // The message joins the arguments without blanks, so "COM3 9600" is reported as COM39600.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"MODE COM1:9601,N,8,1", "Invalid parameter - COM1:9601,N,8,1\n"},
      {"MODE COM3 9600", "Invalid parameter - COM39600\n"},
      {"MODE", "Required parameter missing\n"},
  };
  for (const auto& c : cases) {
    err_.clear();
    EXPECT_EQ(run_command_line(c.line), kCommandError) << c.line;
    EXPECT_EQ(err_, c.message) << c.line;
  }
}

TEST_F(CommandTest, ModeWithoutATerminalDoesNothing) {
  // Three ways to have nothing to set: no mapping, a regular file, and a path that does not exist.
  // The path is examined before it is opened, so the absent file is not created.
  EXPECT_EQ(run_command_line("MODE COM1:9600,e,7,1,-"), kCommandOk);  // not mapped
  write_file("port.out", "");
  set_env("ZAVR_COM1", (dir_ / "port.out").string());
  EXPECT_EQ(run_command_line("MODE COM1:9600,e,7,1,-"), kCommandOk);
  set_env("ZAVR_COM1", (dir_ / "absent").string());
  EXPECT_EQ(run_command_line("MODE COM1:9600,e,7,1,-"), kCommandOk);
  EXPECT_EQ(read_file("port.out"), "");
  EXPECT_FALSE(exists("absent"));
  EXPECT_EQ(err_, "");
}

// Packs P4011 and S4011 into LIB\CMOS with the given pack line, removes them, and unpacks them
// again with the given unpack line.
struct ArchiverLines {
  const char* pack;
  const char* unpack;
};
// Shown by its pack line in test lists (the default prints the pointers).
void PrintTo(const ArchiverLines& a, std::ostream* os) { *os << a.pack; }

class ArchiverTest : public CommandTest, public ::testing::WithParamInterface<ArchiverLines> {};

// Packs, deletes and unpacks two files whose contents must survive byte for byte, with names given
// in another case than on disk.
TEST_P(ArchiverTest, RoundTrip) {
  const auto [pack, unpack] = GetParam();
  write_file("P4011", all_bytes());
  write_file("s4011", "symbol\r\n");
  write_file("Lib/keep", "");
  ASSERT_EQ(run_command_line(pack), kCommandOk) << err_;
  std::filesystem::remove("P4011");
  std::filesystem::remove("s4011");
  write_file("p4011", "stale");  // an existing file of another spelling is overwritten
  // The packer's output may name the members too, so it is dropped; the later search then proves
  // that the unpacker's own output arrived.
  out_.clear();
  ASSERT_EQ(run_command_line(unpack), kCommandOk) << err_;
  EXPECT_EQ(read_file("p4011"), all_bytes());
  EXPECT_EQ(read_file("s4011"), "symbol\r\n");
  EXPECT_FALSE(exists("P4011"));
  EXPECT_NE(out_.find("4011"), std::string::npos);
  // Work files whose names start with ".zavr" must be gone when the command returns.
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_FALSE(e.path().filename().string().starts_with(".zavr")) << e.path();
}

// The name function knows two entries only; a third would also be called "Arc", and gtest requires
// unique test names.
INSTANTIATE_TEST_SUITE_P(
    Archivers, ArchiverTest,
    ::testing::Values(ArchiverLines{"pkzip -a LIB\\CMOS P4011 S4011", "pkunzip -x LIB\\CMOS.ZIP P4011 S4011"},
                      ArchiverLines{"pkarc a LIB\\CMOS P4011 S4011", "pkxarc -x LIB\\CMOS.ARC P4011 S4011"}),
    [](const ::testing::TestParamInfo<ArchiverLines>& p) { return p.index == 0 ? std::string("Zip") : std::string("Arc"); });

TEST_F(CommandTest, UnpackOneMemberIntoADirectory) {
  for (const char* pack : {"PKZIP -a LIB\\CMOS P4011 S4011", "PKARC a LIB\\CMOS P4011 S4011"}) {
    write_file("P4011", "part");
    write_file("S4011", "sym");
    write_file("lib/keep", "");
    write_file("out/keep", "");
    ASSERT_EQ(run_command_line(pack), kCommandOk) << err_;
    // The directory comes before the member names and is accepted with or without the final
    // backslash. The member is asked for in lower case but written as stored, P4011.
    const std::string unpack = std::string(pack).starts_with("PKZIP") ? "PKUNZIP -x lib\\cmos.zip OUT\\ p4011"
                                                                      : "PKXARC -x lib\\cmos.arc OUT p4011";
    ASSERT_EQ(run_command_line(unpack), kCommandOk) << err_;
    EXPECT_EQ(read_file("out/P4011"), "part");
    EXPECT_FALSE(exists("out/S4011"));
    // The second archiver must not find the first one's output or archive.
    std::filesystem::remove_all("out");
    std::filesystem::remove_all("lib");
  }
}

TEST_F(CommandTest, UnpackMatchesDosWildcards) {
  for (const char* n : {"P4011", "P4012", "S4011"}) write_file(n, n);
  ASSERT_EQ(run_command_line("pkzip -a CMOS P4011 P4012 S4011"), kCommandOk) << err_;
  write_file("out/keep", "");
  // "p40?1" fits P4011 but not P4012, which "*2" picks up; S4011 fits neither.
  ASSERT_EQ(run_command_line("pkunzip -x CMOS OUT p40?1 *2"), kCommandOk) << err_;
  EXPECT_EQ(read_file("out/P4011"), "P4011");
  EXPECT_EQ(read_file("out/P4012"), "P4012");
  EXPECT_FALSE(exists("out/S4011"));
}

TEST_F(CommandTest, UnpackNeverFollowsALinkFromTheArchive) {
  write_file("victim/precious", "keep");
  std::filesystem::create_directory_symlink(dir_ / "victim", "link");
  // The --symlinks option stores the link itself; by default zip would store what it points to.
  ASSERT_EQ(run_command({"zip", "-q", "--symlinks", "EVIL.ZIP", "link"}), 0);
  std::filesystem::remove("link");
  write_file("out/keep", "");
  // The status is left unchecked: the test fixes only what is on disk afterwards.
  run_command_line("pkunzip -x EVIL.ZIP OUT");
  EXPECT_EQ(read_file("victim/precious"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink("out/link"));
}

TEST_F(CommandTest, UnpackReportsMissingMembersAndArchives) {
  write_file("P4011", "part");
  ASSERT_EQ(run_command_line("pkzip -a CMOS P4011"), kCommandOk) << err_;
  EXPECT_TRUE(exists("CMOS.ZIP"));
  // 11 is unzip's own status for a name that matched nothing, and it is passed on although P4011
  // was found.
  EXPECT_EQ(run_command_line("pkunzip -x CMOS.ZIP P4011 NOPE"), 11);
  EXPECT_EQ(err_, "caution: filename not matched:  NOPE\n");
  err_.clear();
  EXPECT_EQ(run_command_line("pkunzip -x NONE.ZIP P4011"), kCommandError);
  EXPECT_EQ(err_, "Archive not found - NONE.ZIP\n");
  err_.clear();
  EXPECT_EQ(run_command_line("pkunzip -q CMOS.ZIP"), kCommandError);
  EXPECT_EQ(err_, "Invalid switch - -q\n");
}

TEST_F(CommandTest, ArchiveNamesAreTakenLiterallyOrAsDosWildcards) {
  write_file("M1", "in A1");
  ASSERT_EQ(run_command_line("pkzip -a A1 M1"), kCommandOk) << err_;
  std::filesystem::remove("M1");
  write_file("M2", "in A[1]");
  // Read as a shell pattern, A[1].ZIP would mean A1.ZIP, so both archives exist with different
  // members to tell which one was used.
  ASSERT_EQ(run_command({"pkzip", "-a", "A[1].ZIP", "M2"}), kCommandOk) << err_;
  std::filesystem::remove("M2");
  write_file("out/keep", "");
  // "[1]" is no character class: the archive of that very name is read.
  ASSERT_EQ(run_command({"pkunzip", "-x", "A[1].ZIP", "OUT\\"}), kCommandOk) << err_;
  EXPECT_EQ(read_file("out/M2"), "in A[1]");
  EXPECT_FALSE(exists("out/M1"));
  // DOS wildcards name one archive, or say why not.
  ASSERT_EQ(run_command_line("pkunzip -x A? OUT\\"), kCommandOk) << err_;
  EXPECT_EQ(read_file("out/M1"), "in A1");
  err_.clear();
  // "A?" allows one character after the A and so fits only A1.ZIP; "A*.ZIP" also fits A[1].ZIP,
  // and no choice is made between them.
  EXPECT_EQ(run_command_line("pkunzip -x A*.ZIP OUT\\"), kCommandError);
  EXPECT_EQ(err_, "Archive name matches several archives - A*.ZIP\n");
  err_.clear();
  EXPECT_EQ(run_command_line("pkunzip -x Q*.ZIP"), kCommandError);
  EXPECT_EQ(err_, "Archive not found - Q*.ZIP\n");
}

TEST_F(CommandTest, ArcArchiveNamesThatArcWouldCutAreRefused) {
  write_file("F.TXT", "f");
  // In turn: a base name of 11 characters, a name with two dots, and an extension of four letters.
  for (const char* name : {"LIBRARY2024", "long.name.ARC", "Q.ARCX"}) {
    err_.clear();
    EXPECT_EQ(run_command({"pkarc", "a", name, "F.TXT"}), kCommandError) << name;
    EXPECT_EQ(err_, std::string("Archive name longer than 8.3 - ") + name + "\n");
  }
  // These are the shortened names under which the archive could otherwise have appeared.
  EXPECT_FALSE(exists("LIBRARY2.ARC"));
  EXPECT_FALSE(exists("long.nam"));
  // Exactly eight characters still fit, and .ARC is added.
  EXPECT_EQ(run_command({"pkarc", "a", "LIBRARY2", "F.TXT"}), kCommandOk) << err_;
  EXPECT_TRUE(exists("LIBRARY2.ARC"));
}

TEST_F(CommandTest, PackRefusesAMissingFile) {
  write_file("P4011", "part");
  for (const char* pack : {"pkzip -a CMOS P4011 S4011", "pkarc a CMOS P4011 S4011"}) {
    err_.clear();
    EXPECT_EQ(run_command_line(pack), kCommandError) << pack;
    EXPECT_EQ(err_, "File not found - S4011\n") << pack;
    // One missing file stops the whole command, so no archive holding just P4011 is left.
    EXPECT_FALSE(exists("CMOS.ZIP") || exists("CMOS.ARC")) << pack;
  }
}

TEST_F(CommandTest, ShellMetacharactersAreJustCharacters) {
  // Each name would do something in a shell or read as an option or pattern. They are passed as
  // word lists, since splitting a line at blanks would break "with space" in two.
  const std::vector<std::string> names = {"a;rm -rf x", "$(touch pwned)", "with space", "-d", "`id`|&>", "[x]*?"};
  write_file("x/precious", "keep");
  for (const std::string& n : names) write_file(n, "content of " + n);
  for (const std::string& n : names) {
    EXPECT_EQ(run_command({"COPY", n, n + ".copy"}), kCommandOk) << n;
    EXPECT_EQ(read_file(n + ".copy"), "content of " + n);
  }
  std::vector<std::string> pack = {"pkzip", "-a", "LIB"};
  pack.insert(pack.end(), names.begin(), names.end());
  ASSERT_EQ(run_command(pack), kCommandOk) << err_;
  // With the originals gone, the contents read below can only come from the archive.
  for (const std::string& n : names) std::filesystem::remove(n);
  std::vector<std::string> unpack = {"pkunzip", "-x", "LIB.ZIP"};
  unpack.insert(unpack.end(), names.begin(), names.end());
  ASSERT_EQ(run_command(unpack), kCommandOk) << err_;
  for (const std::string& n : names) EXPECT_EQ(read_file(n), "content of " + n) << n;
  EXPECT_EQ(run_command({"cp", names[0], names[1] + " 2"}), kCommandOk);
  EXPECT_EQ(read_file(names[1] + " 2"), "content of " + names[0]);
  // Had a shell seen the first two names, x would be deleted and a file called pwned created.
  EXPECT_EQ(read_file("x/precious"), "keep");
  EXPECT_FALSE(exists("pwned"));
}

TEST_F(CommandTest, OutsideProgramsGiveTheirStatus) {
  EXPECT_EQ(run_command({"true"}), 0);
  EXPECT_EQ(run_command({"false"}), 1);
  EXPECT_EQ(run_command({"TRUE"}), 0);  // DOS finds commands in any case
  // SIGTERM is 15, so the expected status is 143.
  EXPECT_EQ(run_command({"sh", "-c", "kill -TERM $$"}), 128 + SIGTERM);
  EXPECT_EQ(run_command({"no-such-program-here"}), kCommandNotFound);
  EXPECT_EQ(err_, "Bad command or file name - no-such-program-here\n");
  err_.clear();
  // A name with a drive or backslashes goes through the DOS path rules and not the search path,
  // but ends in the same status.
  EXPECT_EQ(run_command({"C:\\NO\\FILTER.EXE"}), kCommandNotFound);
  // The file has no execute permission: it is found but cannot be started, which gives 126 and not
  // 127.
  write_file("not-executable", "");
  EXPECT_EQ(run_command({"./not-executable"}), kCommandNotRun);
}

TEST_F(CommandTest, OutputOfOutsideProgramsReachesTheSink) {
  EXPECT_EQ(run_command({"sh", "-c", "printf 'Привет\\n'; printf 'плохо' >&2"}), 0);
  // The program writes UTF-8 and the sink receives cp866: six letters arrive as six bytes. The
  // stderr text has no final newline and must still be delivered.
  EXPECT_EQ(out_, "\x8F\xE0\xA8\xA2\xA5\xE2\n");
  EXPECT_EQ(err_, "\xAF\xAB\xAE\xE5\xAE");
}

// Without a sink the program writes straight to stdout, so our buffered text has to be flushed
// before it starts, or the two parts would come out in reverse order.
TEST_F(CommandTest, WithoutASinkOutsideProgramsWriteAfterOurOwnOutput) {
  set_console_sink(nullptr);
  ::testing::internal::CaptureStdout();
  con_printf("%s", "до "_cp866);  // still buffered when the program starts
  EXPECT_EQ(run_command({"printf", "после"}), 0);
  con_flush();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "до после");
}

}  // namespace
}  // namespace dos

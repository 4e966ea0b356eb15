/*
 * Checks the command-line parser by direct calls, and the rest by running the whole program
 * against a small component library made for each test. A test lays out the table, the archives
 * and an input file, runs the program, then compares the exit status, the log, the FIL file, the
 * table and the files left behind. Files the program writes are expected with CR LF line ends,
 * while captured console output has plain LF. Loops that run several cases in one test put the
 * files back before a run, because a run may change the table.
 */
#include "ktarc/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "dos/codepage.h"
#include "ktarc/testlib.h"
#include "machine/frontend/test_run.h"

namespace ktarc {
namespace {

namespace fs = std::filesystem;
using namespace dos::literals;
using test::kPrefixBlock;

// ---- The command line --------------------------------------------------------------------------------

CommandLine parse(std::vector<std::string> args, RunState& st) {
  // The parser starts at index 1, so without a program name in front the first real argument would
  // be passed over.
  args.insert(args.begin(), "ktarc");
  return parse_command_line(args, st);
}

// The parser overwrites only what the arguments name, so each group starts from a fresh RunState;
// the empty argument list shows the defaults left untouched.
TEST(KtarcCommandLine, DefaultsOptionsAndNames) {
  RunState none;
  EXPECT_EQ(parse({}, none).exit_status, std::nullopt);
  EXPECT_EQ(none.input_name, "KTARC");
  EXPECT_EQ(none.fil_name, "KTARC.FIL");
  EXPECT_FALSE(none.add_mode);
  EXPECT_EQ(none.unpack.program, "pkunzip");
  EXPECT_EQ(none.pack.program, "pkzip");

  // Two options, then three names: the first two fill the input and FIL names, and the third finds
  // no slot left and changes nothing.
  RunState st;
  EXPECT_EQ(parse({"-pkarc", "-a", "NEW.TXT", "OUT.FIL", "ignored"}, st).exit_status, std::nullopt);
  EXPECT_TRUE(st.add_mode);
  EXPECT_EQ(st.input_name, "NEW.TXT");
  EXPECT_EQ(st.fil_name, "OUT.FIL");
  EXPECT_EQ(st.unpack.program, "pkxarc");
  EXPECT_EQ(st.pack.program, "pkarc");

  RunState first;
  EXPECT_EQ(parse({"PARTS", "-a"}, first).exit_status, std::nullopt);  // the first name ends the options
  EXPECT_FALSE(first.add_mode);
  // The name loop takes whatever comes next, with or without a dash, so "-a" lands in the second
  // slot and becomes the FIL name.
  EXPECT_EQ(first.fil_name, "-a");
}

// Options are handled from left to right and the first one that ends the run decides: "-a -h -x"
// gives the help with status 0 and never reaches "-x", while "-x -h" is refused with status 1.
TEST(KtarcCommandLine, HelpAndRefusals) {
  // Spelled out instead of taken from kUsage, so that a change to the constant shows up here.
  const std::string usage = "V4.501 Usage:KTARC [-h][-pkarc] (-a [Inp_fil]) or (Input_file [FIL_file or KTARC.FIL])\n";
  struct Case {
    std::vector<std::string> args;
    // -1 stands for "no exit status, the run goes on"; the parser itself returns only 0 or 1.
    int status;
    std::string output;
  };
  // Switches match whole and in exact case, so "-A" and the beginning "-pk" are refused. A lone
  // "-" starts with a dash and therefore counts as a switch, not as a name.
  const Case cases[] = {
      {{"-h"}, 0,
       "-pkarc\t\t\tБерется компрессор PKARC (поумлчанию PKZIP);\n-a\t\t\tРежим добавления библиотеки;\n"_cp866 +
           usage},
      {{"-a", "-h", "-x"}, 0,
       "-pkarc\t\t\tБерется компрессор PKARC (поумлчанию PKZIP);\n-a\t\t\tРежим добавления библиотеки;\n"_cp866 +
           usage},
      {{"-x", "-h"}, 1, "Illegal switch [-x]\n" + usage},
      {{"-A"}, 1, "Illegal switch [-A]\n" + usage},
      {{"-pk"}, 1, "Illegal switch [-pk]\n" + usage},
      {{"-"}, 1, "Illegal switch [-]\n" + usage},
      {{"/home/me/library/components-wanted"}, -1, ""},  // names of any length
      {{"PARTS", "/home/me/library/boards/main-board.fil"}, -1, ""},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, since "-a" is stored even when a later "-h" ends the parse.
    RunState st;
    const CommandLine cl = parse(c.args, st);
    EXPECT_EQ(cl.exit_status.value_or(-1), c.status) << c.args[0];
    EXPECT_EQ(cl.output, c.output) << c.args[0];
  }
}

// ---- The program -----------------------------------------------------------------------------------------

// A library of two archives: CMOS with two components in the layout the add mode writes, DISCR with a
// five-word line that has power and no SYM name and one that has a SYM name and no power.
const std::string kCmosLines = " CMOS    4       K561LA7  P4011        (14=VCC,7=GND)             S4011       \r\n"
                               " CMOS    4       K561LE5  P4001        (14=VCC,7=GND)             S4001       \r\n";
const std::string kTable = "% test library\r\n" + kCmosLines +
                           "% discretes\r\n"
                           "DISCR 1 KT315 PKT315 (B,C,E)\r\n"
                           "DISCR 1 KT361 PKT361 SKT361\r\n";

class KtarcRun : public test::Library {
 protected:
  // `keys` is what gets typed at the title page and the form; when it runs out, the form sees Esc,
  // so an interactive run ends even with no keys given.
  frontend::RunResult ktarc(std::vector<std::string> args, const std::string& keys = "") {
    args.insert(args.begin(), KTARC_PROGRAM);
    return frontend::run_program(args, keys, {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + root()});
  }
  // The table, and the archives with every part and symbol file of it.
  void make_library(const std::string& zip_or_arc) {
    write_file("ROOT/LIB/KTARC.TBL", kTable);
    // Each file's content holds its own name, so a member extracted under the wrong name is
    // noticed.
    for (const char* f : {"P4011", "S4011", "P4001", "S4001", "PKT315", "PKT361", "SKT361"})
      write_file(f, std::string("content of ") + f + "\r\n");
    pack("CMOS" + zip_or_arc, {"P4011", "S4011", "P4001", "S4001"});
    pack("DISCR" + zip_or_arc, {"PKT315", "PKT361", "SKT361"});
    // The loose files must go once they are packed: extraction writes into this same directory,
    // and a leftover would pass for an extracted file.
    for (const char* f : {"P4011", "S4011", "P4001", "S4001", "PKT315", "PKT361", "SKT361"}) fs::remove(f);
  }
  std::string table() { return read_file("ROOT/LIB/KTARC.TBL"); }
};

// A name is compared as the whole input line: "K561LA7 " with its trailing blank is not K561LA7
// and is reported as not found.
TEST_F(KtarcRun, ExtractsTheComponentsOfTheDefaultInputFile) {
  make_library(".ZIP");
  write_file("KTARC", "% wanted\r\nK561LA7\r\nKT315\r\nNOPE\r\nKT361\r\nK561LA7 \r\n");
  write_file("P4011", "stale");  // replaced without a question
  const frontend::RunResult r = ktarc({});
  // A name missing from the table is noted in the FIL file only; it neither writes to the log nor
  // changes the exit status.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("KTARC.LOG"), "");
  // The FIL text starts after the first word found from offset 8 of the table line. In a padded
  // line offset 8 is the last blank of the type field, so everything from the gates on is kept. In
  // "DISCR 1 KT315 PKT315 (B,C,E)" offset 8 is the K of KT315, so that word is dropped and "PKT315
  // (B,C,E)" remains.
  EXPECT_EQ(read_file("KTARC.FIL"), kPrefixBlock +
                                        "4       K561LA7  P4011        (14=VCC,7=GND)             S4011       \r\n"
                                        "PKT315 (B,C,E)\r\n"
                                        "*** Can't find NOPE\r\n"
                                        "PKT361 SKT361\r\n"
                                        "*** Can't find K561LA7 \r\n");
  for (const char* f : {"P4011", "S4011", "PKT315", "PKT361", "SKT361"})
    EXPECT_EQ(read_file(f), std::string("content of ") + f + "\r\n") << f;
  // K561LE5 shares CMOS.ZIP with K561LA7 but was not asked for; the command names just the two
  // members wanted.
  EXPECT_FALSE(exists("P4001") || exists("S4001"));
  // KT315 has no SYM name: the shown command keeps the blank after PKT315, while the words
  // actually run leave the empty name out. The names not found start no archiver.
  EXPECT_EQ(r.out,
            "pkunzip -x \\LIB\\CMOS.ZIP P4011 S4011\n  inflating: P4011\n  inflating: S4011\n"
            "pkunzip -x \\LIB\\DISCR.ZIP PKT315 \n  inflating: PKT315\n"
            "pkunzip -x \\LIB\\DISCR.ZIP PKT361 SKT361\n  inflating: PKT361\n  inflating: SKT361\n");
}

TEST_F(KtarcRun, PkarcExtractsFromArcArchivesIntoTheNamedFilFile) {
  make_library(".ARC");
  write_file("PARTS", "K561LE5\r\n");
  const frontend::RunResult r = ktarc({"-pkarc", "PARTS", "OUT.FIL"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("OUT.FIL"),
            kPrefixBlock + "4       K561LE5  P4001        (14=VCC,7=GND)             S4001       \r\n");
  EXPECT_FALSE(exists("KTARC.FIL"));
  EXPECT_EQ(read_file("P4001"), "content of P4001\r\n");
  EXPECT_EQ(read_file("S4001"), "content of S4001\r\n");
  // Just the first line is compared, the command as KTARC shows it; what follows is the archiver's
  // own output.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "pkxarc -x \\LIB\\CMOS.ARC P4001 S4001\n");
}

TEST_F(KtarcRun, AbsolutePathsOfAnyLengthNameTheFiles) {
  make_library(".ZIP");
  const fs::path dir = fs::current_path() / "home" / "me" / "boards";
  fs::create_directories(dir);
  write_file("home/me/boards/PARTS", "K561LE5\r\n");
  const std::string fil = (dir / "MAIN-BOARD-COMPONENTS.FIL").string();
  const frontend::RunResult r = ktarc({(dir / "PARTS").string(), fil});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("KTARC.LOG"), "");
  EXPECT_EQ(read_file("home/me/boards/MAIN-BOARD-COMPONENTS.FIL"),
            kPrefixBlock + "4       K561LE5  P4001        (14=VCC,7=GND)             S4001       \r\n");
}

TEST_F(KtarcRun, AllUnknownNamesGiveTheBlockAndOneLineEach) {
  make_library(".ZIP");
  // Three names, none in the table: one in the wrong case, one with a blank inside, and an empty
  // line, which in extract mode is looked up as an empty name and not skipped.
  write_file("KTARC", "k561la7\r\nKT 315\r\n\r\n");
  const frontend::RunResult r = ktarc({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("KTARC.FIL"),
            kPrefixBlock + "*** Can't find k561la7\r\n*** Can't find KT 315\r\n*** Can't find \r\n");
  EXPECT_EQ(read_file("KTARC.LOG"), "");
  EXPECT_EQ(r.out, "");
}

TEST_F(KtarcRun, ATableOf2000ComponentsLoadsAndOneMoreStopsTheRun) {
  make_library(".ZIP");
  std::string lines;
  // A comment before each component makes 4000 lines but 2000 index entries, which shows that
  // comments take up no slot.
  for (int k = 1; k <= 2000; ++k) lines += "% note\r\nCMOS 4 K" + std::to_string(k) + " P4011 S4011\r\n";
  write_file("ROOT/LIB/KTARC.TBL", lines);
  // The last component is asked for, so the final slot of the index must be usable as well as
  // accepted.
  write_file("KTARC", "K2000\r\n");
  frontend::RunResult r = ktarc({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("KTARC.FIL"), kPrefixBlock + "P4011 S4011\r\n");
  EXPECT_EQ(read_file("P4011"), "content of P4011\r\n");

  write_file("ROOT/LIB/KTARC.TBL", lines + "CMOS 4 K2001 P4011 S4011\r\n");
  r = ktarc({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file("KTARC.LOG"), "Load_REK: Превышен размер компонентов в ARC-файле [2000]\r\n"_cp866);
  // The new FIL file is already open when the index overflows, but the run returns before the
  // commit, so the result of the first run stays in place.
  EXPECT_EQ(read_file("KTARC.FIL"), kPrefixBlock + "P4011 S4011\r\n");  // the old one, as it was
}

// Packs P4011 and S4011 (and PKT315, SKT315) from an Inp_fil file with -a or -pkarc -a.
class AddFromFile : public KtarcRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(AddFromFile, PacksTheFilesAndAppendsTheLinesInThePlaceOfTheEndMark) {
  const std::string ext = GetParam();
  // The end mark must disappear: the first new line is written where it stood, and a mark left in
  // the middle would hide the lines after it from a reader.
  write_file("ROOT/LIB/KTARC.TBL", kTable + "\x1A");
  for (const char* f : {"P4011", "S4011", "PKT315", "SKT315"}) write_file(f, f);
  // Covers six words with a 14-character REK name, a blank line that adds nothing, and a tab as
  // separator. The last line has five words, and its fifth does not start with "(", so SKT315 is
  // the SYM name and the power stays empty.
  write_file("NEW.TXT",
             "% new parts\r\n"
             "CMOS 4 K561LA7ABCDEFG P4011 (14=VCC,7=GND) S4011\r\n"
             "\r\n"
             "DISCR\t1 KT315 PKT315 SKT315\r\n");
  std::vector<std::string> args = {"-a", "NEW.TXT"};
  if (ext == ".ARC") args.insert(args.begin(), "-pkarc");
  const frontend::RunResult r = ktarc(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("KTARC.LOG"), "");
  // The REK name is cut to 8; the power column stays blank without power.
  EXPECT_EQ(table(), kTable +
                         " CMOS    4       K561LA7A P4011        (14=VCC,7=GND)             S4011       \r\n"
                         " DISCR   1       KT315    PKT315       " + std::string(26, ' ') + " SKT315      \r\n");
  EXPECT_EQ(members("CMOS" + ext), (std::vector<std::string>{"P4011", "S4011"}));
  EXPECT_EQ(members("DISCR" + ext), (std::vector<std::string>{"PKT315", "SKT315"}));
  EXPECT_EQ(read_file("P4011"), "P4011");  // packing leaves the files
}

// Both archivers must give the same table lines, since a line holds nothing about the archiver
// used; only the archive's extension differs.
INSTANTIATE_TEST_SUITE_P(Archivers, AddFromFile, ::testing::Values(".ZIP", ".ARC"));

// A new line never joins a last table line that lacks its line end, also when an end mark follows it.
TEST_F(KtarcRun, AddingEndsALastTableLineWithoutItsLineEnd) {
  const std::string last = "DISCR 1 KT361 PKT361 SKT361";
  const std::string added = " CMOS    4       K561LE5  P4001        " + std::string(26, ' ') + " S4001       \r\n";
  // The end mark is not part of the text, so in both cases the last character read is the 1 of
  // SKT361 and a line end is owed before the new line.
  for (const std::string& end : {std::string(), std::string("\x1A")}) {
    write_file("ROOT/LIB/KTARC.TBL", last + end);
    for (const char* f : {"P4001", "S4001"}) write_file(f, f);
    write_file("NEW.TXT", "CMOS 4 K561LE5 P4001 S4001\r\n");
    const frontend::RunResult r = ktarc({"-a", "NEW.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The size printed on failure tells the cases apart: 0 without the end mark, 1 with it.
    EXPECT_EQ(table(), last + "\r\n" + added) << end.size();
  }
  // A table that ends with its line end, or is empty, gets the line as it stands.
  for (const std::string& before : {std::string(), last + "\r\n"}) {
    // With an empty table no last character is ever read, so no line end is put in front;
    // otherwise the table would begin with a blank line.
    write_file("ROOT/LIB/KTARC.TBL", before);
    write_file("NEW.TXT", "CMOS 4 K561LE5 P4001 S4001\r\n");
    EXPECT_EQ(ktarc({"-a", "NEW.TXT"}).status, 0);
    EXPECT_EQ(table(), before + added);
  }
}

TEST_F(KtarcRun, InteractiveAddEndsAtExitOrEscWithTheEndMark) {
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    std::string what;
  };
  // The first key of each input is the title page's.
  const Case cases[] = {
      {{"-a"}, " exit\r", "exit in the first field"},
      {{"-a"}, " cmos\r4\rexit\r", "exit in the REK-name field: the fields typed before it are not stored"},
      {{"-a"}, "", "Esc at the end of the input"},
      // The default input name is no Inp_fil name: the form is shown, the file KTARC is not read.
      {{"-a", "KTARC"}, "", "-a KTARC"},
  };
  for (const Case& c : cases) {
    write_file("ROOT/LIB/KTARC.TBL", kTable);
    write_file("P4011", "part");
    write_file("S4011", "symbol");
    // A valid component line on purpose: if "-a KTARC" read this file instead of showing the form,
    // the table would gain a line and CMOS.ZIP would appear.
    write_file("KTARC", "CMOS 4 K561LA7 P4011 S4011\r\n");
    const frontend::RunResult r = ktarc(c.args, c.keys);
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    // Leaving the form adds the end mark and nothing else, whichever field was active.
    EXPECT_EQ(table(), kTable + "\x1A") << c.what;
    EXPECT_EQ(read_file("KTARC.LOG"), "") << c.what;
    EXPECT_FALSE(exists("ROOT/LIB/CMOS.ZIP")) << c.what;
  }
}

TEST_F(KtarcRun, EveryFailureHasItsMessageAndStatus1) {
  struct Case {
    std::string what;
    std::function<void()> setup;
    std::vector<std::string> args;
    std::string log;
  };
  const std::string system_tail = "LIB     \\LIB\\\r\n";
  // The keyword must match exactly: neither "lib" nor "LIBRARY" serves as LIB. The last case
  // removes the whole folder, because in add mode a missing table in an existing folder is no
  // error and counts as empty.
  const Case cases[] = {
      {"LIB key", [&] { system_file("lib     \\LIB\\\r\nLIBRARY \\LIB\\\r\n"); }, {},
       "В файле 'ZAVRDRV.SYS' нет ключевого слова 'LIB'\r\n"_cp866},
      {"Input_file", [] {}, {"PARTS"}, "Can't open Input_file [PARTS]\r\n"},
      {"Spec_file", [&] { fs::remove("ROOT/LIB/KTARC.TBL"); }, {}, "Can't open Spec_file [\\LIB\\KTARC.TBL]\r\n"},
      {"FIL_file", [] {}, {"KTARC", "NODIR\\X.FIL"}, "Can't open FIL_file [NODIR\\X.FIL]\r\n"},
      {"FIL_file is the input", [] {}, {"KTARC", ".\\ktarc"},
       "FIL_file [.\\ktarc] is one of the input files; not written\r\n"},
      {"FIL_file is the log", [] {}, {"KTARC", "ktarc.log"}, "FIL_file [ktarc.log] is the log; not written\r\n"},
      {"Inp_fil", [] {}, {"-a", "NEW.TXT"}, "Can't open Inp_fil_file [NEW.TXT]\r\n"},
      // Each line read would be appended again, for ever.
      {"Inp_fil is the table", [] {}, {"-a", "\\lib\\ktarc.tbl"},
       "Inp_fil_file [\\lib\\ktarc.tbl] is the component table; not read\r\n"},
      {"Spec_file in add mode", [&] { fs::remove_all("ROOT/LIB"); }, {"-a", "KTARC"},
       "Can't open Spec_file [\\LIB\\KTARC.TBL]\r\n"},
  };
  for (const Case& c : cases) {
    // The standard library is rebuilt before each setup, which then breaks one thing; a file
    // removed by one case is back for the next.
    fs::create_directories("ROOT/LIB");
    write_file("ROOT/LIB/KTARC.TBL", kTable);
    write_file("KTARC", "K561LA7\r\n");
    system_file(system_tail);
    c.setup();
    const frontend::RunResult r = ktarc(c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(read_file("KTARC.LOG"), c.log) << c.what;
    // Some setups remove the table; wherever it still exists, a failed run must have left it as it
    // was.
    if (exists("ROOT/LIB/KTARC.TBL")) {
      EXPECT_EQ(table(), kTable) << c.what;
    }
  }
  // The case with FIL name ".\ktarc" would have replaced this input if the two spellings were not
  // recognised as one file.
  EXPECT_EQ(read_file("KTARC"), "K561LA7\r\n");

  fs::remove("KTARC.LOG");
  // A directory in the place of the log makes opening it fail. With no log to write to, the
  // message goes to the console and the run ends before any mode starts.
  fs::create_directory("KTARC.LOG");
  const frontend::RunResult r = ktarc({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Can't open Error File [KTARC.ERR]\n");
}

TEST_F(KtarcRun, AnOldFilFileSurvivesEveryRunThatDoesNotWriteItWhole) {
  make_library(".ZIP");
  // The cases below swap KTARC.TBL for the oversized table, so the normal one is kept aside to
  // copy back.
  fs::copy_file("ROOT/LIB/KTARC.TBL", "ROOT/LIB/KTARC.TBL.KEPT");
  std::string many;
  for (int k = 1; k <= 2001; ++k) many += "CMOS 4 K" + std::to_string(k) + " P4011 S4011\r\n";
  write_file("ROOT/LIB/MANY.TBL", many);
  const std::string old = "an old FIL file";
  write_file("KTARC.FIL", old);
  write_file("KTARC", "K561LA7\r\n");
  // Nobody reads this pipe, so the open must be refused at once; a plain blocking open for writing
  // would wait for a reader and hang the test.
  ASSERT_EQ(mkfifo("PIPE", 0600), 0);
  // This device can be opened but takes no data, so the failure shows only when the FIL file is
  // closed or committed.
  make_device("FULL");
  struct Case {
    std::vector<std::string> args;
    bool many;  // the table of 2001 components
    std::string log;
  };
  const Case cases[] = {
      {{}, true, "Load_REK: Превышен размер компонентов в ARC-файле [2000]\r\n"_cp866},
      {{"KTARC", "/dev/null"}, true, "Load_REK: Превышен размер компонентов в ARC-файле [2000]\r\n"_cp866},
      {{"KTARC", "PIPE"}, false, "Can't open FIL_file [PIPE]: no process reads it\r\n"},
      {{"KTARC", "FULL"}, false, "Can't write FIL_file [FULL]\r\n"},
  };
  for (const Case& c : cases) {
    fs::copy_file(c.many ? "ROOT/LIB/MANY.TBL" : "ROOT/LIB/KTARC.TBL.KEPT", "ROOT/LIB/KTARC.TBL",
                  fs::copy_options::overwrite_existing);
    const frontend::RunResult r = ktarc(c.args);
    EXPECT_EQ(r.status, 1) << c.log;
    EXPECT_EQ(read_file("KTARC.LOG"), c.log);
    // Holds also for the cases that name another FIL file: the default one must not be touched
    // then.
    EXPECT_EQ(read_file("KTARC.FIL"), old) << c.log;
  }
  EXPECT_TRUE(is_device("FULL"));
  // 1 and 3 are the device numbers of /dev/null on Linux; a run that replaced its output by a new
  // file would leave an ordinary file here.
  EXPECT_TRUE(is_device("/dev/null", 1, 3));
  // An input named like the log is not emptied as the log.
  write_file("KTARC.LOG", "K561LA7\r\n");
  // The log is opened before the input is read, and opening it would empty the file; it is given
  // the input name so that it can refuse.
  const frontend::RunResult r = ktarc({"KTARC.LOG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Can't open Error File [KTARC.ERR]: it is one of the files of this run\n");
  EXPECT_EQ(read_file("KTARC.LOG"), "K561LA7\r\n");
  EXPECT_EQ(read_file("KTARC.FIL"), old);
}

TEST_F(KtarcRun, AnExtractedMemberThatIsADeviceIsWrittenInPlace) {
  make_library(".ZIP");
  make_device("P4011");
  write_file("KTARC", "K561LA7\r\n");
  const frontend::RunResult r = ktarc({});
  // One member that cannot be written fails the component, yet the archiver goes on to the next
  // member, so S4011 is still extracted.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file("KTARC.LOG"), "Component [K561LA7]: pkunzip ended with status 1\r\n");
  EXPECT_TRUE(r.err.find("Cannot write P4011: No space left on device") != std::string::npos) << r.err;
  EXPECT_TRUE(is_device("P4011"));
  EXPECT_EQ(read_file("S4011"), "content of S4011\r\n");
  // Neither a temporary nor a scratch folder is left.
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"KTARC", "KTARC.FIL", "KTARC.LOG", "P4011", "ROOT", "S4011"}));
}

TEST_F(KtarcRun, AFailedArchiverIsLoggedAndTheRunGoesOn) {
  make_library(".ZIP");
  // TTL.ZIP does not exist; CMOS.ZIP lacks S4011.
  write_file("ROOT/LIB/KTARC.TBL", "TTL 4 K155LA3 P7400 S7400\r\nCMOS 4 K561LA7 P4011 S4011\r\nDISCR 1 KT361 PKT361 SKT361\r\n");
  // The complete archive is removed first, so that the new CMOS.ZIP holds P4011 alone.
  fs::remove("ROOT/LIB/CMOS.ZIP");
  write_file("P4011", "part");
  pack("CMOS.ZIP", {"P4011"});
  fs::remove("P4011");
  write_file("KTARC", "K155LA3\r\nK561LA7\r\nKT361\r\n");
  const frontend::RunResult r = ktarc({});
  EXPECT_EQ(r.status, 1);
  // The archiver's own status reaches the log unchanged: 1 for an archive that is not there, 11
  // for a member that the archive lacks.
  EXPECT_EQ(read_file("KTARC.LOG"),
            "Component [K155LA3]: pkunzip ended with status 1\r\nComponent [K561LA7]: pkunzip ended with status 11\r\n");
  // A component's FIL line is written before its archiver runs, so the two that failed have their
  // lines too.
  EXPECT_EQ(read_file("KTARC.FIL"), kPrefixBlock + "P7400 S7400\r\nP4011 S4011\r\nPKT361 SKT361\r\n");
  EXPECT_EQ(read_file("P4011"), "part");
  EXPECT_EQ(read_file("SKT361"), "content of SKT361\r\n");
}

// One bad name of each kind: a path to the parent folder, a drive letter in the type, a wildcard,
// and in add mode an absolute path with forward slashes.
TEST_F(KtarcRun, NamesReachingOutsideAreRefused) {
  make_library(".ZIP");
  write_file("ROOT/LIB/KTARC.TBL",
             "CMOS 4 BAD1 ..\\P4011 S4011\r\nC:\\X 4 BAD2 P4011 S4011\r\nCMOS 4 BAD3 P4011 *.*\r\n");
  write_file("KTARC", "BAD1\r\nBAD2\r\nBAD3\r\n");
  frontend::RunResult r = ktarc({});
  EXPECT_EQ(r.status, 1);
  const std::string outside = "reaches outside the library or the current directory\r\n";
  EXPECT_EQ(read_file("KTARC.LOG"), "Component [BAD1] refused: PRT name [..\\P4011] " + outside +
                                        "Component [BAD2] refused: type [C:\\X] " + outside +
                                        "Component [BAD3] refused: SYM name [*.*] holds a wildcard\r\n");
  // The FIL line comes before the refusal check, so refused components are still listed; the
  // refusal only keeps the archiver from running.
  EXPECT_EQ(read_file("KTARC.FIL"), kPrefixBlock + "..\\P4011 S4011\r\nP4011 S4011\r\nP4011 *.*\r\n");
  // No archiver ran; the log's messages are shown again after the screen.
  EXPECT_EQ(r.out, "Component [BAD1] refused: PRT name [..\\P4011] reaches outside the library or the current directory\n"
                   "Component [BAD2] refused: type [C:\\X] reaches outside the library or the current directory\n"
                   "Component [BAD3] refused: SYM name [*.*] holds a wildcard\n");

  write_file("ROOT/LIB/KTARC.TBL", kTable);
  write_file("P4011", "part");
  write_file("NEW.TXT", "CMOS 4 K1 ..\\P4011 S4011\r\nCMOS 4 K2 P4011 /tmp/S4011\r\n");
  r = ktarc({"-a", "NEW.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file("KTARC.LOG"), "Component [K1] refused: PRT name [..\\P4011] " + outside +
                                        "Component [K2] refused: SYM name [/tmp/S4011] " + outside);
  // A refused component is neither packed nor appended, and input from a file adds no end mark, so
  // the table is unchanged to the byte.
  EXPECT_EQ(table(), kTable);
}

TEST_F(KtarcRun, OverlongLinesAndWordsAreSkippedWithANote) {
  make_library(".ZIP");
  // 24 characters and 130 more make 154, over the limit of 149. The skipped line leaves LONG out
  // of the index, so the lookup below does not find it.
  write_file("ROOT/LIB/KTARC.TBL", kTable + "CMOS 4 LONG P4011 S4011 " + std::string(130, 'x') + "\r\n");
  write_file("KTARC", "LONG\r\n");
  frontend::RunResult r = ktarc({});
  // A table line that cannot be used is only noted; it does not fail the run, unlike an unusable
  // line of the input file further down.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file("KTARC.LOG"), "Line 7 of [\\LIB\\KTARC.TBL]: longer than 149 characters; skipped\r\n");
  EXPECT_EQ(read_file("KTARC.FIL"), kPrefixBlock + "*** Can't find LONG\r\n");

  // A name asked for that cannot be read is a failure of the run.
  write_file("KTARC", std::string(150, 'N') + "\r\nKT361\r\n");
  r = ktarc({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file("KTARC.LOG"), "Line 7 of [\\LIB\\KTARC.TBL]: longer than 149 characters; skipped\r\n"
                                    "Line 1 of [KTARC]: longer than 149 characters; skipped\r\n");
  EXPECT_EQ(read_file("KTARC.FIL"), kPrefixBlock + "PKT361 SKT361\r\n");

  write_file("ROOT/LIB/KTARC.TBL", kTable);
  write_file("P4011", "part");
  write_file("S4011", "sym");
  // The brackets count as part of the word: 29 and 2 make 31 characters, over the limit of 29. The
  // second line is good and must be added although the run ends with status 1.
  write_file("NEW.TXT", "CMOS 4 K1 P4011 (" + std::string(29, 'V') + ") S4011\r\nCMOS 4 K2 P4011 S4011\r\n");
  r = ktarc({"-a", "NEW.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file("KTARC.LOG"), "Line 1 of [NEW.TXT]: a word longer than 29 characters; skipped\r\n");
  EXPECT_EQ(table(), kTable + " CMOS    4       K2       P4011        " + std::string(26, ' ') + " S4011       \r\n");
}

TEST_F(KtarcRun, AFailedPackAddsNoLine) {
  write_file("ROOT/LIB/KTARC.TBL", kTable);
  write_file("P4011", "part");
  // S4011 is never created, so the archiver fails. The table line is written only after the
  // archiver succeeds, which keeps the table from listing a component whose files were not packed.
  write_file("NEW.TXT", "CMOS 4 K561LA7 P4011 S4011\r\n");
  const frontend::RunResult r = ktarc({"-a", "NEW.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file("KTARC.LOG"), "Component [K561LA7]: pkzip ended with status 1; not added\r\n");
  EXPECT_EQ(table(), kTable);
  EXPECT_EQ(r.err, "File not found - S4011\n");
}

}  // namespace
}  // namespace ktarc

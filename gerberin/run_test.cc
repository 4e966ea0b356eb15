// zavr-import as a program: what it writes, what it says, and that a refused run writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos/testing_tempdir.h"
#include "machine/frontend/test_run.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGood = "%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX0Y0D03*\nX10000Y5000D03*\nM02*\n";
constexpr const char* kUsage = "usage: zavr-import FILES... -o BOARD.PLT [-s SLIDE.SLD] [--unit UM]\n";

class ImportProgram : public dos::testing::TempDirTest {
 protected:
  frontend::RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), IMPORT_PROGRAM);
    return frontend::run_program(args, "", {});
  }
};

TEST_F(ImportProgram, WritesThePlotAndItsSlideAndReports) {
  write_file("top.gbr", kGood);
  const frontend::RunResult r = run({"top.gbr", "-o", "out/B.PLT"});
  fs::create_directories("out");
  const frontend::RunResult again = run({"top.gbr", "-o", "out/B.PLT"});
  EXPECT_NE(r.status, 0);  // the folder was not there
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(fs::exists("out/B.PLT"));
  EXPECT_TRUE(fs::exists("out/B.SLD"));
  // The made slide: the pad of 0.2 mm in 1 micrometre DBU, then 71 empty lines.
  const std::string slide = read_file("out/B.SLD");
  EXPECT_TRUE(slide.starts_with("1 200 200 1 1 0 0 0 0 0 0 0.000000\r\n")) << slide.substr(0, 80);
  EXPECT_NE(again.out.find("DBU: 1 micrometres"), std::string::npos) << again.out;
  // The unit is not the configuration's: the report says where the programs that read the plot take it.
  EXPECT_NE(again.out.find("DBU: 1 micrometres (set it as the input unit, line 13 of KTPHOTO.CFP, before the plot "
                           "is converted, viewed or exported)\n"),
            std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("slide: out/B.SLD\n"), std::string::npos);

  // With the slide given, none is written.
  fs::remove("out/B.SLD");
  const frontend::RunResult matched = run({"top.gbr", "-o", "out/B.PLT", "-s", "out/../out/B.PLT.SLD"});
  EXPECT_EQ(matched.status, 1);  // no such slide
  write_file("GIVEN.SLD", slide);
  ASSERT_EQ(run({"top.gbr", "-s", "GIVEN.SLD", "-o", "out/B.PLT"}).status, 0);
  EXPECT_FALSE(fs::exists("out/B.SLD"));
}

TEST_F(ImportProgram, RefusesWithTheFileLineAndReasonAndWritesNothing) {
  write_file("top.gbr", kGood);
  write_file("bad.gbr", "%FSLAX33Y33*%\n%MOMM*%\nD11*\nM02*\n");
  write_file("notes.txt", "hello\nworld\n");
  write_file("bad.drl", "M48\nMETRIC\n%\nT3\nM30\n");
  ASSERT_EQ(mkfifo("fifo.gbr", 0600), 0);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"top.gbr", "bad.gbr", "-o", "B.PLT"}, "zavr-import: bad.gbr:3: the aperture D11 is not defined\n"},
      {{"notes.txt", "-o", "B.PLT"}, "zavr-import: notes.txt:1: neither a Gerber nor an Excellon file\n"},
      {{"top.gbr", "bad.drl", "-o", "B.PLT"}, "zavr-import: bad.drl:4: the tool T3 is not defined\n"},
      {{"missing.gbr", "-o", "B.PLT"}, "zavr-import: missing.gbr: cannot be read\n"},
      // Only regular files are read: a device never ends, a FIFO nobody writes is never waited for.
      {{"/dev/zero", "-o", "B.PLT"}, "zavr-import: /dev/zero: cannot be read\n"},
      {{"top.gbr", "-s", "/dev/zero", "-o", "B.PLT"}, "zavr-import: /dev/zero: cannot be read\n"},
      {{"fifo.gbr", "-o", "B.PLT"}, "zavr-import: fifo.gbr: cannot be read\n"},
      {{"top.gbr", "-o", "B.PLT", "--unit", "0.05"},
       "zavr-import: the board is 10.200 x 5.200 mm (slots up to 0.000 mm); at 0.05 micrometres a DBU the largest is "
       "3.000 x 3.000 mm (slots up to 0.013 mm)\n"},
      // The slide made beside the plot would take the plot's own name and replace it.
      {{"top.gbr", "-o", "B.SLD"}, "zavr-import: B.SLD: the slide made beside the plot would have the plot's own name\n"},
      {{"top.gbr"}, kUsage},
      {{"-o", "B.PLT"}, kUsage},
      {{"top.gbr", "-o"}, kUsage},
      {{"top.gbr", "-o", "B.PLT", "--unit", "fine"}, kUsage},
      {{"top.gbr", "-o", "B.PLT", "-x"}, kUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const frontend::RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists("B.PLT"));
    EXPECT_FALSE(fs::exists("B.SLD"));
  }
}

// Old outputs stay byte for byte when a run fails, and a device output is written in place: a device
// that refuses the plot leaves the old slide, and is still the device.
TEST_F(ImportProgram, OldOutputsAndADeviceSurviveARunThatDoesNotEndWell) {
  write_file("top.gbr", kGood);
  write_file("bad.gbr", "%FSLAX33Y33*%\n%MOMM*%\nD11*\nM02*\n");
  write_file("B.PLT", "old plot");
  write_file("B.SLD", "old slide");
  EXPECT_EQ(run({"top.gbr", "bad.gbr", "-o", "B.PLT"}).status, 1);
  EXPECT_EQ(read_file("B.PLT"), "old plot");
  EXPECT_EQ(read_file("B.SLD"), "old slide");
  make_device("FULL");
  write_file("FULL.SLD", "old slide");
  const frontend::RunResult r = run({"top.gbr", "-o", "FULL"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zavr-import: FULL: No space left on device\n");
  EXPECT_TRUE(is_device("FULL"));
  EXPECT_EQ(read_file("FULL.SLD"), "old slide");
  EXPECT_EQ(names_in("."), (std::vector<std::string>{"B.PLT", "B.SLD", "FULL", "FULL.SLD", "bad.gbr", "top.gbr"}));
}

// An output that is one of the inputs (its name, a link to it, or the slide made beside the plot) is
// refused before anything is written, and the input stays as it was.
TEST_F(ImportProgram, AnInputIsNeverAnOutput) {
  write_file("top.gbr", kGood);
  fs::create_symlink("top.gbr", "link.gbr");
  write_file("B.SLD", kGood);  // a Gerber file named like the slide made beside B.PLT
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"top.gbr", "-o", "top.gbr"}, "zavr-import: top.gbr: it is one of the files of this run\n"},
      {{"top.gbr", "-o", "./link.gbr"}, "zavr-import: ./link.gbr: it is one of the files of this run\n"},
      {{"B.SLD", "-o", "B.PLT"}, "zavr-import: B.SLD: it is one of the files of this run\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const frontend::RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file("top.gbr"), kGood);
    EXPECT_EQ(read_file("B.SLD"), kGood);
    EXPECT_FALSE(fs::exists("B.PLT"));
  }
}

}  // namespace

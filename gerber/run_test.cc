#include "gerber/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos/testing_tempdir.h"
#include "ktphoto/slide.h"
#include "plot/plot.h"

namespace gerber {
namespace {

class ZavrGerber : public dos::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    set_env("ZAVR_ROOT", (dir_ / "root").string());  // no ZAVRDRV.SYS: the defaults and the built-in font
    set_env("SOURCE_DATE_EPOCH", "0");
  }
  // A plot with layers TOP (pen 1), DRILL (pen 2) and EMPTY (pen 3), a line on TOP and a hole on DRILL.
  void write_plot(const std::string& name, int flash_aperture = 33) {
    std::vector<uint8_t> bytes;
    {
      plot::ByteSink sink(bytes);
      const std::vector<plot::PltLayer> layers{plot::PltLayer::make("TOP", 1, 1), plot::PltLayer::make("DRILL", 2, 2),
                                               plot::PltLayer::make("EMPTY", 3, 3)};
      plot::PltHeader h{plot::kMagic, 4, 0, 0, 400, 400, 0, 0, 3, 0};
      plot::write_header(sink, h, layers);
      plot::write_record(sink, plot::make_line(10, 0, 0, 40, 0));
      plot::write_record(sink, plot::make_pen(2));
      plot::write_record(sink, plot::make_flash(static_cast<uint8_t>(flash_aperture), 40, 40));
    }
    write_file(name, std::string(bytes.begin(), bytes.end()));
  }
  int run(std::vector<std::string> args) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int status = run_zavr_gerber(args);
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }
  std::vector<std::string> files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string out, err;
};

TEST_F(ZavrGerber, OneFilePerLayerWithSomethingToDrawTheDrillFilesAndTheJob) {
  write_plot("BOARD.PLT");
  ASSERT_EQ(run({"BOARD.PLT", "-o", "fab/out"}), 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "TOP\tCopper,L1,Top\tTOP.gbr\nDRILL\tDrill\tBOARD-PTH.drl, BOARD-NPTH.drl\n"
                 "EMPTY\tOther,EMPTY\t- (nothing to draw)\n");
  EXPECT_EQ(files("fab/out"), (std::vector<std::string>{"BOARD-NPTH.drl", "BOARD.gbrjob", "TOP.gbr"}));
  // The hole has no copper pad under it: not plated.
  EXPECT_EQ(read_file("fab/out/BOARD-NPTH.drl"),
            "M48\n; #@! TF.GenerationSoftware,ZAVR,zavr-gerber,1.0.0\n; #@! TF.CreationDate,1970-01-01T00:00:00+00:00\n"
            "; #@! TF.SameCoordinates,BOARD\n; #@! TF.Part,Single\n; #@! TF.FileFunction,NonPlated,1,2,NPTH\n"
            "; #@! TF.FilePolarity,Positive\n; FORMAT={-:-/ absolute / metric / decimal}\n; FILE_FORMAT=3:3\n"
            "METRIC\nT1C0.250\n%\nG90\nG05\nT1\nX1.000Y1.000\nM30\n");
  EXPECT_EQ(read_file("fab/out/BOARD.gbrjob"),
            "{\n"
            "  \"Header\": {\n"
            "    \"GenerationSoftware\": {\"Vendor\": \"ZAVR\", \"Application\": \"zavr-gerber\", \"Version\": \"1.0.0\"},\n"
            "    \"CreationDate\": \"1970-01-01T00:00:00+00:00\"\n"
            "  },\n"
            "  \"GeneralSpecs\": {\n"
            "    \"ProjectId\": {\"Name\": \"BOARD\"},\n"
            "    \"Size\": {\"X\": 10.000, \"Y\": 10.000},\n"
            "    \"LayerNumber\": 1\n"
            "  },\n"
            "  \"FilesAttributes\": [\n"
            "    {\"Path\": \"TOP.gbr\", \"FileFunction\": \"Copper,L1,Top\", \"FilePolarity\": \"Positive\"},\n"
            "    {\"Path\": \"BOARD-NPTH.drl\", \"FileFunction\": \"NonPlated,1,2,NPTH\", \"FilePolarity\": \"Positive\"}\n"
            "  ]\n"
            "}\n");
  const std::string top = read_file("fab/out/TOP.gbr");
  EXPECT_NE(top.find("%ADD10C,0.250000*%\nD10*\nX0Y0D02*\nX1000000Y0D01*\nM02*\n"), std::string::npos) << top;
}

TEST_F(ZavrGerber, AMissingApertureIsNotedAndTheRunGoesOn) {
  write_plot("BOARD.PLT", 99);
  ASSERT_EQ(run({"BOARD.PLT"}), 0);
  EXPECT_EQ(err, "zavr-gerber: FLASH of aperture 99 at (40, 40): the slide holds no such aperture; left out\n");
  EXPECT_EQ(files("."), (std::vector<std::string>{"BOARD.PLT", "BOARD.gbrjob", "TOP.gbr"}));
}

TEST_F(ZavrGerber, TheUserMapsLayersBySwitchAndByFile) {
  write_plot("BOARD.PLT");
  write_file("LAYERS.MAP", "# fab layers\nempty=profile\ntop=copper-bottom\n");
  ASSERT_EQ(run({"BOARD.PLT", "-m", "LAYERS.MAP", "-l", "TOP=mask-top", "-l", "drill=other"}), 0) << err;
  // The drill flash on DRILL, now Other, is drawn nowhere: it is a hole all the same.
  EXPECT_EQ(out, "TOP\tSoldermask,Top\tTOP.gbr\nDRILL\tOther,DRILL\t- (nothing to draw)\nEMPTY\tProfile,NP\t- (nothing to draw)\n");
  EXPECT_TRUE(exists("BOARD-NPTH.drl"));
  EXPECT_NE(read_file("TOP.gbr").find("%TF.FilePolarity,Negative*%"), std::string::npos);
  // A profile sets the board's size in the job file: TOP's line runs 1 mm along X.
  ASSERT_EQ(run({"BOARD.PLT", "-l", "TOP=profile", "-o", "p"}), 0) << err;
  EXPECT_NE(read_file("p/BOARD.gbrjob").find("\"Size\": {\"X\": 1.000, \"Y\": 0.000}"), std::string::npos);
  write_file("BAD.MAP", "TOP=copper\n");
  EXPECT_EQ(run({"BOARD.PLT", "-m", "BAD.MAP"}), 1);
  EXPECT_EQ(err, "zavr-gerber: BAD.MAP line 1: \"copper\" is no layer role\n");
}

TEST_F(ZavrGerber, BadInputIsAClearErrorAndWritesNothing) {
  constexpr const char* kUsage =
      "usage: zavr-gerber BOARD.PLT|TAPE.PLO [-o DIR] [-s SCALE] [-l NAME=ROLE]... [-m MAPFILE] [-d DRILL]\n"
      "       [--tape MODEL] [--slide SLD] [--unit UM]\n";
  write_file("JUNK.PLT", "not a plot at all");
  write_plot("CUT.PLT");
  const std::string whole = read_file("CUT.PLT");
  write_file("CUT.PLT", whole.substr(0, whole.size() - 1));
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, kUsage},
      {{"JUNK.PLT", "-s", "0"}, kUsage},
      {{"JUNK.PLT", "-o"}, kUsage},
      {{"JUNK.PLT", "-d", "-1"}, kUsage},
      {{"JUNK.PLT", "-l", "TOP"}, "zavr-gerber: a layer mapping is NAME=ROLE, not \"TOP\"\n"},
      {{"NONE.PLT", "-o", "out"}, "zavr-gerber: NONE.PLT: No such file or directory\n"},
      {{"JUNK.PLT", "-o", "out"}, "zavr-gerber: JUNK.PLT: not a plot file\n"},
      // 20 header bytes, 3 layers of 8, a 12-byte LINE and a 4-byte PEN: the FLASH starts at byte 60
      {{"CUT.PLT", "-o", "out"}, "zavr-gerber: CUT.PLT: the plot ends inside the record TIP[X80a1] at byte 60\n"},
      // Every folder the run made is removed again, not only the last.
      {{"CUT.PLT", "-o", "out/fab"}, "zavr-gerber: CUT.PLT: the plot ends inside the record TIP[X80a1] at byte 60\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args), 1) << c.message;
    EXPECT_EQ(err, c.message);
  }
  EXPECT_FALSE(exists("out"));
  // A file that cannot be put in place: the run fails, and no part of a file is left.
  write_plot("BOARD.PLT");
  std::filesystem::create_directories("fab/TOP.gbr");
  EXPECT_EQ(run({"BOARD.PLT", "-o", "fab"}), 1);
  EXPECT_EQ(err, "zavr-gerber: fab/TOP.gbr: Is a directory\n");
  EXPECT_EQ(files("fab"), (std::vector<std::string>{"TOP.gbr"}));
  std::filesystem::remove_all("fab");
  // A configuration that is there but cannot be read is not replaced by the defaults.
  std::filesystem::create_directory("KTPHOTO.CFP");
  write_plot("BOARD.PLT");
  EXPECT_EQ(run({"BOARD.PLT", "-o", "out"}), 1);
  EXPECT_EQ(err, "zavr-gerber: Can't read CFP-File [KTPHOTO.CFP]: a directory, not a file\n");
  EXPECT_FALSE(exists("out"));
}

TEST_F(ZavrGerber, ATapeBecomesOneFilmFile) {
  // EMMA-2 in hundredths of a millimetre: aperture 1 (10 DBU of 25 µm), a stroke from (1, 2) to (3, 2) mm.
  const std::string tape = "R0000M00L05X00100Y00200S22\r\nL07X00300S12\r\nL03S22\r\nR6000\r\n";
  write_file("T.PLO", tape);
  ASSERT_EQ(run({"T.PLO", "-o", "out", "--unit", "1000"}), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(files("out"), (std::vector<std::string>{"T.gbr"}));
  const std::string gbr = read_file("out/T.gbr");
  EXPECT_NE(gbr.find("%TF.FileFunction,Other,Film*%\n"), std::string::npos);
  EXPECT_NE(gbr.find("%ADD10C,0.250000*%\nD10*\nX1000000Y2000000D02*\nX3000000Y2000000D01*\nM02*\n"),
            std::string::npos);
  // A tape cut short leaves the old file as it was.
  write_file("T.PLO", tape.substr(0, 40));
  EXPECT_EQ(run({"T.PLO", "-o", "out", "--tape", "EMMA-2"}), 1);
  EXPECT_EQ(err, "zavr-gerber: T.PLO: byte 40: the tape is cut short\n");
  EXPECT_EQ(read_file("out/T.gbr"), gbr);
  EXPECT_EQ(run({"T.PLO", "-o", "new/film", "--tape", "EMMA-2"}), 1);
  EXPECT_FALSE(exists("new"));
  EXPECT_EQ(files("out"), (std::vector<std::string>{"T.gbr"}));
}

TEST_F(ZavrGerber, OldFilesStayAsTheyWereUnlessEveryFileIsWrittenWhole) {
  write_plot("BOARD.PLT");
  write_file("TOP.gbr", "old top");
  ASSERT_EQ(mkfifo("BOARD.gbrjob", 0600), 0);  // nobody reads it: refused after TOP.gbr was written
  EXPECT_EQ(run({"BOARD.PLT"}), 1);
  EXPECT_EQ(err, "zavr-gerber: ./BOARD.gbrjob: no process reads it\n");
  EXPECT_EQ(read_file("TOP.gbr"), "old top");
  std::filesystem::remove("BOARD.gbrjob");
  write_file("BOARD.gbrjob", "old job");
  // A layer file that is a device refusing every write: the device stays, and so does the job file.
  std::filesystem::remove("TOP.gbr");
  make_device("TOP.gbr");
  EXPECT_EQ(run({"BOARD.PLT"}), 1);
  EXPECT_EQ(err, "zavr-gerber: ./TOP.gbr: No space left on device\n");
  EXPECT_TRUE(is_device("TOP.gbr"));
  EXPECT_EQ(read_file("BOARD.gbrjob"), "old job");
  EXPECT_EQ(files("."), (std::vector<std::string>{"BOARD.PLT", "BOARD.gbrjob", "TOP.gbr"}));
}

TEST_F(ZavrGerber, APlotNamedLikeOneOfItsOutputsIsNeverReplaced) {
  std::filesystem::create_directory("fab");
  write_plot("fab/TOP.gbr");
  const std::string plot = read_file("fab/TOP.gbr");
  EXPECT_EQ(run({"fab/TOP.gbr", "-o", "fab"}), 1);
  EXPECT_EQ(err, "zavr-gerber: fab/TOP.gbr: it is one of the files of this run\n");
  EXPECT_EQ(read_file("fab/TOP.gbr"), plot);
  EXPECT_EQ(files("fab"), std::vector<std::string>{"TOP.gbr"});
}

// A mapping file or a slide is read by the run, so an output of the same name is refused and the
// file stays as it was.
TEST_F(ZavrGerber, AMappingFileOrASlideNamedLikeAnOutputIsNeverReplaced) {
  write_plot("BOARD.PLT");
  write_file("BOARD.gbrjob", "");  // an empty mapping maps nothing
  EXPECT_EQ(run({"BOARD.PLT", "-m", "BOARD.gbrjob"}), 1);
  EXPECT_EQ(err, "zavr-gerber: ./BOARD.gbrjob: it is one of the files of this run\n");
  EXPECT_EQ(read_file("BOARD.gbrjob"), "");
  EXPECT_EQ(files("."), (std::vector<std::string>{"BOARD.PLT", "BOARD.gbrjob"}));

  write_file("T.PLO", "R0000M00L05X00100Y00200S22\r\nL07X00300S12\r\nL03S22\r\nR6000\r\n");
  const std::string slide = ktphoto::format_slide(ktphoto::builtin_slide());
  write_file("T.gbr", slide);
  EXPECT_EQ(run({"T.PLO", "--slide", "T.gbr", "--unit", "1000"}), 1);
  EXPECT_EQ(err, "zavr-gerber: ./T.gbr: it is one of the files of this run\n");
  EXPECT_EQ(read_file("T.gbr"), slide);
}

// A switch that only the other kind of input takes is refused, not left unused without a word.
TEST_F(ZavrGerber, ASwitchForTheOtherKindOfInputIsRefused) {
  write_plot("BOARD.PLT");
  write_file("T.PLO", "R0000M00L05X00100Y00200S22\r\nL07X00300S12\r\nL03S22\r\nR6000\r\n");
  write_file("MY.SLD", ktphoto::format_slide(ktphoto::builtin_slide()));
  constexpr const char* kForTapes = "zavr-gerber: BOARD.PLT is a plot: --slide and --unit are for tapes\n";
  constexpr const char* kForPlots = "zavr-gerber: T.PLO is a tape: -s, -l, -m and -d are for plots\n";
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"BOARD.PLT", "-o", "out", "--slide", "MY.SLD"}, kForTapes},
      {{"BOARD.PLT", "-o", "out", "--unit", "10"}, kForTapes},
      {{"T.PLO", "-o", "out", "-s", "2"}, kForPlots},
      {{"T.PLO", "-o", "out", "-l", "TOP=copper-top"}, kForPlots},
      {{"T.PLO", "-o", "out", "-d", "0.8"}, kForPlots},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args), 1) << c.message;
    EXPECT_EQ(err, c.message);
  }
  EXPECT_FALSE(exists("out"));
}

TEST_F(ZavrGerber, TheLongestNamesAreWritten) {
  const std::string base(246, 'B');  // BBB...B-NPTH.drl: 255 characters
  write_plot(base + ".PLT");
  ASSERT_EQ(run({base + ".PLT"}), 0) << err;
  EXPECT_TRUE(exists(base + "-NPTH.drl"));
  EXPECT_TRUE(exists("TOP.gbr"));
}

}  // namespace
}  // namespace gerber

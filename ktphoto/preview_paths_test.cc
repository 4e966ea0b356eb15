// KTPHOTO's preview drawn through the host's knowledge of the suite's own display drivers against the same
// run under ZAVR_EMULATE_ONLY=1: on every display driver, for the sample plots and for generated boards,
// the pictures the runs leave are the same pixels and the tapes the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/frontend/test_png.h"
#include "machine/frontend/test_run.h"

namespace ktphoto {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, not an error, so callers have to check for
// emptiness themselves.
std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Display {
  const char* file;   // the driver file ZAVRDRV.SYS names
  const char* board;  // ZAVR_BOARD
};

// Each test works in its own temporary root, where run makes one conversion and same_both_ways
// compares two of them item by item.
class PreviewPaths : public ::testing::TestWithParam<Display> {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; whatever an earlier process
    // with the same id left is removed first.
    dir_ = fs::temp_directory_path() / ("zavr_preview_paths_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "root");
    // Links, not copies: removing dir_ afterwards deletes the links and leaves the data directory
    // alone.
    for (const char* d : {"DRIVERS", "EXE4", "LIB"})
      fs::create_directory_symlink(fs::path(ZAVR_DATA_DIR) / d, dir_ / "root" / d);
    std::ofstream(dir_ / "root" / "ZAVRDRV.SYS", std::ios::binary)
        << "SYSTEM  \\DRIVERS\\SERIAL.EXE\r\nDISPLAY \\DRIVERS\\" << GetParam().file
        << "\r\nINPUT   \\DRIVERS\\GINULL.EXE\r\nEXE4    \\EXE4\\\r\nLIB     \\LIB\\\r\n";
    // EMMA-2, 25 um per DBU, 1000 um per step; parameter 15 (view_conversion) is 1.
    std::string cfp;
    for (int i = 0; i < 12; ++i) cfp += "0\r\n";
    cfp += "25.0\r\n1000\r\n";
    // Position is what counts: counting from 0, the single 1 stands at index 15. A value added or
    // dropped before it would move the preview switch to another parameter.
    for (int v : {16, 32, 100, 0, 0, 16, 0, 2, 0, 0, 25, 0, 0, 0, 0, 1, 0}) cfp += std::to_string(v) + "\r\n";
    std::ofstream(dir_ / "KTPHOTO.CFP", std::ios::binary) << cfp << "NO";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The conversion of `plot` with the preview, the one way or the other: its tape and its pictures.
  std::vector<std::string> run(const fs::path& plot, bool emulate_only) {
    const std::string name = emulate_only ? "EMULATED" : "KNOWN";
    const fs::path snap = dir_ / (name + ".SNAP");
    // run is called several times in one test with the same two names, so pictures of the previous
    // plot would otherwise be counted with the new ones.
    fs::remove_all(snap);
    fs::create_directories(snap);
    fs::copy_file(plot, dir_ / "BOARD.PLT", fs::copy_options::overwrite_existing);
    std::vector<std::string> env = {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1",
                                    "ZAVR_ROOT=" + (dir_ / "root").string(),
                                    std::string("ZAVR_BOARD=") + GetParam().board,
                                    "ZAVR_SNAPSHOT_DIR=" + snap.string()};
    if (emulate_only) env.push_back("ZAVR_EMULATE_ONLY=1");
    // The program gets bare file names, which resolve against the working directory. That
    // directory belongs to the whole process, so it is put back before anything is checked.
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    const frontend::RunResult r =
        frontend::run_program({KTPHOTO_PROGRAM, "-r", "-s", "1", "BOARD.PLT", name + ".PLO"}, "", env);
    fs::current_path(previous);
    EXPECT_EQ(r.status, 0) << r.err;
    // Item 0 is the tape, the pictures follow; same_both_ways relies on this order.
    std::vector<std::string> out = {bytes_of(dir_ / (name + ".PLO"))};
    std::vector<fs::path> pictures;
    for (const auto& e : fs::directory_iterator(snap)) pictures.push_back(e.path());
    // Directory iteration has no defined order. Sorting by path makes picture i of one run pair
    // with picture i of the other.
    std::sort(pictures.begin(), pictures.end());
    for (const fs::path& p : pictures) {
      const picture::Image img = frontend::read_png(p.string());
      out.emplace_back(img.rgb.begin(), img.rgb.end());
    }
    return out;
  }

  void same_both_ways(const fs::path& plot) {
    const auto known = run(plot, false), emulated = run(plot, true);
    // Equal counts are required before the loop, which indexes both vectors by the size of the
    // first.
    ASSERT_EQ(known.size(), emulated.size()) << plot;
    EXPECT_GT(known.size(), 1u) << plot << ": no picture";
    EXPECT_FALSE(known[0].empty()) << plot << ": no tape";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole tapes and pictures; the
    // item number tells which one differed.
    for (size_t i = 0; i < known.size(); ++i) EXPECT_TRUE(known[i] == emulated[i]) << plot << ", item " << i;
  }

  fs::path dir_;
};

// A failed ASSERT in same_both_ways returns from that helper only, so the remaining samples are
// still compared.
TEST_P(PreviewPaths, TheSamplesGiveTheSamePicture) {
  for (const char* sample : {"BOARD.PLT", "KINDS.PLT", "POLYGONS.PLT", "TEXTS.PLT"})
    same_both_ways(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / sample);
}

TEST_P(PreviewPaths, GeneratedBoardsGiveTheSamePicture) {
  for (const char* kind : {"realistic", "fills", "random"}) {
    const fs::path plot = dir_ / (std::string(kind) + ".PLT");
    const frontend::RunResult g =
        frontend::run_program({ZAVR_SAMPLES_PROGRAM, "--board", kind, "1500", plot.string()}, "", {});
    // Here the ASSERT sits in the test body: if one board can't be generated, the test ends
    // without trying the remaining kinds.
    ASSERT_EQ(g.status, 0) << g.err;
    same_both_ways(plot);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, PreviewPaths,
                         ::testing::Values(Display{"V7VGA.EXE", "video7"}, Display{"ACER1024.EXE", "acer"},
                                           Display{"ACER800.EXE", "acer"}, Display{"CLIPPER.EXE", "clipper"}),
                         [](const ::testing::TestParamInfo<Display>& p) {
                           // Test names may not contain a dot, so the extension is cut:
                           // ACER800.EXE becomes ACER800. The board would not do as a name, since
                           // two entries share "acer" and names must be unique.
                           const std::string file = p.param.file;
                           return file.substr(0, file.find('.'));
                         });

}  // namespace
}  // namespace ktphoto

// The program's shell side as a user meets it: the menu run headless with keys from standard input, and
// the preview of a batch run left as a PNG snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dos/testing_tempdir.h"
#include "machine/frontend/test_png.h"
#include "machine/frontend/test_run.h"

namespace ktserv::test {
namespace {

namespace fs = std::filesystem;

class ShellProgram : public dos::testing::TempDirTest {
 protected:
  frontend::RunResult ktserv(std::vector<std::string> args, const std::string& keys) {
    args.insert(args.begin(), KTSERV_PROGRAM);
    return frontend::run_program(args, keys,
                                 {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + std::string(ZAVR_DATA_DIR),
                                  "ZAVR_SCREEN_LOG=" + (fs::current_path() / "screen.log").string(),
                                  "ZAVR_SNAPSHOT_DIR=" + (fs::current_path() / "snap").string()});
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(f), {}};
  }
  // Line n (1-based) of the text screen at key wait k of the screen log.
  std::string screen_line(int wait, int n) {
    const std::string log = slurp("screen.log");
    const std::string head = "--- key wait " + std::to_string(wait) + "\n";
    size_t at = log.find(head);
    if (at == std::string::npos) return "(no key wait " + std::to_string(wait) + ")";
    at += head.size();
    for (int i = 1; i < n; ++i) at = log.find('\n', at) + 1;
    return log.substr(at, log.find('\n', at) - at);
  }
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directories("snap");
  }
};

TEST_F(ShellProgram, WithoutAModeTheMenuRunsAndGraphOutputSwitches) {
  // A key waiting ends the title page (key wait 1) and is taken; then Up to "Graph_output: ", Enter
  // switches it on, Esc ends.
  const frontend::RunResult r = ktserv({}, std::string(" \x00\x48\r\x1b", 5));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(screen_line(2, 7), std::string(20, ' ') + "Options:" + std::string(12, ' ') + "Graph_output: " +
                                   std::string(6, ' ') + "No " + std::string(17, ' '));
  EXPECT_EQ(screen_line(2, 9), std::string(30, ' ') + "Statistics" + std::string(40, ' '));
  EXPECT_EQ(screen_line(4, 7).substr(60, 3), "Yes");
}

TEST_F(ShellProgram, AMistypedNameInTheMenuIsAskedAgainAndEscLeadsBackToTheMenu) {
  // The title key, Statistics, a name that is no file (key waits 3 to 9), Esc at the prompt asked again
  // (key wait 10), Esc in the menu (11).
  const frontend::RunResult r = ktserv({}, " \rnofile\r\x1b\x1b");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(screen_line(10, 25), std::string(7, ' ') + "Файл [NOFILE.PLT] не найден. Введите другое имя или <Esc>." +
                                      std::string(15, ' '));
  EXPECT_EQ(screen_line(11, 9), std::string(30, ' ') + "Statistics" + std::string(40, ' '));
}

TEST_F(ShellProgram, TheBatchToolChangeWithPreviewLeavesTheBoardAsAPicture) {
  fs::copy_file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / "BOARD.PLT", "BOARD.PLT");
  // No keys: Esc in the pen selection writes the plot, drawn while it is written.
  const frontend::RunResult r = ktserv({"-g", "-ch", "BOARD.PLT", "OUT.PLT"}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists("OUT.PLT"));
  EXPECT_EQ(slurp("KTSERV.LOG"), "");
  const picture::Image img = frontend::read_png("snap/screen-0001.png");
  ASSERT_EQ(img.width, 1024);
  ASSERT_EQ(img.height, 768);
  // The frame's lower left corner at (0, 20) from the bottom (line 747) in colour 9, 070h.
  EXPECT_EQ(img.at(0, 747), 0x005500u);
  size_t drawn = 0;
  for (int y = 0; y < 747; ++y)
    for (int x = 0; x < img.width; ++x) drawn += img.at(x, y) != 0 && img.at(x, y) != 0x005500u;
  EXPECT_GT(drawn, 1000u);
}

}  // namespace
}  // namespace ktserv::test

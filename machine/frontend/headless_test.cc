#include "machine/frontend/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/frontend/test_png.h"
#include "machine/frontend/test_run.h"

namespace frontend {
namespace {

TEST(ScreenLog, SnapshotFormat) {
  // Two rows of four cells: glyphs for control bytes, Cyrillic, blanks for 0, runs of attributes.
  const uint8_t cells[] = {
      'A', 0x07, 0x01, 0x07, 0x80, 0x1F, 0x00, 0x1F,  //
      0x7F, 0x70, 0xFF, 0x70, 0xB3, 0x70, 'z', 0x8E,
  };
  machine::TextScreen s;
  s.rows = 2;
  s.columns = 4;
  s.cells = cells;
  s.cursor_row = 1;
  s.cursor_column = 3;
  s.cursor_visible = false;
  EXPECT_EQ(format_screen(s, "key wait 7"),
            "--- key wait 7\n"
            "A☺А \n"
            "⌂\u00A0│z\n"
            "07*2 1F*2\n"
            "70*3 8E*1\n"
            "cursor 1 3 hidden\n");
}

TEST(ScreenLog, CellsMissingFromTheViewReadAsBlankOnBlack) {
  const uint8_t cells[] = {'x', 0x07, 'y'};
  machine::TextScreen s;
  s.rows = 1;
  s.columns = 2;
  s.cells = cells;
  // The second cell has its character but not its attribute byte.
  EXPECT_EQ(format_screen(s, "exit"), "--- exit\nxy\n07*1 00*1\ncursor 0 0 shown\n");
}

TEST(HeadlessKeys, NoKeyCanComeOnceTheInputHasEnded) {
  machine::Machine m;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    Headless h(m, fds[0], "");
    EXPECT_FALSE(dos::keys_ended());  // the writer may still type
    ASSERT_EQ(write(fds[1], "k", 1), 1);
    close(fds[1]);
    EXPECT_FALSE(dos::keys_ended());  // a key waits
    EXPECT_EQ(dos::get_key(), 'k');
    EXPECT_TRUE(dos::keys_ended());
  }
  close(fds[0]);
}

// ---- the demo program under the headless front-end ----

// `text` padded with blanks to 80 characters (counted as code points).
std::string row80(const std::string& text) {
  size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return text + std::string(80 - chars, ' ') + "\n";
}

// A snapshot of the demo's screen: the title row, `key_line` on row 5, the marker at row 10.
std::string demo_screen(const std::string& title, const std::string& key_line, int marker_column) {
  std::string s = "--- " + title + "\n" + row80("Клавиши: ☺");
  for (int r = 1; r < 25; ++r)
    s += r == 5 ? row80(key_line) : r == 10 ? row80(std::string(marker_column, ' ') + "*") : row80("");
  s += "1F*80\n";
  for (int r = 1; r < 25; ++r) {
    if (r != 10) {
      s += "07*80\n";
      continue;
    }
    s += "07*" + std::to_string(marker_column) + " 0E*1 07*" + std::to_string(79 - marker_column) + "\n";
  }
  return s + "cursor 10 " + std::to_string(marker_column) + " shown\n";
}

class HeadlessDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = (std::filesystem::temp_directory_path() /
            ("zavr-screen-" + std::to_string(getpid()) + ".log"))
               .string();
    std::filesystem::remove(log_);
  }
  void TearDown() override { std::filesystem::remove(log_); }

  std::string log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  RunResult run(const std::string& keys, std::vector<std::string> args = {}) {
    args.insert(args.begin(), FRONTEND_DEMO);
    return run_program(args, keys, {"ZAVR_HEADLESS=1", "ZAVR_SCREEN_LOG=" + log_});
  }

  std::string log_;
};

TEST_F(HeadlessDemo, ScriptedSessionIsRecordedAtEveryKeyWaitAndAtExit) {
  const RunResult r = run(std::string("\0\x4B", 2) + "a\r\x1b");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Enter\nbye\n");  // redirected output stays a plain stream
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(log(), demo_screen("key wait 1", "", 40) +             //
                       demo_screen("key wait 2", "key 331", 39) +  // Left moved the marker
                       demo_screen("key wait 3", "key 97", 39) +   //
                       demo_screen("key wait 4", "key 13", 39) +   // Enter: console text is not on screen
                       demo_screen("exit", "key 13", 39));
}

TEST_F(HeadlessDemo, EndOfInputAnswersEsc) {
  const RunResult r = run("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "bye\n");
  EXPECT_EQ(log(), demo_screen("key wait 1", "", 40) + demo_screen("exit", "", 40));
}

TEST_F(HeadlessDemo, ProgramThatNeverStopsAskingIsStopped) {
  const RunResult r = run("\r", {"--ignore-esc"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "no more key input: Esc given 1000 times after the end of standard input; stopping\n");
  EXPECT_EQ(r.out, "Enter\n");
  // Enter, then 1000 Esc, then the key wait that stops it; the exit snapshot is still written.
  const std::string text = log();
  EXPECT_NE(text.find("--- key wait 1002\n"), std::string::npos);
  EXPECT_EQ(text.find("--- key wait 1003\n"), std::string::npos);
  const std::string last = demo_screen("exit", "key 27", 40);
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(HeadlessDemo, UnwritableLogIsReportedAndTheRunGoesOn) {
  const RunResult r = run_program({FRONTEND_DEMO}, "",
                                  {"ZAVR_HEADLESS=1", "ZAVR_SCREEN_LOG=/nonexistent-dir/screen.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "bye\n");
  EXPECT_EQ(r.err, "screen log /nonexistent-dir/screen.log: No such file or directory; running without it\n");
}

// The demo's graphics ('g'): a key wait over the first rectangle, then the second one drawn before
// the program either sets mode 3 (a key) or ends in graphics (Esc). Both leave the first picture
// (key wait) and the last one (the mode set replacing it, or the exit).
TEST(HeadlessSnapshots, TheGraphicsScreenIsWrittenAtKeyWaitsAndBeforeItIsLost) {
  namespace fs = std::filesystem;
  const fs::path top = fs::temp_directory_path() / ("zavr-snapshots-" + std::to_string(getpid()));
  const fs::path dir = top / "new" / "snap";  // made by the first snapshot
  constexpr uint32_t kWhite = 0xFFFFFF;  // colour 15: palette register 3Fh, DAC 3Fh 3Fh 3Fh
  constexpr uint32_t kBlack = 0x000000;
  for (const std::string keys : {"gx\x1b", "g\x1b"}) {
    fs::remove_all(top);
    const RunResult r =
        run_program({FRONTEND_DEMO}, keys, {"ZAVR_HEADLESS=1", "ZAVR_SNAPSHOT_DIR=" + dir.string()});
    EXPECT_EQ(r.status, 0) << keys;
    EXPECT_EQ(r.err, "") << keys;
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2u) << keys;
    const picture::Image first = read_png((dir / "screen-0001.png").string());
    const picture::Image last = read_png((dir / "screen-0002.png").string());
    ASSERT_EQ(first.width, 1024) << keys;
    ASSERT_EQ(first.height, 768) << keys;
    ASSERT_EQ(last.width, 1024) << keys;
    ASSERT_EQ(last.height, 768) << keys;
    // (128, 100) and (383, 299) are the corners of the first rectangle, (640, 350) and (895, 499)
    // those of the second.
    for (const picture::Image* img : {&first, &last}) {
      EXPECT_EQ(img->at(128, 100), kWhite) << keys;
      EXPECT_EQ(img->at(383, 299), kWhite) << keys;
      EXPECT_EQ(img->at(127, 100), kBlack) << keys;
      EXPECT_EQ(img->at(384, 299), kBlack) << keys;
      EXPECT_EQ(img->at(128, 300), kBlack) << keys;
    }
    EXPECT_EQ(first.at(640, 350), kBlack) << keys;
    EXPECT_EQ(last.at(640, 350), kWhite) << keys;
    EXPECT_EQ(last.at(895, 499), kWhite) << keys;
    EXPECT_EQ(last.at(895, 500), kBlack) << keys;
  }
  fs::remove_all(top);
}

}  // namespace
}  // namespace frontend

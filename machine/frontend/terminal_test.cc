#include "machine/frontend/terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/frontend/test_run.h"

namespace frontend {
namespace {

TEST(TerminalKeys, CursesKeysBecomeDosCodes) {
  const struct {
    int status;
    wint_t key;
    int dos;
  } cases[] = {
      {KEY_CODE_YES, KEY_UP, 328},     {KEY_CODE_YES, KEY_DOWN, 336},  {KEY_CODE_YES, KEY_LEFT, 331},
      {KEY_CODE_YES, KEY_RIGHT, 333},  {KEY_CODE_YES, KEY_PPAGE, 329}, {KEY_CODE_YES, KEY_NPAGE, 337},
      {KEY_CODE_YES, KEY_HOME, 327},   {KEY_CODE_YES, KEY_END, 335},   {KEY_CODE_YES, KEY_DC, 339},
      {KEY_CODE_YES, KEY_IC, 338},     {KEY_CODE_YES, KEY_F(1), 315},  {KEY_CODE_YES, KEY_F(10), 324},
      {KEY_CODE_YES, KEY_F(12), 390},  {KEY_CODE_YES, KEY_ENTER, 13},  {KEY_CODE_YES, KEY_BACKSPACE, 8},
      {KEY_CODE_YES, KEY_A1, 327},     {KEY_CODE_YES, KEY_C3, 337},    {KEY_CODE_YES, KEY_BTAB, 271},
      {KEY_CODE_YES, KEY_MOUSE, -1},   {KEY_CODE_YES, KEY_F(13), -1},  // no DOS code
      {OK, L'\r', 13},                 {OK, L'\n', 13},                {OK, 27, 27},
      {OK, 127, 8},                    {OK, 8, 8},                     {OK, L'\t', 9},
      {OK, L'a', 'a'},                 {OK, L' ', 32},
      {OK, L'П', 0x8F},                {OK, L'я', 0xEF},               {OK, L'Ё', 0xF0},
      {OK, L'€', -1},                  {ERR, L'a', -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos_key_from_curses(c.status, c.key), c.dos) << c.status << " " << int(c.key);
}

}  // namespace
}  // namespace frontend

// ---- the demo program on a real terminal: tmux ----

namespace frontend {
namespace {

// tmux as found on PATH; empty when it is not installed.
const std::string& tmux_path() {
  static const std::string found = find_on_path("tmux");
  return found;
}

// How often a test looks at the pane, 25 ms apart, before it gives up.
constexpr int kPolls = 800;

// A tmux server of the test's own, 80 x 25 unless told, running `command` in its only pane.
class Tmux {
 public:
  explicit Tmux(const std::string& command, int columns = 80, int rows = 25)
      : socket_("zavr-fe-" + std::to_string(getpid())) {
    tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
          std::to_string(rows), command});
  }
  ~Tmux() { tmux({"kill-server"}); }

  RunResult tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {tmux_path(), "-u", "-L", socket_});
    return run_program(args, "", {});
  }
  std::vector<std::string> rows(bool escapes = false) const {
    std::vector<std::string> lines;
    std::string text = tmux(escapes ? std::vector<std::string>{"capture-pane", "-p", "-e"}
                                    : std::vector<std::string>{"capture-pane", "-p"})
                           .out;
    for (size_t start = 0; start < text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    lines.resize(25);
    return lines;
  }
  // Waits (20 seconds at most: a loaded test machine can be slow) until row `row` of the pane
  // starts with `text`.
  bool wait_for(int row, const std::string& text) const {
    for (int i = 0; i < kPolls; ++i) {
      if (rows()[row].rfind(text, 0) == 0) return true;
      usleep(25'000);
    }
    return false;
  }
  std::string cursor() const { return tmux({"display", "-p", "#{cursor_y} #{cursor_x}"}).out; }
  void keys(const std::string& key) const { tmux({"send-keys", key}); }
  pid_t pane_pid() const { return pid_t(std::atoi(tmux({"display", "-p", "#{pane_pid}"}).out.c_str())); }

 private:
  std::string socket_;
};

// The demo under sh, which reports its status and the terminal modes it was left in. `env`: more
// settings for the demo ("NAME=value ...").
std::string demo_command(const std::string& env = "") {
  return std::string("sh -c 'env -u ZAVR_HEADLESS ") + env + " " + FRONTEND_DEMO +
         "; echo STATUS=$?; stty -a | grep -o -e \"-\\?icanon\" -e \"-\\?echo \" | tr -d \"\\n\"; "
         "echo; sleep 60'";
}

std::string marker_row(int column) { return std::string(column, ' ') + "*"; }

TEST(TerminalFrontEnd, ShowsTheScreenAndTakesKeysInTmux) {
  if (tmux_path().empty()) GTEST_SKIP() << "tmux is not installed";
  Tmux t(demo_command());
  ASSERT_TRUE(t.wait_for(0, "Клавиши: ☺"));
  EXPECT_TRUE(t.wait_for(10, marker_row(40))) << ::testing::PrintToString(t.rows());
  EXPECT_EQ(t.cursor(), "10 40\n");
  const std::vector<std::string> coloured = t.rows(true);
  EXPECT_NE(coloured[0].find("44m"), std::string::npos) << coloured[0];    // blue background
  EXPECT_NE(coloured[10].find("3m*"), std::string::npos) << coloured[10];  // yellow (33m or 93m)

  t.keys("Left");
  ASSERT_TRUE(t.wait_for(5, "key 331"));
  EXPECT_TRUE(t.wait_for(10, marker_row(39))) << ::testing::PrintToString(t.rows());
  t.keys("Up");
  ASSERT_TRUE(t.wait_for(5, "key 328"));
  EXPECT_TRUE(t.wait_for(9, marker_row(39))) << ::testing::PrintToString(t.rows());
  EXPECT_EQ(t.cursor(), "9 39\n");
  t.keys("П");  // typed as UTF-8, read as its cp866 byte
  ASSERT_TRUE(t.wait_for(5, "key 143"));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for(5, "key 324"));
  t.keys("Enter");  // the console text goes through the BIOS teletype onto the screen
  ASSERT_TRUE(t.wait_for(20, "Enter"));

  t.keys("Escape");
  // "bye" was written after the last key wait: it is repeated on the restored terminal.
  ASSERT_TRUE(t.wait_for(1, "STATUS=0")) << ::testing::PrintToString(t.rows());
  // "-icanon" or "-echo" if the modes were left raw; the shell prints them after the status.
  EXPECT_TRUE(t.wait_for(2, "icanonecho")) << ::testing::PrintToString(t.rows());
  EXPECT_TRUE(t.wait_for(0, "bye")) << ::testing::PrintToString(t.rows());
}

TEST(TerminalFrontEnd, TooSmallTerminalSaysSoUntilEnlarged) {
  if (tmux_path().empty()) GTEST_SKIP() << "tmux is not installed";
  Tmux t(demo_command(), 60, 20);
  ASSERT_TRUE(t.wait_for(0, "Клавиши: ☺"));
  ASSERT_TRUE(t.wait_for(19, "Terminal 60 x 20, screen 80 x 25: enlarge the terminal"))
      << ::testing::PrintToString(t.rows());
  // The rest of the screen is drawn as it fits.
  EXPECT_TRUE(t.wait_for(10, marker_row(40))) << ::testing::PrintToString(t.rows());

  t.tmux({"resize-window", "-x", "80", "-y", "25"});
  bool gone = false;
  for (int i = 0; i < kPolls && !gone; ++i, usleep(25'000)) {
    const std::vector<std::string> rows = t.rows();
    gone = std::none_of(rows.begin(), rows.end(),
                        [](const std::string& row) { return row.rfind("Terminal ", 0) == 0; });
  }
  EXPECT_TRUE(gone) << ::testing::PrintToString(t.rows());
  EXPECT_TRUE(t.wait_for(10, marker_row(40))) << ::testing::PrintToString(t.rows());
}

TEST(TerminalFrontEnd, TerminalIsRestoredWhenKilled) {
  if (tmux_path().empty()) GTEST_SKIP() << "tmux is not installed";
  Tmux t(demo_command());
  ASSERT_TRUE(t.wait_for(0, "Клавиши: ☺"));
  // The demo is the only child of the pane's shell.
  std::ifstream children("/proc/" + std::to_string(t.pane_pid()) + "/task/" +
                         std::to_string(t.pane_pid()) + "/children");
  pid_t demo = 0;
  ASSERT_TRUE(children >> demo);
  ASSERT_EQ(kill(demo, SIGTERM), 0);
  ASSERT_TRUE(t.wait_for(1, "STATUS=143")) << ::testing::PrintToString(t.rows());
  // The shell prints the modes after the status: wait for that row too.
  EXPECT_TRUE(t.wait_for(2, "icanonecho")) << ::testing::PrintToString(t.rows());
}

TEST(TerminalFrontEnd, AFatalStopIsReadableAfterTheScreenIsGone) {
  if (tmux_path().empty()) GTEST_SKIP() << "tmux is not installed";
  Tmux t(demo_command());
  ASSERT_TRUE(t.wait_for(0, "Клавиши: ☺"));
  t.keys("f");
  bool banner = false;
  for (int i = 0; i < kPolls && !banner; ++i, usleep(25'000))
    for (const std::string& row : t.rows()) banner = banner || row == "FATAL ERROR, Strike any key to exit.";
  ASSERT_TRUE(banner) << ::testing::PrintToString(t.rows());
  t.keys("x");
  // The key ended the program; its reason and banner are printed again on the restored terminal.
  ASSERT_TRUE(t.wait_for(2, "STATUS=1")) << ::testing::PrintToString(t.rows());
  const std::vector<std::string> after = t.rows();
  EXPECT_EQ(after[0], "reason of the stop");
  EXPECT_EQ(after[1], "FATAL ERROR, Strike any key to exit.");
}

TEST(TerminalFrontEnd, TerminalThatCannotMoveTheCursorIsNotUsed) {
  if (tmux_path().empty()) GTEST_SKIP() << "tmux is not installed";
  Tmux t(demo_command("TERM=dumb"));
  // (the line wraps at 80 columns)
  ASSERT_TRUE(t.wait_for(0, "terminal screen unavailable (terminal type dumb cannot move the cursor); running"))
      << ::testing::PrintToString(t.rows());
  // Headless now: keys from the line the terminal hands over.
  t.keys("Escape");
  t.keys("Enter");
  bool ended = false;
  for (int i = 0; i < kPolls && !ended; ++i, usleep(25'000))
    for (const std::string& row : t.rows()) ended = ended || row == "STATUS=0";
  EXPECT_TRUE(ended) << ::testing::PrintToString(t.rows());
}

TEST(TerminalFrontEnd, KeysComeFromTheTerminalWhenTheOutputGoesToAFile) {
  if (tmux_path().empty()) GTEST_SKIP() << "tmux is not installed";
  const std::string out = ::testing::TempDir() + "zavr-fe-out-" + std::to_string(getpid());
  std::remove(out.c_str());
  Tmux t(std::string("sh -c 'env -u ZAVR_HEADLESS ") + FRONTEND_DEMO + " > " + out +
         "; echo STATUS=$?; sleep 60'");
  // The screen is on the terminal the keys come from, and the arrows arrive as arrows.
  ASSERT_TRUE(t.wait_for(0, "Клавиши: ☺")) << ::testing::PrintToString(t.rows());
  t.keys("Left");
  ASSERT_TRUE(t.wait_for(5, "key 331")) << ::testing::PrintToString(t.rows());
  EXPECT_EQ(t.rows()[10], marker_row(39));
  // The bell rings on the terminal (tmux marks the window of a session nobody looks at).
  EXPECT_EQ(t.tmux({"display", "-p", "#{window_bell_flag}"}).out, "0\n");
  t.keys("b");
  ASSERT_TRUE(t.wait_for(5, "key 98"));
  EXPECT_EQ(t.tmux({"display", "-p", "#{window_bell_flag}"}).out, "1\n");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for(5, "key 13"));
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for(0, "STATUS=0")) << ::testing::PrintToString(t.rows());
  // The program's own output went where it was sent, and no bell with it.
  std::ifstream f(out);
  const std::string written((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "Enter\nbye\n");
  std::remove(out.c_str());
}

// Whether the code point at `column` of a captured row is one of the block elements U+2580-U+259F,
// with nothing but blanks before it.
bool block_at(const std::string& row, size_t column) {
  size_t at = 0;
  for (size_t c = 0; c < column; ++c, ++at)
    if (at >= row.size() || row[at] != ' ') return false;
  // U+2580-U+259F in UTF-8: E2 96 80 - E2 96 9F
  return row.size() >= at + 3 && row.compare(at, 2, "\xE2\x96") == 0 &&
         static_cast<unsigned char>(row[at + 2]) >= 0x80 && static_cast<unsigned char>(row[at + 2]) <= 0x9F;
}

TEST(TerminalFrontEnd, ShowsTheGraphicsPictureAndComesBackToTheTextScreen) {
  if (tmux_path().empty()) GTEST_SKIP() << "tmux is not installed";
  // With this terminal type the picture is drawn in coloured character cells.
  Tmux t(demo_command("TERM=xterm-256color"));
  // 1024 x 768 in 24 rows keeps its proportions in 64 columns (cells twice as high as wide),
  // centred from column 8: the rectangle at x 128-383, lines 100-299 covers columns 16-31 and
  // rows 3.1-9.4, so rows 3 and 9 are partly covered cells, drawn as block elements from column 16.
  const auto picture_shown = [&t] {
    for (int i = 0; i < kPolls; ++i, usleep(25'000)) {
      const std::vector<std::string> rows = t.rows();
      if (rows[0].empty() && block_at(rows[3], 16) && block_at(rows[9], 16)) return true;
    }
    return false;
  };
  ASSERT_TRUE(t.wait_for(0, "Клавиши: ☺"));
  t.keys("g");
  EXPECT_TRUE(picture_shown()) << ::testing::PrintToString(t.rows());
  // The key wait on the picture is said in plain text on the last row, which the picture leaves free.
  EXPECT_TRUE(t.wait_for(24, "Waiting for a key")) << ::testing::PrintToString(t.rows());

  t.keys("x");  // the second rectangle, then mode 3 and the text screen drawn again
  ASSERT_TRUE(t.wait_for(0, "Клавиши: ☺")) << ::testing::PrintToString(t.rows());
  std::vector<std::string> want(25);
  want[0] = "Клавиши: ☺";
  want[10] = marker_row(40);
  EXPECT_EQ(t.rows(), want) << "nothing of the picture is left";
  EXPECT_EQ(t.cursor(), "10 40\n");

  t.keys("g");
  ASSERT_TRUE(picture_shown()) << ::testing::PrintToString(t.rows());
  t.keys("Escape");  // the program ends in graphics: the terminal is given back all the same
  ASSERT_TRUE(t.wait_for(1, "STATUS=0")) << ::testing::PrintToString(t.rows());
  EXPECT_TRUE(t.wait_for(0, "bye")) << ::testing::PrintToString(t.rows());
  EXPECT_TRUE(t.wait_for(2, "icanonecho")) << ::testing::PrintToString(t.rows());
}

}  // namespace
}  // namespace frontend

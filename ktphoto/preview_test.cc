#include "ktphoto/preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "drvclient/canvas_testing.h"
#include "ktphoto/screen_testing.h"
#include "machine/frontend/test_png.h"
#include "machine/frontend/test_run.h"

namespace ktphoto {
namespace {

using drvclient::testing::Calls;

struct RecordingCanvas : drvclient::testing::RecordingCanvas {
  // The calls without the strokes of the screen texts (lines drawn in colour 9 after the frame).
  Calls drawing() const {
    Calls out;
    bool text = false;
    for (const std::string& c : calls) {
      if (c == "style 0") text = true;
      if (c.rfind("colour", 0) == 0 && c != "colour 9") text = false;
      if (!(text && c.rfind("line", 0) == 0)) out.push_back(c);
    }
    return out;
  }
};

class Preview : public ::testing::Test {
 protected:
  Slide slide = builtin_slide();
  RecordingCanvas canvas;
  int keys = 0;
  ScreenPreview preview{canvas, slide, [this] { ++keys; }};
};

TEST_F(Preview, TheWindowFillsTheScreenAboveTheTextStrip) {
  preview.begin({0, 0, 2000, 1000});
  EXPECT_DOUBLE_EQ(preview.scale(), 0.3195);  // min(639 / 2000, 459 / 1000)
  EXPECT_EQ(canvas.drawing(), (Calls{"enter", "clip 0 0 639 479", "mode 0", "style 1", "width 1", "colour 9",
                                     "line 0 20 0 339", "line 0 339 639 339", "line 639 339 639 20",
                                     "line 639 20 0 20", "style 0", "width 1", "colour 9", "colour 1"}));
  // The message is drawn in the 8 × 15 pixel cells of the screen text from (100, 3).
  size_t strokes = 0;
  for (const std::string& c : canvas.calls) {
    int x0, y0, x1, y1;
    if (std::sscanf(c.c_str(), "line %d %d %d %d", &x0, &y0, &x1, &y1) != 4 || y0 == 20 || y0 == 339) continue;
    ++strokes;
    EXPECT_GE(std::min(x0, x1), 100) << c;
    EXPECT_LE(std::max(y0, y1), 3 + 7 * 15 / 10) << c;
  }
  EXPECT_GT(strokes, 20u);
}

TEST_F(Preview, AperturesAreShownBySizeAndShape) {
  preview.begin({0, 0, 2000, 1000});
  slide[1].size_x = slide[1].size_y = 20;  // round, 6.39 pixels
  canvas.calls.clear();
  preview.flash(0, 1000, 500);   // round 10: 3.2 pixels, one pixel
  preview.flash(1, 1000, 500);   // a circle of radius 5 × 0.3195 drawn 10 × 0.3195 wide
  preview.flash(7, 1000, 500);   // square 48: filled from (976, 476) to (1024, 524)
  preview.flash(52, 1000, 500);  // an empty entry: one pixel
  EXPECT_EQ(canvas.calls, (Calls{"pixel 319 179", "width 3", "arc 319 179 1 0 0", "fill 311 172 327 187",
                                 "pixel 319 179"}));
}

TEST_F(Preview, StrokesShowTheirApertureAtBothEndsAndAreAtLeastOnePixelWide) {
  preview.begin({0, 0, 2000, 1000});
  canvas.calls.clear();
  preview.line(1, 0, 0, 1000, 0);  // width 1: aperture 1 (round 10) at both ends
  EXPECT_EQ(canvas.calls, (Calls{"pixel 0 20", "pixel 319 20", "width 1", "line 0 20 319 20"}));
}

TEST_F(Preview, TheEndClearsTheStripWaitsAndLeavesGraphics) {
  preview.begin({0, 0, 2000, 1000});
  canvas.calls.clear();
  preview.end();
  const Calls d = canvas.drawing();
  EXPECT_EQ(d, (Calls{"colour 0", "fill 0 0 639 19", "colour 9", "style 0", "width 1", "leave"}));
  EXPECT_EQ(keys, 1);
  // The message ends in the full stop of its 37th cell, from x = 100 + 36 × 8: glyph "LMWVL", grid
  // points (1, 2) (1, 3) (2, 3) (2, 2) at (c × 8 / 6, (r − 2) × 15 / 10) above the base line y = 3.
  ASSERT_GE(canvas.calls.size(), 5u);
  EXPECT_EQ(Calls(canvas.calls.end() - 5, canvas.calls.end() - 1),
            (Calls{"line 389 3 389 4", "line 389 4 390 4", "line 390 4 390 3", "line 390 3 389 3"}));
}

// ---- The canvas of a display driver: calls that would change nothing do not reach the driver ----------

class DriverCanvas : public test::ScreenTest {
 protected:
  void SetUp() override {
    test::ScreenTest::SetUp();
    if (IsSkipped()) return;
    canvas.enter_graphics();
  }
  // Whether the call ran the driver (emulated instructions were executed).
  template <class F>
  bool sent(F call) {
    const uint64_t before = m.instructions_executed();
    call();
    return m.instructions_executed() != before;
  }
  int at(int x, int y) const { return board.pixel(x, 767 - y); }  // y from the bottom line
  // The canvas as it draws through a driver that is not one of the suite's own (those it draws on the host
  // and sends later: drvclient/known_drawing_test.cc).
  KitCanvas canvas = drvclient::testing::BoardScreen::make_canvas(kit, true);
};

TEST_F(DriverCanvas, SettingsTheDriverHoldsAreNotSentAgain) {
  struct Case {
    const char* what;
    std::function<void(int)> set;
  };
  const Case cases[] = {
      {"colour", [&](int v) { canvas.set_color(v); }},
      {"write mode", [&](int v) { canvas.set_write_mode(v); }},
      {"line style", [&](int v) { canvas.set_line_style(v); }},
      {"line width", [&](int v) { canvas.set_line_width(v); }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sent([&] { c.set(2); })) << c.what;
    EXPECT_FALSE(sent([&] { c.set(2); })) << c.what;
    EXPECT_FALSE(sent([&] { c.set(0x10002); })) << c.what << ": the driver sees the same word";
    EXPECT_TRUE(sent([&] { c.set(3); })) << c.what;
  }
  // The driver holds the window to the screen: these two are the same window.
  EXPECT_TRUE(sent([&] { canvas.set_clip(-5, 0, 2000, 767); }));
  EXPECT_FALSE(sent([&] { canvas.set_clip(0, -1, 1023, 900); }));
  EXPECT_TRUE(sent([&] { canvas.set_clip(0, 0, 1023, 700); }));
  // Entering graphics again forgets what the driver held: someone else may have set it meanwhile.
  canvas.enter_graphics();
  EXPECT_TRUE(sent([&] { canvas.set_color(3); }));
  EXPECT_TRUE(sent([&] { canvas.set_clip(0, 0, 1023, 700); }));
}

TEST_F(DriverCanvas, DrawingWhollyOutsideTheWindowIsNotSentAndTheRestIsDrawnAsBefore) {
  // Before the canvas sets a window it knows none: everything goes to the driver.
  EXPECT_TRUE(sent([&] { canvas.line(-900, -900, -800, -800); }));
  canvas.set_clip(100, 100, 200, 200);
  canvas.set_color(5);
  canvas.set_write_mode(1);  // exclusive-or: pixels are sent at once
  canvas.set_line_width(5);  // half width 2
  EXPECT_FALSE(sent([&] { canvas.line(10, 150, 90, 150); }));   // left of the window
  EXPECT_FALSE(sent([&] { canvas.line(150, 93, 180, 93); }));   // rows 91..95 at most
  EXPECT_FALSE(sent([&] { canvas.line(20, 20, 90, 95); }));     // a diagonal below-left of it
  EXPECT_TRUE(sent([&] { canvas.line(150, 98, 180, 98); }));    // rows 96..100: row 100 is inside
  EXPECT_FALSE(sent([&] { canvas.arc(150, 50, 40, 0, 0); }));   // the ring reaches y = 92
  canvas.set_line_width(2);
  EXPECT_TRUE(sent([&] { canvas.arc(120, 60, 40, 0, 0); }));    // radii 39 to 41: y = 99 .. 101 at x = 120
  EXPECT_FALSE(sent([&] { canvas.pixel(99, 150); }));
  EXPECT_TRUE(sent([&] { canvas.pixel(100, 150); }));
  // A fill is not clipped by the driver: only one wholly off the screen is left out.
  EXPECT_FALSE(sent([&] { canvas.fill_rect(1024, 10, 1100, 20); }));
  EXPECT_FALSE(sent([&] { canvas.fill_rect(10, -30, 20, -1); }));
  EXPECT_TRUE(sent([&] { canvas.fill_rect(10, 10, 11, 11); }));

  for (int x = 150; x <= 180; ++x) EXPECT_EQ(at(x, 100), 5) << x;
  EXPECT_EQ(at(150, 99), 0);
  EXPECT_EQ(at(150, 101), 0);
  EXPECT_EQ(at(120, 99), 0);
  EXPECT_EQ(at(120, 100), 5);
  EXPECT_EQ(at(120, 101), 5);
  EXPECT_EQ(at(120, 102), 0);
  EXPECT_EQ(at(100, 150), 5);
  EXPECT_EQ(at(99, 150), 0);
  for (const auto& [x, y] : {std::pair{10, 10}, {11, 10}, {10, 11}, {11, 11}}) EXPECT_EQ(at(x, y), 5);
}

TEST_F(DriverCanvas, PixelsThatAreSetAnywayAreNotSent) {
  canvas.set_clip(0, 0, 1023, 767);
  canvas.set_write_mode(0);
  canvas.set_color(4);
  canvas.set_line_width(1);
  canvas.set_line_style(0);
  // In replace mode a pixel waits for the next call: a solid line that ends on it sets it anyway.
  EXPECT_FALSE(sent([&] { canvas.pixel(120, 120); }));
  EXPECT_FALSE(sent([&] { canvas.pixel(130, 125); }));
  EXPECT_FALSE(sent([&] { canvas.pixel(120, 120); }));
  const uint64_t before = m.instructions_executed();
  canvas.line(130, 125, 120, 120);
  const uint64_t line_alone = m.instructions_executed() - before;
  for (const auto& [x, y] : {std::pair{120, 120}, {125, 122}, {130, 125}}) EXPECT_EQ(at(x, y), 4) << x;
  // A line no longer than a pixel is its two ends: with both set (or waiting) it changes nothing.
  EXPECT_FALSE(sent([&] { canvas.line(120, 120, 120, 120); }));
  canvas.pixel(131, 126);
  EXPECT_FALSE(sent([&] { canvas.line(130, 125, 131, 126); }));
  EXPECT_TRUE(sent([&] { canvas.line(131, 126, 132, 127); }));  // (132, 127) is new
  EXPECT_EQ(at(131, 126), 4);
  EXPECT_EQ(at(132, 127), 4);
  // One that no line ends on is sent with the next call, and then it is known to be set.
  EXPECT_FALSE(sent([&] { canvas.pixel(200, 200); }));
  EXPECT_EQ(at(200, 200), 0);
  const uint64_t before_both = m.instructions_executed();
  canvas.line(140, 125, 130, 120);  // the same shape elsewhere
  EXPECT_GT(m.instructions_executed() - before_both, line_alone);
  EXPECT_EQ(at(200, 200), 4);
  EXPECT_FALSE(sent([&] { canvas.pixel(200, 200); }));
  EXPECT_FALSE(sent([&] { canvas.fill_rect(1024, 0, 1030, 5); }));  // nothing was waiting
  // A styled line may leave its ends unset: style 3 begins with two pixels off.
  canvas.set_line_style(3);
  canvas.pixel(400, 400);
  canvas.line(400, 400, 410, 410);
  EXPECT_EQ(at(400, 400), 4);
  EXPECT_EQ(at(401, 401), 0);
  // Another colour: the pixel is drawn again.
  canvas.set_color(2);
  canvas.pixel(200, 200);
  canvas.set_color(3);  // sends what waits first
  EXPECT_EQ(at(200, 200), 2);
  // Exclusive-or: every pixel call changes the screen and is sent at once.
  canvas.set_write_mode(1);
  EXPECT_TRUE(sent([&] { canvas.pixel(140, 140); }));
  EXPECT_TRUE(sent([&] { canvas.pixel(140, 140); }));
  EXPECT_EQ(at(140, 140), 0);
}

// ---- The preview on the machine's board: a headless run with -r leaves its picture as a PNG ------------

namespace fs = std::filesystem;

// A headless "ktphoto -r -s 1" of the sample board in `dir` with the EMMA-2 configuration below, on the
// drive root `root` and the board `board`; the number of snapshots it left in dir/snap.
size_t run_preview(const fs::path& dir, const fs::path& root, const std::string& board) {
  fs::create_directories(dir / "snap");
  fs::copy_file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / "BOARD.PLT", dir / "BOARD.PLT");
  // EMMA-2, 25 µm per DBU, 1000 µm per step; parameter 15 (view_conversion) is 1.
  std::string cfp;
  for (int i = 0; i < 12; ++i) cfp += "0\r\n";
  cfp += "25.0\r\n1000\r\n";
  for (int v : {16, 32, 100, 0, 0, 16, 0, 2, 0, 0, 25, 0, 0, 0, 0, 1, 0}) cfp += std::to_string(v) + "\r\n";
  std::ofstream(dir / "KTPHOTO.CFP", std::ios::binary) << cfp << "NO";

  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const frontend::RunResult r = frontend::run_program(
      {KTPHOTO_PROGRAM, "-r", "-s", "1", "BOARD.PLT", "BOARD.PLO"}, "",
      {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + root.string(), "ZAVR_BOARD=" + board,
       "ZAVR_SNAPSHOT_DIR=" + (dir / "snap").string()});
  fs::current_path(previous);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "BOARD.PLO"));
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "snap")) ++files;
  return files;
}

// The run's only picture: the graphics screen the drivers' start shows for a moment is blank and not kept.
picture::Image preview_snapshot(const fs::path& dir, const fs::path& root, const std::string& board) {
  EXPECT_EQ(run_preview(dir, root, board), 1u);
  return frontend::read_png((dir / "snap" / "screen-0001.png").string());
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("zavr_preview_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(PreviewPicture, TheSampleConversionIsLeftInTheSnapshotFolder) {
  const fs::path dir = fresh_dir("v7");
  const picture::Image img = preview_snapshot(dir, ZAVR_DATA_DIR, "video7");
  fs::remove_all(dir);
  ASSERT_EQ(img.width, 1024);
  ASSERT_EQ(img.height, 768);

  // The V7VGA palette: colour 9 is 070h, palette register 10h, DAC 00h 15h 00h; colour 1 is 0F0h,
  // register 12h, DAC 00h 3Fh 00h.
  constexpr uint32_t kFrame = 0x005500, kDrawn = 0x00FF00, kBlack = 0;
  // Window 16000 × 10000 DBU: scale min(1023 / 16000, 747 / 10000) = 0.0639375; Xe = 1022 (16000 ×
  // 0.0639375 falls just short of 1023 in doubles), Ye = 639 + 20 = 659. Screen lines count from the
  // top: y = 20 is line 747, y = 659 line 108.
  const int left = 0, right = 1022, top = 108, bottom = 747;
  for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}})
    EXPECT_EQ(img.at(x, y), kFrame) << x << "," << y;
  EXPECT_EQ(img.at(right + 1, top), kBlack);
  EXPECT_EQ(img.at(left, top - 1), kBlack);
  EXPECT_EQ(img.at(left, bottom + 1), kBlack);
  // The board is drawn within the frame in colour 1 (its outline lies on the frame), nothing outside.
  size_t inside = 0, outside = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) == kDrawn) ++(x >= left && x <= right && y >= top && y <= bottom ? inside : outside);
  EXPECT_GT(inside, 1000u);
  EXPECT_EQ(outside, 0u);
  // The ground pour of the bottom side fills its area: DBU x 1000..3000, y 1500..2900 (screen columns
  // 64..191, lines 747 - 185 .. 747 - 96) hold nothing else, and its strokes cover most of it.
  size_t poured = 0, cells = 0;
  for (int y = 562; y <= 651; ++y)
    for (int x = 64; x <= 191; ++x, ++cells) poured += img.at(x, y) == kDrawn;
  EXPECT_GT(poured * 2, cells) << poured << " of " << cells;
  // The end message's full stop (see above) at y = 3 and 4: lines 764 and 763.
  for (const auto& [x, y] : {std::pair{389, 764}, {389, 763}, {390, 763}, {390, 764}})
    EXPECT_EQ(img.at(x, y), kFrame) << x << "," << y;
  EXPECT_EQ(img.at(391, 764), kBlack);
}

// A drive root like the installation's whose ZAVRDRV.SYS names CLIPPER.EXE as the display driver.
fs::path clipper_root(const fs::path& dir) {
  const fs::path root = dir / "root";
  fs::create_directories(root);
  for (const char* d : {"DRIVERS", "EXE4", "LIB"}) fs::create_directory_symlink(fs::path(ZAVR_DATA_DIR) / d, root / d);
  std::ofstream(root / "ZAVRDRV.SYS", std::ios::binary)
      << "SYSTEM  \\DRIVERS\\SERIAL.EXE\r\nDISPLAY \\DRIVERS\\CLIPPER.EXE\r\nINPUT   \\DRIVERS\\GINULL.EXE\r\n"
         "EXE4    \\EXE4\\\r\nLIB     \\LIB\\\r\n";
  return root;
}

// Through CLIPPER.EXE on a PC without the board: an empty port reads FFFFh, the driver reports a screen of
// no pixels, and the run stops at its start with the reason instead of converting with nothing drawn.
TEST(PreviewPicture, WithoutTheClipperBoardTheRunStopsAtItsStart) {
  const fs::path dir = fresh_dir("no_clipper");
  const fs::path root = clipper_root(dir);
  fs::create_directories(dir / "run");
  fs::copy_file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / "BOARD.PLT", dir / "run" / "BOARD.PLT");
  const fs::path previous = fs::current_path();
  fs::current_path(dir / "run");
  const frontend::RunResult r = frontend::run_program(
      {KTPHOTO_PROGRAM, "-r", "-s", "1", "BOARD.PLT", "BOARD.PLO"}, "",
      {"ZAVR_HEADLESS=1", "ZAVR_NO_TITLE_WAIT=1", "ZAVR_ROOT=" + root.string(), "ZAVR_BOARD=vga"});
  fs::current_path(previous);
  EXPECT_NE(r.out.find("Device Driver failure opening: graphics screen functions\n"
                       "ERROR in file \\DRIVERS\\CLIPPER.EXE\n"
                       "The graphics board did not answer: the PC has no board for this driver (ZAVR_BOARD).\n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir / "run" / "BOARD.PLO"));
  fs::remove_all(dir);
}

// The installation with CLIPPER.EXE as its display driver, on a PC with the Clipper board beside a plain
// VGA: the preview is drawn by the board, 1280 x 1024, and the snapshot is the board's display.
TEST(PreviewPicture, TheClipperBoardShowsTheSampleConversion) {
  const fs::path dir = fresh_dir("clipper");
  const picture::Image img = preview_snapshot(dir / "run", clipper_root(dir), "clipper");
  fs::remove_all(dir);
  ASSERT_EQ(img.width, 1280);
  ASSERT_EQ(img.height, 1024);

  // The Clipper palette: colour 9 is 4B4h, colour 1 0F0h, each 4-bit component times 17.
  constexpr uint32_t kFrame = 0x44BB44, kDrawn = 0x00FF00, kBlack = 0;
  // scale min(1279 / 16000, 1003 / 10000) = 0.0799375: Xe = 1279, Ye = 799 + 20 = 819; the board's
  // y = 20 is picture line 1003, y = 819 line 204. The frame's style starts every side with a dash.
  const int left = 0, right = 1279, top = 204, bottom = 1003;
  for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}})
    EXPECT_EQ(img.at(x, y), kFrame) << x << "," << y;
  EXPECT_EQ(img.at(left, top - 1), kBlack);
  EXPECT_EQ(img.at(left, bottom + 1), kBlack);
  size_t inside = 0, outside = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) == kDrawn) ++(y >= top && y <= bottom ? inside : outside);
  EXPECT_GT(inside, 1000u);
  EXPECT_EQ(outside, 0u);
  // The end message's full stop at (389, 3) to (390, 4): lines 1020 and 1019.
  for (const auto& [x, y] : {std::pair{389, 1020}, {389, 1019}, {390, 1019}, {390, 1020}})
    EXPECT_EQ(img.at(x, y), kFrame) << x << "," << y;
  EXPECT_EQ(img.at(391, 1020), kBlack);
}

}  // namespace
}  // namespace ktphoto

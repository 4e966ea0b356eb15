#include "ktphoto/preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ktphoto {
namespace {

using Calls = std::vector<std::string>;

struct RecordingCanvas : Canvas {
  int width() const override { return 640; }
  int height() const override { return 480; }
  void enter_graphics() override { add("enter"); }
  void leave_graphics() override { add("leave"); }
  void set_clip(int x0, int y0, int x1, int y1) override { add("clip", {x0, y0, x1, y1}); }
  void set_write_mode(int m) override { add("mode", {m}); }
  void set_line_style(int s) override { add("style", {s}); }
  void set_line_width(int w) override { add("width", {w}); }
  void set_color(int c) override { add("colour", {c}); }
  void line(int x0, int y0, int x1, int y1) override { add("line", {x0, y0, x1, y1}); }
  void arc(int xc, int yc, int r, int a0, int a1) override { add("arc", {xc, yc, r, a0, a1}); }
  void pixel(int x, int y) override { add("pixel", {x, y}); }
  void fill_rect(int x0, int y0, int x1, int y1) override { add("fill", {x0, y0, x1, y1}); }
  void add(const std::string& what, std::initializer_list<int> args = {}) {
    std::string s = what;
    for (int a : args) s += " " + std::to_string(a);
    calls.push_back(s);
  }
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
  Calls calls;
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
}

}  // namespace
}  // namespace ktphoto

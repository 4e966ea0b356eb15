// Test support for the previews: a canvas of 640 x 480 pixels that writes down every call as a line of
// text ("line 0 20 459 479", "colour 9", ...).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "drvclient/canvas.h"

namespace drvclient::testing {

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
  Calls calls;
};

}  // namespace drvclient::testing

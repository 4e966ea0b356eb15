// Test and benchmark support for the previews: a canvas of 640 x 480 pixels that writes down every call
// as a line of text ("line 0 20 459 479", "colour 9", ...), one of 1024 x 768 that only counts the
// drawing calls, and the installation's V7VGA driver on a headless machine with its board.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <cstdlib>
#include <string_view>

#include "drvclient/canvas.h"
#include "drvclient/loader.h"
#include "machine/machine.h"
#include "machine/vga/vga.h"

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

struct CountingCanvas : Canvas {
  int width() const override { return 1024; }
  int height() const override { return 768; }
  void enter_graphics() override {}
  void leave_graphics() override {}
  void set_clip(int, int, int, int) override {}
  void set_write_mode(int) override {}
  void set_line_style(int) override {}
  void set_line_width(int) override {}
  void set_color(int) override {}
  void line(int, int, int, int) override { ++calls; }
  void arc(int, int, int, int, int) override { ++calls; }
  void pixel(int, int) override { ++calls; }
  void fill_rect(int, int, int, int) override { ++calls; }
  long calls = 0;
};

// The drivers of the installation in `data_dir` started on a machine with a Video Seven board: every
// line, arc and fill of `canvas` is an emulated driver call.
struct DriverScreen {
  machine::Machine m;
  vga::Vga board{m, vga::Board::video_seven_vram()};
  Drivers d{m, io()};
  Kit kit{d};
  KitCanvas canvas{kit, {}};

  explicit DriverScreen(const char* data_dir) {
    setenv("ZAVR_ROOT", data_dir, 1);
    ui_graph_mode(kit, 16);
  }
  ~DriverScreen() { ui_graph_mode(kit, -1); }
  static ClientIo io() {
    ClientIo io = default_io();
    io.exit = [](int status) { std::_Exit(status); };
    return io;
  }
};

}  // namespace drvclient::testing

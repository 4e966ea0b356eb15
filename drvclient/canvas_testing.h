// Test and benchmark support for the previews: a canvas of 640 x 480 pixels that writes down every call
// as a line of text ("line 0 20 459 479", "colour 9", ...), one of 1024 x 768 that only counts the
// drawing calls, the installation's V7VGA driver on a headless machine with its board, and any of the
// four display drivers on its board, drawn through the host's knowledge of the driver or emulated only.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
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

enum class Display { v7vga, acer1024, acer800, clipper };
inline const char* display_file(Display d) {
  switch (d) {
    case Display::v7vga: return "V7VGA.EXE";
    case Display::acer1024: return "ACER1024.EXE";
    case Display::acer800: return "ACER800.EXE";
    case Display::clipper: return "CLIPPER.EXE";
  }
  return "";
}

// One display driver of the installation in `data_dir` on its board, from a scratch drive C: whose
// ZAVRDRV.SYS names it; with emulate_only the canvas is made under ZAVR_EMULATE_ONLY=1. `patch` may change
// the driver file's bytes before it is loaded. Graphics is not entered: the caller (or a preview) does it.
struct BoardScreen {
  struct Root {
    std::filesystem::path dir;
    Root(const char* data_dir, Display display, const std::function<void(std::vector<char>&)>& patch) {
      char tmpl[] = "/tmp/zavr_screen_XXXXXX";
      dir = mkdtemp(tmpl);
      std::filesystem::create_directory(dir / "DRIVERS");
      const std::filesystem::path from = std::filesystem::path(data_dir) / "DRIVERS";
      for (const char* f : {"SERIAL.EXE", "GINULL.EXE"}) std::filesystem::copy_file(from / f, dir / "DRIVERS" / f);
      std::ifstream in(from / display_file(display), std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
      if (patch) patch(bytes);
      std::ofstream(dir / "DRIVERS" / display_file(display), std::ios::binary)
          .write(bytes.data(), std::streamsize(bytes.size()));
      std::ofstream(dir / "ZAVRDRV.SYS", std::ios::binary)
          << "SYSTEM  \\DRIVERS\\SERIAL.EXE\r\nDISPLAY \\DRIVERS\\" << display_file(display)
          << "\r\nINPUT   \\DRIVERS\\GINULL.EXE\r\n";
      setenv("ZAVR_ROOT", dir.c_str(), 1);
    }
    ~Root() { std::filesystem::remove_all(dir); }
  };
  static vga::Board board_of(Display d) {
    switch (d) {
      case Display::v7vga: return vga::Board::video_seven_vram();
      case Display::acer1024:
      case Display::acer800: return vga::Board::acer_super_vga();
      case Display::clipper: return vga::Board::vga_and_clipper();
    }
    return {};
  }
  static KitCanvas make_canvas(Kit& kit, bool emulate_only) {
    if (emulate_only) setenv("ZAVR_EMULATE_ONLY", "1", 1);
    KitCanvas c(kit, {});
    unsetenv("ZAVR_EMULATE_ONLY");
    return c;
  }

  Display display;
  Root root;
  machine::Machine m;
  vga::Vga board;
  Drivers d{m, DriverScreen::io()};
  Kit kit{d};
  KitCanvas canvas;

  BoardScreen(const char* data_dir, Display which, bool emulate_only,
              const std::function<void(std::vector<char>&)>& patch = {})
      : display(which), root(data_dir, which, patch), board(m, board_of(which)),
        canvas(make_canvas(kit, emulate_only)) {
    ui_graph_mode(kit, 16);
  }
  ~BoardScreen() { ui_graph_mode(kit, -1); }

  // The first pixel (x, y from the bottom) whose colour differs from the other screen's, if any.
  std::optional<std::array<int, 2>> first_difference(const BoardScreen& other) const {
    if (display != Display::clipper) {
      bool same = true;
      for (int p = 0; p < vga::kPlanes && same; ++p)
        same = std::ranges::equal(board.plane(p), other.board.plane(p));
      if (same) return std::nullopt;
    }
    for (int y = 0; y < kit.height; ++y)
      for (int x = 0; x < kit.width; ++x)
        if (colour(x, y) != other.colour(x, y)) return std::array<int, 2>{x, y};
    if (display != Display::clipper) return std::array<int, 2>{-1, -1};  // video memory off the screen
    return std::nullopt;
  }
  // The colour of every pixel, row by row from the bottom.
  std::vector<uint8_t> picture() const {
    std::vector<uint8_t> p;
    p.reserve(size_t(kit.width) * size_t(kit.height));
    for (int y = 0; y < kit.height; ++y)
      for (int x = 0; x < kit.width; ++x) p.push_back(uint8_t(colour(x, y)));
    return p;
  }
  int colour(int x, int y) const {
    if (display == Display::clipper) return board.clipper()->pixel(x, y);
    return board.pixel(x, kit.height - 1 - y);
  }
};

}  // namespace drvclient::testing

// Test fixture: a machine with a VGA board, one of the planar driver files loaded and its
// graphics-screen class bound to the programs' thunks; pixels read back from the planes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "drvclient/loader.h"
#include "drvclient/thunks.h"
#include "machine/vga/vga.h"

namespace gs_fixture {

using drvclient::DriverClass;
using Pixel = std::pair<int, int>;  // x, y with y from the bottom line
using Pixels = std::set<Pixel>;

inline drvclient::ClientIo quiet_io(std::string& out) {
  drvclient::ClientIo io;
  io.write = [&out](std::string_view s) { out.append(s); };
  io.read_key = [] { return 13; };
  io.key_waiting = [] { return false; };
  io.exit = [&out](int status) {
    std::fprintf(stderr, "fatal path, status %d:\n%s\n", status, out.c_str());
    std::_Exit(90 + status);
  };
  return io;
}

struct DriverCase {
  const char* file;
  vga::Board board;
  int width, height;
};
// Shown by its file name in test lists (the default prints the struct's bytes).
inline void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.file; }

inline const DriverCase kV7{"V7VGA.EXE", vga::Board::video_seven_vram(), 1024, 768};
inline const DriverCase kAcer1024{"ACER1024.EXE", vga::Board::acer_super_vga(), 1024, 768};
inline const DriverCase kAcer800{"ACER800.EXE", vga::Board::acer_super_vga(), 800, 600};

// A machine with the board, the driver file loaded and its GS class bound; open() calls gs_open.
class Screen {
 public:
  Screen(const DriverCase& c, const vga::Board& board)
      : width(c.width), height(c.height), vga_(m_, board), d_(m_, quiet_io(out_)) {
    setenv("ZAVR_ROOT", ZAVR_DATA_DIR, 1);
    const auto image = drvclient::load_driver_image(d_, std::string("\\DRIVERS\\") + c.file);
    EXPECT_TRUE(image) << out_;
    const drvclient::FarPtr header = drvclient::find_class(m_, *image, DriverClass::GS);
    drvclient::bind_gs(d_, drvclient::read_class_header(m_, header).entry_table);
    d_.cls(DriverClass::GS).file = c.file;
  }
  explicit Screen(const DriverCase& c) : Screen(c, c.board) {
    EXPECT_FALSE(drvclient::is_null(open()));
    drvclient::gs_enter_graphics(d_);
  }

  drvclient::FarPtr open() { return drvclient::gs_open(d_, {}); }
  drvclient::Drivers& d() { return d_; }
  machine::Machine& m() { return m_; }
  vga::Vga& board() { return vga_; }

  int at(int x, int y) const { return vga_.pixel(x, height - 1 - y); }
  // Every pixel of the screen that is not colour 0.
  Pixels lit() const {
    Pixels p;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y)) p.insert({x, y});
    return p;
  }

  const int width, height;

 private:
  std::string out_;
  machine::Machine m_;
  vga::Vga vga_;
  drvclient::Drivers d_;
};

}  // namespace gs_fixture

// The picture of the PC's graphics board: the VGA's planes, palette registers and DAC rendered to
// 24-bit RGB at the board's resolution, or, while it is switched on, the display of the Clipper
// board beside the VGA; PNG snapshots (libpng) and the picture as terminal output (libchafa:
// sixels or kitty graphics where the terminal has them, coloured character cells elsewhere).
//
//   picture::Image img = picture::render(board);       // empty while the board shows text
//   picture::write_png(img, "/tmp/screen.png");
//   picture::snapshot(board);                          // into env ZAVR_SNAPSHOT_DIR, if set
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/vga/vga.h"

namespace picture {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, top line first
  bool empty() const { return width == 0 || height == 0; }
  uint32_t at(int x, int y) const {  // 0xRRGGBB, y = 0 the top line
    const size_t i = (size_t(y) * width + x) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
  }
};

// What the user sees: the Clipper's display while it is switched on, else the VGA's graphics
// mode; nothing (shown false) while the PC's text screen is what there is to see.
struct View {
  bool shown = false;
  uint64_t generation = 0;  // changes whenever what is seen changes
};
View view(const vga::Vga& board);
// Whether the picture seen has anything but colour 0 on it: a mode set alone is no picture.
bool drawn(const vga::Vga& board);

// The picture seen; empty when the PC shows text.
Image render(const vga::Vga& board);

// Writes an 8-bit RGB PNG; an empty message when it worked, else what failed.
std::string write_png(const Image& image, const std::string& path);

// Renders the board and writes it as <dir>/screen-NNNN.png (NNNN counting from 0001 per
// process) into env ZAVR_SNAPSHOT_DIR (created when missing); the path written, or nothing (no
// directory set, no picture seen, or the file could not be written, which is reported on standard
// error).
std::optional<std::string> snapshot(const vga::Vga& board);

// The picture for a terminal of columns x rows cells. `term_env` is the process environment
// (the terminal's kind is found from TERM and friends); pixel graphics where it supports them.
std::string to_terminal(const Image& image, int columns, int rows, char** term_env);

}  // namespace picture

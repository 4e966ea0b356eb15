// A grey-scale review sheet for the font tools: pixels counted with y upwards from the bottom edge, dots,
// thick lines, two-digit hexadecimal labels, the PNG file, and the tools' one command line.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/output_file.h"

namespace review {

struct Sheet {
  Sheet(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, 255) {}

  void plot(int x, int y, unsigned char value) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[std::size_t(height - 1 - y) * width + x] = value;
  }
  void dot(int x, int y, int radius, unsigned char value) {
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (dx * dx + dy * dy <= radius * radius) plot(x + dx, y + dy, value);
  }
  void line(int x1, int y1, int x2, int y2, int radius, unsigned char value) {
    const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i <= steps; ++i) {
      const int x = steps ? x1 + (x2 - x1) * i / steps : x1;
      const int y = steps ? y1 + (y2 - y1) * i / steps : y1;
      dot(x, y, radius, value);
    }
  }

  int width, height;
  std::vector<unsigned char> pixels;  // top row first
};

// The two hexadecimal digits of `code`, 3 x 5 pixels each times `scale`, lower left corner at (x, y).
inline void label(Sheet& s, int x, int y, unsigned code, int scale, unsigned char value) {
  // Top row first, bit 2 the left column.
  static constexpr unsigned char kHexDigits[16][5] = {
      {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
      {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
      {7, 4, 4, 4, 7}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
  };
  for (int d = 0; d < 2; ++d) {
    const unsigned char* digit = kHexDigits[(code >> (4 - 4 * d)) & 0xF];
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (digit[row] & (4 >> col))
          for (int i = 0; i < scale * scale; ++i)
            s.plot(x + d * 4 * scale + col * scale + i % scale, y + (4 - row) * scale + i / scale, value);
  }
}

namespace detail {
// libpng reports its errors by longjmp back here.
inline bool write_rows(png_structp png, png_infop info, std::FILE* f, const Sheet& s) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.height; ++y) png_write_row(png, s.pixels.data() + std::size_t(y) * s.width);
  png_write_end(png, nullptr);
  return true;
}
}  // namespace detail

// The sheet replaces the file only when whole.
inline bool write_png(const Sheet& s, const char* path) {
  dos::OutputFile f = dos::OutputFile::open_host(path);
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr && detail::write_rows(png, info, f.get(), s);
  png_destroy_write_struct(&png, &info);
  return ok && f.commit();
}

// The sheet's file name from the command line "TOOL OUT.PNG": with -h or --help the usage on standard
// output and status 0; otherwise a usage error (a name like a switch included: ./-x) on standard error
// and status 1. The status to end with when there is no name.
inline std::optional<int> usage_status(int argc, char** argv, const char* usage) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "-h" || first == "--help")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc != 2 || first.starts_with("-")) {
    std::fputs(usage, stderr);
    return 1;
  }
  return std::nullopt;
}

}  // namespace review

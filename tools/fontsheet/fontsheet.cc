// zavr-fontsheet OUT.PNG: draws the 160 slots of the built-in stroke font as a sheet for review.
// Each cell shows the grid points, the base line and the glyph's strokes; the label under it is the
// character's code (ASCII, or KOI-8 for the Cyrillic slots) in hexadecimal.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "strokefont/strokefont.h"

namespace {

constexpr int kColumns = 16;
constexpr int kRows = strokefont::kGlyphSlots / kColumns;
constexpr int kAdvance = 72;  // 12 pixels per grid column
constexpr int kHeight = 100;  // capitals 70 pixels high, descenders 20 below the base line
constexpr int kCellWidth = 96;
constexpr int kCellHeight = 150;
constexpr int kOriginX = 12;   // glyph origin, from the cell's left edge
constexpr int kBaseline = 52;  // base line, above the cell's bottom edge
constexpr int kLabelScale = 3;

constexpr unsigned char kPaper = 255, kGrid = 190, kInk = 0, kLabelInk = 90;

struct Sheet {
  int width = kColumns * kCellWidth;
  int height = kRows * kCellHeight;
  std::vector<unsigned char> pixels = std::vector<unsigned char>(std::size_t(width) * height, kPaper);

  // (x, y) with y upwards from the sheet's bottom edge, as the plot and the screen count it.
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
};

// Hexadecimal digits for the labels, 3 x 5 pixels, top row first, bit 2 the left column.
constexpr unsigned char kHexDigits[16][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {7, 4, 4, 4, 7}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
};

void label(Sheet& sheet, int x, int y, unsigned code) {
  for (int d = 0; d < 2; ++d) {
    const unsigned char* digit = kHexDigits[(code >> (4 - 4 * d)) & 0xF];
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (digit[row] & (4 >> col))
          for (int i = 0; i < kLabelScale * kLabelScale; ++i)
            sheet.plot(x + d * 4 * kLabelScale + col * kLabelScale + i % kLabelScale,
                       y + (4 - row) * kLabelScale + i / kLabelScale, kLabelInk);
  }
}

void draw_cell(Sheet& sheet, int slot) {
  const int left = (slot % kColumns) * kCellWidth;
  const int bottom = (kRows - 1 - slot / kColumns) * kCellHeight;
  const strokefont::Point origin{left + kOriginX, bottom + kBaseline};
  for (char letter = '@'; letter <= 'z'; letter = letter == 'Z' ? 'a' : char(letter + 1)) {
    const std::optional<strokefont::Point> p = strokefont::grid_point(letter, kAdvance, kHeight);
    sheet.dot(origin.x + p->x, origin.y + p->y, 1, kGrid);
  }
  sheet.line(origin.x - 6, origin.y, origin.x + kAdvance, origin.y, 0, kGrid);

  const unsigned code = slot < 96 ? 0x20 + slot : 0x60 + slot;
  const char text[2] = {char(code), '\0'};
  strokefont::Point at = origin;
  strokefont::draw_glyphs(strokefont::builtin_glyphs(), false, text, kAdvance, kHeight, at, 10, 0,
                          [&](const strokefont::Stroke& s) {
                            sheet.line(s.from.x, s.from.y, s.to.x, s.to.y, 2, kInk);
                          });
  label(sheet, left + kOriginX, bottom + 8, code);
}

// libpng reports its errors by longjmp back here.
bool write_rows(png_structp png, png_infop info, std::FILE* f, const Sheet& sheet) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, sheet.width, sheet.height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < sheet.height; ++y) {
    png_write_row(png, sheet.pixels.data() + std::size_t(y) * sheet.width);
  }
  png_write_end(png, nullptr);
  return true;
}

bool write_png(const Sheet& sheet, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr && write_rows(png, info, f, sheet);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: zavr-fontsheet OUT.PNG\n", stderr);
    return 1;
  }
  Sheet sheet;
  for (int slot = 0; slot < strokefont::kGlyphSlots; ++slot) draw_cell(sheet, slot);
  if (!write_png(sheet, argv[1])) {
    std::fprintf(stderr, "zavr-fontsheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

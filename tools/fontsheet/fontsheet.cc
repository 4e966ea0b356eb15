// zavr-fontsheet OUT.PNG: draws the 160 slots of the built-in stroke font as a sheet for review.
// Each cell shows the grid points, the base line and the glyph's strokes; the label under it is the
// character's code (ASCII, or KOI-8 for the Cyrillic slots) in hexadecimal.
#include <cstdio>
#include <optional>
#include <string_view>

#include "strokefont/strokefont.h"
#include "tools/fontsheet/sheet.h"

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

constexpr unsigned char kGrid = 190, kInk = 0, kLabelInk = 90;

void draw_cell(review::Sheet& sheet, int slot) {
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
  review::label(sheet, left + kOriginX, bottom + 8, code, kLabelScale, kLabelInk);
}

constexpr const char* kUsage = "usage: zavr-fontsheet OUT.PNG\n";

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = review::usage_status(argc, argv, kUsage)) return *status;
  review::Sheet sheet(kColumns * kCellWidth, kRows * kCellHeight);
  for (int slot = 0; slot < strokefont::kGlyphSlots; ++slot) draw_cell(sheet, slot);
  if (!review::write_png(sheet, argv[1])) {
    std::fprintf(stderr, "zavr-fontsheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

// zavr-fontsheet OUT.PNG: draws the 160 slots of the built-in stroke font as a sheet for review.
// Each cell shows the grid points, the base line and the glyph's strokes; the label under it is the
// character's code (ASCII, or KOI-8 for the Cyrillic slots) in hexadecimal.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "strokefont/strokefont.h"

namespace {

constexpr int kColumns = 16;
constexpr int kRows = kGlyphRows();
constexpr int kAdvance = 72;  // grid column 6 is one advance: 12 pixels per column
constexpr int kHeight = 100;  // capitals 70 pixels high
constexpr int kCellWidth = 96;
constexpr int kCellHeight = 150;
constexpr int kOriginX = 12;   // glyph origin inside the cell
constexpr int kBaseline = 50;  // pixels above the cell's bottom edge
}  // namespace

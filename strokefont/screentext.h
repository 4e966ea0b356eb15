// draw_screen_text: the messages the previews write below their drawing on the graphics screen,
// in the built-in glyphs (never the loaded font), each stroke one gs_draw_line in the current
// graphics colour.
//
//   std::string msg = text;                 // converted in place: pass a copy
//   int16_t x = 100, y = 3;
//   strokefont::draw_screen_text(drivers, msg, 8, 15, x, y, 10, 0, 0);   // x, y advanced
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace drvclient {
struct Drivers;
}

namespace strokefont {

// One stroke, in screen pixels with y from the bottom line.
using ScreenLine = std::function<void(int x0, int y0, int x1, int y1)>;

// Up to the first NUL, replaces every code from 0x80 up by its to_koi8() code, then draws those
// characters one cell of `advance` pixels after another from (x, y) along (cos10, sin10) / 10,
// glyphs `height` pixels high (row 2 of the grid on the base line) and sheared by slant / 10.
void draw_screen_text(std::string& text, int advance, int height, int16_t& x, int16_t& y,
                      int cos10, int sin10, int slant, const ScreenLine& line);
// The same through the graphics-screen driver's gs_draw_line.
void draw_screen_text(drvclient::Drivers& d, std::string& text, int advance, int height,
                      int16_t& x, int16_t& y, int cos10, int sin10, int slant);

}  // namespace strokefont

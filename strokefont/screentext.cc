#include "strokefont/screentext.h"

#include "drvclient/thunks.h"
#include "strokefont/strokefont.h"

namespace strokefont {

void draw_screen_text(std::string& text, int advance, int height, int16_t& x, int16_t& y,
                      int cos10, int sin10, int slant, const ScreenLine& line) {
  for (char& c : text) {  // the message ends at its NUL: what follows is not its own
    const auto code = static_cast<unsigned char>(c);
    if (code == 0) break;
    if (code >= 0x80) c = static_cast<char>(to_koi8(code));
  }
  const GlyphTable& glyphs = builtin_glyphs();
  for (char c : text) {
    if (c == '\0') break;
    bool pen_down = false;
    int16_t px = 0, py = 0;
    for (char letter : glyph_text(glyphs, static_cast<unsigned char>(c))) {
      const std::optional<Point> grid = grid_point(letter, advance, height);
      if (!grid) {  // a blank lifts the pen
        pen_down = false;
        continue;
      }
      const int32_t ly = grid->y;
      const int32_t lx = grid->x + int32_t{slant} * ly / 10;
      const auto gx = static_cast<int16_t>(x + (lx * cos10 - ly * sin10) / 10);
      const auto gy = static_cast<int16_t>(y + (lx * sin10 + ly * cos10) / 10);
      if (pen_down) line(px, py, gx, gy);
      pen_down = true;
      px = gx;
      py = gy;
    }
    x = static_cast<int16_t>(x + advance * cos10 / 10);
    y = static_cast<int16_t>(y + advance * sin10 / 10);
  }
}

void draw_screen_text(drvclient::Drivers& d, std::string& text, int advance, int height,
                      int16_t& x, int16_t& y, int cos10, int sin10, int slant) {
  draw_screen_text(text, advance, height, x, y, cos10, sin10, slant,
                   [&d](int x0, int y0, int x1, int y1) { drvclient::gs_draw_line(d, x0, y0, x1, y1); });
}

}  // namespace strokefont

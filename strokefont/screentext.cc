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
  // Points are 16-bit screen values; keeping only the low 16 bits at the end gives the same
  // values as keeping them after every step.
  Point at{x, y};
  draw_glyphs(builtin_glyphs(), false, text, advance, height, at, cos10, sin10,
              [&line](const Stroke& s) {
                line(static_cast<int16_t>(s.from.x), static_cast<int16_t>(s.from.y),
                     static_cast<int16_t>(s.to.x), static_cast<int16_t>(s.to.y));
              },
              slant);
  x = static_cast<int16_t>(at.x);
  y = static_cast<int16_t>(at.y);
}

void draw_screen_text(drvclient::Drivers& d, std::string& text, int advance, int height,
                      int16_t& x, int16_t& y, int cos10, int sin10, int slant) {
  draw_screen_text(text, advance, height, x, y, cos10, sin10, slant,
                   [&d](int x0, int y0, int x1, int y1) { drvclient::gs_draw_line(d, x0, y0, x1, y1); });
}

}  // namespace strokefont

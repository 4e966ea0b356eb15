// Character conversion, width look-up, the glyph renderer and the layout of TEXT records.
#include <algorithm>

#include "dos/codepage.h"
#include "dos/format.h"
#include "strokefont/strokefont.h"

namespace strokefont {

using namespace dos::literals;

namespace {

constexpr unsigned char kNoGlyph = 0x1B;

// KOI-8 codes of the cp866 small letters а..п (0xA0-0xAF) and р..я (0xE0-0xEF); capitals are 0x20 higher
// (cp866 А..Я at 0x80-0x9F run in the same order as а..п, р..я).
constexpr unsigned char kKoi8Small[32] = {
    0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xD6, 0xDA, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0,  // а..п
    0xD2, 0xD3, 0xD4, 0xD5, 0xC6, 0xC8, 0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1,  // р..я
};

}  // namespace

unsigned char to_koi8(unsigned char c) {
  if (c < 0x80) return c;
  if (c == 0x9A || c == 0xEA) return '\'';  // Ъ and ъ stand for the overline mark
  if (c <= 0x9F) return static_cast<unsigned char>(kKoi8Small[c - 0x80] + 0x20);
  if (c <= 0xAF) return kKoi8Small[c - 0xA0];
  if (c >= 0xE0 && c <= 0xEF) return kKoi8Small[c - 0xE0 + 16];
  return kNoGlyph;
}

unsigned char text_char_to_koi8(unsigned char c) {
  // Texts written in the basic Cyrillic code (А at 0xB0) convert like cp866.
  if (c >= 0xB0 && c <= 0xDF) c = static_cast<unsigned char>(c - 0x30);
  return to_koi8(c);
}

int width_for_height(const WidthTable& table, int height) {
  for (int k = 0; k < kWidthLookup; ++k) {
    const WidthEntry& e = table.entries[k];
    if (e.max_height == 0 || e.width == 0) break;
    if (e.max_height >= height) return e.width;
  }
  return 0;
}

std::optional<Point> grid_point(char letter, int advance, int height) {
  int index;
  if (letter >= '@' && letter <= 'Z') {
    index = letter - '@';
  } else if (letter >= 'a' && letter <= 'z') {
    index = letter - 'a' + 27;
  } else {
    return std::nullopt;
  }
  const int column = index / 10;
  const int row = index % 10;
  return Point{column * advance / 6, (row - 2) * height / 10};
}

void draw_glyphs(const GlyphTable& glyphs, bool mirrored, std::string_view text, int advance, int height,
                 Point& at, int cos10, int sin10, const LineOutput& out, int slant) {
  for (const char ch : text) {
    if (ch == '\0') break;
    bool pen_down = false;
    bool run_start = true;
    Point previous;
    for (const char letter : glyph_text(glyphs, static_cast<unsigned char>(ch))) {
      std::optional<Point> p = grid_point(letter, advance, height);
      if (!p) {  // a space, or anything that is not a grid letter, lifts the pen
        pen_down = false;
        run_start = true;
        continue;
      }
      if (mirrored) p->x = advance - p->x;
      p->x += slant * p->y / 10;
      const Point here{at.x + (p->x * cos10 - p->y * sin10) / 10, at.y + (p->x * sin10 + p->y * cos10) / 10};
      if (pen_down) {
        out(Stroke{previous, here, false, run_start});
        run_start = false;
      }
      pen_down = true;
      previous = here;
    }
    at.x += advance * cos10 / 10;
    at.y += advance * sin10 / 10;
  }
}

TextString read_text_string(const std::function<int()>& next_byte) {
  TextString s;
  long count = 0;  // characters in the file, kept or not: the padding depends on it
  bool ended = false;
  for (;;) {
    const int b = next_byte();
    if (b < 0) {  // cut off by the end of the input: the string ends here, without padding
      ended = true;
      break;
    }
    if (b == 0) break;
    ++count;
    if (s.text.size() < kTextChars) {
      s.text.push_back(static_cast<char>(text_char_to_koi8(static_cast<unsigned char>(b))));
    }
  }
  if (count > kTextChars) s.note = dos::format("Text of %ld characters cut to %d\n", count, kTextChars);
  const long m = count + 1;
  for (long pad = ended ? 0 : (4 - m % 4) % 4; pad > 0; --pad) {
    if (next_byte() < 0) break;
  }
  if (!s.text.empty() && s.text.back() == '\'') {
    s.text.pop_back();
    s.overline = true;
  }
  return s;
}

namespace {

// (cos10, sin10) of the quarter turns 0-3. The text runs along d = (cos10, sin10) / 10; the top of its
// characters lies towards u = (-sin10, cos10) / 10.
constexpr int kTurns[4][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};

Point along(const Layout& l) { return Point{l.cos10 / 10, l.sin10 / 10}; }
Point up(const Layout& l) { return Point{-l.sin10 / 10, l.cos10 / 10}; }

Point offset(Point p, Point dir, int k) { return Point{p.x + k * dir.x, p.y + k * dir.y}; }

}  // namespace

LayoutResult layout_text(int j, int orientation, int height, int advance, Point ref, std::string& text) {
  int v, h;
  if ((j - 1) % 8 == 0) {
    v = 1, h = (j - 1) / 8;
  } else if ((j - 2) % 8 == 0) {
    v = 2, h = (j - 2) / 8;
  } else {
    v = 3, h = (j - 3) / 8;
  }
  if (h < 3 || h > 5) return {std::nullopt, dos::format("Неверен j=[%d] строка [%s]\n"_cp866, j, text.c_str())};

  int r = orientation;
  const bool mirrored = r > 3;
  if (mirrored) {
    r -= 4;
    std::reverse(text.begin(), text.end());
  }
  if (r < 0 || r > 3) return {std::nullopt, dos::format("Illegal Text R[%d] STR[%s]\n", r, text.c_str())};

  Layout lay{ref, ref, kTurns[r][0], kTurns[r][1], mirrored};
  const Point d = along(lay);
  const int length = static_cast<int>(text.size()) * advance;
  if (h == 3) {
    lay.start = offset(ref, d, -(length / 2));
    lay.end = offset(ref, d, length / 2);
  } else if ((h == 4) != mirrored) {  // starts at the reference point
    lay.end = offset(ref, d, length);
  } else {  // ends at it
    lay.start = offset(ref, d, -length);
  }
  // The reference point is at the top of the characters (V 1), at half height (V 3) or on the base line.
  const int drop = v == 1 ? height : v == 3 ? height / 2 : 0;
  lay.start = offset(lay.start, up(lay), -drop);
  lay.end = offset(lay.end, up(lay), -drop);
  return {lay, {}};
}

void draw_text(const GlyphTable& glyphs, const Layout& layout, std::string_view text, int height, int advance,
               bool overline, const LineOutput& out) {
  if (overline) {
    const int o = height + height / 15;
    out(Stroke{offset(layout.start, up(layout), o), offset(layout.end, up(layout), o), true, false});
  }
  Point at = layout.start;
  draw_glyphs(glyphs, layout.mirrored, text, advance, height, at, layout.cos10, layout.sin10, out);
}

}  // namespace strokefont

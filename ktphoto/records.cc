/*
 * Turns the record stream of one layer pass into calls on the pass's output object. A loop reads a
 * type word and hands the stream to the converter for that kind, which first consumes the payload,
 * then traces it, and only then decides whether to draw. That order matters because nothing else
 * moves the stream to the next type word. The current colour, text width and flash mode stay in
 * LayerPass between records, so a pen change governs the records that follow it. Rectangle fills
 * and ARCP angles are computed here, while text layout and polygons are delegated.
 */
#include "ktphoto/records.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <string>
#include <utility>

#include "dos/codepage.h"
#include "dos/format.h"
#include "ktphoto/polygon.h"

namespace ktphoto {
namespace {

using namespace dos::literals;
using strokefont::Point;

constexpr double kPi = 3.14159265358979323846;

// A payload word; -1 (0xFFFF) once the file has ended.
int16_t word(plot::ByteSource& in) { return static_cast<int16_t>(in.get_word()); }

// Coordinates are 32-bit because the difference of two 16-bit values may not fit in 16: 10000 -
// (-30000) = 40000.
struct PlotPoint {
  int32_t x = 0, y = 0;  // window-relative
  bool outside = false;  // the file's values lie outside the window
};

PlotPoint read_point(const LayerPass& pass, plot::ByteSource& in) {
  // Separate initialisers fix the reading order, x before y; as two arguments of one call the
  // order would be unspecified. The window test uses these raw values, not the shifted ones.
  const int16_t x = word(in), y = word(in);
  return {int32_t{x} - pass.window.xmin, int32_t{y} - pass.window.ymin, !pass.inside(x, y)};
}

// Keeps the low 16 bits, so 40000 becomes -25536.
int16_t lo(int32_t v) { return static_cast<int16_t>(v); }

void line(LayerPass& p, int16_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  p.out.line(p.current_colour, width, lo(x1), lo(y1), lo(x2), lo(y2));
}

// LINE, RECT and FREC share one payload.
struct Segment {
  uint8_t width = 0;
  PlotPoint a, b;
};
Segment read_segment(const LayerPass& pass, plot::ByteSource& in) {
  Segment s;
  // The first payload byte is not used, but must be consumed to reach the width.
  in.get();
  s.width = static_cast<uint8_t>(in.get());
  s.a = read_point(pass, in);
  s.b = read_point(pass, in);
  return s;
}
// There is no clipping: a segment with one end outside the window is dropped whole.
bool drawn(const LayerPass& p, const Segment& s) { return !s.a.outside && !s.b.outside && p.on_layer(); }

void convert_segment(LayerPass& p, plot::Kind kind, plot::ByteSource& in) {
  const Segment s = read_segment(p, in);
  const long x1 = s.a.x, y1 = s.a.y, x2 = s.b.x, y2 = s.b.y;
  switch (kind) {
    case plot::Kind::Line:
      p.tracef("Цвет[%d]. Линия maska[%d] "_cp866, p.current_colour, s.width);
      break;
    case plot::Kind::Rect:
      p.tracef("Цвет[%d]. Прямоугольник maska[%d] "_cp866, p.current_colour, s.width);
      break;
    default:
      p.tracef("Цвет[%d]. Box  "_cp866, p.current_colour);
      break;
  }
  p.tracef("x1[%ld] y1[%ld] x2[%ld] y2[%ld]\n", x1, y1, x2, y2);
  // Tested after the trace, so the full report also lists records of other layers and those
  // outside the window.
  if (!drawn(p, s)) return;
  if (kind == plot::Kind::Line) {
    line(p, s.width, x1, y1, x2, y2);
  } else if (kind == plot::Kind::Rect) {
    // The four sides form a closed chain, each starting where the one before it ended.
    line(p, s.width, x1, y1, x1, y2);
    line(p, s.width, x1, y2, x2, y2);
    line(p, s.width, x2, y2, x2, y1);
    line(p, s.width, x2, y1, x1, y1);
  } else {
    fill_rectangle(p, x1, y1, x2, y2);
  }
}

void convert_flash(LayerPass& p, plot::ByteSource& in) {
  const int number = in.get();
  // Stored before the tests, so a flash that is not output still changes the pass's flash mode.
  p.flash_mode = static_cast<int16_t>(in.get());
  const PlotPoint at = read_point(p, in);
  p.tracef("Flash Apperture[0%d] x[%ld] y[%ld].\n", number, long{at.x}, long{at.y});
  if (at.outside || !p.on_layer()) return;
  p.out.flash(p.current_colour, static_cast<int16_t>(number), lo(at.x), lo(at.y), p.flash_mode);
}

// ARCP gives centre, start point and end point; ARC and CIRC share a layout of centre, radius, an
// unused word and two angles. Only the centre is tested against the window, so an arc may reach
// beyond it.
void convert_arc(LayerPass& p, plot::Kind kind, plot::ByteSource& in) {
  const int arc_kind = in.get();
  const int width = static_cast<uint8_t>(in.get());
  const PlotPoint c = read_point(p, in);
  const long xc = c.x, yc = c.y;
  if (kind == plot::Kind::Arcp) {
    const PlotPoint s = read_point(p, in), e = read_point(p, in);
    p.tracef("Цвет[%d]. Дуга(4 Release) t[%d] maska[%d] "_cp866, p.current_colour, arc_kind, width);
    p.tracef("x[%ld] y[%ld] x2[%ld] y2[%ld] x3[%ld] y3[%ld]\n", xc, yc, long{s.x}, long{s.y}, long{e.x},
             long{e.y});
    if (c.outside || !p.on_layer()) return;
    const double dx = double(c.x) - s.x, dy = double(c.y) - s.y;
    // The radius is the distance from centre to start point, truncated: offsets of 100 and 100
    // give 141.
    const auto r = static_cast<uint16_t>(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)));
    p.out.arc(p.current_colour, static_cast<int16_t>(width), c.x, c.y, r, arcp_angle(c.x, c.y, s.x, s.y),
              arcp_angle(c.x, c.y, e.x, e.y));
    return;
  }
  const int16_t r = word(in);
  // Skipped to bring the stream to the start angle.
  word(in);
  const int16_t start = word(in), end = word(in);
  if (kind == plot::Kind::Circ) {
    p.tracef("Цвет[%d]. Круг t[%d] maska[%d] "_cp866, p.current_colour, arc_kind, width);
    p.tracef("x[%ld] y[%ld] r[%d]\n", xc, yc, r);
  } else {
    p.tracef("Цвет[%d]. Дуга t[%d] maska[%d] "_cp866, p.current_colour, arc_kind, width);
    p.tracef("x[%ld] y[%ld] r[%d] sa[%d] ea[%d]\n", xc, yc, r, start, end);
  }
  if (c.outside || !p.on_layer()) return;
  // A circle is output with angles 0 and 0, whatever its record holds in those words.
  const bool circle = kind == plot::Kind::Circ;
  p.out.arc(p.current_colour, static_cast<int16_t>(width), c.x, c.y, static_cast<uint16_t>(r),
            circle ? 0 : static_cast<uint16_t>(start), circle ? 0 : static_cast<uint16_t>(end));
}

void convert_text(LayerPass& p, plot::ByteSource& in) {
  word(in);  // attribute
  const PlotPoint ref = read_point(p, in);
  const int orientation = in.get();
  const int16_t height = word(in);
  const int j = in.get();
  p.text_width = static_cast<int16_t>(strokefont::width_for_height(p.widths, height));
  // Must run before any return below: it consumes the string, and the next record's type word
  // follows it.
  strokefont::TextString s = strokefont::read_text_string([&in] { return in.get(); });
  if (ref.outside || !p.on_layer()) return;
  if (!s.note.empty()) {
    // A string longer than the stroke font's limit is not drawn cut short.
    tape::log_printf(p.log, "Текст длиннее %d символов пропущен: x[%ld] y[%ld].\n"_cp866, strokefont::kTextChars,
                     long{ref.x}, long{ref.y});
    return;
  }
  p.tracef("Цвет[%d]. Маска[%d]. Текст [%s]\n "_cp866, p.current_colour, p.text_width, s.text.c_str());
  // Texts are placed with 16-bit coordinates, like every point handed to draw_line.
  const Point at{lo(ref.x), lo(ref.y)};
  p.tracef("x[%d] y[%d] r[%d] h[%d] j[%d]\n", at.x, at.y, orientation, height, j);
  // The product is taken before the integer division: height 70 gives 50, height 300 gives 214.
  const int advance = static_cast<int>(int32_t{height} * 5 / 7);
  const strokefont::LayoutResult placed = strokefont::layout_text(j, orientation, height, advance, at, s.text);
  // A refused layout drops only this text. Its message goes out without the full report too, since
  // it bypasses tracef.
  if (!placed.layout) {
    if (p.trace) p.trace(placed.message);
    return;
  }
  strokefont::draw_text(p.glyphs, *placed.layout, s.text, height, advance, s.overline,
                        [&p](const strokefont::Stroke& st) {
                          line(p, p.text_width, st.from.x, st.from.y, st.to.x, st.to.y);
                        });
}

// Logs an unknown type word and the seven bytes after it.
void report_unknown(LayerPass& p, plot::ByteSource& in, uint16_t type) {
  tape::log_printf(p.log, "Данный тип примитива в программе неопределен TIP[X%x]\n"_cp866, type);
  // Seven lines are written even when the file ends sooner; bytes past the end appear as Xffff.
  for (int i = 0; i < 7; ++i) {
    const int b = in.get();
    tape::log_printf(p.log, "X%x\n", b < 0 ? 0xFFFFu : static_cast<unsigned>(b));
  }
}

}  // namespace

void LayerPass::tracef(const char* format, ...) {
  if (!full_report || !trace) return;
  std::string text;
  std::va_list args;
  va_start(args, format);
  const bool ok = dos::vformat(text, format, args);
  va_end(args);
  if (ok && !text.empty()) trace(text);
}

// Takes the acute angle from the absolute offsets, then places it by quadrant, with y growing
// upwards. For offset (-10, 10) theta is 45 and the result 180 - 45 = 135. A point on the centre
// itself gives 180.
uint16_t arcp_angle(int32_t xc, int32_t yc, int32_t x, int32_t y) {
  const double dx = double(xc) - x, dy = double(yc) - y;
  const double theta = std::atan2(std::fabs(dy), std::fabs(dx)) * 180.0 / kPi;
  double angle;
  if (y > yc) {
    angle = x > xc ? theta : x < xc ? 180.0 - theta : 90.0;
  } else if (y < yc) {
    angle = x > xc ? 360.0 - theta : x < xc ? 180.0 + theta : 270.0;
  } else {
    angle = x > xc ? 0.0 : 180.0;
  }
  // Fractions are cut, not rounded: 180.057 becomes 180.
  return static_cast<uint16_t>(angle);
}

void fill_rectangle(LayerPass& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The corners may come in any order (a mirrored plot keeps them as they were); the fill needs the
  // lower left one first, or its unsigned sides would span the whole coordinate field.
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const auto w = static_cast<uint16_t>(x2 - x1), h = static_cast<uint16_t>(y2 - y1);
  const uint16_t m = std::min(w, h);
  // The outline runs on the rectangle's own edges, so it must precede the inset below. It is drawn
  // even if no aperture is then found for the fill.
  if (p.config.setting(Setting::plot_style) % 3 == 1) {
    line(p, 20, x1, y1, x2, y1);
    line(p, 20, x2, y1, x2, y2);
    line(p, 20, x2, y2, x1, y2);
    line(p, 20, x1, y2, x1, y1);
  }
  // An aperture as wide as the short side is acceptable only when the sides differ. With equal
  // sides the inset would shrink the stroke to a point.
  const int16_t exact = w != h ? 1 : 0;
  // Round apertures are tried only when no square one is found.
  int32_t a = find_square_mask(p.slide, kSquare, static_cast<int16_t>(m), exact);
  if (a == 0) a = find_square_mask(p.slide, kRound, static_cast<int16_t>(m), exact);
  if (a == 0) {
    if (p.trace)
      p.trace(dos::format("FREC:Очень малый блок %d/%d-%d/%d Блок пропущен.\n"_cp866,
                          static_cast<int>(x1 + p.window.xmin), static_cast<int>(y1 + p.window.ymin),
                          static_cast<int>(x2 + p.window.xmin), static_cast<int>(y2 + p.window.ymin)));
    return;
  }
  // Insetting by half the aperture makes the strokes' outer edges meet the rectangle's edges.
  const int32_t d = a / 2;
  x1 += d, y1 += d, x2 -= d, y2 -= d;
  int32_t n = 1, s = 0;
  // With m equal to a, one stroke covers the rectangle, and the division by n - 1 = 0 is avoided.
  // Otherwise n strokes share the overlap: m = 40, a = 20 gives n = 3 and pitch 20 - (60 - 40) / 2
  // = 10.
  if (m != a) {
    n = m / a + 1;
    s = a - (n * a - m) / (n - 1);
  }
  const auto width = static_cast<int16_t>(a);
  // Strokes run along the longer side; equal sides get horizontal ones.
  const bool vertical = w < h;
  int32_t at = vertical ? x1 : y1;
  for (int32_t i = 1; i < n; ++i, at += s) {
    if (vertical) line(p, width, at, y1, at, y2);
    else line(p, width, x1, at, x2, at);
  }
  // The last stroke is placed from the far edge, not by the pitch, so integer rounding cannot
  // leave that edge short.
  if (vertical) line(p, width, x2, y1, x2, y2);
  else line(p, width, x1, y2, x2, y2);
}

PassEnd convert_records(LayerPass& p, plot::ByteSource& in) {
  p.current_colour = 1;
  for (;;) {
    const int type = in.get_word();
    if (type < 0 || type == 0xFFFF) return PassEnd::end_of_file;
    const std::optional<plot::Kind> kind = plot::kind_of(static_cast<uint16_t>(type));
    if (!kind) {
      // The payload length of an unknown kind is not known, so the next record cannot be found and
      // the pass ends.
      report_unknown(p, in, static_cast<uint16_t>(type));
      return PassEnd::unknown_kind;
    }
    switch (*kind) {
      // This kind has no payload; the next word is already a type word.
      case plot::Kind::Empty: break;
      case plot::Kind::Pen:
        in.get();
        p.current_colour = static_cast<int16_t>(in.get());
        p.tracef("Смена цвета[%d].\n"_cp866, p.current_colour);
        break;
      case plot::Kind::Line:
      case plot::Kind::Rect:
      case plot::Kind::Frec: convert_segment(p, *kind, in); break;
      case plot::Kind::Flash: convert_flash(p, in); break;
      case plot::Kind::Arc:
      case plot::Kind::Circ:
      case plot::Kind::Arcp: convert_arc(p, *kind, in); break;
      case plot::Kind::Text: convert_text(p, in); break;
      case plot::Kind::Poly: convert_polygon(p, in); break;
    }
  }
}

}  // namespace ktphoto

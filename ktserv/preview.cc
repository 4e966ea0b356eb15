/*
 * Turns plot records into canvas calls in screen pixels. start() fixes the origin, the scale and
 * the screen limits, and map_x, map_y and map_length read them for every shape, so it has to run
 * before the first record(). record() chooses the drawing by kind and breaks rectangles, polygons
 * and texts down into line() calls where it can. Text goes through text_strokes, which works in
 * plot units and hands each stroke back to be mapped. end() shows the result and leaves graphics
 * mode.
 */
#include "ktserv/preview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/report_log.h"

namespace ktserv {

using namespace dos::literals;

namespace {

constexpr double kNoScale = 1.0;

// The direction of (dx, dy) in whole degrees 0..359, counter-clockwise from +X; the axis directions exact.
int direction_degrees(double dx, double dy) {
  // Testing dy first also settles the zero vector, which gives 0.
  if (dy == 0) return dx < 0 ? 180 : 0;
  if (dx == 0) return dy > 0 ? 90 : 270;
  double a = std::atan2(dy, dx) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  // A direction of whole degrees (135, 315) may come out a rounding step short of them.
  return std::min(359, static_cast<int>(a + 1e-9));
}

// Truncated toward zero and held to what the driver's 16-bit words take, so that far points stay far
// instead of wrapping round onto the screen.
int to_word(double v) {
  // Written as a negated comparison so that a NaN is caught here too; it would pass both range
  // tests otherwise and reach the cast, which is undefined for it.
  if (!(v > -32768.0)) return -32768;
  if (v > 32767.0) return 32767;
  return static_cast<int>(v);
}

}  // namespace

// An axis without extent gets an infinite scale, so the other axis decides. With w = 639, h = 479
// and extents of 1000 by 800, the scales are 0.639 and 459 / 800 = 0.57375, and the smaller is
// used. The final test also covers a screen no higher than the strip.
double preview_scale(int w, int h, int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
  const double dx = double(xmax) - xmin, dy = double(ymax) - ymin;
  const double sx = dx > 0 ? w / dx : std::numeric_limits<double>::infinity();
  const double sy = dy > 0 ? (h - kPreviewStrip) / dy : std::numeric_limits<double>::infinity();
  const double s = std::min(sx, sy);
  return std::isfinite(s) && s > 0 ? s : kNoScale;
}

std::string text_strokes(const strokefont::GlyphTable& glyphs, int j, int d, int height, strokefont::Point ref,
                         std::string_view chars, const strokefont::LineOutput& out) {
  // Without a NUL, find returns npos and substr keeps the whole view.
  chars = chars.substr(0, chars.find('\0'));
  std::string text;
  text.reserve(chars.size());
  for (const char c : chars) text += static_cast<char>(strokefont::text_char_to_koi8(static_cast<unsigned char>(c)));
  const bool overline = !text.empty() && text.back() == '\'';
  if (overline) text.pop_back();

  // A terminated copy for the messages, in the record's own character set and with the apostrophe
  // still there.
  const std::string shown(chars);
  // For example j = 34 gives h = 4 and v = 2. The accepted values are 25 to 27, 33 to 35 and 41 to
  // 43.
  const int v = j % 8, h = j / 8;
  if (j < 0 || v < 1 || v > 3 || h < 3 || h > 5)
    return dos::format("Неверен j=[%d] строка [%s]\n"_cp866, j, shown.c_str());
  const bool mirrored = d >= 4 && d <= 7;
  const int rotation = mirrored ? d - 4 : d;
  if (rotation < 0 || rotation > 3) return dos::format("Illegal Text RR[%d] STR[%s]\n", rotation, shown.c_str());

  // Multiplied before dividing, in integers: a height of 10 gives 50 / 7 = 7, while 5 / 7 first
  // would give 0.
  const int advance = height * 5 / 7;
  // The checks above leave layout_text nothing to refuse; it reverses a mirrored text in place.
  const strokefont::LayoutResult lay =
      strokefont::layout_text(j, mirrored ? rotation + 4 : rotation, height, advance, ref, text);
  if (!lay.layout) return lay.message;
  strokefont::draw_text(glyphs, *lay.layout, text, height, advance, overline, out);
  return {};
}

int Preview::map_x(double x) const { return to_word((x - xmin_) * scale_); }
// The scaled value is cut to a whole number before the strip is added, so -0.5 lands on row 20 and
// not on 19. The sum needs its own limit because 32767 + 20 no longer fits a word.
int Preview::map_y(double y) const { return to_word(to_word((y - ymin_) * scale_) + double(kPreviewStrip)); }
int Preview::map_length(double v) const { return to_word(v * scale_); }

// A thin line may scale to 0 pixels, such as 10 units at 0.05, and is drawn one pixel wide.
void Preview::set_width(int dbu) { canvas_.set_line_width(std::max(1, map_length(dbu))); }

void Preview::line(double x0, double y0, double x1, double y1) {
  canvas_.line(map_x(x0), map_y(y0), map_x(x1), map_y(y1));
}

void Preview::arc(double xc, double yc, double radius, int start, int end) {
  canvas_.arc(map_x(xc), map_y(yc), std::max(0, map_length(radius)), start, end);
}

void Preview::fill(double x0, double y0, double x1, double y1) {
  // The driver's fill writes whatever rectangle it gets: keep it on the screen.
  const int left = std::max(0, std::min(map_x(x0), map_x(x1))), right = std::min(w_, std::max(map_x(x0), map_x(x1)));
  const int low = std::max(0, std::min(map_y(y0), map_y(y1))), high = std::min(h_, std::max(map_y(y0), map_y(y1)));
  // A rectangle wholly outside ends up with crossed limits: on a screen with last column 639, x
  // from 700 to 800 gives left 700 and right 639.
  if (left > right || low > high) return;
  canvas_.fill_rect(left, low, right, high);
}

void Preview::start(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
  canvas_.enter_graphics();
  w_ = canvas_.width() - 1;
  h_ = canvas_.height() - 1;
  canvas_.set_clip(0, 0, w_, h_);
  canvas_.set_write_mode(0);
  canvas_.set_line_style(1);
  canvas_.set_line_width(1);
  xmin_ = xmin, ymin_ = ymin;
  // The origin and scale must be set before the frame is drawn, since map_x and map_y use them for
  // its corner.
  scale_ = preview_scale(w_, h_, xmin, ymin, xmax, ymax);
  strokefont::preview_frame(canvas_, map_x(xmax), map_y(ymax));
}

void Preview::end() {
  strokefont::preview_end_message(canvas_, w_);
  canvas_.show();  // all of the picture while the key is awaited
  // Calling an empty std::function would throw, so an unset one just skips the pause.
  if (wait_key_) wait_key_();
  canvas_.leave_graphics();
}

void Preview::pen(int number) { canvas_.set_color(number); }

void Preview::record(const plot::Record& r) {
  const auto& w = r.words;
  switch (r.kind) {
    case plot::Kind::Line:
      set_width(r.byte3);
      line(w[0], w[1], w[2], w[3]);
      break;
    case plot::Kind::Rect:
      set_width(r.byte3);
      line(w[0], w[1], w[2], w[1]);
      line(w[2], w[1], w[2], w[3]);
      line(w[2], w[3], w[0], w[3]);
      line(w[0], w[3], w[0], w[1]);
      break;
    case plot::Kind::Frec:
      fill(w[0], w[1], w[2], w[3]);
      break;
    case plot::Kind::Flash:
      canvas_.pixel(map_x(w[0]), map_y(w[1]));
      break;
    case plot::Kind::Arc:
    case plot::Kind::Circ:
      set_width(r.byte3);
      arc(w[0], w[1], w[2], w[4], w[5]);
      break;
    case plot::Kind::Arcp: {
      // Words 0 and 1 are the centre, then come the start and end points. The radius is the
      // distance to the start point; the end point gives only a direction. Centre (0, 0), start
      // (100, 0) and end (0, 100) make radius 100 from 0 to 90 degrees. Doubles keep the squares
      // of large differences from overflowing.
      const double sx = double(w[2]) - w[0], sy = double(w[3]) - w[1];
      const double ex = double(w[4]) - w[0], ey = double(w[5]) - w[1];
      set_width(r.byte3);
      arc(w[0], w[1], std::sqrt(sx * sx + sy * sy), direction_degrees(sx, sy), direction_degrees(ex, ey));
      break;
    }
    case plot::Kind::Poly:
      poly(r);
      break;
    case plot::Kind::Text:
      text(r);
      break;
    case plot::Kind::Pen:
    case plot::Kind::Empty:
      break;
  }
}

void Preview::poly(const plot::Record& r) {
  canvas_.set_line_width(1);
  // Low byte first, then made signed: 0x9C, 0xFF is 0xFF9C, which is -100.
  const auto word = [&](size_t at) { return static_cast<int16_t>(r.area[at] | r.area[at + 1] << 8); };
  bool open = false;
  int16_t fx = 0, fy = 0, px = 0, py = 0;  // first and previous vertex of the contour
  // Draws the edge back to the first vertex. Clearing open makes a repeated mark, or a mark before
  // any vertex, draw nothing.
  const auto close = [&] {
    if (open) line(px, py, fx, fy);
    open = false;
  };
  plot::walk_poly(r.area, [&](plot::PolyEntry entry, size_t at) {
    switch (entry) {
      case plot::PolyEntry::vertex: {
        const int16_t x = word(at), y = word(at + 2);
        if (open) {
          line(px, py, x, y);
        } else {
          fx = x, fy = y, open = true;
        }
        px = x, py = y;
        break;
      }
      case plot::PolyEntry::mark:
        close();
        break;
      case plot::PolyEntry::centre:  // a whole circle, when its radius entry is there
        // The centre and the entry after it take 4 bytes each, so both must lie inside the area
        // before the radius is read. An open contour is left as it is.
        if (at + 8 <= r.area.size()) arc(word(at), word(at + 2), word(at + 4), 0, 0);
        break;
    }
  });
  // Closes a last contour that no mark follows.
  close();
}

void Preview::text(const plot::Record& r) {
  canvas_.set_line_width(1);
  const std::string_view chars = plot::text_chars(r);
  const std::string error =
      text_strokes(glyphs_, r.justification, r.orientation, r.height, {r.x, r.y}, chars,
                   [this](const strokefont::Stroke& s) { line(s.from.x, s.from.y, s.to.x, s.to.y); });
  if (!error.empty() && log_) log_->write(error);
}

}  // namespace ktserv

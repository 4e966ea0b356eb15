#include "drvclient/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "drvclient/built_drivers.h"
#include "drvclient/thunks.h"

namespace drvclient {

namespace {

// A coordinate as the driver sees it: the low 16 bits of the thunk's word, signed.
int16_t word(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Whether `value` is what the driver already holds; if not, it is held from now on.
bool already(std::optional<int16_t>& held, int value) {
  if (held == word(value)) return true;
  held = word(value);
  return false;
}

// The planar board whose drawing the graphics driver's file is, when it is one this build assembled.
std::optional<PlanarBoard> own_planar_driver(const Drivers& d) {
  const std::vector<uint8_t>& file = d.cls(DriverClass::GS).file_bytes;
  for (const BuiltDriver& b : built_drivers())
    if (std::ranges::equal(b.bytes, file))
      return b.name.starts_with("V7") ? PlanarBoard::video_seven : PlanarBoard::acer;
  return std::nullopt;
}

// Drawing calls after which the pixels held back go to the driver: a fraction of a second of a preview. The
// longer they wait, the more of them end up inside larger boxes.
constexpr long kShowEvery = 1 << 20;

}  // namespace

KitCanvas::KitCanvas(Kit& kit, std::function<void()> progress) : kit_(kit), progress_(std::move(progress)) {
  const char* only = std::getenv("ZAVR_EMULATE_ONLY");
  emulate_only_ = only && std::string_view(only) == "1";
}

void KitCanvas::enter_graphics() {
  kit_.text_mode_flag = 0;
  gs_enter_graphics(kit_.d);
  held_ = sent_ = {};
  forget_pixels();  // the mode set cleared the screen
  const auto board = emulate_only_ ? std::nullopt : own_planar_driver(kit_.d);
  if (board && kit_.width > 0 && kit_.height > 0) {
    raster_.emplace(*board, kit_.width, kit_.height);
    shadow_.emplace(kit_.width, kit_.height);
  } else {
    raster_.reset();
    shadow_.reset();
  }
}

void KitCanvas::leave_graphics() {
  show();
  sync_settings();
  send_waiting();
  kit_.text_mode_flag = 1;
  gs_close(kit_.d);
  held_ = sent_ = {};
  forget_pixels();
  shadow_.reset();
}

bool KitCanvas::known_drawing() {
  if (!shadow_) return false;
  if (held_.colour && held_.mode && *held_.mode != 1 && held_.style && held_.width && held_.clip) {
    if (++held_calls_ >= kShowEvery) show();
    return true;
  }
  show();
  shadow_.reset();  // exclusive-or, or a setting this canvas did not make
  sync_settings();
  return false;
}

bool KitCanvas::unchanged(int x0, int y0, int x1, int y1, int reach) {
  shadow_->set_colour(static_cast<uint8_t>(*held_.colour & 0x0F));  // four planes
  return shadow_->all_in_colour(std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach,
                                std::max(y0, y1) + reach);
}

bool KitCanvas::unchanged_line(int x0, int y0, int x1, int y1, int reach) {
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  constexpr int kPiece = 16;
  if (steps <= kPiece || steps > 4096 || x0 == x1 || y0 == y1) return unchanged(x0, y0, x1, y1, reach);
  // A slanting line as pieces along it, each the box of its ends widened by two pixels more: neither the
  // driver's steps nor a clipped end stray further from the straight line.
  for (int t = 0; t < steps; t += kPiece) {
    const int t1 = std::min(steps, t + kPiece);
    if (!unchanged(x0 + (x1 - x0) * t / steps, y0 + (y1 - y0) * t / steps, x0 + (x1 - x0) * t1 / steps,
                   y0 + (y1 - y0) * t1 / steps, reach + 2))
      return false;
  }
  return true;
}

void KitCanvas::draw_known() {
  for (const Span& s : spans_) shadow_->paint(s);
}

void KitCanvas::show() {
  held_calls_ = 0;
  if (!shadow_ || shadow_->pending() == 0) return;
  boxes_.clear();
  shadow_->take_pending(boxes_);
  for (const Box& b : boxes_) gs_fill_rect(kit_.d, b.x0, b.y0, b.x1, b.y1);
  drew();
}

void KitCanvas::set_clip(int x0, int y0, int x1, int y1) {
  send_waiting();  // they were found inside the window they were drawn in
  if (kit_.width <= 0 || kit_.height <= 0) {  // no extent from the driver: nothing to hold it to
    held_.clip.reset();
    gs_set_clip(kit_.d, x0, y0, x1, y1);
    return;
  }
  const auto hold = [](int v, int last) { return std::clamp<int>(word(v), 0, last); };
  const std::array<int, 4> clip{hold(x0, kit_.width - 1), hold(y0, kit_.height - 1), hold(x1, kit_.width - 1),
                                hold(y1, kit_.height - 1)};
  if (held_.clip == clip) return;
  held_.clip = clip;
  gs_set_clip(kit_.d, x0, y0, x1, y1);
  if (raster_) raster_->set_clip(x0, y0, x1, y1);
}

void KitCanvas::set_write_mode(int mode) {
  if (held_.mode == word(mode)) return;
  show();
  send_waiting();
  forget_pixels();
  held_.mode = word(mode);
  gs_set_write_mode(kit_.d, mode);
}

// While the screen is known only fills reach the driver, which no style or width concerns: they go when
// the driver draws by itself again (sync_settings).
void KitCanvas::set_line_style(int style) {
  if (already(held_.style, style)) return;
  if (raster_) raster_->set_line_style(style);
  if (!shadow_) sync_settings();
}

void KitCanvas::set_line_width(int width) {
  if (already(held_.width, width)) return;
  if (raster_) raster_->set_line_width(width);
  if (!shadow_) sync_settings();
}

void KitCanvas::sync_settings() {
  if (held_.style && sent_.style != held_.style) gs_set_line_style(kit_.d, *held_.style);
  if (held_.width && sent_.width != held_.width) gs_set_line_width(kit_.d, *held_.width);
  sent_ = held_;
}

void KitCanvas::set_color(int colour) {
  if (held_.colour == word(colour)) return;
  show();
  send_waiting();
  forget_pixels();
  held_.colour = word(colour);
  gs_set_color(kit_.d, colour);
}

bool KitCanvas::outside_clip(int x0, int y0, int x1, int y1, int widen) const {
  if (!held_.clip) return false;
  const auto& [cx0, cy0, cx1, cy1] = *held_.clip;
  return x1 + widen < cx0 || x0 - widen > cx1 || y1 + widen < cy0 || y0 - widen > cy1;
}

void KitCanvas::line(int x0, int y0, int x1, int y1) {
  if (known_drawing()) {
    // No span of a thick line reaches as far from the centre line as its width; one along an axis is a
    // box half its width either side of it.
    const int w = std::max<int>(0, *held_.width);
    const bool along_axis = word(x0) == word(x1) || word(y0) == word(y1);
    if (unchanged_line(word(x0), word(y0), word(x1), word(y1), along_axis ? w / 2 : w + 1)) return;
    raster_->line(x0, y0, x1, y1, spans_);
    return draw_known();
  }
  const Point a{word(x0), word(y0)}, b{word(x1), word(y1)};
  // A solid line sets both its end points (an end inside the window stays one when the line is
  // clipped); axis-parallel lines are solid whatever the style.
  const bool sets_ends = pixels_stay() && (held_.style == 0 || a[0] == b[0] || a[1] == b[1]);
  if (sets_ends) {
    // One at most a pixel long and one pixel wide, it is just its two end points.
    if (held_.width && *held_.width <= 1 && std::abs(a[0] - b[0]) <= 1 && std::abs(a[1] - b[1]) <= 1 &&
        known_set(a) && known_set(b))
      return;
    // A pixel waiting at an end needs no call of its own.
    unsigned kept = 0;
    for (unsigned i = 0; i < waiting_count_; ++i)
      if (waiting_[i] != a && waiting_[i] != b) waiting_[kept++] = waiting_[i];
    waiting_count_ = kept;
  }
  send_waiting();
  // A thick line never reaches further from its centre line than its width.
  if (held_.width && outside_clip(std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                                  std::max(a[1], b[1]), std::max<int>(0, *held_.width)))
    return;
  gs_draw_line(kit_.d, x0, y0, x1, y1);
  if (sets_ends) {
    for (const Point& p : {a, b})
      if (held_.clip && !outside_clip(p[0], p[1], p[0], p[1], 0)) remember(p);
  }
  drew();
}

void KitCanvas::arc(int xc, int yc, int radius, int start, int end) {
  if (known_drawing()) {
    const int outer = word(radius) + std::max<int>(0, *held_.width) / 2 + 1;
    if (unchanged(word(xc), word(yc), word(xc), word(yc), std::max(outer, 0))) return;
    raster_->arc(xc, yc, radius, start, end, spans_);
    return draw_known();
  }
  send_waiting();
  if (held_.width) {
    // The ring reaches r + width / 2 from the centre; with that below 0 nothing is drawn.
    const int outer = word(radius) + std::max<int>(0, *held_.width) / 2;
    if (outer < 0 || outside_clip(word(xc), word(yc), word(xc), word(yc), outer)) return;
  }
  gs_draw_arc(kit_.d, xc, yc, radius, start, end);
  drew();
}

bool KitCanvas::known_set(Point p) const {
  if (!pixels_stay()) return false;
  for (unsigned i = 0; i < waiting_count_; ++i)
    if (waiting_[i] == p) return true;
  for (unsigned i = 0; i < std::min<unsigned>(recent_count_, recent_.size()); ++i)
    if (recent_[i] == p) return true;
  return false;
}

void KitCanvas::remember(Point p) {
  if (pixels_stay() && !known_set(p)) recent_[recent_count_++ % recent_.size()] = p;
}

void KitCanvas::send_pixel(Point p) {
  gs_draw_pixel(kit_.d, p[0], p[1]);
  if (held_.clip) remember(p);  // found inside the window: it is set
  drew();
}

void KitCanvas::send_waiting() {
  const unsigned n = waiting_count_;
  waiting_count_ = 0;
  for (unsigned i = 0; i < n; ++i) send_pixel(waiting_[i]);
}

void KitCanvas::pixel(int x, int y) {
  if (known_drawing()) {
    if (unchanged(word(x), word(y), word(x), word(y), 0)) return;
    raster_->pixel(x, y, spans_);
    return draw_known();
  }
  const Point p{word(x), word(y)};
  if (outside_clip(p[0], p[1], p[0], p[1], 0) || known_set(p)) return;
  if (!held_.clip || !pixels_stay()) {
    send_waiting();
    send_pixel(p);
    return;
  }
  if (waiting_count_ == waiting_.size()) send_waiting();
  waiting_[waiting_count_++] = p;
}

void KitCanvas::fill_rect(int x0, int y0, int x1, int y1) {
  if (known_drawing()) {
    // corners out of order fill nothing
    if (word(x0) > word(x1) || word(y0) > word(y1) || unchanged(word(x0), word(y0), word(x1), word(y1), 0)) return;
    raster_->fill_rect(x0, y0, x1, y1, spans_);
    return draw_known();
  }
  send_waiting();
  // The driver fills the part on the screen, whatever the clip window.
  if (std::max<int>(word(x0), 0) > std::min<int>(word(x1), kit_.width - 1) ||
      std::max<int>(word(y0), 0) > std::min<int>(word(y1), kit_.height - 1))
    return;
  gs_fill_rect(kit_.d, x0, y0, x1, y1);
  drew();
}

}  // namespace drvclient

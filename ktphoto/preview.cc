/*
 * Draws on the canvas what a tape run emits, scaled by one factor from window units to pixels. The
 * factor is computed in begin, so begin has to come before the drawing calls; end shows the
 * finished picture, waits if a waiter was given, and leaves graphics mode. A line is drawn through
 * flash for its two ends, and flash hands large round apertures to arc.
 */
#include "ktphoto/preview.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "dos/codepage.h"
#include "drvclient/thunks.h"
#include "strokefont/preview_strip.h"

namespace ktphoto {

namespace {

using namespace dos::literals;

constexpr int kStrip = strokefont::kPreviewStrip;

}  // namespace

void ScreenPreview::begin(const tape::Window& w) {
  canvas_.enter_graphics();
  x_last_ = canvas_.width() - 1;
  y_last_ = canvas_.height() - 1;
  canvas_.set_clip(0, 0, x_last_, y_last_);
  canvas_.set_write_mode(0);
  canvas_.set_line_style(1);
  canvas_.set_line_width(1);
  const double dx = double(w.xmax) - w.xmin, dy = double(w.ymax) - w.ymin;
  // The smaller ratio lets both axes fit. On 640 x 480 with a 20-pixel strip, a 1000 x 1000 window
  // gives min(0.639, 0.459) = 0.459.
  scale_ = std::min(x_last_ / dx, (y_last_ - kStrip) / dy);
  if (!(scale_ > 0) || scale_ > 1e6) scale_ = 1.0;  // an empty window: draw at one pixel per DBU
  strokefont::preview_frame(canvas_, map(dx), map(dy) + kStrip);
}

void ScreenPreview::end() {
  strokefont::preview_end_message(canvas_, x_last_);
  canvas_.show();  // all of the picture while the key is awaited
  if (wait_key_) wait_key_();
  canvas_.leave_graphics();
}

void ScreenPreview::set_width(int16_t width) { canvas_.set_line_width(std::max(1, map(width))); }

void ScreenPreview::line(int16_t width, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  const int16_t number = find_aperture(slide_, 0, width);
  int entry = 0;
  while (entry < kSlideEntries && slide_[entry].number != number && !slide_[entry].empty()) ++entry;
  flash(entry, x1, y1);
  flash(entry, x2, y2);
  // Has to follow the flashes: a round end goes through arc, which leaves its own width set on the
  // canvas.
  set_width(width);
  canvas_.line(map(x1), map(y1) + kStrip, map(x2), map(y2) + kStrip);
}

void ScreenPreview::flash(int entry, uint16_t x, uint16_t y) {
  if (entry < 0 || entry > kSlideEntries) return;
  const ApertureEntry& e = slide_[entry];
  if (e.shape == kRound && e.size_x * scale_ >= 4.0) {
    // A ring as wide as its diameter fills the disc: size 56 gives width 28 at radius 14, inking
    // from 0 to 28.
    arc(static_cast<int16_t>(e.size_x / 2), x, y, static_cast<uint16_t>(e.size_x / 4), 0, 0);
  } else if (e.shape == kSquare && e.size_x * scale_ >= 2.0 && e.size_y * scale_ >= 2.0) {
    canvas_.fill_rect(map(x - e.size_x / 2), map(y - e.size_y / 2) + kStrip, map(x + e.size_x / 2),
                      map(y + e.size_y / 2) + kStrip);
  } else {
    canvas_.pixel(map(x), map(y) + kStrip);
  }
}

void ScreenPreview::arc(int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) {
  set_width(width);
  canvas_.arc(map(xc), map(yc) + kStrip, map(r), a0, a1);
}

}  // namespace ktphoto

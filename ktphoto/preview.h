// The conversion preview: with view_conversion set, what the tape writers put on the tape is drawn on the
// graphics screen while the conversion runs, scaled so that the plot window fills the screen above a
// 20-pixel text strip. Strokes show their aperture at both ends; round flashes are full circles, square
// ones filled rectangles, anything smaller than a few pixels a single pixel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "drvclient/canvas.h"
#include "ktphoto/slide.h"
#include "ktphoto/tape/tape.h"

namespace ktphoto {

using drvclient::Canvas;
using drvclient::KitCanvas;

class ScreenPreview : public tape::Preview {
 public:
  // wait_key: the end pause (not called with -r).
  ScreenPreview(Canvas& canvas, const Slide& slide, std::function<void()> wait_key)
      : canvas_(canvas), slide_(slide), wait_key_(std::move(wait_key)) {}

  void begin(const tape::Window& window) override;
  void end() override;
  void line(int16_t width, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) override;
  void flash(int entry, uint16_t x, uint16_t y) override;
  void arc(int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) override;

  double scale() const { return scale_; }

 private:
  int map(double v) const { return static_cast<int>(v * scale_); }
  void set_width(int16_t width);

  Canvas& canvas_;
  const Slide& slide_;
  std::function<void()> wait_key_;
  double scale_ = 1.0;
  int x_last_ = 0, y_last_ = 0;
};

}  // namespace ktphoto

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

#include "drvclient/screen.h"
#include "ktphoto/slide.h"
#include "ktphoto/tape/tape.h"

namespace ktphoto {

// The graphics screen as the preview uses it (pixels, y from the bottom row).
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual int width() const = 0;  // pixels, from the display driver
  virtual int height() const = 0;
  virtual void enter_graphics() = 0;
  virtual void leave_graphics() = 0;  // back to the text screen
  virtual void set_clip(int x0, int y0, int x1, int y1) = 0;
  virtual void set_write_mode(int mode) = 0;
  virtual void set_line_style(int style) = 0;
  virtual void set_line_width(int width) = 0;
  virtual void set_color(int colour) = 0;
  virtual void line(int x0, int y0, int x1, int y1) = 0;
  virtual void arc(int xc, int yc, int radius, int start, int end) = 0;
  virtual void pixel(int x, int y) = 0;
  virtual void fill_rect(int x0, int y0, int x1, int y1) = 0;
};

// The graphics screen of the display driver, through the screen kit; `progress` hears of every
// drawing call (the front-end refreshes the picture from it). A call that would change nothing is not
// made: a setting the driver already holds, a line, arc or pixel that lies wholly outside the clip
// window (the driver draws nothing outside it), a fill wholly off the screen, a pixel set again in the
// same colour in replace mode (also a thin line no longer than a pixel whose ends are set), and a pixel
// that the next call, a solid line in replace mode, draws anyway as one of its end points (a pixel waits
// for that next call). What the driver holds is known from this canvas's own calls since graphics was
// entered.
class KitCanvas : public Canvas {
 public:
  KitCanvas(drvclient::Kit& kit, std::function<void()> progress) : kit_(kit), progress_(std::move(progress)) {}
  int width() const override { return kit_.width; }
  int height() const override { return kit_.height; }
  void enter_graphics() override;
  void leave_graphics() override;
  void set_clip(int x0, int y0, int x1, int y1) override;
  void set_write_mode(int mode) override;
  void set_line_style(int style) override;
  void set_line_width(int width) override;
  void set_color(int colour) override;
  void line(int x0, int y0, int x1, int y1) override;
  void arc(int xc, int yc, int radius, int start, int end) override;
  void pixel(int x, int y) override;
  void fill_rect(int x0, int y0, int x1, int y1) override;

 private:
  using Point = std::array<int16_t, 2>;  // as the driver sees it: 16-bit words
  void drew() {
    if (progress_) progress_();
  }
  // True when nothing inside x0..x1 × y0..y1 (ordered) widened by `widen` can be inside the clip window.
  bool outside_clip(int x0, int y0, int x1, int y1, int widen) const;
  // Replace mode in a known colour: a pixel set stays set until the colour or mode changes.
  bool pixels_stay() const { return held_.colour && held_.mode && *held_.mode != 1; }
  bool known_set(Point p) const;
  void remember(Point p);  // p is set now, and stays so while pixels_stay()
  void send_pixel(Point p);
  void send_waiting();
  void forget_pixels() { recent_count_ = waiting_count_ = 0; }

  drvclient::Kit& kit_;
  std::function<void()> progress_;
  // The settings as the driver holds them; unknown until this canvas sets them.
  struct Held {
    std::optional<int16_t> colour, mode, style, width;
    std::optional<std::array<int, 4>> clip;  // x0, y0, x1, y1 held to the screen, as the driver does
  } held_;
  // The last pixels set since the colour or mode changed, the newest at recent_count_ - 1 (mod size).
  std::array<Point, 8> recent_{};
  unsigned recent_count_ = 0;
  // Pixels inside the window not sent yet (only while pixels_stay()).
  std::array<Point, 2> waiting_{};
  unsigned waiting_count_ = 0;
};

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
  void message(std::string_view cp866);

  Canvas& canvas_;
  const Slide& slide_;
  std::function<void()> wait_key_;
  double scale_ = 1.0;
  int x_last_ = 0, y_last_ = 0;
};

}  // namespace ktphoto

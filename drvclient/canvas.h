// The graphics screen as the programs' previews draw on it: pixels with y from the bottom row, the
// graphics-screen operations they use, and KitCanvas, the display driver's graphics screen through the
// screen kit. Tests put a recording canvas in its place.
#pragma once

#include <functional>
#include <utility>

#include "drvclient/screen.h"

namespace drvclient {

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

// The graphics screen of the display driver; `progress` hears of every drawing call (the front-end
// refreshes the picture from it).
class KitCanvas : public Canvas {
 public:
  KitCanvas(Kit& kit, std::function<void()> progress) : kit_(kit), progress_(std::move(progress)) {}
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
  void drew() {
    if (progress_) progress_();
  }
  Kit& kit_;
  std::function<void()> progress_;
};

}  // namespace drvclient

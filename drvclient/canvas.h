// The graphics screen as the programs' previews draw on it: pixels with y from the bottom row, the
// graphics-screen operations they use, and KitCanvas, the display driver's graphics screen through the
// screen kit. Tests put a recording canvas in its place (canvas_testing.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "drvclient/planar_raster.h"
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
  // Sends what the canvas may still hold back, so that the screen shows every call so far.
  virtual void show() {}
};

// The graphics screen of the display driver, through the screen kit; `progress` hears of every
// drawing call that reaches the driver (the front-end refreshes the picture from it). A call that would change nothing is not
// made: a setting the driver already holds, a line, arc or pixel that lies wholly outside the clip
// window (the driver draws nothing outside it), a fill wholly off the screen, a pixel set again in the
// same colour in replace mode (also a thin line no longer than a pixel whose ends are set), and a pixel
// that the next call, a solid line in replace mode, draws anyway as one of its end points (a pixel waits
// for that next call). What the driver holds is known from this canvas's own calls since graphics was
// entered.
//
// With one of the suite's own planar drivers loaded (its file byte for byte one this build assembled), the
// canvas works out on the host which pixels each drawing call sets, exactly as the driver's code does, and
// keeps the colour of every pixel of the screen since graphics was entered. In replace mode a call then only
// paints that picture; the pixels it changes go to the driver later, a fraction of a second's drawing
// together, as filled boxes that hold nothing but the drawing colour (a pixel that has the colour already
// may be filled again). They go before the colour or mode changes, on show() and when graphics is left;
// the line style and width, which no fill takes, wait until the driver draws by itself again. The picture is
// the same pixels either way. ZAVR_EMULATE_ONLY=1 in the environment when the canvas is made turns this off.
class KitCanvas : public Canvas {
 public:
  KitCanvas(Kit& kit, std::function<void()> progress);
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
  void show() override;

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
  // True when the screen and every setting are known, so the call in spans_ can take the known path;
  // a drawing call in any other case makes the screen unknown until graphics is entered again.
  bool known_drawing();
  // True when the box x0..x1 × y0..y1 (in any order) widened by `reach` is all in the drawing colour, so
  // a call that draws inside it changes nothing; unchanged_line: the same of the line from (x0, y0) to
  // (x1, y1) widened by `reach` (or more) on every side.
  bool unchanged(int x0, int y0, int x1, int y1, int reach);
  bool unchanged_line(int x0, int y0, int x1, int y1, int reach);
  // Paints spans_ on the shadow; what changes goes to the driver later, as boxes.
  void draw_known();
  void sync_settings();  // sends the style and width held back

  Kit& kit_;
  std::function<void()> progress_;
  // The settings as this canvas was last asked for them, which the driver holds (but for the style and
  // width while the screen is known: sent_); unknown until this canvas sets them.
  struct Held {
    std::optional<int16_t> colour, mode, style, width;
    std::optional<std::array<int, 4>> clip;  // x0, y0, x1, y1 held to the screen, as the driver does
  } held_;
  Held sent_;  // the style and width the driver has been sent (the known path holds them back)
  // The last pixels set since the colour or mode changed, the newest at recent_count_ - 1 (mod size).
  std::array<Point, 8> recent_{};
  unsigned recent_count_ = 0;
  // Pixels inside the window not sent yet (only while pixels_stay()).
  std::array<Point, 2> waiting_{};
  unsigned waiting_count_ = 0;
  // The known path: the driver's drawing and the screen's colours (while the screen is known).
  bool emulate_only_;
  std::optional<PlanarRaster> raster_;
  std::optional<ScreenShadow> shadow_;
  std::vector<Span> spans_;
  std::vector<Box> boxes_;
  long held_calls_ = 0;  // drawing calls since the pending pixels were last sent
};

}  // namespace drvclient

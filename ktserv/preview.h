// The graphic preview: while the plot is written with Graph_output on, every record written is drawn on
// the graphics screen, scaled so that the drawing's extents fill the screen above a 20-pixel text strip
// (X from the left, Y upwards from the strip), each pen in its own colour.
//
//   drvclient::KitCanvas canvas(kit, [&] { front->progress(); });
//   Preview preview(canvas, glyphs, &log, batch ? nullptr : wait_key);
//   preview.begin(model);                                // or start() with the extents
//   WritePlot(model, sink, replace_extents, &preview);   // pen() and record() for every one written
//   preview.end();                                       // the end line, the key, the text screen again
//
// Texts are laid out by KTSERV's own rules and drawn with the stroke font's glyphs; a text with an invalid
// justification or orientation is left out with a line in the log. Every coordinate is drawn relative to
// the extents' lower-left corner; filled rectangles are kept on the screen (the driver's fill does not
// clip), other shapes are clipped by the driver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "drvclient/canvas.h"
#include "ktserv/run_state.h"
#include "plot/model.h"
#include "strokefont/preview_strip.h"
#include "strokefont/strokefont.h"

namespace dos {
class ReportLog;
}

namespace ktserv {

using strokefont::kPreviewStrip;  // pixel rows under the drawing, for the text line

// Pixels per DBU for extents on a screen whose last column and row are w and h: the smaller of
// w / (xmax - xmin) and (h - 20) / (ymax - ymin). Extents without width and height (or inverted ones)
// are drawn at one pixel per DBU.
double preview_scale(int w, int h, int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);

// A TEXT record's strokes in DBU by the preview's layout: justification j = 8 H + V (H 3 centred, 4
// starting at, 5 ending at the reference point; V 1 top, 2 base line, 3 half height there), orientation d
// (quarter turns, 4..7 mirrored), character advance height * 5 / 7, a trailing apostrophe drawn as an
// overline at height + height / 15 above the base line. `chars` are the record's characters (cp866, up to
// the NUL). Returns the log line when the text cannot be drawn (nothing is output), else "".
std::string text_strokes(const strokefont::GlyphTable& glyphs, int j, int d, int height, strokefont::Point ref,
                         std::string_view chars, const strokefont::LineOutput& out);

class Preview : public PlotPreview {
 public:
  // wait_key: the pause after the end line (unset in a batch run). log: where text errors go (may be null).
  Preview(drvclient::Canvas& canvas, const strokefont::GlyphTable& glyphs, dos::ReportLog* log,
          std::function<void()> wait_key)
      : canvas_(canvas), glyphs_(glyphs), log_(log), wait_key_(std::move(wait_key)) {}

  // The graphics screen, the scale, the frame of the extents and "Идет процесс перекодировки.".
  void start(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);
  void begin(const plot::PlotModel& model) override { start(model.xmin, model.ymin, model.xmax, model.ymax); }
  // The strip cleared, "Для продолжения нажмите любую кнопку.", the key, the text screen.
  void end() override;

  void pen(int number) override;
  void record(const plot::Record& r) override;

  double scale() const { return scale_; }

 private:
  int map_x(double x) const;
  int map_y(double y) const;
  int map_length(double v) const;
  void set_width(int dbu);
  void line(double x0, double y0, double x1, double y1);
  void arc(double xc, double yc, double radius, int start, int end);
  void fill(double x0, double y0, double x1, double y1);
  void poly(const plot::Record& r);
  void text(const plot::Record& r);

  drvclient::Canvas& canvas_;
  const strokefont::GlyphTable& glyphs_;
  dos::ReportLog* log_;
  std::function<void()> wait_key_;
  double scale_ = 1.0;
  int16_t xmin_ = 0, ymin_ = 0;
  int w_ = 0, h_ = 0;  // last column and row of the screen
};

}  // namespace ktserv

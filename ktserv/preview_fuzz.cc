// Feeds arbitrary bytes to the loader and draws whatever it accepts with the preview onto a canvas that
// keeps every coordinate it gets within the driver's 16-bit words: texts of any justification and
// orientation, polygons with marks anywhere, extents of any size.
#include <cstdlib>

#include "drvclient/canvas.h"
#include "ktserv/preview.h"

namespace {

struct CheckingCanvas : drvclient::Canvas {
  int width() const override { return 1024; }
  int height() const override { return 768; }
  void enter_graphics() override {}
  void leave_graphics() override {}
  void set_clip(int, int, int, int) override {}
  void set_write_mode(int) override {}
  void set_line_style(int) override {}
  void set_line_width(int w) override { check(w); }
  void set_color(int) override {}
  void line(int x0, int y0, int x1, int y1) override { check(x0), check(y0), check(x1), check(y1); }
  void arc(int xc, int yc, int r, int, int) override { check(xc), check(yc), check(r); }
  void pixel(int x, int y) override { check(x), check(y); }
  void fill_rect(int x0, int y0, int x1, int y1) override {
    // The driver's fill does not clip: what reaches it lies on the screen.
    if (x0 < 0 || y0 < 0 || x1 >= width() || y1 >= height() || x0 > x1 || y0 > y1) std::abort();
  }
  static void check(int v) {
    if (v < -32768 || v > 32767) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  plot::PlotModel model;
  if (!plot::LoadPlot({data, size}, model).ok()) return 0;
  CheckingCanvas canvas;
  ktserv::Preview preview(canvas, strokefont::builtin_glyphs(), nullptr, nullptr);
  std::vector<uint8_t> out;
  plot::ByteSink sink(out);
  preview.begin(model);
  plot::WritePlot(model, sink, false, &preview);
  preview.end();
  return 0;
}

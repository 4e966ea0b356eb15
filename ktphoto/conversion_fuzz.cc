// Feeds arbitrary bytes to a layer pass onto every tape writer: the first bytes choose the machine and
// its settings (coordinate mode, command set, flash rotation, slot lengthening, tape header, scale), the
// rest is the record stream, converted for layer 1 and written to /dev/null.
#include <cstddef>
#include <cstdint>

#include "ktphoto/records.h"
#include "ktphoto/tape/output.h"

namespace {

using namespace ktphoto;

struct NullLog : tape::ReportLog {
  void write(std::string_view) override {}
};

struct ToOutput : Primitives {
  explicit ToOutput(tape::Output& o) : out(o) {}
  void line(int16_t c, int16_t w, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override {
    out.draw_line(c, w, x1, y1, x2, y2);
  }
  void arc(int16_t c, int16_t w, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) override {
    out.draw_arc(c, w, xc, yc, r, a0, a1);
  }
  void flash(int16_t c, int16_t n, int16_t x, int16_t y, int16_t mode) override { out.flash(c, n, x, y, mode); }
  tape::Output& out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  PhotoConfig config;
  config.setting(Setting::plotter_type) = static_cast<int16_t>(data[0] % 6);
  config.setting(Setting::plot_style) = static_cast<int16_t>(data[1] % 3);
  config.param(Param::coordinate_mode) = data[1] >> 2 & 1;
  config.param(Param::command_set) = data[1] >> 3 & 1;
  config.param(Param::flash_rotation) = data[1] >> 4 & 1;
  config.param(Param::slot_line_extension) = data[1] >> 5 & 1;
  config.param(Param::tape_header) = data[1] >> 6 & 1;
  config.output_unit_text = data[2] & 1 ? "10" : data[2] & 2 ? "2500" : "1000";
  set_units_from_texts(config);
  Slide slide = builtin_slide();
  sort_slide(slide);
  NullLog log;
  tape::Output out(config, slide, log, nullptr, [](const std::vector<std::string>&) { return 0; });
  tape::Conversion conv;
  conv.output_name = "FUZZ.PLO";
  conv.tape_path = "/dev/null";
  conv.window = {-30000, -30000, 30000, 30000};
  conv.scale = 0.25 + data[3] / 64.0;
  if (out.check_range(conv) || out.open_output(conv)) return 0;
  ToOutput prims(out);
  plot::ByteSource in({data + 4, size - 4});
  static const strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
  static const strokefont::WidthTable widths = strokefont::builtin_width_table();
  LayerPass pass{config, slide, prims, log, {}, glyphs, widths, conv.window, 1, false};
  convert_records(pass, in);
  (void)out.end_pass();
  return 0;
}

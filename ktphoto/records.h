// The record conversion of one layer pass: every record of the plot's record stream that carries the
// pass's colour and lies in the plot window becomes strokes, arcs and flashes of the output layer.
// Filled rectangles are filled with parallel strokes of the largest fitting square (or round) line
// aperture, texts are drawn with the stroke font, polygons go to polygon.h. With the full report (-l)
// every record is traced on standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "ktphoto/config.h"
#include "ktphoto/slide.h"
#include "ktphoto/tape/tape.h"
#include "plot/plot.h"
#include "strokefont/strokefont.h"

namespace ktphoto {

// What a pass draws with: the output layer in the program, a recorder in tests. Points are
// window-relative DBU.
class Primitives {
 public:
  virtual ~Primitives() = default;
  virtual void line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) = 0;
  // Counter-clockwise from a0 to a1 (whole degrees); a0 = a1 = 0 is a full circle.
  virtual void arc(int16_t colour, int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0,
                   uint16_t a1) = 0;
  // The aperture with this number from the slide (find_flash_entry does the look-up and its messages);
  // mode is the FLASH record's second byte (flash_mode), a rotation code for some machines.
  virtual void flash(int16_t colour, int16_t number, int16_t x, int16_t y, int16_t mode) = 0;
};

// Standard output of the trace and the text and FREC messages.
using Trace = std::function<void(std::string_view cp866)>;

// One layer pass: its inputs and the little state the record loop keeps between records.
struct LayerPass {
  const PhotoConfig& config;
  Slide& slide;
  Primitives& out;
  tape::ReportLog& log;
  Trace trace;
  const strokefont::GlyphTable& glyphs;
  const strokefont::WidthTable& widths;
  tape::Window window;  // from the plot header
  int16_t layer = 1;    // the colour this pass outputs
  bool full_report = false;

  int16_t current_colour = 1;  // 1 at the start of every pass
  int16_t text_width = 10;
  int16_t flash_mode = 0;  // second byte of the last FLASH record

  bool on_layer() const { return current_colour == layer; }
  bool inside(int16_t x, int16_t y) const {
    return window.xmin <= x && x <= window.xmax && window.ymin <= y && y <= window.ymax;
  }
  void tracef(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

enum class PassEnd { end_of_file, unknown_kind };

// Reads records from `in` (positioned at the first record) to the end of the file. An unknown type word
// is logged with the seven bytes after it and ends the pass (and the conversion run).
PassEnd convert_records(LayerPass& pass, plot::ByteSource& in);

// The strokes that fill the rectangle (x1, y1)-(x2, y2) (window-relative opposite corners in any order,
// filled from the lower left one); with the slow plot style its outline comes first. A rectangle smaller than every usable aperture is reported
// on the trace and not filled.
void fill_rectangle(LayerPass& pass, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Direction of the point (x, y) seen from the centre, whole degrees 0..359, by the ARCP quadrant rules.
uint16_t arcp_angle(int32_t xc, int32_t yc, int32_t x, int32_t y);

}  // namespace ktphoto

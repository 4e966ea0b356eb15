/*
 * Draws the frame around a preview's plot and writes a status line into the strip of rows below
 * it. preview_frame ends by selecting the drawing colour, so the plot can follow directly;
 * preview_end_message later wipes the strip and writes the closing line. Both select colour, line
 * style and width before calling preview_message, which sets none of them.
 */
#include "strokefont/preview_strip.h"

#include <cstdint>
#include <string>

#include "dos/codepage.h"
#include "strokefont/screentext.h"

namespace strokefont {

using namespace dos::literals;

void preview_message(drvclient::Canvas& canvas, std::string_view cp866) {
  std::string text(cp866);  // the screen text converts its string in place
  int16_t x = 100, y = 3;
  draw_screen_text(text, 8, 15, x, y, 10, 0, 0, [&canvas](int x0, int y0, int x1, int y1) { canvas.line(x0, y0, x1, y1); });
}

void preview_frame(drvclient::Canvas& canvas, int xe, int ye) {
  canvas.set_color(kPreviewFrameColour);
  canvas.line(0, kPreviewStrip, 0, ye);
  canvas.line(0, ye, xe, ye);
  canvas.line(xe, ye, xe, kPreviewStrip);
  canvas.line(xe, kPreviewStrip, 0, kPreviewStrip);
  canvas.set_line_style(0);
  canvas.set_line_width(1);
  canvas.set_color(kPreviewFrameColour);
  preview_message(canvas, "Идет процесс перекодировки."_cp866);
  canvas.set_color(kPreviewDrawColour);
}

void preview_end_message(drvclient::Canvas& canvas, int x_last) {
  canvas.set_color(0);
  // Stops one row short because row kPreviewStrip holds the frame's lower edge.
  canvas.fill_rect(0, 0, x_last, kPreviewStrip - 1);
  canvas.set_color(kPreviewFrameColour);
  canvas.set_line_style(0);
  canvas.set_line_width(1);
  preview_message(canvas, "Для продолжения нажмите любую кнопку."_cp866);
}

}  // namespace strokefont

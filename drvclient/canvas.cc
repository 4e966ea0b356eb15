#include "drvclient/canvas.h"

#include "drvclient/thunks.h"

namespace drvclient {

void KitCanvas::enter_graphics() {
  kit_.text_mode_flag = 0;
  gs_enter_graphics(kit_.d);
}
void KitCanvas::leave_graphics() {
  kit_.text_mode_flag = 1;
  gs_close(kit_.d);
}
void KitCanvas::set_clip(int x0, int y0, int x1, int y1) { gs_set_clip(kit_.d, x0, y0, x1, y1); }
void KitCanvas::set_write_mode(int mode) { gs_set_write_mode(kit_.d, mode); }
void KitCanvas::set_line_style(int style) { gs_set_line_style(kit_.d, style); }
void KitCanvas::set_line_width(int width) { gs_set_line_width(kit_.d, width); }
void KitCanvas::set_color(int colour) { gs_set_color(kit_.d, colour); }
void KitCanvas::line(int x0, int y0, int x1, int y1) {
  gs_draw_line(kit_.d, x0, y0, x1, y1);
  drew();
}
void KitCanvas::arc(int xc, int yc, int radius, int start, int end) {
  gs_draw_arc(kit_.d, xc, yc, radius, start, end);
  drew();
}
void KitCanvas::pixel(int x, int y) {
  gs_draw_pixel(kit_.d, x, y);
  drew();
}
void KitCanvas::fill_rect(int x0, int y0, int x1, int y1) {
  gs_fill_rect(kit_.d, x0, y0, x1, y1);
  drew();
}

}  // namespace drvclient

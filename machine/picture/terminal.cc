// The picture on a terminal through libchafa.
#include <chafa.h>

#include "machine/picture/picture.h"

namespace picture {

std::string to_terminal(const Image& image, int columns, int rows, char** term_env) {
  // An image or cell grid without size ends here, before any chafa object exists that would need
  // releasing.
  if (image.empty() || columns < 1 || rows < 1) return {};
  ChafaTermDb* db = chafa_term_db_get_default();
  ChafaTermInfo* term = chafa_term_db_detect(db, term_env);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  const auto has = [term](ChafaTermSeq seq) { return chafa_term_info_have_seq(term, seq); };
  // Direct colour is preferred, then the 256-colour palette; 16 colours are the fallback and are
  // not checked for.
  chafa_canvas_config_set_canvas_mode(
      config, has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT) ? CHAFA_CANVAS_MODE_TRUECOLOR
              : has(CHAFA_TERM_SEQ_SET_COLOR_FGBG_256) ? CHAFA_CANVAS_MODE_INDEXED_256
                                                       : CHAFA_CANVAS_MODE_INDEXED_16);
  // A terminal that reports both kitty graphics and sixels gets kitty; symbols need no graphics
  // sequence, so they end the chain.
  chafa_canvas_config_set_pixel_mode(
      config, has(CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1) ? CHAFA_PIXEL_MODE_KITTY
              : has(CHAFA_TERM_SEQ_BEGIN_SIXELS)                 ? CHAFA_PIXEL_MODE_SIXELS
                                                                 : CHAFA_PIXEL_MODE_SYMBOLS);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  // The last argument is the row stride: lines are packed, so 640 pixels take 1920 bytes.
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, image.rgb.data(), image.width,
                               image.height, image.width * 3);
  GString* text = chafa_canvas_print(canvas, term);
  std::string out(text->str, text->len);
  g_string_free(text, TRUE);
  // The objects created here are each released once; db is the library's shared default and is
  // left alone.
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  chafa_term_info_unref(term);
  return out;
}

}  // namespace picture

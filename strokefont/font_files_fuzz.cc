// libFuzzer target: VFONT.FTN and H_W.TBL parsers on arbitrary bytes, then every glyph drawn.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "strokefont/strokefont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The table is copied because builtin_glyphs() returns a shared const object, so each input
  // starts from the same glyphs.
  strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
  strokefont::parse_font_file(bytes, glyphs);
  strokefont::WidthTable widths = strokefont::builtin_width_table();
  strokefont::parse_width_file(bytes, widths);
  strokefont::width_for_height(widths, static_cast<int>(size));
  for (const auto& slot : glyphs.slots) {
    // The view ends at the NUL that follows a slot's at most 39 characters; a character off the
    // grid gives nullopt.
    for (const char letter : std::string_view(slot.data())) strokefont::grid_point(letter, 72, 100);
  }
  return 0;
}

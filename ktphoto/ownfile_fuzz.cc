// Feeds arbitrary bytes to the CFP and SLD readers and to the look-ups that run on a slide read from them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ktphoto/config.h"
#include "ktphoto/slide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ktphoto::PhotoConfig config;
  ktphoto::parse_config(bytes, config);
  ktphoto::update_visibility(config, false);
  for (int row = 0; row < ktphoto::kSettings; ++row) ktphoto::selected_text(config, ktphoto::Setting(row));
  ktphoto::format_config(config);

  ktphoto::Slide slide;
  ktphoto::parse_slide(bytes, slide);
  ktphoto::sort_slide(slide);
  for (int16_t v : {0, 1, 10, 56, 500, -3}) {
    ktphoto::find_aperture(slide, 0, v);
    ktphoto::find_square_mask(slide, 2, v, 1);
    ktphoto::find_flash_entry(slide, v);
  }
  slide.polygon_mode = true;
  ktphoto::find_aperture(slide, 0, 10);
  ktphoto::format_slide(slide);
  return 0;
}

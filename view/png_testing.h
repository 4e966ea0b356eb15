// Test support: the pixels of the bytes of a PNG file, read back with cairo (empty when they are none).
#pragma once

#include <cairo.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "machine/picture/picture.h"

namespace view::testing {

inline picture::Image decode_png(std::string_view bytes) {
  // The closure is this function's own copy of the view, shortened from the front as cairo reads,
  // so it doubles as the read position.
  const auto read = [](void* closure, unsigned char* data, unsigned int length) {
    auto* rest = static_cast<std::string_view*>(closure);
    // A read past the end fails whole, so a truncated file gives an empty picture.
    if (rest->size() < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(rest->data(), length, data);
    rest->remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &bytes);
  picture::Image img;
  // cairo reports failure through the surface's status, not a null pointer.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    img.width = cairo_image_surface_get_width(s);
    img.height = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    img.rgb.reserve(size_t(img.width) * img.height * 3);
    for (int y = 0; y < img.height; ++y) {
      // Rows start a stride apart, which may exceed the pixels' own bytes. A pixel 0x101418 yields
      // 0x10, 0x14, 0x18.
      const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
      for (int x = 0; x < img.width; ++x)
        for (int shift : {16, 8, 0}) img.rgb.push_back(static_cast<uint8_t>(row[x] >> shift));
    }
  }
  cairo_surface_destroy(s);
  return img;
}

}  // namespace view::testing

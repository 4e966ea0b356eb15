// Test support: reads a PNG file (libpng) back as a picture, to look at the pixels of snapshots.
#pragma once

#include <png.h>

#include <string>

#include "machine/picture/picture.h"

namespace frontend {

// The picture in the file as 8-bit RGB; empty when it cannot be read.
inline picture::Image read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
  png.format = PNG_FORMAT_RGB;
  picture::Image image;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) return {};
  image.width = int(png.width);
  image.height = int(png.height);
  return image;
}

}  // namespace frontend

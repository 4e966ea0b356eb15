/*
 * Turns what the board shows into RGB bytes and PNG files. snapshot() passes the result of
 * render() to write_png(), while view() and drawn() answer from the board's state without building
 * an image. clipper_shown() picks the source for render() and drawn(): a Clipper that is showing
 * hides the VGA, whatever mode the VGA is in.
 */
#include "machine/picture/picture.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dos/output_file.h"

namespace picture {

namespace {

const clipper::Clipper* clipper_shown(const vga::Vga& board) {
  const clipper::Clipper* c = board.clipper();
  return c && c->showing() ? c : nullptr;
}

Image render_clipper(const clipper::Clipper& c) {
  Image img;
  img.width = c.width();
  img.height = c.height();
  img.rgb.resize(size_t(img.width) * size_t(img.height) * 3);
  uint8_t* out = img.rgb.data();
  for (int y = img.height - 1; y >= 0; --y) {  // the board's line 0 is the bottom one
    for (int x = 0; x < img.width; ++x) {
      const uint32_t rgb = c.rgb_of(c.pixel(x, y));
      *out++ = uint8_t(rgb >> 16);
      *out++ = uint8_t(rgb >> 8);
      *out++ = uint8_t(rgb);
    }
  }
  return img;
}

}  // namespace

View view(const vga::Vga& board) {
  const vga::Display d = board.display();
  const clipper::Clipper* c = board.clipper();
  // The Clipper's count stays in the sum while its display is off. With counts 5 and 3 the sum is
  // 8; dropping the 3 at switch-off would give 5, which could climb back to 8 and pass for the
  // earlier picture.
  return View{d.graphics || clipper_shown(board), d.generation + (c ? c->generation() : 0)};
}

bool drawn(const vga::Vga& board) {
  if (const clipper::Clipper* c = clipper_shown(board)) return c->drawn();
  const vga::Display d = board.display();
  if (!d.graphics) return false;
  // Only the displayed part of each plane counts: 80 * 480 = 38400 bytes in mode 12h, so leftovers
  // further on are ignored. The test is on colour indexes, not on the colours the palette gives
  // them.
  const size_t bytes = size_t(d.bytes_per_line) * size_t(d.height);
  for (int p = 0; p < vga::kPlanes; ++p) {
    const std::span<const uint8_t> plane = board.plane(p);
    const auto end = plane.begin() + long(std::min(bytes, plane.size()));
    if (std::any_of(plane.begin(), end, [](uint8_t b) { return b != 0; })) return true;
  }
  return false;
}

Image render(const vga::Vga& board) {
  if (const clipper::Clipper* c = clipper_shown(board)) return render_clipper(*c);
  const vga::Display d = board.display();
  Image img;
  if (!d.graphics) return img;
  img.width = d.width;
  img.height = d.height;
  img.rgb.resize(size_t(d.width) * d.height * 3);
  // The palette and DAC are looked up once per image, not once per pixel; pixel() returns 0 to 15,
  // so 16 entries suffice.
  uint32_t colours[16];
  for (int c = 0; c < 16; ++c) colours[c] = board.rgb_of(c);
  uint8_t* out = img.rgb.data();
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const uint32_t c = colours[board.pixel(x, y)];
      *out++ = uint8_t(c >> 16);
      *out++ = uint8_t(c >> 8);
      *out++ = uint8_t(c);
    }
  }
  return img;
}

std::string write_png(const Image& image, const std::string& path) {
  if (image.empty()) return "no picture to write";
  dos::OutputFile file = dos::OutputFile::open_host(path);  // replaces the file only when whole
  if (!file) return "cannot create " + path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory for " + path;
  }
  // Built before setjmp, so that the error return below still destroys it; longjmp would skip the
  // destructor of a vector created later.
  std::vector<png_bytep> rows(size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.rgb.data() + size_t(y) * image.width * 3);
  // libpng reports an error by jumping back here with a nonzero value. Returning without commit()
  // leaves the target file unreplaced.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + path;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return file.commit() ? "" : "cannot write " + path;
}

std::optional<std::string> snapshot(const vga::Vga& board) {
  static std::atomic<int> count{0};
  const char* dir = std::getenv("ZAVR_SNAPSHOT_DIR");
  if (!dir || !*dir) return std::nullopt;
  const Image img = render(board);
  if (img.empty()) return std::nullopt;
  std::error_code ignored;  // a folder that cannot be made fails the write below, which says so
  std::filesystem::create_directories(dir, ignored);
  // The longest name fits: 8 characters, up to 10 digits, 4 for the extension and the terminator
  // make 23.
  char name[32];
  // A number is used up even when the write fails, so numbering can have gaps.
  std::snprintf(name, sizeof name, "/screen-%04d.png", ++count);
  const std::string path = std::string(dir) + name;
  const std::string error = write_png(img, path);
  if (!error.empty()) {
    std::fprintf(stderr, "snapshot: %s\n", error.c_str());
    return std::nullopt;
  }
  return path;
}

}  // namespace picture

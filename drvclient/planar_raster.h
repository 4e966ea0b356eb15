// The pixels that the suite's own planar display drivers (Video Seven, Acer at 1024 x 768 and 800 x 600)
// set for their drawing entries, worked out on the host step for step as their code does it: the line
// (thin, styled, thick, with the clip), the ring of the arc, the pixel and the fill. PlanarRaster holds
// the settings as the driver holds them and hands back the spans a call fills; ScreenShadow keeps the
// colour of every pixel of the screen, which of them the board does not show yet, and makes boxes of those.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace drvclient {

// A run of pixels on one row (y = at, x = lo..hi) or in one column (x = at, y = lo..hi).
struct Span {
  bool column = false;
  int16_t at = 0, lo = 0, hi = 0;
  int pixels() const { return hi - lo + 1; }
  bool operator==(const Span&) const = default;
};

// A rectangle of pixels, its corners included.
struct Box {
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Video Seven: arcs in octants of whole degrees. Acer: quadrants of tenths with the pixel aspect.
enum class PlanarBoard : uint8_t { video_seven, acer };

class PlanarRaster {
 public:
  PlanarRaster(PlanarBoard board, int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // The settings, with the 16-bit words of the driver's arguments.
  void set_clip(int x0, int y0, int x1, int y1);
  void set_line_style(int style);
  void set_line_width(int width);

  // The spans each entry fills, in `out` (emptied first); a pixel is never in two spans of one call.
  void line(int x0, int y0, int x1, int y1, std::vector<Span>& out) const;
  void arc(int xc, int yc, int radius, int start, int end, std::vector<Span>& out) const;
  void pixel(int x, int y, std::vector<Span>& out) const;
  void fill_rect(int x0, int y0, int x1, int y1, std::vector<Span>& out) const;

 private:
  struct Clip {
    int16_t x0, x1, y0, y1;
  };
  void thin_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, std::vector<Span>& out) const;
  void thick_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, std::vector<Span>& out) const;
  void ring_piece(int from, int to, const struct Ring& ring, std::vector<Span>& out) const;
  void ring_part(int part, int from, int to, const struct Ring& ring, std::vector<Span>& out) const;

  PlanarBoard board_;
  int width_, height_;
  Clip clip_;
  uint16_t pattern_ = 0xFFFF;
  uint16_t width_h_ = 0, half_w_ = 0;  // the width across x, and its half
  uint16_t width_v_ = 0, half_wv_ = 0;  // the width across y (the Acer boards scale it by the pixel aspect)
};

// The colour of every pixel of a width x height screen, y from the bottom row, as the calls so far leave
// it, and which of them the board does not show yet (pending). A bit per pixel tells those in one colour
// (the one painted in), so that a box of that colour is seen at once.
class ScreenShadow {
 public:
  ScreenShadow(int width, int height);
  uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
  // The colour that paint() uses and the bits tell; nothing may be pending when it changes.
  void set_colour(uint8_t colour);
  // Paints `s`; the pixels that held another colour become pending.
  void paint(const Span& s);
  // True when every pixel of the box x0..x1 × y0..y1 (cut to the screen) is in the colour.
  bool all_in_colour(int x0, int y0, int x1, int y1) const;
  size_t pending() const { return pending_count_; }
  // Boxes in the colour that together cover every pending pixel (and other pixels only where they have the
  // colour already), appended to `out`; nothing is pending afterwards.
  void take_pending(std::vector<Box>& out);

 private:
  size_t index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }
  void mark(int x, int y) { in_colour_[size_t(y) * words_ + size_t(x / 64)] |= uint64_t{1} << (x % 64); }

  int width_, height_;
  size_t words_;  // of in_colour_ per row
  std::vector<uint8_t> pixels_;
  uint8_t colour_ = 0;
  std::vector<uint64_t> in_colour_;  // bit x % 64 of word x / 64 of a row: the pixel is in colour_
  std::vector<uint8_t> pending_;    // per pixel
  std::vector<std::array<int16_t, 2>> pending_rows_;  // per row, the first and last pending x (first > last: none)
  size_t pending_count_ = 0;
  std::vector<Box> open_, still_open_;  // take_pending's boxes reaching the row before / this row
};

}  // namespace drvclient

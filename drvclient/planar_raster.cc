#include "drvclient/planar_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace drvclient {

namespace {

constexpr int16_t kMin = std::numeric_limits<int16_t>::min(), kMax = std::numeric_limits<int16_t>::max();

int16_t word(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// The drivers' line patterns of the styles 0 to 3; any other style is solid.
constexpr std::array<uint16_t, 4> kPatterns{0xFFFF, 0x0F0F, 0x00FF, 0x0C0C};

// The half span of a thick line: factors 65536 x (sqrt(1 + 1 / r^2) - 1) for r = major / minor = 1.0 to 4.0.
constexpr std::array<uint16_t, 31> kWidthFactors{
    27146, 23023, 19766, 17170, 14997, 13223, 11742, 10499, 9431, 8517, 7737, 7054, 6456, 5927, 5460, 5048,
    4678,  4347,  4115,  3790,  3545,  3327,  3124,  2940,  2780, 2624, 2479, 2349, 2234, 2121, 2016};

// centre -+ half, each end held to the 16-bit range
std::pair<int16_t, int16_t> around(int16_t centre, int half) {
  return {word(std::max<int>(kMin, centre - half)), word(std::min<int>(kMax, centre + half))};
}

int16_t displace(int16_t v, int by, bool minus) {
  return word(minus ? std::max<int>(kMin, v - by) : std::min<int>(kMax, v + by));
}

// v x FFFFh / 10000h rounded to the nearest integer: the Acer boards' pixel aspect
uint16_t aspect(uint16_t v) { return static_cast<uint16_t>((uint32_t{v} * 0xFFFF + 0x8000) >> 16); }

// 65536 x sin of the angles of one part of the ring, rounded (65535 where that would not fit a word):
// whole degrees 0 to 44 for the octants, tenths 0 to 899 for the quadrants.
template <int N>
std::array<uint16_t, N> sine_table(double step_degrees) {
  std::array<uint16_t, N> t{};
  for (int i = 0; i < N; ++i)
    t[i] = static_cast<uint16_t>(
        std::min<long>(65535, std::lround(65536.0 * std::sin(i * step_degrees * M_PI / 180.0))));
  return t;
}
const std::array<uint16_t, 45>& octant_sines() {
  static const auto t = sine_table<45>(1.0);
  return t;
}
const std::array<uint16_t, 900>& quadrant_sines() {
  static const auto t = sine_table<900>(0.1);
  return t;
}

// Part flags of the ring: where (t, u) lands and which edges a part leaves to its neighbours.
enum : uint8_t {
  kSwap = 0x01,      // x from t, y from u (else x from u, y from t)
  kNegX = 0x02,
  kNegY = 0x04,
  kPastDiag = 0x08,  // u >= t + 1
  kDiag = 0x10,      // u >= t
  kFromT1 = 0x20,    // t >= 1
  kAxis = 0x40,      // u >= 1 where t = 0
  kFromU1 = 0x80,    // u >= 1
};
constexpr std::array<uint8_t, 8> kOctants{
    kDiag,
    kSwap | kPastDiag | kFromT1,
    kSwap | kNegX | kDiag | kAxis,
    kNegX | kPastDiag | kFromT1,
    kNegX | kNegY | kDiag | kAxis,
    kSwap | kNegX | kNegY | kPastDiag | kFromT1,
    kSwap | kNegY | kDiag | kAxis,
    kNegY | kPastDiag | kFromT1,
};
constexpr std::array<uint8_t, 4> kQuadrants{0, kNegX | kFromU1, kNegX | kNegY | kFromT1 | kFromU1, kNegY | kFromT1};

// A pixel of a thin line, joined to the run it continues (a row going right, a column up or down).
void add_pixel(std::vector<Span>& out, int16_t x, int16_t y) {
  if (!out.empty()) {
    Span& s = out.back();
    if (!s.column && s.at == y && s.hi + 1 == x) {
      ++s.hi;
      return;
    }
    const bool single = !s.column && s.lo == s.hi;
    if ((s.column || single) && (s.column ? s.at : s.lo) == x) {
      const int16_t low = s.column ? s.lo : s.at, high = s.column ? s.hi : s.at;
      if (y == high + 1 || y == low - 1) {
        s = Span{true, x, std::min(low, y), std::max(high, y)};
        return;
      }
    }
  }
  out.push_back({false, y, x, x});
}

}  // namespace

struct Ring {
  int16_t xc, yc;
  uint16_t ri, ro, tmax;
  uint32_t ri2, ro2;
};

PlanarRaster::PlanarRaster(PlanarBoard board, int width, int height)
    : board_(board), width_(width), height_(height), clip_{0, word(width - 1), 0, word(height - 1)} {}

void PlanarRaster::set_clip(int x0, int y0, int x1, int y1) {
  const auto hold = [](int v, int last) { return word(std::clamp<int>(word(v), 0, last)); };
  clip_ = {hold(x0, width_ - 1), hold(x1, width_ - 1), hold(y0, height_ - 1), hold(y1, height_ - 1)};
}

void PlanarRaster::set_line_style(int style) {
  const auto s = static_cast<uint16_t>(style);
  pattern_ = s < kPatterns.size() ? kPatterns[s] : 0xFFFF;
}

void PlanarRaster::set_line_width(int width) {
  const auto w = static_cast<uint16_t>(std::max<int16_t>(0, word(width)));
  width_h_ = w;
  half_w_ = w >> 1;
  width_v_ = board_ == PlanarBoard::acer ? aspect(w) : w;
  half_wv_ = width_v_ >> 1;
}

void PlanarRaster::pixel(int x, int y, std::vector<Span>& out) const {
  out.clear();
  const int16_t px = word(x), py = word(y);
  if (px < clip_.x0 || px > clip_.x1 || py < clip_.y0 || py > clip_.y1) return;
  out.push_back({false, py, px, px});
}

void PlanarRaster::fill_rect(int x0, int y0, int x1, int y1, std::vector<Span>& out) const {
  out.clear();
  // The part on the screen, whatever the clip window; the corners are not put in order.
  const int16_t left = std::max<int16_t>(word(x0), 0), right = std::min<int16_t>(word(x1), word(width_ - 1));
  const int16_t low = std::max<int16_t>(word(y0), 0), high = std::min<int16_t>(word(y1), word(height_ - 1));
  if (left > right) return;
  for (int y = low; y <= high; ++y) out.push_back({false, word(y), left, right});
}

void PlanarRaster::line(int x0_, int y0_, int x1_, int y1_, std::vector<Span>& out) const {
  out.clear();
  int16_t x0 = word(x0_), y0 = word(y0_), x1 = word(x1_), y1 = word(y1_);
  if (x0 > x1 || (x0 == x1 && y0 > y1)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const auto rows = [&](int16_t left, int16_t right, int16_t low, int16_t high) {
    for (int y = low; y <= high; ++y) out.push_back({false, word(y), left, right});
  };
  if (y0 == y1) {  // horizontal: x cut to the window, y widened by half the vertical width
    const int16_t left = std::max(x0, clip_.x0), right = std::min(x1, clip_.x1);
    if (left > right) return;
    auto [low, high] = around(y0, half_wv_);
    low = std::max(low, clip_.y0), high = std::min(high, clip_.y1);
    if (low <= high) rows(left, right, low, high);
    return;
  }
  const auto vertical = [&](int16_t x, int16_t ya, int16_t yb) {
    if (ya > yb) std::swap(ya, yb);
    const int16_t low = std::max(ya, clip_.y0), high = std::min(yb, clip_.y1);
    if (low > high) return;
    if (half_w_ == 0) {
      if (x >= clip_.x0 && x <= clip_.x1) out.push_back({true, x, low, high});
      return;
    }
    auto [left, right] = around(x, half_w_);
    left = std::max(left, clip_.x0), right = std::min(right, clip_.x1);
    if (left <= right) rows(left, right, low, high);
  };
  if (x0 == x1) return vertical(x0, y0, y1);

  // Cohen-Sutherland, with the driver's integer intersections; after a few turns the line counts as outside.
  const auto outcode = [&](int16_t x, int16_t y) {
    return (x < clip_.x0 ? 1 : 0) | (x > clip_.x1 ? 2 : 0) | (y < clip_.y0 ? 4 : 0) | (y > clip_.y1 ? 8 : 0);
  };
  for (int tries = 8;;) {
    const int c0 = outcode(x0, y0), c1 = outcode(x1, y1);
    if ((c0 | c1) == 0) break;
    if ((c0 & c1) != 0 || --tries == 0) return;
    const bool second = c0 == 0;
    const int code = second ? c1 : c0;
    const bool falls = y1 < y0;
    const uint16_t ady = falls ? uint16_t(y0 - y1) : uint16_t(y1 - y0), adx = uint16_t(x1 - x0);
    int16_t nx, ny;
    if (code & 0xC) {
      ny = (code & 8) ? clip_.y1 : clip_.y0;
      const uint16_t magnitude = ny >= y0 ? uint16_t(ny - y0) : uint16_t(y0 - ny);
      nx = word(uint16_t(uint32_t{magnitude} * adx / ady) + uint16_t(x0));
    } else {
      nx = (code & 1) ? clip_.x0 : clip_.x1;
      auto q = static_cast<uint16_t>(uint32_t{uint16_t(nx - x0)} * ady / adx);
      if (falls) q = uint16_t(-q);
      ny = word(q + uint16_t(y0));
    }
    (second ? x1 : x0) = nx;
    (second ? y1 : y0) = ny;
  }
  if (x0 == x1) return vertical(x0, y0, y1);
  if (half_w_ == 0) {
    thin_line(x0, y0, x1, y1, out);
  } else {
    thick_line(x0, y0, x1, y1, out);
  }
}

// The line style as the driver walks it: rotated right before every pixel, which is set when the bit
// rotated out is 1.
namespace {
struct LinePattern {
  uint16_t bits;
  bool operator()() {
    const bool set = bits & 1;
    bits = static_cast<uint16_t>(bits >> 1 | bits << 15);
    return set;
  }
};
}  // namespace

// Bresenham along the major axis from the first end; the pattern rotated right before every pixel, which is
// set when the bit rotated out is 1.
void PlanarRaster::thin_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, std::vector<Span>& out) const {
  const int ystep = y1 < y0 ? -1 : 1;
  const int ddx = x1 - x0, ddy = std::abs(y1 - y0);
  LinePattern bit{pattern_};
  int x = x0, y = y0;
  if (ddx >= ddy) {
    int error = ddx >> 1;
    for (int n = 0; n <= ddx; ++n) {
      if (bit()) add_pixel(out, word(x), word(y));
      error -= ddy;
      if (error < 0) error += ddx, y += ystep;
      ++x;
    }
  } else {
    int error = ddy >> 1;
    for (int n = 0; n <= ddy; ++n) {
      if (bit()) add_pixel(out, word(x), word(y));
      y += ystep;
      error -= ddx;
      if (error < 0) error += ddy, ++x;
    }
  }
}

// Bresenham on the coordinates; at each step whose pattern bit is 1 a span across the major axis, x -+ h
// for a line steeper than 45 degrees, else y -+ h.
void PlanarRaster::thick_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, std::vector<Span>& out) const {
  const int tsy = y1 < y0 ? -1 : 1;
  const int ddx = x1 - x0, ddy = std::abs(y1 - y0);
  const bool steep = ddy > ddx;
  const uint16_t w = steep ? width_h_ : width_v_;
  // h = (w f / 65536 + w) / 2, f by r = major / minor rounded to tenths; w / 2 from r = 4 on
  uint16_t h;
  const int major = std::max(ddx, ddy), minor = std::min(ddx, ddy);
  if (4 * minor <= major) {
    h = w >> 1;
  } else {
    const int tenths = (major * 10 + (minor >> 1)) / minor;
    const uint16_t f = kWidthFactors[std::clamp(tenths - 10, 0, 30)];
    h = static_cast<uint16_t>(uint16_t((uint32_t{f} * w) >> 16) + w) >> 1;
  }
  LinePattern bit{pattern_};
  int x = x0, y = y0;
  if (steep) {
    int error = ddy >> 1;
    for (int n = 0; n <= ddy; ++n) {
      if (bit()) {
        auto [left, right] = around(word(x), h);
        left = std::max(left, clip_.x0), right = std::min(right, clip_.x1);
        if (left <= right) out.push_back({false, word(y), left, right});
      }
      y += tsy;
      error -= ddx;
      if (error < 0) error += ddy, ++x;
    }
    return;
  }
  int error = ddx >> 1;
  for (int n = 0; n <= ddx; ++n) {
    if (bit()) {
      auto [low, high] = around(word(y), h);
      low = std::max(low, clip_.y0), high = std::min(high, clip_.y1);
      if (low <= high) out.push_back({true, word(x), low, high});
    }
    error -= ddy;
    if (error < 0) error += ddx, y += tsy;
    ++x;
  }
}

// The ring between r - w/2 (not below 0) and r + w/2 from the start to the end angle, cut into parts
// (octants of degrees on the Video Seven, quadrants of tenths on the Acer boards); in each part t runs
// along one axis and every t gives one span of u across the ring.
void PlanarRaster::arc(int xc, int yc, int radius, int start, int end, std::vector<Span>& out) const {
  out.clear();
  const bool acer = board_ == PlanarBoard::acer;
  const int full = acer ? 3600 : 360;
  int from, to;
  if (acer) {  // degrees held to 0 .. 360 become tenths; unequal ones are held to 0 .. 3599, the end a tenth short
    from = std::clamp<int>(word(start), 0, 360) * 10, to = std::clamp<int>(word(end), 0, 360) * 10;
    if (from == to) {
      from = 0, to = full;
    } else {
      from = std::min(from, full - 1), to = std::clamp(to - 1, 0, full - 1);
    }
  } else {
    from = std::clamp<int>(word(start), 0, 360), to = std::clamp<int>(word(end), 0, 360);
    if (from == to) from = 0, to = full;
  }
  const auto [inner, outer] = around(word(radius), half_w_);
  if (outer < 0) return;
  Ring ring{word(xc), word(yc), uint16_t(std::max<int16_t>(inner, 0)), uint16_t(outer), 0, 0, 0};
  ring.ri2 = uint32_t{ring.ri} * ring.ri;
  ring.ro2 = uint32_t{ring.ro} * ring.ro;
  ring.tmax = acer ? ring.ro : uint16_t((uint32_t{ring.ro} * 0xB505) >> 16);
  if (from > to) {  // through 0
    ring_piece(0, to, ring, out);
    ring_piece(from, acer ? full - 1 : full, ring, out);
  } else {
    ring_piece(from, to, ring, out);
  }
}

void PlanarRaster::ring_piece(int from, int to, const Ring& ring, std::vector<Span>& out) const {
  if (from >= to) return;
  const int part_size = board_ == PlanarBoard::acer ? 900 : 45;
  int k = from / part_size, offset = from % part_size;
  const int last = to / part_size - (to % part_size == 0 ? 1 : 0);  // an end on an edge closes the part before
  for (; k <= last; ++k, offset = 0) ring_part(k, offset, k == last ? to - k * part_size : part_size, ring, out);
}

void PlanarRaster::ring_part(int part, int from, int to, const Ring& ring, std::vector<Span>& out) const {
  const bool acer = board_ == PlanarBoard::acer;
  const int part_size = acer ? 900 : 45;
  const uint8_t flags = acer ? kQuadrants[part] : kOctants[part];
  if (part & 1) {  // an odd part ends at its axis
    const int f = from;
    from = part_size - to, to = part_size - f;
  }
  const auto tpos = [&](int a) -> int {
    if (a >= part_size) return ring.tmax;
    const uint16_t s = acer ? quadrant_sines()[a] : octant_sines()[a];
    return static_cast<uint16_t>((uint32_t{s} * ring.ro) >> 16);
  };
  int t = tpos(from);
  const int t_last = tpos(to);
  if ((flags & kFromT1) && t < 1) t = 1;
  int uo = ring.ro, un = ring.ro, ui = ring.ri;
  // the largest u <= u with u^2 + t2 <= r2, or -1
  const auto shrink = [](int& u, uint32_t r2, uint32_t t2) {
    while (u >= 0 && uint32_t(u) * uint32_t(u) + t2 > r2) --u;
  };
  for (; t <= t_last; ++t) {
    const uint32_t t2 = uint32_t(t) * uint32_t(t), t2n = uint32_t(t + 1) * uint32_t(t + 1);
    shrink(uo, ring.ro2, t2);
    shrink(un, ring.ro2, t2n);
    shrink(ui, ring.ri2, t2);
    ui = std::max(ui, 0);
    // u from the inner circle, but never more than one past the next outer one, then the part's edges
    int ulo = std::min(un + 1, ui);
    if ((flags & kDiag) && ulo < t) ulo = t;
    if ((flags & kPastDiag) && ulo < t + 1) ulo = t + 1;
    if (((flags & kFromU1) || ((flags & kAxis) && t == 0)) && ulo < 1) ulo = 1;
    if (ulo <= uo) {
      const int tt = acer ? aspect(uint16_t(t)) : t;
      const bool swap = flags & kSwap;
      const int16_t fixed = displace(swap ? ring.xc : ring.yc, tt, swap ? (flags & kNegX) : (flags & kNegY));
      const int16_t centre = swap ? ring.yc : ring.xc;
      const bool minus = swap ? (flags & kNegY) : (flags & kNegX);
      int16_t a = displace(centre, ulo, minus), b = displace(centre, uo, minus);
      if (a > b) std::swap(a, b);
      if (swap) {
        if (fixed >= clip_.x0 && fixed <= clip_.x1) {
          a = std::max(a, clip_.y0), b = std::min(b, clip_.y1);
          if (a <= b) out.push_back({true, fixed, a, b});
        }
      } else if (fixed >= clip_.y0 && fixed <= clip_.y1) {
        a = std::max(a, clip_.x0), b = std::min(b, clip_.x1);
        if (a <= b) out.push_back({false, fixed, a, b});
      }
    }
    if (t == kMax) break;
  }
}

ScreenShadow::ScreenShadow(int width, int height)
    : width_(width), height_(height), words_((size_t(width) + 63) / 64), pixels_(size_t(width) * size_t(height), 0),
      in_colour_(words_ * size_t(height), 0), pending_(pixels_.size(), 0), pending_rows_(size_t(height), {kMax, kMin}) {
  colour_ = 1;
  set_colour(0);  // the colour of a screen just cleared
}

void ScreenShadow::set_colour(uint8_t colour) {
  if (colour == colour_) return;
  colour_ = colour;
  std::fill(in_colour_.begin(), in_colour_.end(), uint64_t{0});
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (pixels_[index(x, y)] == colour) mark(x, y);
}

void ScreenShadow::paint(const Span& s) {
  const size_t stride = s.column ? size_t(width_) : 1;
  size_t i = s.column ? index(s.at, s.lo) : index(s.lo, s.at);
  for (int v = s.lo; v <= s.hi; ++v, i += stride) {
    if (pixels_[i] == colour_) continue;
    pixels_[i] = colour_;
    const int x = s.column ? s.at : v, y = s.column ? v : s.at;
    mark(x, y);
    pending_[i] = 1;
    ++pending_count_;
    auto& [first, last] = pending_rows_[size_t(y)];
    first = std::min<int16_t>(first, word(x));
    last = std::max<int16_t>(last, word(x));
  }
}

bool ScreenShadow::all_in_colour(int x0, int y0, int x1, int y1) const {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width_ - 1), y1 = std::min(y1, height_ - 1);
  if (x0 > x1) return true;
  const size_t w0 = size_t(x0 / 64), w1 = size_t(x1 / 64);
  const uint64_t first = ~uint64_t{0} << (x0 % 64), last = ~uint64_t{0} >> (63 - x1 % 64);
  for (int y = y0; y <= y1; ++y) {
    const uint64_t* row = &in_colour_[size_t(y) * words_];
    for (size_t w = w0; w <= w1; ++w) {
      const uint64_t mask = (w == w0 ? first : ~uint64_t{0}) & (w == w1 ? last : ~uint64_t{0});
      if ((row[w] & mask) != mask) return false;
    }
  }
  return true;
}

// Row by row: each run from a pending pixel over the pixels in the colour, as far as the last pending
// one, continues a box of the row before when it has the box's columns, or lies inside them with the
// whole row of the box in the colour.
void ScreenShadow::take_pending(std::vector<Box>& out) {
  open_.clear();
  for (int y = 0; y < height_; ++y) {
    still_open_.clear();
    auto& [first, last] = pending_rows_[size_t(y)];
    for (int x = first; x <= last; ++x) {
      if (!pending_[index(x, y)]) continue;
      const int a = x;
      int end = x;
      for (; x <= last && pixels_[index(x, y)] == colour_; ++x) {
        if (pending_[index(x, y)]) end = x, pending_[index(x, y)] = 0;
      }
      x = end;
      const auto continues = [&](const Box& b) {
        return (b.x0 == a && b.x1 == end) ||
               (b.x0 <= a && end <= b.x1 && all_in_colour(b.x0, y, b.x1, y));
      };
      const auto o = std::find_if(open_.begin(), open_.end(), continues);
      if (o != open_.end()) {
        // the box takes the pending pixels of its whole row
        for (int i = a; i <= o->x1 && i <= last; ++i) pending_[index(i, y)] = 0;
        x = std::max<int>(x, o->x1);
        still_open_.push_back({o->x0, o->y0, o->x1, word(y)});
        open_.erase(o);
      } else {
        still_open_.push_back({word(a), word(y), word(end), word(y)});
      }
    }
    first = kMax, last = kMin;
    out.insert(out.end(), open_.begin(), open_.end());  // those the row did not continue
    std::swap(open_, still_open_);
  }
  out.insert(out.end(), open_.begin(), open_.end());
  pending_count_ = 0;
}

}  // namespace drvclient

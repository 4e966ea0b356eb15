#include "view/view.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>

#include "dos/codepage.h"
#include "dos/format.h"
#include "strokefont/strokefont.h"
#include "view/layer_kind.h"

namespace view {

namespace {

constexpr double kMmPerInch = 25.4;
// cairo's limit each way, and a bound on the memory of one picture (5 bytes a pixel with the mask).
constexpr int kMaxSide = 32767;
constexpr double kMaxPixels = 250e6;
constexpr double kTurn = 2 * std::numbers::pi;
// Lines in one SVG path: one path of many is shorter than an element for each, and no path grows
// without bound.
constexpr size_t kRun = 4096;

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct MemoryFree {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// ---- Looks and order ------------------------------------------------------------------------------

// Where a kind of layer lies, the bottom first.
int depth(LayerKind k) {
  const bool bottom = k.side == Side::bottom;
  switch (k.function) {
    case LayerFunction::silk: return bottom ? 0 : 8;
    case LayerFunction::mask: return bottom ? 1 : 7;
    case LayerFunction::paste: return bottom ? 2 : 6;
    case LayerFunction::copper: return bottom ? 3 : k.side == Side::inner ? 4 : 5;
    case LayerFunction::other: return 9;
    case LayerFunction::profile: return 10;
    case LayerFunction::drill: return 11;
  }
  return 9;
}

void set_colour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// A channel of `under` with `colour` laid on it at a weight of k / 65025.
uint32_t blend(uint32_t under, uint32_t colour, uint32_t k) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const uint32_t c = colour >> shift & 0xFF, u = under >> shift & 0xFF;
    out |= (c * k + u * (65025 - k) + 32512) / 65025 << shift;
  }
  return out;
}

// ---- Geometry -------------------------------------------------------------------------------------

struct Extent {
  double lo, hi;  // millimetres of Y
};

Extent extent(const artwork::Stroke& s, double min_width) {
  const double half = std::max(s.width, min_width) / 2;
  return {std::min(s.a.y, s.b.y) - half, std::max(s.a.y, s.b.y) + half};
}
Extent extent(const artwork::Arc& a, double min_width) {
  const double reach = a.radius + std::max(a.width, min_width) / 2;
  return {a.centre.y - reach, a.centre.y + reach};
}
Extent extent(const artwork::Flash& f, double) {
  const double half = std::max(f.size_x, f.size_y) / 2;
  return {f.at.y - half, f.at.y + half};
}
// Holes count: under even-odd a hole that sticks out of the contours fills what it sticks out with.
Extent extent(const artwork::Region& r, double) {
  Extent e{INFINITY, -INFINITY};
  for (const std::vector<artwork::Point>& c : r.contours)
    for (const artwork::Point& p : c) e.lo = std::min(e.lo, p.y), e.hi = std::max(e.hi, p.y);
  for (const artwork::Circle& h : r.holes)
    e.lo = std::min(e.lo, h.centre.y - h.radius), e.hi = std::max(e.hi, h.centre.y + h.radius);
  return e;
}

// How millimetres of Y meet the rows of the board's part of the picture and its bands.
struct Grid {
  int rows = 0;
  double per_mm = 1;
  int band_rows = 64;
  int bands() const { return (rows + band_rows - 1) / band_rows; }
  // The first and last band an extent meets, a pixel more each way for the edges' antialiasing;
  // first > last when it meets none.
  std::pair<int, int> bands_of(Extent e) const {
    const double top = std::floor(rows - e.hi * per_mm) - 1, bottom = std::ceil(rows - e.lo * per_mm) + 1;
    if (!(bottom >= 0 && top < rows)) return {1, 0};
    return {static_cast<int>(std::max(0.0, top)) / band_rows,
            static_cast<int>(std::min(rows - 1.0, bottom)) / band_rows};
  }
};

// The items of a part that each band meets: band b's are index[start[b]] .. index[start[b + 1] - 1].
struct Bins {
  std::vector<uint32_t> start, index;
  std::span<const uint32_t> of(int band) const {
    return std::span<const uint32_t>(index).subspan(start[band], start[band + 1] - start[band]);
  }
};

template <typename Item>
Bins bin(std::span<const Item> items, const Grid& g, double min_width) {
  std::vector<std::pair<int, int>> range(items.size());
  Bins out;
  out.start.assign(g.bands() + 1, 0);
  for (size_t i = 0; i < items.size(); ++i) {
    range[i] = g.bands_of(extent(items[i], min_width));
    for (int b = range[i].first; b <= range[i].second; ++b) ++out.start[b + 1];
  }
  for (size_t b = 1; b < out.start.size(); ++b) out.start[b] += out.start[b - 1];
  out.index.resize(out.start.back());
  std::vector<uint32_t> next(out.start.begin(), out.start.end() - 1);
  for (size_t i = 0; i < items.size(); ++i)
    for (int b = range[i].first; b <= range[i].second; ++b) out.index[next[b]++] = static_cast<uint32_t>(i);
  return out;
}

// The run of each line: a new one where the width changes and every kRun lines.
template <typename Item>
std::vector<uint32_t> runs(std::span<const Item> items) {
  std::vector<uint32_t> id(items.size());
  for (size_t i = 1; i < items.size(); ++i)
    id[i] = id[i - 1] + (items[i].width != items[i - 1].width || i % kRun == 0);
  return id;
}

// A part of a layer's items, sorted into the bands.
struct Part {
  Shapes shapes;
  Bins strokes, arcs, flashes, regions;

  Part(const Shapes& s, const Grid& g, double min_width)
      : shapes(s), strokes(bin(s.strokes, g, min_width)), arcs(bin(s.arcs, g, min_width)),
        flashes(bin(s.flashes, g, min_width)), regions(bin(s.regions, g, min_width)) {}
};

// ---- Exact coverage ---------------------------------------------------------------------------------

// Boxes along the axes, discs, round-ended strokes and arcs go straight into a band's rows of the
// coverage, without cairo's general path (whose stroker made each band tessellate every long line or
// circle that crosses it anew): a box's coverage is exact (the share of the pixel in X times that in
// Y), as is that of a side along an axis; any other edge takes the share of the pixel across the edge
// at the pixel's centre, as a straight edge along an axis would. Rows of wholly covered pixels are set
// at once. A pixel's coverage depends on nothing but the item, so that bands do not show; an item is
// laid over what is there as cairo lays it (c + d (1 - c)).
class Exact {
 public:
  Exact(uint8_t* mask, int stride, int width, int rows, double per_mm, int top, int bottom)
      : mask_(mask), stride_(stride), width_(width), rows_(rows), per_mm_(per_mm), top_(top), bottom_(bottom) {}

  // A box from (x0, y0) to (x1, y1), millimetres with Y up.
  void box(double x0, double y0, double x1, double y1) {
    const double l = px(x0), r = px(x1), t = py(y1), b = py(y0);
    const int c0 = std::max(0, int(std::floor(l))), c1 = std::min(width_ - 1, int(std::ceil(r)) - 1);
    const int r0 = std::max(top_, int(std::floor(t))), r1 = std::min(bottom_ - 1, int(std::ceil(b)) - 1);
    if (c0 > c1 || r0 > r1) return;
    // Wholly covered columns from i0 to i1 - 1; the others cover a share.
    const int i0 = std::max(c0, int(std::ceil(l))), i1 = std::min(c1 + 1, int(std::floor(r)));
    for (int y = r0; y <= r1; ++y) {
      const double down = overlap(y, t, b);
      uint8_t* row = mask_ + size_t(y) * stride_;
      if (down == 1 && i0 < i1) {
        for (int x = c0; x < i0; ++x) lay(row[x], overlap(x, l, r));
        std::memset(row + i0, 255, size_t(i1 - i0));
        for (int x = i1; x <= c1; ++x) lay(row[x], overlap(x, l, r));
      } else {
        for (int x = c0; x <= c1; ++x) lay(row[x], overlap(x, l, r) * down);
      }
    }
  }

  // A round-ended stroke of half width `half` (mm) from a to b, a dot when they are one point: a pixel
  // takes its share by its centre's distance from the segment.
  void capsule(artwork::Point a, artwork::Point b, double half) {
    const double ax = px(a.x), ay = py(a.y), vx = px(b.x) - ax, vy = py(b.y) - ay, h = half * per_mm_;
    const double length2 = vx * vx + vy * vy, length = std::sqrt(length2), reach = h + 0.5;
    const int r0 = std::max(top_, int(std::floor(std::min(ay, ay + vy) - reach)));
    const int r1 = std::min(bottom_ - 1, int(std::ceil(std::max(ay, ay + vy) + reach)));
    // The centres of a row within `within` lie between the outermost of those within reach of an end
    // and of those within reach of the strip between the ends.
    const auto span = [&](double wy, double within, double& lo, double& hi) {
      lo = INFINITY, hi = -INFINITY;
      for (const double end : {0.0, 1.0}) {
        const double off = wy - end * vy;
        if (std::abs(off) >= within) continue;
        const double w = std::sqrt(within * within - off * off), ex = ax + end * vx;
        lo = std::min(lo, ex - w), hi = std::max(hi, ex + w);
      }
      if (length2 > 0 && vy != 0) {
        double s0 = ax + (vx * wy - within * length) / vy, s1 = ax + (vx * wy + within * length) / vy;
        if (s0 > s1) std::swap(s0, s1);
        if (vx != 0) {
          double t0 = ax - wy * vy / vx, t1 = ax + (length2 - wy * vy) / vx;
          if (t0 > t1) std::swap(t0, t1);
          s0 = std::max(s0, t0), s1 = std::min(s1, t1);
        } else if (!(wy * vy >= 0 && wy * vy <= length2)) {
          s1 = -INFINITY;
        }
        if (s0 <= s1) lo = std::min(lo, s0), hi = std::max(hi, s1);
      }
      return lo <= hi;
    };
    for (int y = r0; y <= r1; ++y) {
      const double wy = y + 0.5 - ay;
      double lo, hi, solid_lo, solid_hi;
      if (!span(wy, reach, lo, hi)) continue;
      uint8_t* row = mask_ + size_t(y) * stride_;
      const int x0 = std::max(0, first(lo)), x1 = std::min(width_ - 1, last(hi));
      int s0 = x1 + 1, s1 = x1;
      if (h > 0.5 && span(wy, h - 0.5, solid_lo, solid_hi)) {
        s0 = std::max(x0, first(solid_lo)), s1 = std::min(x1, last(solid_hi));
        if (s0 > s1) s0 = x1 + 1, s1 = x1;
      }
      const auto edge = [&](int x) {
        const double wx = x + 0.5 - ax;
        const double t = length2 > 0 ? std::clamp((wx * vx + wy * vy) / length2, 0.0, 1.0) : 0;
        const double dx = wx - t * vx, dy = wy - t * vy;
        lay_at(row[x], std::sqrt(dx * dx + dy * dy), h);
      };
      for (int x = x0; x < s0; ++x) edge(x);
      if (s0 <= s1) std::memset(row + s0, 255, size_t(s1 - s0 + 1));
      for (int x = s1 + 1; x <= x1; ++x) edge(x);
    }
  }

  // A round-ended arc, counter-clockwise from a.start to a.end, of half width `half` (mm): a pixel
  // takes its share by its centre's distance from the arc, as a capsule's does.
  void arc(const artwork::Arc& a, double half) {
    const double cx = px(a.centre.x), cy = py(a.centre.y), r = a.radius * per_mm_, h = half * per_mm_;
    const double from = a.start * kTurn / 360, to = a.end * kTurn / 360;
    // The ends and their directions from the centre, Y up.
    const double sx = std::cos(from), sy = std::sin(from), ex = std::cos(to), ey = std::sin(to);
    const bool full = a.full(), wide = a.end - a.start > 180;
    const auto within = [&](double ux, double uy) {
      if (full) return true;
      const bool after_start = sx * uy - sy * ux >= 0, before_end = ux * ey - uy * ex >= 0;
      return wide ? after_start || before_end : after_start && before_end;
    };
    const double outer = r + h + 0.5, inner = r - h - 0.5;
    // Squared distances from the centre between which a pixel within the arc's angles is wholly covered.
    const double solid_in = r - h + 0.5 > 0 ? (r - h + 0.5) * (r - h + 0.5) : 0;
    const double solid_out = h >= 0.5 ? (r + h - 0.5) * (r + h - 0.5) : -1;
    // The arc's box, Y up from the centre: its ends' caps and the points at whole quarters it passes.
    const double reach = h + 0.5, reach2 = reach * reach;
    double left = std::min(r * sx, r * ex) - reach, right = std::max(r * sx, r * ex) + reach;
    double low = std::min(r * sy, r * ey) - reach, high = std::max(r * sy, r * ey) + reach;
    if (within(1, 0)) right = outer;
    if (within(0, 1)) high = outer;
    if (within(-1, 0)) left = -outer;
    if (within(0, -1)) low = -outer;
    const int r0 = std::max(top_, int(std::floor(cy - high))), r1 = std::min(bottom_ - 1, int(std::ceil(cy - low)) - 1);
    const int box0 = first(cx + left), box1 = last(cx + right);
    for (int y = r0; y <= r1; ++y) {
      const double uy = cy - (y + 0.5), uy2 = uy * uy;
      if (std::abs(uy) >= outer) continue;
      const double out = std::sqrt(outer * outer - uy2);
      const double in = inner > std::abs(uy) ? std::sqrt(inner * inner - uy2) : -1;
      const double so = solid_out > uy2 ? std::sqrt(solid_out - uy2) : -1;
      const double si = solid_in > uy2 ? std::sqrt(solid_in - uy2) : 0;
      uint8_t* row = mask_ + size_t(y) * stride_;
      // Pixels x0 to x1, of which those with their centres from solid_lo to solid_hi are wholly covered
      // where they lie within the arc's angles.
      const auto pixels = [&](int x0, int x1, double solid_lo, double solid_hi) {
        x0 = std::max({x0, box0, 0}), x1 = std::min({x1, box1, width_ - 1});
        const int s0 = std::max(x0, first(solid_lo)), s1 = std::min(x1, last(solid_hi));
        const auto edge = [&](int x) {
          const double ux = x + 0.5 - cx;
          if (within(ux, uy)) {
            lay_at(row[x], std::abs(std::sqrt(ux * ux + uy2) - r), h);
            return;
          }
          // Beyond the ends only the caps are drawn.
          const double d2 = std::min((ux - r * sx) * (ux - r * sx) + (uy - r * sy) * (uy - r * sy),
                                     (ux - r * ex) * (ux - r * ex) + (uy - r * ey) * (uy - r * ey));
          if (d2 < reach2) lay_at(row[x], std::sqrt(d2), h);
        };
        if (so < 0 || s0 > s1) {
          for (int x = x0; x <= x1; ++x) edge(x);
          return;
        }
        for (int x = x0; x < s0; ++x) edge(x);
        if (full) {
          std::memset(row + s0, 255, size_t(s1 - s0 + 1));
        } else {
          for (int x = s0; x <= s1; ++x)
            if (within(x + 0.5 - cx, uy))
              row[x] = 255;
            else
              edge(x);
        }
        for (int x = s1 + 1; x <= x1; ++x) edge(x);
      };
      if (in < 0) {
        const int middle = last(cx);
        pixels(first(cx - out), middle, cx - so, cx - si);
        pixels(middle + 1, last(cx + out), cx + si, cx + so);
      } else {
        pixels(first(cx - out), last(cx - in), cx - so, cx - si);
        pixels(first(cx + in), last(cx + out), cx + si, cx + so);
      }
    }
  }

 private:
  double px(double x) const { return x * per_mm_; }
  double py(double y) const { return rows_ - y * per_mm_; }
  // The first and the last pixel whose centre is at or after `x`, at or before it.
  static int first(double x) { return int(std::ceil(x - 0.5)); }
  static int last(double x) { return int(std::floor(x - 0.5)); }
  // The share of pixel n's [n, n + 1] within [lo, hi].
  static double overlap(int n, double lo, double hi) {
    return std::clamp(std::min(n + 1.0, hi) - std::max(double(n), lo), 0.0, 1.0);
  }
  // Lays the share of [d - 1/2, d + 1/2] that lies within [-h, h]: a pixel whose centre is d from
  // the middle of a line h either side of it.
  static void lay_at(uint8_t& pixel, double d, double h) {
    const double share = std::min(d + 0.5, h) - std::max(d - 0.5, -h);
    if (share > 0) lay(pixel, std::min(1.0, share));
  }
  static void lay(uint8_t& d, double share) {
    const auto c = unsigned(share * 255 + 0.5);
    const unsigned t = (255 - c) * d + 128;
    d = uint8_t(c + ((t + (t >> 8)) >> 8));
  }

  uint8_t* mask_;
  int stride_, width_, rows_;
  double per_mm_;
  int top_, bottom_;
};

// A region that is one axis-aligned box, its corners in either turn.
bool is_box(const artwork::Region& r) {
  if (r.contours.size() != 1 || !r.holes.empty() || r.contours[0].size() != 4) return false;
  const std::vector<artwork::Point>& c = r.contours[0];
  const bool x_first = c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x;
  const bool y_first = c[0].x == c[1].x && c[1].y == c[2].y && c[2].x == c[3].x && c[3].y == c[0].y;
  return x_first || y_first;
}

void add_circle(cairo_t* cr, artwork::Point c, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, c.x, c.y, radius, 0, kTurn);
  cairo_close_path(cr);
}

// What a part adds to the band's rows of the layer's coverage: boxes, flashes, strokes and arcs first,
// each by itself, then the other regions by cairo, so that a pixel sees the same order in every band.
void draw_band(Exact& exact, cairo_t* cr, const Part& p, int band, double min_width) {
  for (uint32_t i : p.regions.of(band)) {
    const artwork::Region& r = p.shapes.regions[i];
    if (!is_box(r)) continue;
    const std::vector<artwork::Point>& c = r.contours[0];
    exact.box(std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x),
              std::max(c[0].y, c[2].y));
  }
  for (uint32_t i : p.flashes.of(band)) {
    const artwork::Flash& f = p.shapes.flashes[i];
    if (f.shape == artwork::Shape::round)
      exact.capsule(f.at, f.at, f.size_x / 2);
    else
      exact.box(f.at.x - f.size_x / 2, f.at.y - f.size_y / 2, f.at.x + f.size_x / 2, f.at.y + f.size_y / 2);
  }
  for (uint32_t i : p.strokes.of(band)) {
    const artwork::Stroke& s = p.shapes.strokes[i];
    exact.capsule(s.a, s.b, std::max(s.width, min_width) / 2);
  }
  for (uint32_t i : p.arcs.of(band)) {
    const artwork::Arc& a = p.shapes.arcs[i];
    exact.arc(a, std::max(a.width, min_width) / 2);
  }
  // Each region alone, even-odd, so that its cut-outs and holes stay open whichever way they run
  // without opening anything of another region.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (uint32_t i : p.regions.of(band)) {
    const artwork::Region& r = p.shapes.regions[i];
    if (is_box(r)) continue;
    for (const std::vector<artwork::Point>& c : r.contours) {
      if (c.empty()) continue;
      cairo_move_to(cr, c[0].x, c[0].y);
      for (size_t k = 1; k < c.size(); ++k) cairo_line_to(cr, c[k].x, c[k].y);
      cairo_close_path(cr);
    }
    for (const artwork::Circle& h : r.holes) add_circle(cr, h.centre, h.radius);
    cairo_fill(cr);
  }
}

int thread_count(int asked) {
  if (asked > 0) return asked;
  if (const char* env = std::getenv("ZAVR_VIEW_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (*env != '\0' && *end == '\0' && n > 0 && n <= 256) return static_cast<int>(n);
  }
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
}

// Calls work(0) .. work(count - 1), on up to `threads` threads.
template <typename Work>
void in_parallel(int threads, int count, const Work& work) {
  std::atomic<int> next{0};
  const auto worker = [&] {
    for (int i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < std::min(threads, count); ++t) helpers.emplace_back(worker);
  worker();
  for (std::thread& t : helpers) t.join();
}

// A layer alone is laid opaque: nothing lies under it to show through.
Look look_among(const artwork::Board& frame, const std::vector<size_t>& order, size_t index) {
  Look look = layer_look(frame, index);
  if (order.size() == 1) look.alpha = 255;
  return look;
}

// ---- The legend -----------------------------------------------------------------------------------

constexpr int kLegendRow = 24;     // pixels a line of the legend
constexpr int kLegendTop = 4;      // above its first line
constexpr int kSwatch = 14;        // the colour square's side
constexpr int kTextAt = 26;        // where a name starts, from the entry's left
constexpr int kTextHeight = 120;   // of the stroke font, in tenths of a pixel
constexpr int kAdvance = kTextHeight * 5 / 7;
constexpr uint32_t kLegendBackground = 0x1C2228;
constexpr uint32_t kLegendText = 0xE6E6E6;

struct Legend {
  int per_line = 1, lines = 0, entry_width = 0;
  int height() const { return lines == 0 ? 0 : kLegendTop + lines * kLegendRow; }
};

Legend legend_for(const artwork::Board& frame, const std::vector<size_t>& layers, int width) {
  Legend l;
  size_t longest = 1;
  for (size_t i : layers) longest = std::max(longest, frame.layers[i].name.size());
  l.entry_width = kTextAt + static_cast<int>(longest) * kAdvance / 10 + 14;
  l.per_line = std::max(1, width / l.entry_width);
  l.lines = static_cast<int>((layers.size() + l.per_line - 1) / l.per_line);
  return l;
}

void draw_legend(cairo_t* cr, const artwork::Board& frame, const std::vector<size_t>& order, const Legend& l,
                 int top, int width) {
  set_colour(cr, kLegendBackground);
  cairo_rectangle(cr, 0, top, width, l.height());
  cairo_fill(cr);
  for (size_t n = 0; n < order.size(); ++n) {
    const size_t i = order[order.size() - 1 - n];  // the top layer first
    const int x = static_cast<int>(n % l.per_line) * l.entry_width + 6;
    const int y = top + kLegendTop + static_cast<int>(n / l.per_line) * kLegendRow;
    set_colour(cr, shown_colour(look_among(frame, order, i)));
    cairo_rectangle(cr, x, y + 5, kSwatch, kSwatch);
    cairo_fill(cr);
    std::string text;
    for (char c : frame.layers[i].name) text += static_cast<char>(strokefont::to_koi8(static_cast<unsigned char>(c)));
    // The stroke font's units are tenths of a pixel, Y up from the base line.
    cairo_save(cr);
    cairo_translate(cr, x + kTextAt, y + 5 + kSwatch);
    cairo_scale(cr, 0.1, -0.1);
    strokefont::Point at{0, 0};
    strokefont::draw_glyphs(strokefont::builtin_glyphs(), false, text, kAdvance, kTextHeight, at, 10, 0,
                            [cr](const strokefont::Stroke& s) {
                              cairo_move_to(cr, s.from.x, s.from.y);
                              cairo_line_to(cr, s.to.x, s.to.y);
                            });
    cairo_restore(cr);
    set_colour(cr, kLegendText);
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
}

// ---- The raster -----------------------------------------------------------------------------------

// The picture (the board's rows, then the legend's) and one layer's coverage of the board's rows.
class Raster {
 public:
  bool draw(const artwork::Board& frame, const Feed& feed, const std::vector<size_t>& layers, double dpi,
            const Drawing& drawing, std::string* error) {
    const std::optional<PixelSize> size = pixel_size(frame, dpi, error);
    if (!size) return false;
    std::vector<size_t> order = drawing_order(frame, layers);
    const Legend legend = drawing.legend ? legend_for(frame, order, size->width) : Legend{};
    if (!(size->height + legend.height() <= kMaxSide &&
          double(size->width) * (size->height + legend.height()) <= kMaxPixels)) {
      *error = dos::format("the picture with its legend would be %d x %d pixels, more than it can be",
                           size->width, size->height + legend.height());
      return false;
    }
    width_ = size->width;
    grid_ = Grid{size->height, dpi / kMmPerInch, std::max(1, drawing.band_rows)};
    threads_ = thread_count(drawing.threads);
    picture_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, size->height + legend.height()));
    mask_stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width_);
    mask_.reset(static_cast<uint8_t*>(std::calloc(size_t(mask_stride_) * grid_.rows, 1)));
    if (cairo_surface_status(picture_.get()) != CAIRO_STATUS_SUCCESS || !mask_) {
      *error = dos::format("no memory for a picture of %d x %d pixels", width_, size->height + legend.height());
      return false;
    }
    {
      const Context cr(cairo_create(picture_.get()));
      set_colour(cr.get(), kBackground);
      cairo_paint(cr.get());
    }
    cairo_surface_flush(picture_.get());
    for (size_t i : order)
      if (!draw_layer(feed, i, look_among(frame, order, i), error)) return false;
    cairo_surface_mark_dirty(picture_.get());
    if (legend.lines > 0) {
      const Context cr(cairo_create(picture_.get()));
      draw_legend(cr.get(), frame, order, legend, grid_.rows, width_);
      cairo_surface_flush(picture_.get());
    }
    return true;
  }

  cairo_surface_t* picture() const { return picture_.get(); }

 private:
  bool draw_layer(const Feed& feed, size_t index, Look look, std::string* error) {
    std::string failed;
    const bool fed = feed(index, [&](const Shapes& s) { add(s, &failed); }, error);
    if (!fed) return false;
    if (!failed.empty()) {
      *error = failed;
      return false;
    }
    lay(look);
    return true;
  }

  // Adds a part's items to the coverage, band by band.
  void add(const Shapes& shapes, std::string* failed) {
    const double min_width = 1 / grid_.per_mm;
    const Part part(shapes, grid_, min_width);
    std::mutex lock;
    in_parallel(threads_, grid_.bands(), [&](int band) {
      // Every band on the whole coverage with the same transformation, clipped to its rows: a pixel
      // sees the same geometry whichever band draws it.
      const Surface s(cairo_image_surface_create_for_data(mask_.get(), CAIRO_FORMAT_A8, width_, grid_.rows,
                                                          mask_stride_));
      const Context cr(cairo_create(s.get()));
      const int top = band * grid_.band_rows;
      cairo_rectangle(cr.get(), 0, top, width_, std::min(grid_.band_rows, grid_.rows - top));
      cairo_clip(cr.get());
      // Millimetres with Y up from the window's lower left corner.
      cairo_translate(cr.get(), 0, grid_.rows);
      cairo_scale(cr.get(), grid_.per_mm, -grid_.per_mm);
      Exact exact(mask_.get(), mask_stride_, width_, grid_.rows, grid_.per_mm, top,
                  std::min(grid_.rows, top + grid_.band_rows));
      draw_band(exact, cr.get(), part, band, min_width);
      if (const cairo_status_t st = cairo_status(cr.get()); st != CAIRO_STATUS_SUCCESS) {
        const std::lock_guard<std::mutex> hold(lock);
        *failed = std::string("cannot draw the picture: ") + cairo_status_to_string(st);
      }
      cairo_surface_flush(s.get());
    });
  }

  // Lays the layer's colour on the picture as its coverage says, and clears the coverage.
  void lay(Look look) {
    auto* pixels = cairo_image_surface_get_data(picture_.get());
    const int stride = cairo_image_surface_get_stride(picture_.get());
    const auto alpha = static_cast<uint32_t>(std::clamp(look.alpha, 0, 255));
    in_parallel(threads_, grid_.bands(), [&](int band) {
      const int top = band * grid_.band_rows, bottom = std::min(grid_.rows, top + grid_.band_rows);
      for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * stride);
        uint8_t* cover = mask_.get() + size_t(y) * mask_stride_;
        for (int x = 0; x < width_; ++x) {
          if (cover[x] == 0) continue;
          row[x] = blend(row[x], look.colour, alpha * cover[x]);
          cover[x] = 0;
        }
      }
    });
  }

  Surface picture_;
  std::unique_ptr<uint8_t, MemoryFree> mask_;
  int mask_stride_ = 0, width_ = 0, threads_ = 1;
  Grid grid_;
};

// ---- SVG ------------------------------------------------------------------------------------------

// The text of an SVG file, handed on in parts of about 64 kB.
class SvgText {
 public:
  SvgText(const Write& write, double height) : height_(height), write_(write) {}
  double height() const { return height_; }
  SvgText& operator<<(std::string_view s) {
    text_ += s;
    if (text_.size() >= 65536) flush();
    return *this;
  }
  // A length in millimetres, to a tenth of a micrometre.
  SvgText& number(double v) {
    char digits[64];
    const auto [end, failed] = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 4);
    std::string_view s(digits, failed == std::errc() ? end - digits : 0);
    while (s.ends_with('0') && s.find('.') != std::string_view::npos) s.remove_suffix(1);
    if (s.ends_with('.')) s.remove_suffix(1);
    return *this << (s == "-0" ? "0" : s);
  }
  // A point, Y turned down from the top of the window.
  SvgText& point(artwork::Point p) {
    number(p.x) << " ";
    return number(height_ - p.y);
  }
  bool flush() {
    if (ok_ && !text_.empty()) ok_ = write_(text_);
    text_.clear();
    return ok_;
  }

 private:
  double height_;
  const Write& write_;
  std::string text_;
  bool ok_ = true;
};

std::string hex_colour(uint32_t rgb) { return dos::format("#%06x", static_cast<unsigned>(rgb & 0xFFFFFF)); }

std::string xml_escaped(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A half or less of a circle, counter-clockwise on the board from `from` to `to` degrees (clockwise on
// the page, whose Y runs down); more than half a turn is drawn as the large arc.
void svg_arc(SvgText& out, const artwork::Arc& a, double from, double to) {
  out << " A ";
  out.number(a.radius) << " ";
  out.number(a.radius) << (to - from > 180 ? " 0 1 0 " : " 0 0 0 ");
  out.point(a.at(to));
}

// One path for each run of lines; add_path(item, joined) adds an item, `joined` when the path's last
// item ended where this one starts.
template <typename Item, typename AddPath>
void svg_stroke_runs(SvgText& out, std::span<const Item> items, uint32_t colour, AddPath add_path) {
  const std::vector<uint32_t> run = runs(items);
  for (size_t i = 0; i < items.size(); ++i) {
    const bool first = i == 0 || run[i] != run[i - 1];
    if (first) {
      if (i > 0) out << "\"/>\n";
      out << "<path fill=\"none\" stroke=\"" << hex_colour(colour) << "\" stroke-width=\"";
      out.number(items[i].width) << "\" d=\"";
    }
    add_path(items[i], first ? nullptr : &items[i - 1]);
  }
  if (!items.empty()) out << "\"/>\n";
}

void svg_part(SvgText& out, const Shapes& s, uint32_t colour) {
  for (const artwork::Region& r : s.regions) {
    out << "<path fill-rule=\"evenodd\" d=\"";
    bool first = true;
    for (const std::vector<artwork::Point>& c : r.contours) {
      if (c.empty()) continue;
      for (size_t k = 0; k < c.size(); ++k) {
        out << (k == 0 ? (first ? "M " : " M ") : " L ");
        out.point(c[k]);
      }
      out << " Z";
      first = false;
    }
    for (const artwork::Circle& h : r.holes) {
      const artwork::Arc circle{h.centre, h.radius, 0, 360, 0};
      out << (first ? "M " : " M ");
      out.point(circle.at(0));
      svg_arc(out, circle, 0, 180);
      svg_arc(out, circle, 180, 360);
      out << " Z";
      first = false;
    }
    out << "\"/>\n";
  }
  for (const artwork::Flash& f : s.flashes) {
    if (f.shape == artwork::Shape::round) {
      out << "<circle cx=\"";
      out.number(f.at.x) << "\" cy=\"";
      out.number(out.height() - f.at.y) << "\" r=\"";
      out.number(f.size_x / 2) << "\"/>\n";
    } else {
      out << "<rect x=\"";
      out.number(f.at.x - f.size_x / 2) << "\" y=\"";
      out.number(out.height() - f.at.y - f.size_y / 2) << "\" width=\"";
      out.number(f.size_x) << "\" height=\"";
      out.number(f.size_y) << "\"/>\n";
    }
  }
  // A stroke that starts where the one before it ended (a text's glyph, an outline) goes on from there.
  svg_stroke_runs(out, s.strokes, colour, [&out](const artwork::Stroke& st, const artwork::Stroke* before) {
    if (before == nullptr || !(before->b == st.a)) {
      out << (before == nullptr ? "M " : " M ");
      out.point(st.a);
    }
    out << " L ";
    out.point(st.b);
  });
  svg_stroke_runs(out, s.arcs, colour, [&out](const artwork::Arc& a, const artwork::Arc* before) {
    out << (before == nullptr ? "M " : " M ");
    out.point(a.at(a.start));
    // Two halves for a whole circle, whose ends would meet; one arc for less.
    if (a.full()) {
      svg_arc(out, a, a.start, a.start + 180);
      svg_arc(out, a, a.start + 180, a.start + 360);
    } else {
      svg_arc(out, a, a.start, a.end);
    }
  });
}

bool has_window(const artwork::Board& board, std::string* error) {
  if (board.width > 0 && board.height > 0) return true;
  *error = "the plot window is empty";
  return false;
}

}  // namespace

Feed board_feed(const artwork::Board& board) {
  return [&board](size_t index, const Take& take, std::string*) {
    if (index < board.layers.size()) take(shapes_of(board.layers[index]));
    return true;
  };
}

uint32_t layer_colour(size_t index) {
  // Hues a golden angle apart, from orange on; full value, a little short of full saturation.
  const double hue = std::fmod(30.0 + 137.508 * static_cast<double>(index), 360.0) / 60.0;
  const double s = 0.7;
  const double f = hue - std::floor(hue);
  const double p = 1 - s, q = 1 - s * f, t = 1 - s * (1 - f);
  double rgb[3];
  switch (static_cast<int>(hue) % 6) {
    case 0: rgb[0] = 1, rgb[1] = t, rgb[2] = p; break;
    case 1: rgb[0] = q, rgb[1] = 1, rgb[2] = p; break;
    case 2: rgb[0] = p, rgb[1] = 1, rgb[2] = t; break;
    case 3: rgb[0] = p, rgb[1] = q, rgb[2] = 1; break;
    case 4: rgb[0] = t, rgb[1] = p, rgb[2] = 1; break;
    default: rgb[0] = 1, rgb[1] = p, rgb[2] = q; break;
  }
  uint32_t out = 0;
  for (double c : rgb) out = out << 8 | static_cast<uint32_t>(std::lround(c * 255));
  return out;
}

Look layer_look(const artwork::Board& board, size_t index) {
  // Inner copper layers in turn: green, amber, violet, cyan.
  static constexpr uint32_t kInner[] = {0x3DFF6E, 0xFFC43D, 0xC83DFF, 0x3DFFF0};
  const LayerKind k = layer_kind(index < board.layers.size() ? board.layers[index].name : "");
  const bool bottom = k.side == Side::bottom;
  switch (k.function) {
    case LayerFunction::copper:
      if (k.side == Side::inner) {
        size_t rank = 0;
        for (size_t i = 0; i < index; ++i) rank += layer_kind(board.layers[i].name) == k;
        return {kInner[rank % std::size(kInner)], 170};
      }
      return {bottom ? 0x3D8BFFu : 0xFF4A3Du, 180};
    case LayerFunction::mask: return {bottom ? 0x3DE0FFu : 0x40FF9Au, 128};
    case LayerFunction::silk: return {bottom ? 0xFFF0A0u : 0xFFFFFFu, 220};
    case LayerFunction::paste: return {bottom ? 0xFFB4D8u : 0xB4B4FFu, 150};
    case LayerFunction::profile: return {0xFFFF3D, 230};
    case LayerFunction::drill: return {0xB0FFFF, 230};
    case LayerFunction::other: break;
  }
  return {layer_colour(index), 180};
}

uint32_t shown_colour(Look look, uint32_t under) {
  return blend(under, look.colour, static_cast<uint32_t>(std::clamp(look.alpha, 0, 255)) * 255);
}

std::vector<size_t> all_layers(const artwork::Board& board) {
  std::vector<size_t> all(board.layers.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

std::vector<size_t> drawing_order(const artwork::Board& board, std::vector<size_t> layers) {
  std::erase_if(layers, [&](size_t i) { return i >= board.layers.size(); });
  const auto key = [&](size_t i) {
    const LayerKind k = layer_kind(board.layers[i].name);
    const bool inner = k.function == LayerFunction::copper && k.side == Side::inner;
    return std::pair<int, long>(depth(k), inner ? -static_cast<long>(i) : static_cast<long>(i));
  };
  std::stable_sort(layers.begin(), layers.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  return layers;
}

std::optional<PixelSize> pixel_size(const artwork::Board& board, double dpi, std::string* error) {
  if (!has_window(board, error)) return std::nullopt;
  const double w = std::max(1.0, std::round(board.width / kMmPerInch * dpi));
  const double h = std::max(1.0, std::round(board.height / kMmPerInch * dpi));
  if (!(w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels)) {
    *error = dos::format("at %g dpi the picture would be %.0f x %.0f pixels, more than it can be "
                         "(at most %d each way and %.0f million in all)",
                         dpi, w, h, kMaxSide, kMaxPixels / 1e6);
    return std::nullopt;
  }
  return PixelSize{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<picture::Image> draw_image(const artwork::Board& frame, const Feed& feed,
                                         const std::vector<size_t>& layers, double dpi, std::string* error,
                                         const Drawing& drawing) {
  Raster raster;
  if (!raster.draw(frame, feed, layers, dpi, drawing, error)) return std::nullopt;
  cairo_surface_t* s = raster.picture();
  picture::Image img;
  img.width = cairo_image_surface_get_width(s);
  img.height = cairo_image_surface_get_height(s);
  img.rgb.resize(size_t(img.width) * img.height * 3);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  uint8_t* out = img.rgb.data();
  for (int y = 0; y < img.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < img.width; ++x) {
      *out++ = uint8_t(row[x] >> 16);
      *out++ = uint8_t(row[x] >> 8);
      *out++ = uint8_t(row[x]);
    }
  }
  return img;
}

std::optional<picture::Image> draw_image(const artwork::Board& board, const std::vector<size_t>& layers, double dpi,
                                         std::string* error) {
  return draw_image(board, board_feed(board), layers, dpi, error);
}

bool write_png(const artwork::Board& frame, const Feed& feed, const std::vector<size_t>& layers, double dpi,
               const Drawing& drawing, const Write& write, std::string* error) {
  Raster raster;
  if (!raster.draw(frame, feed, layers, dpi, drawing, error)) return false;
  const auto pass_on = [](void* closure, const unsigned char* data, unsigned int length) {
    const bool written = (*static_cast<const Write*>(closure))({reinterpret_cast<const char*>(data), length});
    return written ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  };
  if (const cairo_status_t st =
          cairo_surface_write_to_png_stream(raster.picture(), pass_on, const_cast<Write*>(&write));
      st != CAIRO_STATUS_SUCCESS) {
    *error = std::string("cannot make the PNG: ") + cairo_status_to_string(st);
    return false;
  }
  return true;
}

std::optional<std::string> png_file(const artwork::Board& board, const std::vector<size_t>& layers, double dpi,
                                    std::string* error) {
  std::string bytes;
  if (!write_png(board, board_feed(board), layers, dpi, {}, [&bytes](std::string_view b) {
        bytes += b;
        return true;
      }, error))
    return std::nullopt;
  return bytes;
}

bool write_svg(const artwork::Board& frame, const Feed& feed, const std::vector<size_t>& layers, const Write& write,
               std::string* error) {
  if (!has_window(frame, error)) return false;
  SvgText out(write, frame.height);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"";
  out.number(frame.width) << "mm\" height=\"";
  out.number(frame.height) << "mm\" viewBox=\"0 0 ";
  out.number(frame.width) << " ";
  out.number(frame.height) << "\">\n<rect width=\"";
  out.number(frame.width) << "\" height=\"";
  out.number(frame.height) << "\" fill=\"" << hex_colour(kBackground) << "\"/>\n";
  const std::vector<size_t> order = drawing_order(frame, layers);
  for (size_t i : order) {
    const Look look = look_among(frame, order, i);
    const std::string& name = frame.layers[i].name;
    // A layer's group is laid as one, as the PNG lays it.
    out << dos::format("<g id=\"layer%zu\" inkscape:groupmode=\"layer\" inkscape:label=\"", i + 1)
        << (name.empty() ? dos::format("layer %zu", i + 1) : xml_escaped(dos::cp866_to_utf8(name)))
        << dos::format("\" opacity=\"%.3f\" fill=\"", look.alpha / 255.0) << hex_colour(look.colour)
        << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    const bool fed = feed(i, [&](const Shapes& s) { svg_part(out, s, look.colour); }, error);
    if (!fed) return false;
    out << "</g>\n";
  }
  out << "</svg>\n";
  if (!out.flush()) {
    *error = "cannot write the SVG";
    return false;
  }
  return true;
}

std::optional<std::string> svg_file(const artwork::Board& board, const std::vector<size_t>& layers,
                                    std::string* error) {
  std::string bytes;
  if (!write_svg(board, board_feed(board), layers, [&bytes](std::string_view b) {
        bytes += b;
        return true;
      }, error))
    return std::nullopt;
  return bytes;
}

}  // namespace view

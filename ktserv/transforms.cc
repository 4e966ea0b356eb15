#include "ktserv/transforms.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ktserv {
namespace {

using plot::AreaNode;
using plot::Node;
using plot::PenBlock;
using plot::PlotModel;

int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
void put16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// ---- POLY entry lists ---------------------------------------------------------------------------------

enum class Entry { vertex, centre, other };

// Calls f(kind, byte offset) for every entry before POLY_END. A circle item (two entries after
// CIRCLE_MARK) is never read as vertices or marks; one cut off by the end is left alone.
template <class F>
void walk_poly(const AreaNode& n, F&& f) {
  const std::size_t count = n.size / 4;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* e = n.area + 4 * i;
    const uint16_t first = static_cast<uint16_t>(get16(e));
    if (first == plot::kPolyEnd && get16(e + 2) == 0) return;
    if (first == plot::kCircleMark) {
      f(Entry::other, 4 * i);
      if (i + 1 < count) f(Entry::centre, 4 * (i + 1));
      i += 2;  // the centre and the radius entry
    } else if (first == plot::kContourBreak) {
      f(Entry::other, 4 * i);
    } else {
      f(Entry::vertex, 4 * i);
    }
  }
}

// Reverses the order of every run of consecutive vertices.
void reverse_vertex_runs(AreaNode& n) {
  std::vector<std::size_t> run;
  const auto close = [&] {
    for (std::size_t a = 0, b = run.size(); a + 1 < b; ++a, --b)
      std::swap_ranges(n.area + run[a], n.area + run[a] + 4, n.area + run[b - 1]);
    run.clear();
  };
  walk_poly(n, [&](Entry kind, std::size_t at) {
    if (kind == Entry::vertex)
      run.push_back(at);
    else
      close();
  });
  close();
}

// ---- Points ---------------------------------------------------------------------------------------------

// Calls f(x, y) for every point of every record; f may change them.
template <class F>
void for_each_point(PlotModel& m, F&& f) {
  for (PenBlock& b : m.pens) {
    for (std::deque<Node>* list : {&b.line, &b.rect, &b.frec}) {
      for (Node& n : *list) {
        f(n.words[0], n.words[1]);
        f(n.words[2], n.words[3]);
      }
    }
    for (std::deque<Node>* list : {&b.flash, &b.arc, &b.circ})
      for (Node& n : *list) f(n.words[0], n.words[1]);
    for (Node& n : b.arcp) {
      f(n.words[0], n.words[1]);
      f(n.words[2], n.words[3]);
      f(n.words[4], n.words[5]);
    }
    for (AreaNode& n : b.text) f(n.x, n.y);
    for (AreaNode& n : b.poly) {
      walk_poly(n, [&](Entry kind, std::size_t at) {
        if (kind == Entry::other) return;
        int16_t x = get16(n.area + at), y = get16(n.area + at + 2);
        f(x, y);
        put16(n.area + at, x);
        put16(n.area + at + 2, y);
      });
    }
  }
}

bool in_field(double v) { return v >= -kFieldLimit && v <= kFieldLimit; }

struct Point {
  double x, y;
};

// Checks every mapped point (and with `extents` the corners of the extents), then (none leaving the
// field) stores them. `map` gives exact integers except where it truncates itself.
template <class Map>
std::optional<OutOfField> map_points(PlotModel& m, bool extents, Map&& map) {
  std::optional<OutOfField> out;
  const auto check = [&](int16_t x, int16_t y) {
    // A coordinate the map leaves as it is (one already outside, on the mirror axis) is no fault of it.
    const Point p = map(x, y);
    const bool x_out = !in_field(p.x) && p.x != x, y_out = !in_field(p.y) && p.y != y;
    if (x_out || y_out) out = OutOfField{x, y, x_out};
  };
  if (extents) {
    check(m.xmin, m.ymin);
    if (!out) check(m.xmax, m.ymax);
    if (out) return out;
  }
  for_each_point(m, [&](int16_t& x, int16_t& y) {
    if (!out) check(x, y);
  });
  if (out) return out;
  for_each_point(m, [&](int16_t& x, int16_t& y) {
    const Point p = map(x, y);
    x = static_cast<int16_t>(p.x);
    y = static_cast<int16_t>(p.y);
  });
  return std::nullopt;
}

Point rotated(double x, double y, int q) {
  switch (q & 3) {
    case 1: return {-y, x};
    case 2: return {-x, -y};
    case 3: return {y, -x};
    default: return {x, y};
  }
}

// An angle word from a computed value; one that no longer fits a word is taken mod 360.
int16_t angle_word(int a) {
  if (a >= INT16_MIN && a <= INT16_MAX) return static_cast<int16_t>(a);
  return static_cast<int16_t>((a % 360 + 360) % 360);
}

void order_corners(Node& n) {
  if (n.words[0] > n.words[2]) std::swap(n.words[0], n.words[2]);
  if (n.words[1] > n.words[3]) std::swap(n.words[1], n.words[3]);
}

}  // namespace

std::optional<OutOfField> move_plot(PlotModel& m, int dx, int dy) {
  if (auto out = map_points(m, true, [&](double x, double y) { return Point{x + dx, y + dy}; })) return out;
  m.xmin = static_cast<int16_t>(m.xmin + dx);
  m.xmax = static_cast<int16_t>(m.xmax + dx);
  m.ymin = static_cast<int16_t>(m.ymin + dy);
  m.ymax = static_cast<int16_t>(m.ymax + dy);
  return std::nullopt;
}

std::optional<OutOfField> scale_plot(PlotModel& m, double s) {
  if (auto out = map_points(m, true, [&](double x, double y) { return Point{std::trunc(x * s), std::trunc(y * s)}; }))
    return out;
  for (int16_t* e : {&m.xmin, &m.ymin, &m.xmax, &m.ymax}) *e = static_cast<int16_t>(std::trunc(*e * s));
  return std::nullopt;
}

std::optional<OutOfField> rotate_plot(PlotModel& m, int q) {
  if (auto out = map_points(m, true, [&](double x, double y) { return rotated(x, y, q); })) return out;
  // The new extents enclose the rotated corners.
  const Point lo = rotated(m.xmin, m.ymin, q), hi = rotated(m.xmax, m.ymax, q);
  m.xmin = static_cast<int16_t>(std::min(lo.x, hi.x));
  m.xmax = static_cast<int16_t>(std::max(lo.x, hi.x));
  m.ymin = static_cast<int16_t>(std::min(lo.y, hi.y));
  m.ymax = static_cast<int16_t>(std::max(lo.y, hi.y));
  const int turn = 90 * (q & 3);
  for (PenBlock& b : m.pens) {
    for (Node& n : b.rect) order_corners(n);
    for (Node& n : b.frec) order_corners(n);
    for (std::deque<Node>* list : {&b.arc, &b.circ}) {
      for (Node& n : *list) {
        n.words[4] = static_cast<int16_t>(((n.words[4] + turn) % 360 + 360) % 360);
        n.words[5] = static_cast<int16_t>(((n.words[5] + turn) % 360 + 360) % 360);
      }
    }
    for (AreaNode& n : b.text)
      n.orientation = static_cast<uint8_t>((n.orientation & ~3u) | ((n.orientation + q) & 3u));
  }
  return std::nullopt;
}

std::optional<OutOfField> reverse_plot(PlotModel& m, char axis) {
  const bool about_x = axis == 'X';
  const int sx = m.xmin + m.xmax, sy = m.ymin + m.ymax;
  const auto mirror = [&](double x, double y) { return about_x ? Point{x, sy - y} : Point{sx - x, y}; };
  if (auto out = map_points(m, false, mirror)) return out;
  const auto reflect = [&](int a) {
    if (about_x) return angle_word(360 - a);
    return angle_word(a <= 180 ? 180 - a : 540 - a);
  };
  for (PenBlock& b : m.pens) {
    for (std::deque<Node>* list : {&b.arc, &b.circ}) {
      for (Node& n : *list) {
        const int start = n.words[4], end = n.words[5];
        n.words[4] = reflect(end);
        n.words[5] = reflect(start);
      }
    }
    for (Node& n : b.arcp) {
      std::swap(n.words[2], n.words[4]);
      std::swap(n.words[3], n.words[5]);
    }
    for (AreaNode& n : b.text) {
      unsigned r = n.orientation & 3u;
      if (about_x ? r % 2 == 0 : r % 2 == 1) r ^= 2u;
      n.orientation = static_cast<uint8_t>(((n.orientation & ~3u) | r) ^ 4u);
      const int j = n.justification;
      int v = 3;
      for (int c = 1; c <= 3; ++c) {
        if ((j - c) % 8 == 0) {
          v = c;
          break;
        }
      }
      n.justification = static_cast<uint8_t>(8 * ((j - v) / 8) + v);
    }
    for (AreaNode& n : b.poly) reverse_vertex_runs(n);
  }
  return std::nullopt;
}

bool move_fits_x(const PlotModel& m, int dx) {
  return in_field(static_cast<double>(m.xmax) + dx) && in_field(static_cast<double>(m.xmin) + dx);
}

bool move_fits_y(const PlotModel& m, int dy) {
  return in_field(static_cast<double>(m.ymax) + dy) && in_field(static_cast<double>(m.ymin) + dy);
}

bool scale_fits(const PlotModel& m, double s) {
  if (!(s > 0) || !std::isfinite(s)) return false;
  return in_field(m.xmax * s) && in_field(m.xmin * s) && in_field(m.ymax * s) && in_field(m.ymin * s);
}

bool rotate_fits(const PlotModel& m, int q) {
  const Point a = rotated(m.xmin, m.ymin, q), b = rotated(m.xmax, m.ymax, q);
  return in_field(a.x) && in_field(a.y) && in_field(b.x) && in_field(b.y);
}

}  // namespace ktserv

#include "ktserv/transforms.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ktserv {
namespace {

using plot::AreaNode;
using plot::PenBlock;
using plot::record_word;
using plot::set_record_word;
using plot::PlotModel;

int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
void put16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// Reverses the order of every run of consecutive vertices.
void reverse_vertex_runs(const AreaNode& n) {
  uint8_t* const area = n.area();
  std::vector<std::size_t> run;
  const auto close = [&] {
    for (std::size_t a = 0, b = run.size(); a + 1 < b; ++a, --b)
      std::swap_ranges(area + run[a], area + run[a] + 4, area + run[b - 1]);
    run.clear();
  };
  plot::walk_poly(n.bytes(), [&](plot::PolyEntry kind, std::size_t at) {
    if (kind == plot::PolyEntry::vertex)
      run.push_back(at);
    else
      close();
  });
  close();
}

// ---- Points ---------------------------------------------------------------------------------------------

// What a transform does besides moving points, per record kind, after the record's points moved.
// The record is a fixed-size record's bytes in the model.
struct NoExtras {
  void rect(uint8_t*) const {}  // RECT, FREC
  void arc(uint8_t*) const {}   // ARC, CIRC
  void arcp(uint8_t*) const {}
  void text(const AreaNode&) const {}
  void poly(const AreaNode&) const {}
};

// Calls f(x, y) for every point of every record (f may change them) and the extras after each record.
template <class F, class Extras = NoExtras>
void for_each_point(PlotModel& m, F&& f, const Extras& extras = {}) {
  // Points 0 .. n-1 of a record: words 2i and 2i + 1.
  const auto points = [&](uint8_t* rec, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      int16_t x = record_word(rec, 2 * i), y = record_word(rec, 2 * i + 1);
      f(x, y);
      set_record_word(rec, 2 * i, x);
      set_record_word(rec, 2 * i + 1, y);
    }
  };
  for (PenBlock& b : m.pens) {
    b.line.for_each([&](uint8_t* rec) { points(rec, 2); });
    for (const plot::NodeList* list : {&b.rect, &b.frec}) {
      list->for_each([&](uint8_t* rec) {
        points(rec, 2);
        extras.rect(rec);
      });
    }
    b.flash.for_each([&](uint8_t* rec) { points(rec, 1); });
    for (const plot::NodeList* list : {&b.arc, &b.circ}) {
      list->for_each([&](uint8_t* rec) {
        points(rec, 1);
        extras.arc(rec);
      });
    }
    b.arcp.for_each([&](uint8_t* rec) {
      points(rec, 3);
      extras.arcp(rec);
    });
    b.text.for_each([&](const AreaNode& n) {
      int16_t x = n.x(), y = n.y();
      f(x, y);
      n.set_point(x, y);
      extras.text(n);
    });
    b.poly.for_each([&](const AreaNode& n) {
      uint8_t* const area = n.area();
      plot::walk_poly(n.bytes(), [&](plot::PolyEntry kind, std::size_t at) {
        if (kind == plot::PolyEntry::mark) return;
        int16_t x = get16(area + at), y = get16(area + at + 2);
        f(x, y);
        put16(area + at, x);
        put16(area + at + 2, y);
      });
      extras.poly(n);
    });
  }
}

bool in_field(int v) { return v >= -kFieldLimit && v <= kFieldLimit; }
bool in_field(double v) { return v >= -kFieldLimit && v <= kFieldLimit; }

// Points in whole DBU; every quarter turn of a 16-bit point stays far inside int.
struct Point {
  int x, y;
};

// Where a map puts a point: exact for Move, Rotate and Reverse, the real product for Scale, so that the
// product, not its truncation, is what the field check sees (30000.5 is outside). A point in the field is
// stored truncated toward zero.
struct Landing {
  double x, y;
};
int16_t stored(double v) { return static_cast<int16_t>(static_cast<int>(v)); }

// Maps every point (and with `extents` the corners of the extents) unless one would leave the field; then
// nothing changes and the first such point is returned. Every map here is monotone in x and in y or
// exchanges them (rotations), so the mapped corners of the box of all points bound every mapped point:
// when they stay inside, no point leaves, and only a refusal needs a pass to name the point.
template <class Map, class Extras = NoExtras>
std::optional<OutOfField> map_points(PlotModel& m, bool extents, Map&& map, const Extras& extras = {}) {
  std::optional<OutOfField> out;
  const auto check = [&](int16_t x, int16_t y) {
    const Landing p = map(x, y);
    if (!in_field(p.x) || !in_field(p.y)) out = OutOfField{x, y, p.x, p.y, !in_field(p.x)};
  };
  if (extents) {
    check(m.xmin, m.ymin);
    if (!out) check(m.xmax, m.ymax);
    if (out) return out;
  }
  const plot::PointBox box = m.points;
  if (box.empty()) return std::nullopt;
  const Landing a = map(box.xmin, box.ymin), b = map(box.xmax, box.ymax);
  if (!in_field(a.x) || !in_field(a.y) || !in_field(b.x) || !in_field(b.y)) {
    for_each_point(m, [&](int16_t& x, int16_t& y) {
      if (!out) check(x, y);
    });
    return out;
  }
  for_each_point(
      m,
      [&](int16_t& x, int16_t& y) {
        const Landing p = map(x, y);
        x = stored(p.x);
        y = stored(p.y);
      },
      extras);
  m.points = plot::PointBox{};
  m.points.add(stored(a.x), stored(a.y));
  m.points.add(stored(b.x), stored(b.y));
  return std::nullopt;
}

// The first corner of the extents the map takes out of the field, one leaving in X before one in Y.
template <class Map>
std::optional<OutOfField> corner_out(const PlotModel& m, Map&& map) {
  std::optional<OutOfField> y_out;
  for (const Point c : {Point{m.xmin, m.ymin}, Point{m.xmax, m.ymax}}) {
    const Landing p = map(c.x, c.y);
    if (!in_field(p.x)) return OutOfField{c.x, c.y, p.x, p.y, true};
    if (!in_field(p.y) && !y_out) y_out = OutOfField{c.x, c.y, p.x, p.y, false};
  }
  return y_out;
}

Point rotated(int x, int y, int q) {
  switch (q & 3) {
    case 1: return {-y, x};
    case 2: return {-x, -y};
    case 3: return {y, -x};
    default: return {x, y};
  }
}
Landing rotated_landing(int x, int y, int q) {
  const Point p = rotated(x, y, q);
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

Landing moved(int x, int y, int dx, int dy) {
  return {static_cast<double>(x) + dx, static_cast<double>(y) + dy};
}

// An angle word from a computed value; one that no longer fits a word is taken mod 360.
int16_t angle_word(int a) {
  if (a >= INT16_MIN && a <= INT16_MAX) return static_cast<int16_t>(a);
  return static_cast<int16_t>((a % 360 + 360) % 360);
}

struct RotateExtras : NoExtras {
  int q;
  void rect(uint8_t* rec) const {
    for (std::size_t i : {0, 1}) {
      const int16_t lo = record_word(rec, i), hi = record_word(rec, i + 2);
      if (lo > hi) {
        set_record_word(rec, i, hi);
        set_record_word(rec, i + 2, lo);
      }
    }
  }
  void arc(uint8_t* rec) const {
    for (std::size_t i : {4, 5})
      set_record_word(rec, i, static_cast<int16_t>(((record_word(rec, i) + 90 * q) % 360 + 360) % 360));
  }
  void text(const AreaNode& n) const {
    const unsigned o = n.orientation();
    n.set_orientation(static_cast<uint8_t>((o & ~3u) | ((o + q) & 3u)));
  }
};

struct ReverseExtras : NoExtras {
  bool about_x;
  int16_t reflect(int a) const { return angle_word(about_x ? 360 - a : a <= 180 ? 180 - a : 540 - a); }
  void arc(uint8_t* rec) const {
    const int start = record_word(rec, 4), end = record_word(rec, 5);
    set_record_word(rec, 4, reflect(end));
    set_record_word(rec, 5, reflect(start));
  }
  void arcp(uint8_t* rec) const {
    std::swap_ranges(rec + 8, rec + 12, rec + 12);  // words 2, 3 with words 4, 5
  }
  void text(const AreaNode& n) const {
    unsigned r = n.orientation() & 3u;
    if (about_x ? r % 2 == 0 : r % 2 == 1) r ^= 2u;
    n.set_orientation(static_cast<uint8_t>(((n.orientation() & ~3u) | r) ^ 4u));
    const int j = n.justification();
    int v = 3;
    for (int c = 1; c <= 3; ++c) {
      if ((j - c) % 8 == 0) {
        v = c;
        break;
      }
    }
    n.set_justification(static_cast<uint8_t>(8 * ((j - v) / 8) + v));
  }
  void poly(const AreaNode& n) const { reverse_vertex_runs(n); }
};

}  // namespace

std::optional<OutOfField> move_plot(PlotModel& m, int dx, int dy) {
  // A shift that moves the extents out is refused before any point is looked at.
  if (!move_fits_x(m, dx) || !move_fits_y(m, dy)) return move_corner_out(m, dx, dy);
  if (auto out = map_points(m, true, [&](int x, int y) { return moved(x, y, dx, dy); })) return out;
  m.xmin = static_cast<int16_t>(m.xmin + dx);
  m.xmax = static_cast<int16_t>(m.xmax + dx);
  m.ymin = static_cast<int16_t>(m.ymin + dy);
  m.ymax = static_cast<int16_t>(m.ymax + dy);
  return std::nullopt;
}

std::optional<OutOfField> scale_plot(PlotModel& m, double s) {
  if (auto out = map_points(m, true, [&](int x, int y) { return Landing{x * s, y * s}; })) return out;
  for (int16_t* e : {&m.xmin, &m.ymin, &m.xmax, &m.ymax}) *e = static_cast<int16_t>(std::trunc(*e * s));
  return std::nullopt;
}

std::optional<OutOfField> rotate_plot(PlotModel& m, int q) {
  RotateExtras extras;
  extras.q = q & 3;
  // The turn a constant in each map, so that the pass over the points chooses nothing per point.
  const auto turn = [&]<int Q>() {
    return map_points(m, true, [](int x, int y) { return rotated_landing(x, y, Q); }, extras);
  };
  std::optional<OutOfField> out;
  switch (q & 3) {
    case 1: out = turn.operator()<1>(); break;
    case 2: out = turn.operator()<2>(); break;
    case 3: out = turn.operator()<3>(); break;
    default: out = turn.operator()<0>(); break;
  }
  if (out) return out;
  // The new extents enclose the rotated corners.
  const Point lo = rotated(m.xmin, m.ymin, q), hi = rotated(m.xmax, m.ymax, q);
  m.xmin = static_cast<int16_t>(std::min(lo.x, hi.x));
  m.xmax = static_cast<int16_t>(std::max(lo.x, hi.x));
  m.ymin = static_cast<int16_t>(std::min(lo.y, hi.y));
  m.ymax = static_cast<int16_t>(std::max(lo.y, hi.y));
  return std::nullopt;
}

std::optional<OutOfField> reverse_plot(PlotModel& m, char axis) {
  ReverseExtras extras;
  extras.about_x = axis == 'X';
  const int sx = m.xmin + m.xmax, sy = m.ymin + m.ymax;
  return map_points(
      m, false,
      [&](int x, int y) {
        return extras.about_x ? Landing{static_cast<double>(x), static_cast<double>(sy - y)}
                              : Landing{static_cast<double>(sx - x), static_cast<double>(y)};
      },
      extras);
}

// Shifts in double: a typed shift may be anything an int holds.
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

std::optional<OutOfField> move_corner_out(const PlotModel& m, int dx, int dy) {
  return corner_out(m, [&](int x, int y) { return moved(x, y, dx, dy); });
}

std::optional<OutOfField> scale_corner_out(const PlotModel& m, double s) {
  return corner_out(m, [&](int x, int y) { return Landing{x * s, y * s}; });
}

std::optional<OutOfField> rotate_corner_out(const PlotModel& m, int q) {
  return corner_out(m, [&](int x, int y) { return rotated_landing(x, y, q); });
}

}  // namespace ktserv

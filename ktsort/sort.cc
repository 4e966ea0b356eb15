#include "ktsort/sort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ktsort {

namespace {

constexpr uint32_t kEuclidCap = 65535;
constexpr uint32_t kManhattanCap = 64000;

int32_t diff(int16_t a, int16_t b) { return int32_t{a} - int32_t{b}; }

uint32_t euclid_of_square(uint64_t d2) {
  if (d2 >= uint64_t{kEuclidCap} * kEuclidCap) return kEuclidCap;
  return static_cast<uint32_t>(std::sqrt(static_cast<double>(d2)));
}

uint64_t square_distance(Point a, Point b) {
  const int64_t dx = diff(b.x, a.x), dy = diff(b.y, a.y);
  return static_cast<uint64_t>(dx * dx + dy * dy);
}

// ---- The travel-point index ------------------------------------------------------------------------------
//
// Every record is one point (its start) or, for a LINE of a reversing algorithm, two (start and second
// end). A candidate's key is (distance, rank) packed into one word, rank = 2 × position + end, so that
// the smallest key is exactly the scan's choice: the smallest distance, then the earliest position, and
// for one LINE its first end unless the second is strictly nearer. Leaves hold a few points; every node
// keeps its bounding box (fixed at build), how many of its points are still in play and the smallest
// rank among them, so a subtree is passed over when nothing in it can have a smaller key.

constexpr int kRankBits = 47;  // positions below 2^46 (kMaxRecordsLimit is far below)
constexpr std::size_t kLeafSize = 8;
constexpr uint64_t kNoRank = std::numeric_limits<uint64_t>::max();

uint64_t pack(uint32_t d, uint64_t rank) { return uint64_t{d} << kRankBits | rank; }

struct TreePoint {
  Point p;
  uint8_t end;  // 0 start, 1 second end
  std::size_t record;
};

struct Node {
  int16_t x0, y0, x1, y1;  // bounding box
  std::size_t lo, hi;      // points[lo, hi)
  std::size_t alive;
  uint64_t min_rank;
};

template <Measure M>
uint32_t measure(Point a, Point b) {
  if constexpr (M == Measure::euclid) {
    return euclid_of_square(square_distance(a, b));
  } else {
    const uint32_t d = static_cast<uint32_t>(std::abs(diff(b.x, a.x)) + std::abs(diff(b.y, a.y)));
    return M == Measure::capped_manhattan ? std::min(d, kManhattanCap) : d;
  }
}

template <Measure M>
uint32_t lower_bound(const Node& n, Point q) {
  const int32_t dx = std::max({diff(n.x0, q.x), diff(q.x, n.x1), int32_t{0}});
  const int32_t dy = std::max({diff(n.y0, q.y), diff(q.y, n.y1), int32_t{0}});
  if constexpr (M == Measure::euclid) {
    return euclid_of_square(static_cast<uint64_t>(int64_t{dx} * dx + int64_t{dy} * dy));
  } else {
    const uint32_t d = static_cast<uint32_t>(dx + dy);
    return M == Measure::capped_manhattan ? std::min(d, kManhattanCap) : d;
  }
}

class TravelIndex {
 public:
  TravelIndex(std::span<const Primitive> table, bool reverses, const std::vector<uint64_t>& position)
      : position_(position), slots_(table.size() * 2, kNone) {
    points_.reserve(table.size() * (reverses ? 2 : 1));
    for (std::size_t r = 0; r < table.size(); ++r) {
      points_.push_back({table[r].start, 0, r});
      if (reverses && table[r].line) points_.push_back({table[r].end, 1, r});
    }
    std::size_t depth = 0;
    for (std::size_t n = points_.size(); n > kLeafSize; n = (n + 1) / 2) ++depth;
    nodes_.resize((std::size_t{2} << depth) - 1);
    leaf_of_.resize(points_.size());
    if (!points_.empty()) build(0, 0, points_.size());
  }

  // The record the scan takes from `from` and whether it is drawn reversed; `first` is the record at the
  // first unplaced position, the scan's starting candidate.
  template <Measure M>
  std::pair<std::size_t, bool> nearest(Point from, std::size_t first) {
    // The starting candidate's own key bounds the search from the outset: when every record lies at the
    // cap, nothing beats its position and the search ends at once.
    std::size_t best_slot = slots_[2 * first];
    uint64_t best = key<M>(best_slot, from);
    if (const std::size_t s = slots_[2 * first + 1]; s != kNone) {
      if (const uint64_t k = key<M>(s, from); k < best) best = k, best_slot = s;
    }
    struct Pending {
      std::size_t node;
      uint32_t bound;
    };
    Pending stack[128];
    std::size_t top = 0;
    stack[top++] = {0, lower_bound<M>(nodes_[0], from)};
    while (top > 0) {
      const Pending at = stack[--top];
      const Node& n = nodes_[at.node];
      if (n.alive == 0 || pack(at.bound, n.min_rank) >= best) continue;
      if (n.hi - n.lo <= kLeafSize) {
        for (std::size_t s = n.lo; s < n.hi; ++s) {
          if (dead(s)) continue;
          if (const uint64_t k = key<M>(s, from); k < best) best = k, best_slot = s;
        }
        continue;
      }
      const std::size_t l = 2 * at.node + 1, r = l + 1;
      const uint32_t bl = lower_bound<M>(nodes_[l], from), br = lower_bound<M>(nodes_[r], from);
      // The nearer child is searched first, so its finds prune the other.
      if (bl <= br) {
        stack[top++] = {r, br};
        stack[top++] = {l, bl};
      } else {
        stack[top++] = {l, bl};
        stack[top++] = {r, br};
      }
    }
    return {points_[best_slot].record, points_[best_slot].end == 1};
  }

  // The record is placed: its points leave play.
  void remove(std::size_t record) {
    for (int e = 0; e < 2; ++e) {
      const std::size_t s = slots_[2 * record + static_cast<std::size_t>(e)];
      if (s == kNone) continue;
      points_[s].record = kNone;
      refresh(leaf_of_[s]);
    }
  }

  // The record's position has changed.
  void moved(std::size_t record) {
    for (int e = 0; e < 2; ++e) {
      const std::size_t s = slots_[2 * record + static_cast<std::size_t>(e)];
      if (s != kNone) refresh(leaf_of_[s]);
    }
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  bool dead(std::size_t s) const { return points_[s].record == kNone; }
  uint64_t rank(std::size_t s) const { return 2 * position_[points_[s].record] + points_[s].end; }
  template <Measure M>
  uint64_t key(std::size_t s, Point from) const {
    return pack(measure<M>(from, points_[s].p), rank(s));
  }

  void build(std::size_t node, std::size_t lo, std::size_t hi) {
    Node& n = nodes_[node];
    n.lo = lo, n.hi = hi;
    n.x0 = n.y0 = std::numeric_limits<int16_t>::max();
    n.x1 = n.y1 = std::numeric_limits<int16_t>::min();
    for (std::size_t s = lo; s < hi; ++s) {
      const Point p = points_[s].p;
      n.x0 = std::min(n.x0, p.x), n.x1 = std::max(n.x1, p.x);
      n.y0 = std::min(n.y0, p.y), n.y1 = std::max(n.y1, p.y);
    }
    if (hi - lo <= kLeafSize) {
      for (std::size_t s = lo; s < hi; ++s) {
        leaf_of_[s] = node;
        slots_[2 * points_[s].record + points_[s].end] = s;
      }
      refresh(node);
      return;
    }
    const bool by_x = diff(n.x1, n.x0) >= diff(n.y1, n.y0);
    const std::size_t mid = lo + (hi - lo) / 2;
    std::nth_element(points_.begin() + static_cast<std::ptrdiff_t>(lo), points_.begin() + static_cast<std::ptrdiff_t>(mid),
                     points_.begin() + static_cast<std::ptrdiff_t>(hi), [by_x](const TreePoint& a, const TreePoint& b) {
                       return by_x ? a.p.x < b.p.x : a.p.y < b.p.y;
                     });
    build(2 * node + 1, lo, mid);
    build(2 * node + 2, mid, hi);
  }

  // Recounts a leaf and carries the change up to the root.
  void refresh(std::size_t leaf) {
    Node& n = nodes_[leaf];
    n.alive = 0;
    n.min_rank = kNoRank;
    for (std::size_t s = n.lo; s < n.hi; ++s) {
      if (dead(s)) continue;
      ++n.alive;
      n.min_rank = std::min(n.min_rank, rank(s));
    }
    for (std::size_t node = leaf; node > 0;) {
      node = (node - 1) / 2;
      const Node& l = nodes_[2 * node + 1];
      const Node& r = nodes_[2 * node + 2];
      nodes_[node].alive = l.alive + r.alive;
      nodes_[node].min_rank = std::min(l.min_rank, r.min_rank);
    }
  }

  const std::vector<uint64_t>& position_;  // per record: its position in visit_order
  std::vector<TreePoint> points_;
  std::vector<std::size_t> slots_;  // per record: the slots of its start and its second end
  std::vector<std::size_t> leaf_of_;
  std::vector<Node> nodes_;
};

template <Measure M>
Ordering order(std::span<const Primitive> table, bool reverses, Point corner, PenStats& s, const Progress& progress) {
  const std::size_t n = table.size();
  Ordering o;
  o.visit_order.resize(n);
  o.reversed.assign(n, 0);
  std::vector<uint64_t> position(n);
  for (std::size_t k = 0; k < n; ++k) o.visit_order[k] = position[k] = k;
  TravelIndex index(table, reverses, position);
  s.last = corner;
  s.placed_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 10 == 0 && progress) progress(s);
    const std::size_t first = o.visit_order[i];
    const auto [chosen, reverse] = index.template nearest<M>(s.last, first);
    index.remove(chosen);
    if (chosen != first) {  // exchange, not shift: the first candidate takes the chosen one's place
      const uint64_t at = position[chosen];
      o.visit_order[i] = chosen, position[chosen] = i;
      o.visit_order[at] = first, position[first] = at;
      index.moved(first);
    }
    o.reversed[chosen] = reverse;
    const Primitive& p = table[chosen];
    s.opt_travel += euclid_distance(s.last, reverse ? p.end : p.start);
    s.last = reverse ? p.start : p.end;
    s.placed_count += 1;
  }
  finish_stats(s, n);
  return o;
}

}  // namespace

uint16_t euclid_distance(Point from, Point to) {
  return static_cast<uint16_t>(euclid_of_square(square_distance(from, to)));
}

int32_t manhattan_distance(Point from, Point to) {
  return std::abs(diff(to.x, from.x)) + std::abs(diff(to.y, from.y));
}

uint16_t capped_manhattan_distance(Point from, Point to) {
  return static_cast<uint16_t>(std::min<int32_t>(manhattan_distance(from, to), kManhattanCap));
}

uint32_t distance(Measure m, Point from, Point to) {
  switch (m) {
    case Measure::euclid: return euclid_distance(from, to);
    case Measure::manhattan: return static_cast<uint32_t>(manhattan_distance(from, to));
    case Measure::capped_manhattan: return capped_manhattan_distance(from, to);
  }
  return 0;
}

std::optional<int> find_algorithm(std::string_view name) {
  for (std::size_t k = 0; k < kAlgorithms.size(); ++k)
    if (kAlgorithms[k].name == name) return static_cast<int>(k);
  return std::nullopt;
}

bool count_primitive(PenStats& s, const Primitive& p, uint64_t limit) {
  if (s.primitive_count >= limit) return false;
  s.primitive_count += 1;
  s.run_travel += euclid_distance(s.last, p.start);
  s.last = p.end;
  return true;
}

void finish_stats(PenStats& s, std::size_t n) {
  if (n == 1) s.opt_travel = s.run_travel;
  s.saving_percent = s.run_travel == 0 ? 0
                                       : (static_cast<int64_t>(s.run_travel) - static_cast<int64_t>(s.opt_travel)) *
                                             100 / static_cast<int64_t>(s.run_travel);
}

Ordering sort_pen(std::span<const Primitive> table, const Algorithm& a, Point corner, PenStats& s,
                  const Progress& progress) {
  switch (a.measure) {
    case Measure::euclid: return order<Measure::euclid>(table, a.reverses, corner, s, progress);
    case Measure::manhattan: return order<Measure::manhattan>(table, a.reverses, corner, s, progress);
    case Measure::capped_manhattan: return order<Measure::capped_manhattan>(table, a.reverses, corner, s, progress);
  }
  return {};
}

}  // namespace ktsort

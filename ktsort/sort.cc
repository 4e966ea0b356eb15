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
// keeps a box around its points and a rank that none of them is below, so a subtree is passed over when
// nothing in it can have a smaller key. Both stay true as records are placed (a point leaves play) and
// move (its rank only grows), so they are computed once; only a subtree whose points have all left play
// is marked empty, which keeps the search from wandering through emptied regions late in the ordering.
// The search also knows that no rank is below 2 × i.
// Distances are compared before their truncation and cap ("raw": the squared distance, or |dx| + |dy|)
// wherever that decides, which the measures allow since they never decrease as the raw distance grows.
//
// Record numbers, ranks and slots are of type Id: 32 bits while a pen has fewer than 2^31 records, which
// halves the memory the search walks through, else 64 bits.

constexpr std::size_t kLeafSize = 8;
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

template <Measure M>
uint64_t raw(int32_t dx, int32_t dy) {
  if constexpr (M == Measure::euclid) {
    return static_cast<uint64_t>(int64_t{dx} * dx + int64_t{dy} * dy);
  } else {
    return static_cast<uint64_t>(std::abs(dx) + std::abs(dy));
  }
}

template <Measure M>
uint32_t measure_of(uint64_t r) {
  if constexpr (M == Measure::euclid) return euclid_of_square(r);
  if constexpr (M == Measure::manhattan) return static_cast<uint32_t>(r);
  return static_cast<uint32_t>(std::min<uint64_t>(r, kManhattanCap));
}

// The smallest raw distance whose measure is above d; none once d is the cap.
template <Measure M>
uint64_t raw_beyond(uint32_t d) {
  if constexpr (M == Measure::euclid) return d >= kEuclidCap ? kNever : (uint64_t{d} + 1) * (uint64_t{d} + 1);
  if constexpr (M == Measure::manhattan) return uint64_t{d} + 1;
  return d >= kManhattanCap ? kNever : uint64_t{d} + 1;
}

template <typename Id>
class TravelIndex {
 public:
  // Ranks below 2^kRankBits; measures (at most 17 bits) above them in one 64-bit key.
  static constexpr int kRankBits = sizeof(Id) == 4 ? 32 : 47;
  static constexpr Id kNone = std::numeric_limits<Id>::max();  // no slot; the rank of a placed point

  TravelIndex(std::span<const Primitive> table, bool reverses) : slots_(table.size() * 2, kNone) {
    points_.reserve(table.size() * (reverses ? 2 : 1));
    for (std::size_t r = 0; r < table.size(); ++r) {
      const Primitive& p = table[r];
      points_.push_back({p.start, p.end, static_cast<Id>(r), static_cast<Id>(2 * r), kNone});
      if (reverses && p.line) points_.push_back({p.end, p.start, static_cast<Id>(r), static_cast<Id>(2 * r + 1), kNone});
    }
    std::size_t depth = 0;
    for (std::size_t n = points_.size(); n > kLeafSize; n = (n + 1) / 2) ++depth;
    nodes_.resize((std::size_t{2} << depth) - 1);
    alive_.resize(nodes_.size());
    if (!points_.empty()) build(0, 0, points_.size());
    for (TreePoint& t : points_) t.twin = slots_[2 * std::size_t{t.record} + 1 - (t.rank & 1)];
  }

  // The scan's choice: the record, where it stands in visit_order, and the point it is drawn from (its
  // start, or its second end when reversed) to the other.
  struct Choice {
    std::size_t record;
    uint64_t position;
    bool reversed;
    Point from, to;
    Id slot;
  };

  // The record the scan takes from `from`; `first` is the record at the first unplaced position i, the
  // scan's starting candidate, and `first_rank` is 2 × i.
  template <Measure M>
  Choice nearest(Point from, std::size_t first, uint64_t first_rank) {
    // The starting candidate's own key bounds the search from the outset: when every record lies at the
    // cap, nothing beats its position and the search ends at once.
    Id best_slot = slots_[2 * first];
    uint64_t best = key<M>(best_slot, from);
    if (const Id s = slots_[2 * first + 1]; s != kNone) {
      if (const uint64_t k = key<M>(s, from); k < best) best = k, best_slot = s;
    }
    uint64_t beyond = raw_beyond<M>(static_cast<uint32_t>(best >> kRankBits));
    struct Pending {
      std::size_t node, lo, hi;  // the node and its points[lo, hi)
      uint64_t bound;            // raw distance to the node's box
    };
    Pending stack[128];
    std::size_t top = 0;
    stack[top++] = {0, 0, points_.size(), bound<M>(nodes_[0], from)};
    while (top > 0) {
      const Pending at = stack[--top];
      const Node& n = nodes_[at.node];
      if (n.empty() || at.bound >= beyond || pack(measure_of<M>(at.bound), std::max<uint64_t>(n.min_rank, first_rank)) >= best)
        continue;
      if (at.hi - at.lo <= kLeafSize) {
        for (std::size_t s = at.lo; s < at.hi; ++s) {
          const TreePoint& t = points_[s];
          if (t.rank == kNone) continue;
          const uint64_t r = raw<M>(diff(t.p.x, from.x), diff(t.p.y, from.y));
          if (r >= beyond) continue;
          if (const uint64_t k = pack(measure_of<M>(r), t.rank); k < best) {
            best = k, best_slot = static_cast<Id>(s);
            beyond = raw_beyond<M>(static_cast<uint32_t>(best >> kRankBits));
          }
        }
        continue;
      }
      const std::size_t l = 2 * at.node + 1, r = l + 1, mid = at.lo + (at.hi - at.lo) / 2;
      const Pending left{l, at.lo, mid, bound<M>(nodes_[l], from)};
      const Pending right{r, mid, at.hi, bound<M>(nodes_[r], from)};
      // The nearer child is searched first, so its finds prune the other.
      if (left.bound <= right.bound) {
        stack[top++] = right;
        stack[top++] = left;
      } else {
        stack[top++] = left;
        stack[top++] = right;
      }
    }
    const TreePoint& t = points_[best_slot];
    return {t.record, t.rank >> 1, (t.rank & 1) != 0, t.p, t.to, best_slot};
  }

  // The chosen record is placed: its points leave play.
  void remove(const Choice& c) {
    const Id twin = points_[c.slot].twin;
    leave(c.slot);
    if (twin != kNone) leave(twin);
  }
  // The record now stands at `position` of visit_order.
  void moved(std::size_t record, uint64_t position) {
    for (std::size_t e = 0; e < 2; ++e)
      if (const Id s = slots_[2 * record + e]; s != kNone) points_[s].rank = static_cast<Id>(2 * position + e);
  }

 private:
  struct TreePoint {
    Point p;
    Point to;  // where a drawing from p ends: the record's other end
    Id record;
    Id rank;  // 2 × position + end (0 start, 1 second end); kNone once placed
    Id twin;  // the slot of the record's other point, if it has one
  };

  void leave(Id s) {
    points_[s].rank = kNone;
    const std::size_t leaf = leaf_of(s);
    if (--alive_[leaf] == 0) emptied(leaf);
  }

  struct Node {
    int16_t x0, y0, x1, y1;  // a box around the points (empty: x0 > x1)
    Id min_rank;             // no rank in play is below it

    bool empty() const { return x0 > x1; }
    void make_empty() { x0 = y0 = std::numeric_limits<int16_t>::max(), x1 = y1 = std::numeric_limits<int16_t>::min(); }
  };

  static uint64_t pack(uint32_t d, uint64_t rank) { return uint64_t{d} << kRankBits | rank; }

  template <Measure M>
  uint64_t key(Id s, Point from) const {
    const TreePoint& t = points_[s];
    return pack(measure_of<M>(raw<M>(diff(t.p.x, from.x), diff(t.p.y, from.y))), t.rank);
  }

  template <Measure M>
  static uint64_t bound(const Node& n, Point q) {
    const int32_t dx = std::max({diff(n.x0, q.x), diff(q.x, n.x1), int32_t{0}});
    const int32_t dy = std::max({diff(n.y0, q.y), diff(q.y, n.y1), int32_t{0}});
    return raw<M>(dx, dy);
  }

  // The leaf that holds slot s: node k covers a range of the points, its children the two halves.
  std::size_t leaf_of(std::size_t s) const {
    std::size_t node = 0, lo = 0, hi = points_.size();
    while (hi - lo > kLeafSize) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (s < mid) {
        node = 2 * node + 1, hi = mid;
      } else {
        node = 2 * node + 2, lo = mid;
      }
    }
    return node;
  }

  void build(std::size_t node, std::size_t lo, std::size_t hi) {
    if (hi - lo <= kLeafSize) {
      Node& n = nodes_[node];
      n.min_rank = kNone;
      n.make_empty();
      for (std::size_t s = lo; s < hi; ++s) {
        const TreePoint& t = points_[s];
        slots_[2 * std::size_t{t.record} + (t.rank & 1)] = static_cast<Id>(s);
        n.min_rank = std::min(n.min_rank, t.rank);
        n.x0 = std::min(n.x0, t.p.x), n.x1 = std::max(n.x1, t.p.x);
        n.y0 = std::min(n.y0, t.p.y), n.y1 = std::max(n.y1, t.p.y);
      }
      alive_[node] = static_cast<uint8_t>(hi - lo);
      return;
    }
    int16_t x0 = std::numeric_limits<int16_t>::max(), x1 = std::numeric_limits<int16_t>::min();
    int16_t y0 = x0, y1 = x1;
    for (std::size_t s = lo; s < hi; ++s) {
      const Point p = points_[s].p;
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const bool by_x = diff(x1, x0) >= diff(y1, y0);
    const std::size_t mid = lo + (hi - lo) / 2;
    const auto at = [&](std::size_t k) { return points_.begin() + static_cast<std::ptrdiff_t>(k); };
    if (by_x) {
      std::nth_element(at(lo), at(mid), at(hi), [](const TreePoint& a, const TreePoint& b) { return a.p.x < b.p.x; });
    } else {
      std::nth_element(at(lo), at(mid), at(hi), [](const TreePoint& a, const TreePoint& b) { return a.p.y < b.p.y; });
    }
    build(2 * node + 1, lo, mid);
    build(2 * node + 2, mid, hi);
    join(node);
  }

  // An inner node from its two children.
  void join(std::size_t node) {
    Node& n = nodes_[node];
    const Node& l = nodes_[2 * node + 1];
    const Node& r = nodes_[2 * node + 2];
    n.min_rank = std::min(l.min_rank, r.min_rank);
    n.x0 = std::min(l.x0, r.x0), n.x1 = std::max(l.x1, r.x1);
    n.y0 = std::min(l.y0, r.y0), n.y1 = std::max(l.y1, r.y1);
  }

  // The leaf's last point has left play: it is empty, and so is every parent whose other child is.
  void emptied(std::size_t node) {
    nodes_[node].make_empty();
    while (node > 0 && nodes_[node % 2 == 1 ? node + 1 : node - 1].empty()) {
      node = (node - 1) / 2;
      nodes_[node].make_empty();
    }
  }

  std::vector<TreePoint> points_;
  std::vector<Id> slots_;  // per record: the slots of its start and its second end
  std::vector<Node> nodes_;
  std::vector<uint8_t> alive_;  // per leaf: its points in play
};

template <Measure M, typename Id>
Ordering order(std::span<const Primitive> table, bool reverses, Point corner, PenStats& s, const Progress& progress) {
  const std::size_t n = table.size();
  Ordering o;
  o.visit_order.resize(n);
  o.reversed.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) o.visit_order[k] = k;
  TravelIndex<Id> index(table, reverses);  // the index keeps every unplaced record's position
  s.last = corner;
  s.placed_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 10 == 0 && progress) progress(s);
    const std::size_t first = o.visit_order[i];
    const auto c = index.template nearest<M>(s.last, first, 2 * uint64_t{i});
    index.remove(c);
    if (c.record != first) {  // exchange, not shift: the first candidate takes the chosen one's place
      o.visit_order[i] = c.record;
      o.visit_order[c.position] = first;
      index.moved(first, c.position);
    }
    o.reversed[c.record] = c.reversed;
    s.opt_travel += euclid_distance(s.last, c.from);
    s.last = c.to;
    s.placed_count += 1;
  }
  finish_stats(s, n);
  return o;
}

template <Measure M>
Ordering order(std::span<const Primitive> table, bool reverses, Point corner, PenStats& s, const Progress& progress) {
  if (table.size() < (std::size_t{1} << 31)) return order<M, uint32_t>(table, reverses, corner, s, progress);
  return order<M, uint64_t>(table, reverses, corner, s, progress);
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

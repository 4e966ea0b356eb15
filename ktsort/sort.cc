#include "ktsort/sort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include <sys/mman.h>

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
// end). A candidate is ranked by (distance, rank), rank = 2 × position + end, so that the smallest is
// exactly the scan's choice: the smallest distance, then the earliest position, and for one LINE its first
// end unless the second is strictly nearer.
//
// The points sit in a tree of four-way nodes over median splits; a leaf holds a few points, and a node
// keeps, for each child, a box around its points and a rank that none of them is below (one cache line a
// node), so a subtree is passed over when nothing in it can rank before the best candidate. Both stay true
// as records are placed (a point leaves play) and move (its rank only grows), so they are computed once;
// only a child whose points have all left play is marked empty, which keeps the search from wandering
// through emptied regions late in the ordering. The search also knows that no rank is below 2 × i.
// Each node also knows its region, the part of the plane its splits gave it: a search from the point a
// drawing stopped at (the other end of a LINE) starts at that point's leaf and climbs only while a point
// outside the region searched so far could still be as near as the best candidate, so that it seldom
// reads more than the few lines around that leaf, all fetched at once while the record is placed.
// Distances are compared before their truncation and cap ("raw": the squared distance, or |dx| + |dy|),
// which the measures allow since they never decrease as the raw distance grows.
//
// A point is kept as its coordinates and its rank (8 bytes with 32-bit ids), in its leaf's block, and
// apart, where the search does not walk, the slot of its record's other point (where a drawing from it
// ends); the rest follows from the rank: its position, whose visit_order entry is its record.
//
// Record numbers, ranks and slots are of type Id: 32 bits while a pen has fewer than 2^29 records, which
// halves the memory the search walks through, else 64 bits.

constexpr std::size_t kLeafSize = 32;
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

// The smallest raw distance whose measure is d.
template <Measure M>
uint64_t raw_first(uint32_t d) {
  if constexpr (M == Measure::euclid) return uint64_t{d} * d;
  return d;
}

// The largest measure there is.
template <Measure M>
constexpr uint32_t kMaxMeasure = M == Measure::euclid ? kEuclidCap : M == Measure::manhattan ? 2 * 65535 : kManhattanCap;

// Room for the index's arrays: on cache lines of their own (so that a leaf's block takes four lines, not
// five), and a large array on huge pages, asked for as such, since the search reads it at scattered places
// and would otherwise miss the processor's address cache at nearly every one.
template <typename T>
struct Room {
  using value_type = T;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  Room() = default;
  template <typename U>
  explicit Room(const Room<U>&) {}
  static std::size_t alignment(std::size_t bytes) { return bytes < kHugePage ? 64 : kHugePage; }
  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T), align = alignment(bytes);
    void* p = ::operator new(bytes, std::align_val_t{align});
    if (align == kHugePage) madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);  // only a hint
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { ::operator delete(p, std::align_val_t{alignment(n * sizeof(T))}); }
  bool operator==(const Room&) const = default;
};

template <typename Id>
class TravelIndex {
 public:
  static constexpr Id kNone = std::numeric_limits<Id>::max();  // no slot; the rank of a placed point

  // `visit_order` is the ordering's, which the index reads to learn whose point it chose.
  TravelIndex(std::span<const Primitive> table, bool reverses, std::span<const uint64_t> visit_order)
      : table_(table), visit_order_(visit_order), slots_(table.size() * 2, kNone) {
    size_ = 0;
    for (const Primitive& p : table) size_ += reverses && p.line ? 2 : 1;
    std::size_t levels = 0;  // of inner nodes
    for (std::size_t n = size_; n > kLeafSize; n = (n + 3) / 4) ++levels;
    std::size_t ids = 1;  // inner nodes and leaves, counted in the tree's numbering
    for (std::size_t l = 0; l < levels; ++l) ids = 4 * ids + 1;
    nodes_.resize((ids - 1) / 4);
    regions_.resize(ids);
    const std::size_t leaves = ids - nodes_.size();  // at most
    // The tree is built over the points packed at the start of the leaves' room, then each leaf is moved
    // to its own block: no second copy of the points at any time.
    points_.resize(leaves * kLeafSize);
    twins_.assign(leaves * kLeafSize, kNone), leaf_id_.reserve(leaves), alive_.reserve(leaves);
    std::size_t k = 0;
    for (std::size_t r = 0; r < table.size(); ++r) {
      const Primitive& p = table[r];
      points_[k++] = {p.start, static_cast<Id>(2 * r)};
      if (reverses && p.line) points_[k++] = {p.end, static_cast<Id>(2 * r + 1)};
    }
    if (size_ > kLeafSize) {
      build(0, 0, size_, kField);
    } else {
      add_leaf(0, size_, 0);
    }
    // Back to front, since a block starts at or after its leaf's points.
    for (std::size_t block = alive_.size(); block-- > 0;) {
      const auto [a, b] = range(leaf_id_[block]);
      const auto at = [&](std::size_t j) { return points_.begin() + static_cast<std::ptrdiff_t>(j); };
      std::copy_backward(at(a), at(b), at(block * kLeafSize + (b - a)));
      for (std::size_t j = block * kLeafSize + (b - a); j < (block + 1) * kLeafSize; ++j) points_[j].rank = kNone;
    }
    for (std::size_t r = 0; r < table.size(); ++r) {
      const Id start = slots_[2 * r], end = slots_[2 * r + 1];
      if (end == kNone) continue;
      twins_[start] = end, twins_[end] = start;
    }
  }

  // The scan's choice: the record, where it stands in visit_order, and the point it is drawn from (its
  // start, or its second end when reversed) to the other.
  struct Choice {
    std::size_t record;
    uint64_t position;
    bool reversed;
    Point from, to;
    Id slot, twin;  // the chosen point's, and the record's other point's (kNone: none)
  };

  // The record the scan takes from `from`; `first_rank` is 2 × i, i the first unplaced position; `near`
  // the slot of a point at `from` whose leaf the search starts at, or kNone to start at the root.
  //
  // The best candidate so far is kept as its measure, its rank and two raw distances: the least with its
  // measure and the least beyond it, so that deciding on a point or a box takes no square root. The
  // search starts from a bound the scan's starting candidate (the record at position i, rank 2i or
  // 2i + 1, at most the largest measure away) cannot miss, and finds that candidate unless something
  // beats it.
  template <Measure M>
  Choice nearest(Point from, uint64_t first_rank, Id near) {
    uint32_t best_measure = kMaxMeasure<M>;
    uint64_t best_rank = first_rank + 2;
    std::size_t best_slot = 0;
    uint64_t same = raw_first<M>(best_measure), beyond = raw_beyond<M>(best_measure);
    const auto pruned = [&](uint64_t bound, uint64_t min_rank) {
      return bound >= beyond || (bound >= same && std::max(min_rank, first_rank) >= best_rank);
    };
    struct Pending {
      Id id, lo, hi;  // a node or leaf, the range of the points it was built over
      Id block;       // a leaf's block
      Id min_rank;
      uint64_t bound;  // raw distance to its box
    };
    Pending stack[256];
    std::size_t top = 0;
    // Pushes the children of node `at` but `skip`, nearest first on top.
    const auto expand = [&](const Pending& at, std::size_t skip) {
      // Sorted as (bound, child) in one word, pushed farthest first.
      const Node& n = nodes_[at.id];
      uint64_t order[4];
      std::size_t count = 0;
      for (std::size_t c = 0; c < 4; ++c) {
        if (c == skip || n.x0[c] > n.x1[c]) continue;  // searched already, or emptied
        const uint64_t d = bound<M>(n, c, from);
        if (pruned(d, n.min_rank[c])) continue;
        std::size_t k = count++;
        for (; k > 0 && order[k - 1] < (d << 2 | c); --k) order[k] = order[k - 1];
        order[k] = d << 2 | c;
      }
      const Quarters q = quarters(at.lo, at.hi);
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t c = order[k] & 3, id = 4 * std::size_t{at.id} + 1 + c;
        stack[top++] = {static_cast<Id>(id), static_cast<Id>(q.at[c]), static_cast<Id>(q.at[c + 1]), n.block[c],
                        n.min_rank[c], order[k] >> 2};
        // Whatever of them is searched, its line is wanted soon: fetch them all at once.
        if (q.at[c + 1] - q.at[c] <= kLeafSize) {
          fetch_leaf(n.block[c]);
        } else {
          __builtin_prefetch(&nodes_[id]);
        }
      }
    };
    const auto drain = [&] {
      while (top > 0) {
        const Pending at = stack[--top];
        if (pruned(at.bound, at.min_rank)) continue;
        if (at.hi - at.lo > kLeafSize) {
          expand(at, 4);
          continue;
        }
        const Loose* b = &points_[std::size_t{at.block} * kLeafSize];
        for (std::size_t j = 0; j < kLeafSize; ++j) {
          if (b[j].rank == kNone) continue;
          const uint64_t r = raw<M>(diff(b[j].p.x, from.x), diff(b[j].p.y, from.y));
          if (r >= beyond || (r >= same && b[j].rank >= best_rank)) continue;
          best_rank = b[j].rank, best_slot = at.block * kLeafSize + j;
          // Read once the search ends.
          __builtin_prefetch(&visit_order_[b[j].rank >> 1]);
          __builtin_prefetch(&twins_[best_slot]);
          if (r < same) {  // a smaller measure
            best_measure = measure_of<M>(r);
            same = raw_first<M>(best_measure), beyond = raw_beyond<M>(best_measure);
          }
        }
      }
    };
    if (near == kNone) {
      stack[top++] = {0, 0, static_cast<Id>(size_), 0, 0, 0};
      drain();
    } else {
      // From the leaf up: its region holds `from`, so once nothing outside the region of the subtree
      // searched so far can come as near as the best candidate, the rest of the tree is passed over.
      const std::size_t start = leaf_id_[near / kLeafSize];
      stack[top++] = {static_cast<Id>(start), 0, 0, static_cast<Id>(near / kLeafSize), 0, 0};
      drain();
      for (std::size_t id = start; id > 0 && outside<M>(id, from) < beyond; id = (id - 1) / 4) {
        const std::size_t parent = (id - 1) / 4;
        const auto [lo, hi] = range(parent);
        expand({static_cast<Id>(parent), static_cast<Id>(lo), static_cast<Id>(hi), 0, 0, 0}, (id - 1) % 4);
        drain();
      }
    }
    const Loose& b = points_[best_slot];
    const std::size_t record = visit_order_[b.rank >> 1];
    const Id twin = twins_[best_slot];
    // The other point, where there is one, is where a drawing from this one ends.
    const Point to = twin != kNone ? points_[twin].p : table_[record].end;
    return {record, b.rank >> 1, (b.rank & 1) != 0, b.p, to, static_cast<Id>(best_slot), twin};
  }

  // The chosen record is placed: its points leave play. Returns the point the drawing stops at, whose
  // leaf the next search can start at, or kNone (none: the root).
  Id remove(const Choice& c) {
    const Id twin = c.twin;
    const std::size_t leaf = twin == kNone ? 0 : leaf_id_[twin / kLeafSize];
    if (twin != kNone) {
      // The next search starts there and goes up from it: fetch what it is likely to need now, all at
      // once, instead of one line after the other.
      fetch_leaf(twin / kLeafSize);
      __builtin_prefetch(&alive_[twin / kLeafSize]);
      __builtin_prefetch(&regions_[leaf]);
      for (std::size_t id = leaf, k = 0; k < 3 && id > 0; ++k) {
        id = (id - 1) / 4;
        __builtin_prefetch(&nodes_[id]);
        __builtin_prefetch(&regions_[id]);
      }
    }
    leave(c.slot);
    if (twin != kNone) leave(twin);
    return twin;
  }
  // The record will soon be moved: fetch its slots now, and a few records later, with the slots at hand,
  // the lines of its points' ranks.
  void expect_move(std::size_t record) const { __builtin_prefetch(&slots_[2 * record]); }
  void expect_move_soon(std::size_t record) const {
    for (std::size_t e = 0; e < 2; ++e) {
      const Id s = slots_[2 * record + e];
      if (s != kNone) __builtin_prefetch(&points_[s]);
    }
  }
  // The record now stands at `position` of visit_order.
  void moved(std::size_t record, uint64_t position) {
    for (std::size_t e = 0; e < 2; ++e) {
      const Id s = slots_[2 * record + e];
      if (s != kNone) points_[s].rank = static_cast<Id>(2 * position + e);
    }
  }

 private:
  // A point and its rank, 2 × position + end (0 start, 1 second end), kNone once placed or for an unused
  // place. A leaf's block is kLeafSize of them, four cache lines for 32-bit ids (fetched together, and a
  // leaf this size mostly holds the whole search).
  struct Loose {
    Point p;
    Id rank;
  };
  // The part of the plane a node or leaf was built over, bounds included: the whole field at the root,
  // each split cuts it in two.
  struct Region {
    int16_t x0, y0, x1, y1;
  };
  static constexpr Region kField{std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::min(),
                                 std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::max()};

  // An inner node: for each of its four children a box around its points (empty: x0 > x1), a rank that
  // no point of it in play is below, and for a leaf its block.
  struct alignas(64) Node {
    int16_t x0[4], y0[4], x1[4], y1[4];
    Id min_rank[4];
    Id block[4];
  };

  // Node k was built over a range of the points; its children 4k + 1 .. 4k + 4 over the four quarters of
  // it. A range of at most kLeafSize points is a leaf.
  struct Quarters {
    std::size_t at[5];
  };
  static Quarters quarters(std::size_t lo, std::size_t hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    return {{lo, lo + (mid - lo) / 2, mid, mid + (hi - mid) / 2, hi}};
  }

  // A leaf's points, all its lines at once.
  void fetch_leaf(std::size_t block) const {
    for (std::size_t at = 0; at < kLeafSize * sizeof(Loose); at += 64)
      __builtin_prefetch(reinterpret_cast<const char*>(&points_[block * kLeafSize]) + at);
  }

  // The points node `id` was built over, from the numbering alone: the quarters on the way down to it.
  std::pair<std::size_t, std::size_t> range(std::size_t id) const {
    uint64_t turns = 0;  // two bits a level, the root's lowest
    std::size_t depth = 0;
    for (; id > 0; id = (id - 1) / 4, ++depth) turns = turns << 2 | ((id - 1) % 4);
    std::size_t lo = 0, hi = size_;
    for (; depth > 0; --depth, turns >>= 2) {
      const Quarters q = quarters(lo, hi);
      lo = q.at[turns & 3], hi = q.at[(turns & 3) + 1];
    }
    return {lo, hi};
  }

  // The raw distance from `q`, inside the region of `id`, below which no point outside it lies.
  template <Measure M>
  uint64_t outside(std::size_t id, Point q) const {
    const Region& r = regions_[id];
    const int32_t gap = std::min({diff(q.x, r.x0), diff(r.x1, q.x), diff(q.y, r.y0), diff(r.y1, q.y)});
    return raw<M>(std::max(gap, int32_t{0}), 0);
  }

  template <Measure M>
  static uint64_t bound(const Node& n, std::size_t c, Point q) {
    const int32_t dx = std::max({diff(n.x0[c], q.x), diff(q.x, n.x1[c]), int32_t{0}});
    const int32_t dy = std::max({diff(n.y0[c], q.y), diff(q.y, n.y1[c]), int32_t{0}});
    return raw<M>(dx, dy);
  }

  void leave(Id s) {
    const std::size_t block = s / kLeafSize;
    points_[s].rank = kNone;
    if (--alive_[block] == 0) emptied(leaf_id_[block]);
  }

  // The leaf's last point has left play: it is empty, and so is every node whose four children are.
  void emptied(std::size_t id) {
    while (id > 0) {
      Node& parent = nodes_[(id - 1) / 4];
      const std::size_t c = (id - 1) % 4;
      parent.x0[c] = parent.y0[c] = std::numeric_limits<int16_t>::max();
      parent.x1[c] = parent.y1[c] = std::numeric_limits<int16_t>::min();
      for (std::size_t k = 0; k < 4; ++k)
        if (parent.x0[k] <= parent.x1[k]) return;
      id = (id - 1) / 4;
    }
  }

  // Splits points_[lo, hi) at mid by the longer side of their box, and their region there into the
  // regions of the two parts (which share the line of the split: points on it may fall either side).
  // Of many points the box is taken over a few thousand evenly spread ones: that decides the side as
  // well, at a fraction of a pass.
  std::pair<Region, Region> split(std::size_t lo, std::size_t mid, std::size_t hi, Region r) {
    int16_t x0 = std::numeric_limits<int16_t>::max(), x1 = std::numeric_limits<int16_t>::min();
    int16_t y0 = x0, y1 = x1;
    const std::size_t step = std::max<std::size_t>(1, (hi - lo) / 4096);
    for (std::size_t s = lo; s < hi; s += step) {
      const Point p = points_[s].p;
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    Region a = r, b = r;
    if (diff(x1, x0) >= diff(y1, y0)) {
      select(lo, mid, hi, [](const Loose& t) { return t.p.x; });
      a.x1 = b.x0 = points_[mid].p.x;
    } else {
      select(lo, mid, hi, [](const Loose& t) { return t.p.y; });
      a.y1 = b.y0 = points_[mid].p.y;
    }
    return {a, b};
  }

  // Orders points_[lo, hi) so that the one at mid has the coordinate it would have if they were sorted by
  // it, none before it a larger one and none after it a smaller one: two rounds of a counting split, by
  // the high and then the low byte, which go without the comparisons a processor cannot foresee (and so
  // take a fraction of a selection by comparing), while there are more points than digits; the last
  // few are selected by comparing. A round counts the digits, then moves those below the digit of mid to
  // the front and those with it after them, each move an exchange whatever the point's digit, in place.
  template <typename Coordinate>
  void select(std::size_t lo, std::size_t mid, std::size_t hi, Coordinate coordinate) {
    for (int shift = 8; shift >= 0 && hi - lo > 32; shift -= 8) {
      const auto digit = [&](const Loose& t) {
        return ((static_cast<uint32_t>(static_cast<uint16_t>(coordinate(t))) ^ 0x8000u) >> shift) & 0xFFu;
      };
      std::array<std::size_t, 256> count{};
      for (std::size_t s = lo; s < hi; ++s) ++count[digit(points_[s])];
      std::size_t below = lo;
      uint32_t d = 0;
      while (below + count[d] <= mid) below += count[d++];
      const auto gather = [&](std::size_t from, auto wanted) {
        for (std::size_t s = from; s < hi; ++s) {
          const Loose t = points_[s];
          points_[s] = points_[from];
          points_[from] = t;
          from += wanted(digit(t));
        }
      };
      gather(lo, [d](uint32_t e) { return e < d; });
      gather(below, [d](uint32_t e) { return e == d; });
      lo = below, hi = below + count[d];
    }
    const auto at = [&](std::size_t k) { return points_.begin() + static_cast<std::ptrdiff_t>(k); };
    std::nth_element(at(lo), at(mid), at(hi),
                     [&](const Loose& u, const Loose& v) { return coordinate(u) < coordinate(v); });
  }

  struct Summary {
    int16_t x0, y0, x1, y1;
    Id min_rank;
  };
  static constexpr Summary kNothing{std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::max(),
                                    std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::min(), kNone};

  // Leaf `id` over points_[a, b): a block of its own, where its points move once the tree is built.
  Summary add_leaf(std::size_t a, std::size_t b, std::size_t id) {
    const std::size_t block = alive_.size();
    Summary s = kNothing;
    for (std::size_t j = 0; j < b - a; ++j) {
      const Loose& t = points_[a + j];
      slots_[t.rank] = static_cast<Id>(block * kLeafSize + j);
      s = {std::min(s.x0, t.p.x), std::min(s.y0, t.p.y), std::max(s.x1, t.p.x), std::max(s.y1, t.p.y),
           std::min(s.min_rank, t.rank)};
    }
    alive_.push_back(static_cast<uint8_t>(b - a));
    leaf_id_.push_back(static_cast<Id>(id));
    return s;
  }

  // Node `id` over points_[lo, hi) (more than a leaf holds) and everything below it.
  Summary build(std::size_t id, std::size_t lo, std::size_t hi, Region r) {
    const Quarters q = quarters(lo, hi);
    const auto [left, right] = split(lo, q.at[2], hi, r);
    const auto [r0, r1] = split(lo, q.at[1], q.at[2], left);
    const auto [r2, r3] = split(q.at[2], q.at[3], hi, right);
    const Region parts[4] = {r0, r1, r2, r3};
    Summary all = kNothing;
    for (std::size_t c = 0; c < 4; ++c) {
      const std::size_t child = 4 * id + 1 + c, a = q.at[c], b = q.at[c + 1];
      Id block = kNone;
      if (b - a <= kLeafSize) block = static_cast<Id>(alive_.size());
      regions_[child] = parts[c];
      const Summary s = b - a > kLeafSize ? build(child, a, b, parts[c]) : add_leaf(a, b, child);
      Node& n = nodes_[id];
      n.x0[c] = s.x0, n.y0[c] = s.y0, n.x1[c] = s.x1, n.y1[c] = s.y1, n.min_rank[c] = s.min_rank;
      n.block[c] = block;
      all = {std::min(all.x0, s.x0), std::min(all.y0, s.y0), std::max(all.x1, s.x1), std::max(all.y1, s.y1),
             std::min(all.min_rank, s.min_rank)};
    }
    return all;
  }

  std::span<const Primitive> table_;
  std::span<const uint64_t> visit_order_;
  std::size_t size_ = 0;         // points in the tree
  std::vector<Node> nodes_;      // inner nodes
  std::vector<Region, Room<Region>> regions_;  // per node and leaf, in the tree's numbering
  std::vector<Loose, Room<Loose>> points_;     // the leaves' blocks, left to right
  std::vector<Id, Room<Id>> twins_;            // per slot: the slot of the record's other point, if it has one
  std::vector<Id, Room<Id>> leaf_id_;          // per block: the leaf's number in the tree
  std::vector<uint8_t> alive_;   // per block: its points in play
  std::vector<Id, Room<Id>> slots_;            // per record: the slots of its start and its second end
};

template <Measure M, typename Id>
Ordering order(std::span<const Primitive> table, bool reverses, Point corner, PenStats& s, const Progress& progress) {
  const std::size_t n = table.size();
  Ordering o;
  o.visit_order.resize(n);
  o.reversed.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) o.visit_order[k] = k;
  TravelIndex<Id> index(table, reverses, o.visit_order);  // the index keeps every unplaced record's position
  s.last = corner;
  s.placed_count = 0;
  auto near = TravelIndex<Id>::kNone;  // a point at the travel position, or none
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 10 == 0 && progress) progress(s);
    if (i + 16 < n) index.expect_move(o.visit_order[i + 16]);
    if (i + 8 < n) index.expect_move_soon(o.visit_order[i + 8]);
    const std::size_t first = o.visit_order[i];
    const auto c = index.template nearest<M>(s.last, 2 * uint64_t{i}, near);
    near = index.remove(c);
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

template <typename Id>
Ordering order(std::span<const Primitive> table, const Algorithm& a, Point corner, PenStats& s, const Progress& progress) {
  switch (a.measure) {
    case Measure::euclid: return order<Measure::euclid, Id>(table, a.reverses, corner, s, progress);
    case Measure::manhattan: return order<Measure::manhattan, Id>(table, a.reverses, corner, s, progress);
    case Measure::capped_manhattan: return order<Measure::capped_manhattan, Id>(table, a.reverses, corner, s, progress);
  }
  return {};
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
  // 32-bit ids while slots (leaves padded to kLeafSize) and ranks stay well below 2^32.
  if (table.size() < (std::size_t{1} << 29)) return order<uint32_t>(table, a, corner, s, progress);
  return order<uint64_t>(table, a, corner, s, progress);
}

Ordering detail::sort_pen_wide(std::span<const Primitive> table, const Algorithm& a, Point corner, PenStats& s,
                               const Progress& progress) {
  return order<uint64_t>(table, a, corner, s, progress);
}

}  // namespace ktsort

#include "ktsort/sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ktsort/pass.h"
#include "ktsort/sort_reference.h"

namespace ktsort {
namespace {

using reference::scan_sort_pen;

Primitive line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return {{x1, y1}, {x2, y2}, true}; }
Primitive dot(int16_t x, int16_t y) { return {{x, y}, {x, y}, false}; }

const Algorithm& algorithm(std::string_view name) { return kAlgorithms[static_cast<size_t>(*find_algorithm(name))]; }

// The counting pass's statistics for the table, then the ordering.
struct Sorted {
  PenStats stats;
  Ordering order;
};
Sorted sorted(const std::vector<Primitive>& table, std::string_view name, Point corner = {0, 0}) {
  Sorted s;
  s.stats.last = corner;
  for (const Primitive& p : table) EXPECT_TRUE(count_primitive(s.stats, p, kDefaultMaxRecords));
  s.order = sort_pen(table, algorithm(name), corner, s.stats);
  return s;
}

const char* const kAll[] = {"SORT-C", "SORT", "Bubble", "Bub-C", "U_Bub", "U_BubC"};

TEST(Measures, TruncateCapAndStayExactOverTheWholeField) {
  struct Case {
    Point from, to;
    uint16_t euclid;
    int32_t manhattan;
    uint16_t capped;
  } cases[] = {
      {{0, 0}, {3, 4}, 5, 7, 7},
      {{0, 0}, {1, 1}, 1, 2, 2},                                     // 1.414 truncated
      {{10, 10}, {5, 1}, 10, 14, 14},                                // √106 = 10.29
      {{-32768, 0}, {32767, 0}, 65535, 65535, 64000},                // exactly at the Euclidean cap
      {{-30000, -30000}, {30000, 30000}, 65535, 120000, 64000},      // opposite corners: 84852 capped
      {{30000, 30000}, {-30000, -30000}, 65535, 120000, 64000},
      {{-30000, 0}, {30000, 0}, 60000, 60000, 60000},
      {{-32768, -32768}, {32767, 32767}, 65535, 131070, 64000},      // the widest 16-bit differences
      {{0, 0}, {32000, 32000}, 45254, 64000, 64000},
      {{0, 0}, {32000, 32001}, 45255, 64001, 64000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(euclid_distance(c.from, c.to), c.euclid) << c.to.x << "," << c.to.y;
    EXPECT_EQ(manhattan_distance(c.from, c.to), c.manhattan) << c.to.x << "," << c.to.y;
    EXPECT_EQ(capped_manhattan_distance(c.from, c.to), c.capped) << c.to.x << "," << c.to.y;
  }
}

TEST(Algorithms, AreFoundByTheirExactName) {
  EXPECT_EQ(find_algorithm("SORT-C"), 0);
  EXPECT_EQ(find_algorithm("U_BubC"), 5);
  EXPECT_EQ(find_algorithm("sort"), std::nullopt);
  EXPECT_EQ(find_algorithm("Bub-C "), std::nullopt);
  EXPECT_EQ(find_algorithm(""), std::nullopt);
}

TEST(Counting, SumsTheTravelInFileOrderAndStopsAtTheLimit) {
  PenStats s;
  s.last = {0, 0};
  EXPECT_TRUE(count_primitive(s, line(3, 4, 10, 4), 2));
  EXPECT_TRUE(count_primitive(s, dot(10, 10), 2));
  EXPECT_FALSE(count_primitive(s, dot(0, 0), 2));
  EXPECT_EQ(s.primitive_count, 2u);
  EXPECT_EQ(s.run_travel, 5u + 6u);
  EXPECT_EQ(s.last, (Point{10, 10}));
}

TEST(Ordering, OneRecordKeepsItsRunTravelButIsStillReversed) {
  // From (0,0) the first end is 10 away, the second 5 (Manhattan 10 and 7).
  for (const char* name : kAll) {
    const Sorted s = sorted({line(10, 0, 3, 4)}, name);
    const bool reverses = algorithm(name).reverses;
    EXPECT_EQ(s.order.visit_order, std::vector<uint64_t>{0}) << name;
    EXPECT_EQ(s.order.reversed[0], reverses ? 1 : 0) << name;
    EXPECT_EQ(s.stats.run_travel, 10u) << name;
    EXPECT_EQ(s.stats.opt_travel, 10u) << name;
    EXPECT_EQ(s.stats.saving_percent, 0) << name;
    EXPECT_EQ(s.stats.placed_count, 1u) << name;
    EXPECT_EQ(s.stats.last, reverses ? (Point{10, 0}) : (Point{3, 4})) << name;
  }
}

TEST(Ordering, EndsAtTheSameDistanceKeepTheLineDirection) {
  // (3,4)-(4,3): 5 and 5, Manhattan 7 and 7. (5,1)-(3,4): √26 and 5 both truncate to 5; Manhattan 6 and 7.
  for (const char* name : kAll) {
    EXPECT_EQ(sorted({line(3, 4, 4, 3)}, name).order.reversed[0], 0) << name;
    EXPECT_EQ(sorted({line(5, 1, 3, 4)}, name).order.reversed[0], 0) << name;
  }
  // (4,3)-(5,1): Euclidean 5 and 5 keep it; Manhattan 7 against 6 reverses it.
  EXPECT_EQ(sorted({line(4, 3, 5, 1)}, "SORT-C").order.reversed[0], 0);
  EXPECT_EQ(sorted({line(4, 3, 5, 1)}, "Bub-C").order.reversed[0], 1);
  EXPECT_EQ(sorted({line(4, 3, 5, 1)}, "U_BubC").order.reversed[0], 1);
}

TEST(Ordering, TiesGoToTheEarlierPositionAfterExchanges) {
  // Slots A (10,0), B (1,9), C (20,20), D (1,0). D is nearest the corner and trades places with A, so the
  // order is D B C A; from D, A and B are both 9 away (Manhattan too), and B now stands first. From B, A
  // (12; Manhattan 18) beats C (21; 30) and trades places with it.
  const std::vector<Primitive> table = {dot(10, 0), dot(1, 9), dot(20, 20), dot(1, 0)};
  for (const char* name : kAll) {
    const Sorted s = sorted(table, name);
    EXPECT_EQ(s.order.visit_order, (std::vector<uint64_t>{3, 1, 0, 2})) << name;
    EXPECT_EQ(s.stats.run_travel, 10u + 12u + 21u + 27u) << name;
    EXPECT_EQ(s.stats.opt_travel, 1u + 9u + 12u + 22u) << name;
    EXPECT_EQ(s.stats.saving_percent, 37) << name;  // 26 × 100 / 70 = 37.1
  }
}

TEST(Ordering, CandidatesBeyondTheCapsAllCountAsTheCap) {
  // From (-30000,-30000): slot 0 is 120000 away (Manhattan), slot 1 94001, slot 2 94000. Capped, all
  // three are 64000 and the first in the order is taken; uncapped, the nearest.
  const std::vector<Primitive> far = {dot(30000, 30000), dot(30000, 4001), dot(4000, 30000)};
  const Point corner{-30000, -30000};
  EXPECT_EQ(sorted(far, "U_Bub", corner).order.visit_order, (std::vector<uint64_t>{0, 1, 2}));
  EXPECT_EQ(sorted(far, "U_BubC", corner).order.visit_order, (std::vector<uint64_t>{0, 1, 2}));
  EXPECT_EQ(sorted(far, "Bubble", corner).order.visit_order, (std::vector<uint64_t>{2, 0, 1}));

  // Euclidean: 84852, 72111 and 78102 all count as 65535, in the choice and in both sums.
  const std::vector<Primitive> beyond = {dot(30000, 30000), dot(30000, 10000), dot(20000, 30000)};
  for (const char* name : {"SORT", "SORT-C"}) {
    const Sorted s = sorted(beyond, name, corner);
    EXPECT_EQ(s.order.visit_order, (std::vector<uint64_t>{0, 2, 1})) << name;
    EXPECT_EQ(s.stats.run_travel, 65535u + 20000u + 22360u) << name;
    EXPECT_EQ(s.stats.opt_travel, 65535u + 10000u + 22360u) << name;
    EXPECT_EQ(s.stats.saving_percent, 9) << name;  // 10000 × 100 / 107895 = 9.3
  }
  // A LINE with both ends at the cap keeps its direction.
  const Sorted s = sorted({line(30000, 30000, 30000, 20000)}, "U_BubC", corner);
  EXPECT_EQ(s.order.reversed[0], 0);
}

TEST(Ordering, OppositeCornersGiveExactManhattanDistances) {
  // 120000 and 65000: cut to 16 bits the first would look like 54464 and be taken first.
  const std::vector<Primitive> table = {dot(30000, 30000), dot(30000, -25000)};
  const Point corner{-30000, -30000};
  EXPECT_EQ(sorted(table, "Bubble", corner).order.visit_order, (std::vector<uint64_t>{1, 0}));
  EXPECT_EQ(sorted(table, "U_Bub", corner).order.visit_order, (std::vector<uint64_t>{0, 1}));  // both 64000
}

TEST(Ordering, TheOptimisedTravelCanBeLonger) {
  // File order b (0,6), a (5,0), c (11,0) travels 6 + 7 + 6 = 19; greedy takes a (5), c (6), b (12) = 23.
  const Sorted s = sorted({dot(0, 6), dot(5, 0), dot(11, 0)}, "SORT");
  EXPECT_EQ(s.order.visit_order, (std::vector<uint64_t>{1, 2, 0}));
  EXPECT_EQ(s.stats.run_travel, 19u);
  EXPECT_EQ(s.stats.opt_travel, 23u);
  EXPECT_EQ(s.stats.saving_percent, -21);  // -400 / 19 = -21.05, truncated toward zero
}

TEST(Ordering, TheFirstRecordAtDistanceZeroIsTaken) {
  // Slots 1 and 2 both lie on the corner, as does the second end of the LINE in slot 3 (reversing
  // algorithms); slot 1 stands first. Then slot 2 (0 away) before the rest.
  const std::vector<Primitive> table = {dot(5, 5), dot(0, 0), dot(0, 0), line(9, 9, 0, 0)};
  for (const char* name : kAll) {
    const Sorted s = sorted(table, name);
    ASSERT_EQ(s.order.visit_order.size(), 4u);
    EXPECT_EQ(s.order.visit_order[0], 1u) << name;
    EXPECT_EQ(s.order.visit_order[1], 2u) << name;
  }
  // A zero-length LINE on the corner beats a LINE whose second end is 1 away and is never reversed; the
  // other is then drawn from its second end.
  const Sorted z = sorted({line(4, 4, 1, 1), line(0, 0, 0, 0)}, "SORT-C");
  EXPECT_EQ(z.order.visit_order, (std::vector<uint64_t>{1, 0}));
  EXPECT_EQ(z.order.reversed, (std::vector<uint8_t>{1, 0}));
}

TEST(Ordering, ShowsProgressBeforeEveryTenthRecord) {
  std::vector<Primitive> table;
  for (int16_t k = 0; k < 25; ++k) table.push_back(dot(k, 0));
  PenStats s;
  std::vector<std::pair<uint64_t, uint64_t>> shown;
  sort_pen(table, algorithm("SORT"), {0, 0}, s, [&](const PenStats& p) { shown.push_back({p.placed_count, p.opt_travel}); });
  EXPECT_EQ(shown, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 0}, {10, 9}, {20, 19}}));
}

// ---- The index gives the scan's order exactly ----------------------------------------------------------

// Pens built to have ties: coordinates on a coarse grid or from a few repeated points, points spread over
// the whole 16-bit field (far beyond both caps), and LINEs of zero length among the others.
std::vector<Primitive> tie_prone_pen(std::mt19937& rng, std::size_t n, int style) {
  std::uniform_int_distribution<int> any(-32768, 32767), coarse(-4, 4), pick(0, 9), kind(0, 3);
  std::vector<Point> pool;
  for (int k = 0; k < 10; ++k) pool.push_back({static_cast<int16_t>(any(rng)), static_cast<int16_t>(any(rng))});
  const auto point = [&]() -> Point {
    switch (style) {
      case 0: return {static_cast<int16_t>(coarse(rng) * 8000), static_cast<int16_t>(coarse(rng) * 8000)};
      case 1: return pool[static_cast<size_t>(pick(rng))];
      case 2: return {static_cast<int16_t>(any(rng)), static_cast<int16_t>(any(rng))};
      default: return {static_cast<int16_t>(coarse(rng) * 3), static_cast<int16_t>(coarse(rng) * 4)};
    }
  };
  std::vector<Primitive> table;
  for (std::size_t k = 0; k < n; ++k) {
    const Point a = point();
    switch (kind(rng)) {
      case 0: table.push_back({a, a, false}); break;
      case 1: table.push_back({a, a, true}); break;  // zero length
      default: table.push_back({a, point(), true}); break;
    }
  }
  return table;
}

// The pen written as LINEs and FLASHes in the given order.
std::vector<uint8_t> written(const std::vector<Primitive>& table, const Ordering& order) {
  PenRecords pr;
  {
    plot::ByteSink sink(pr.bytes);
    std::size_t at = 0;
    for (const Primitive& p : table) {
      const plot::Record r = p.line ? plot::make_line(5, p.start.x, p.start.y, p.end.x, p.end.y)
                                    : plot::make_flash(3, p.start.x, p.start.y);
      pr.starts.push_back(static_cast<uint32_t>(at / 4));
      pr.table.push_back(p);
      plot::write_record(sink, r);
      at += plot::record_size(r);
    }
  }
  std::vector<uint8_t> bytes;
  {
    plot::ByteSink sink(bytes);
    write_pen(sink, 7, pr, order);
  }
  return bytes;
}

void expect_same_as_scan(const std::vector<Primitive>& table, const Algorithm& a, Point corner, const std::string& what) {
  std::vector<std::pair<uint64_t, uint64_t>> seen_index, seen_scan;
  PenStats si, ss;
  si.last = ss.last = corner;
  for (const Primitive& p : table) {
    count_primitive(si, p, kMaxRecordsLimit);
    count_primitive(ss, p, kMaxRecordsLimit);
  }
  const Ordering oi = sort_pen(table, a, corner, si, [&](const PenStats& s) { seen_index.push_back({s.placed_count, s.opt_travel}); });
  const Ordering os = scan_sort_pen(table, a, corner, ss, [&](const PenStats& s) { seen_scan.push_back({s.placed_count, s.opt_travel}); });
  ASSERT_EQ(oi.visit_order, os.visit_order) << what;
  ASSERT_EQ(oi.reversed, os.reversed) << what;
  EXPECT_EQ(si.opt_travel, ss.opt_travel) << what;
  EXPECT_EQ(si.saving_percent, ss.saving_percent) << what;
  EXPECT_EQ(si.last, ss.last) << what;
  EXPECT_EQ(seen_index, seen_scan) << what;
  EXPECT_EQ(written(table, oi), written(table, os)) << what;
}

TEST(Exactness, TheIndexChoosesAsTheScanOnTiePronePens) {
  std::mt19937 rng(20240612);
  const std::size_t sizes[] = {1, 2, 3, 9, 10, 11, 40, 150, 600, 2000};
  const Point corners[] = {{-32768, -32768}, {0, 0}, {-30000, -30000}};
  for (std::size_t n : sizes) {
    for (int style = 0; style < 4; ++style) {
      const std::vector<Primitive> table = tie_prone_pen(rng, n, style);
      for (std::size_t k = 0; k < kAlgorithms.size(); ++k) {
        const Point corner = corners[(n + k) % 3];
        expect_same_as_scan(table, kAlgorithms[k], corner,
                            std::string(kAlgorithms[k].name) + " n=" + std::to_string(n) + " style " + std::to_string(style));
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(Exactness, WideRecordNumbersChooseAlike) {
  std::mt19937 rng(29);
  for (int style = 0; style < 4; ++style) {
    const std::vector<Primitive> table = tie_prone_pen(rng, 500, style);
    for (const Algorithm& a : kAlgorithms) {
      PenStats narrow, wide;
      const Ordering n = sort_pen(table, a, {0, 0}, narrow);
      const Ordering w = detail::sort_pen_wide(table, a, {0, 0}, wide);
      EXPECT_EQ(n.visit_order, w.visit_order) << a.name << " style " << style;
      EXPECT_EQ(n.reversed, w.reversed) << a.name << " style " << style;
      EXPECT_EQ(narrow.opt_travel, wide.opt_travel) << a.name << " style " << style;
    }
  }
}

TEST(Exactness, TheIndexChoosesAsTheScanAtTheLimitOf6999Records) {
  std::mt19937 rng(6999);
  for (std::size_t k = 0; k < kAlgorithms.size(); ++k) {
    const int style = static_cast<int>(k % 4);
    const std::vector<Primitive> table = tie_prone_pen(rng, kDefaultMaxRecords, style);
    expect_same_as_scan(table, kAlgorithms[k], {-32768, -32768},
                        std::string(kAlgorithms[k].name) + " style " + std::to_string(style));
  }
}

}  // namespace
}  // namespace ktsort

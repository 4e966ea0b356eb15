// KTSORT's pen-travel orderings: the three distance measures, the six algorithms (one greedy
// nearest-neighbour ordering with different measures and with or without drawing a LINE from its
// second end), the per-pen travel statistics and the ordering itself.
//
// The greedy rule: starting at the window's lower left corner, take the unplaced record nearest to
// the travel position in the algorithm's measure (after its truncation and cap); among equals the
// one that stands earliest in visit_order, where placing the k-th record exchanges it with the entry
// at position k (the entries between do not move). sort_pen finds that record through a tree over the
// records' travel points that knows, for every subtree, a box around its points and how early in the
// order they can stand, so that it gives the quadratic scan's order exactly at a fraction of its cost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ktsort {

struct Point {
  int16_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Distances from `from` (the travel position) to `to`, differences taken exactly over 16 bits.
// √(dx² + dy²) in double precision, truncated; above 65535 it is 65535.
uint16_t euclid_distance(Point from, Point to);
// |dx| + |dy|, exact (up to 131070).
int32_t manhattan_distance(Point from, Point to);
// |dx| + |dy|; above 64000 it is 64000.
uint16_t capped_manhattan_distance(Point from, Point to);

enum class Measure : uint8_t { euclid, manhattan, capped_manhattan };
uint32_t distance(Measure m, Point from, Point to);

// What the report shows every tenth record while a pen is sorted.
enum class ProgressShown : uint8_t { whole_row, placed_and_travel };

struct Algorithm {
  std::string_view name;   // as given after -s
  std::string_view shown;  // six columns, in the chooser
  Measure measure;
  bool reverses;  // a LINE may be drawn from its second end
  ProgressShown progress;
};

// In the chooser's order; index 0 is the default.
inline constexpr std::array<Algorithm, 6> kAlgorithms = {{
    {"SORT-C", "SORT-C", Measure::euclid, true, ProgressShown::whole_row},
    {"SORT", "SORT  ", Measure::euclid, false, ProgressShown::whole_row},
    {"Bubble", "Bubble", Measure::manhattan, false, ProgressShown::placed_and_travel},
    {"Bub-C", "Bub-C ", Measure::manhattan, true, ProgressShown::placed_and_travel},
    {"U_Bub", "U_Bub ", Measure::capped_manhattan, false, ProgressShown::placed_and_travel},
    {"U_BubC", "U_BubC", Measure::capped_manhattan, true, ProgressShown::placed_and_travel},
}};
// The index of the algorithm with exactly this name (case counts).
std::optional<int> find_algorithm(std::string_view name);

// Records a pen may hold unless -n says otherwise, and the most -n accepts (far beyond what memory
// holds, so that every count and position stays well inside 64 bits).
inline constexpr uint64_t kDefaultMaxRecords = 6999;
inline constexpr uint64_t kMaxRecordsLimit = uint64_t{1} << 40;

// One pen's statistics for the whole run. Counts and travel sums are 64-bit, so a pen of millions
// of records reports its true travel.
struct PenStats {
  uint64_t primitive_count = 0;  // records inside the window, from the counting pass ("Ndot")
  Point last;                    // travel position: the end of the record handled last
  int64_t saving_percent = 0;    // travel saved, in percent of run_travel ("%")
  uint64_t placed_count = 0;     // records placed by the ordering so far ("Curent")
  uint64_t run_travel = 0;       // travel in file order, euclid_distance ("Long run")
  uint64_t opt_travel = 0;       // travel in the optimised order, euclid_distance ("Long opt")
};

// Travel points of one stored record: a LINE runs from its first to its second end; every other
// kind is measured by its single point (first corner, centre, flash or reference point, first
// POLY entry), which is its start and its end.
struct Primitive {
  Point start, end;
  bool line = false;
};

// Counting-pass step for a record of the pen: one more record, the travel to its start, and the
// travel position to its end. False, with nothing changed, when the pen already holds `limit`.
bool count_primitive(PenStats& s, const Primitive& p, uint64_t limit);

struct Ordering {
  std::vector<uint64_t> visit_order;  // entry k: the slot drawn k-th
  std::vector<uint8_t> reversed;      // per slot: the LINE is drawn from its second end
};

// Called before the records at positions 0, 10, 20, ... are chosen.
using Progress = std::function<void(const PenStats&)>;

// Orders one pen's records (slots in file order) from the window corner; afterwards placed_count,
// opt_travel and saving_percent are final and `last` is the end of the record drawn last.
Ordering sort_pen(std::span<const Primitive> table, const Algorithm& algorithm, Point corner, PenStats& stats,
                  const Progress& progress = {});

namespace detail {
// sort_pen with the 64-bit record numbers it takes only for pens of 2^29 records or more, for the tests.
Ordering sort_pen_wide(std::span<const Primitive> table, const Algorithm& algorithm, Point corner, PenStats& stats,
                       const Progress& progress = {});
}  // namespace detail

// The end of a pen's ordering (shared with the reference scan of the tests): a single record keeps
// the travel in file order, and the saving in percent, truncated toward zero (0 without travel).
void finish_stats(PenStats& s, std::size_t n);

}  // namespace ktsort

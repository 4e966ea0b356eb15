// The ordering as the quadratic scan does it, step by step, for the tests and the benchmark only: the
// record at position i is the first candidate, each later position is measured in turn and taken only
// when strictly nearer, the scan stops once a candidate at distance 0 is held, and the chosen entry
// exchanges places with the one at position i. sort_pen must give the same order, reversals and sums.
#pragma once

#include "ktsort/sort.h"

namespace ktsort::reference {

// nearer_end: the distance of a record and whether its second end is the nearer one.
inline std::pair<uint32_t, bool> nearer_end(Measure m, bool reverses, Point from, const Primitive& p) {
  const uint32_t d1 = distance(m, from, p.start);
  if (!reverses || !p.line) return {d1, false};
  const uint32_t d2 = distance(m, from, p.end);
  if (d1 > d2) return {d2, true};
  return {d1, false};
}

inline Ordering scan_sort_pen(std::span<const Primitive> table, const Algorithm& a, Point corner, PenStats& s,
                              const Progress& progress = {}) {
  const std::size_t n = table.size();
  Ordering o;
  o.visit_order.resize(n);
  o.reversed.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) o.visit_order[k] = k;
  s.last = corner;
  s.placed_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 10 == 0 && progress) progress(s);
    auto [best, best_reverse] = nearer_end(a.measure, a.reverses, s.last, table[o.visit_order[i]]);
    std::size_t best_index = i;
    for (std::size_t j = i + 1; j < n; ++j) {
      const auto [d, reverse] = nearer_end(a.measure, a.reverses, s.last, table[o.visit_order[j]]);
      if (d < best) best = d, best_index = j, best_reverse = reverse;
      if (best == 0) break;
    }
    std::swap(o.visit_order[i], o.visit_order[best_index]);
    const std::size_t slot = o.visit_order[i];
    o.reversed[slot] = best_reverse;
    const Point start = best_reverse ? table[slot].end : table[slot].start;
    const Point end = best_reverse ? table[slot].start : table[slot].end;
    s.opt_travel += euclid_distance(s.last, start);
    s.last = end;
    s.placed_count += 1;
  }
  finish_stats(s, n);
  return o;
}

}  // namespace ktsort::reference

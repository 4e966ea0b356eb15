// Feeds arbitrary bytes to KTSORT's passes as a plot file: the header, the counting pass, each pen's storing
// pass, its ordering by one of the six algorithms (the last byte picks it) and its writing. Every stored
// pen must hold what the counting pass counted, the ordering must place every record once and, on small
// pens, choose exactly as the quadratic scan does.
#include <cstdlib>
#include <cstring>

#include "ktsort/pass.h"
#include "ktsort/sort_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace ktsort;
  if (size == 0) return 0;
  const Algorithm& algorithm = kAlgorithms[data[size - 1] % kAlgorithms.size()];
  plot::ByteSource in({data, size});
  PlotHead head;
  if (read_head(in, head)) return 0;
  const uint64_t data_start = in.offset();
  Counting counting = start_counting(head);
  if (count_pass(in, head, kDefaultMaxRecords, counting)) return 0;

  std::vector<uint8_t> out;
  plot::ByteSink sink(out);
  for (int p = 1; p < kPens; ++p) {
    PenStats& stats = counting.stats[static_cast<std::size_t>(p)];
    if (stats.primitive_count == 0) continue;
    plot::ByteSource again({data + data_start, size - data_start});
    PenRecords records;
    if (store_pass(again, head, p, records) || records.table.size() != stats.primitive_count) std::abort();
    PenStats scanned = stats;
    const Ordering order = sort_pen(records.table, algorithm, head.corner(), stats);
    std::vector<uint8_t> seen(records.table.size(), 0);
    for (const uint64_t slot : order.visit_order) {
      if (slot >= seen.size() || seen[slot]++) std::abort();
    }
    if (records.table.size() <= 300) {
      const Ordering reference = reference::scan_sort_pen(records.table, algorithm, head.corner(), scanned);
      if (reference.visit_order != order.visit_order || reference.reversed != order.reversed ||
          scanned.opt_travel != stats.opt_travel)
        std::abort();
    }
    write_pen(sink, p, records, order);
  }
  return 0;
}

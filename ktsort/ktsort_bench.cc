// Records per second of KTSORT's ordering: SORT-C, Bub-C and U_BubC on one pen of random lines over the
// whole coordinate field (-30000..30000), at 1,000,000 records through the index and at the quadratic
// scan's limit of 6,999 records through the index and through the scan itself.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ktsort/sort.h"
#include "ktsort/sort_reference.h"

namespace {

using namespace ktsort;

const std::vector<Primitive>& random_lines(std::size_t n) {
  static std::vector<Primitive> lines;
  if (lines.size() != n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_int_distribution<int> field(-30000, 30000);
    const auto point = [&] { return Point{static_cast<int16_t>(field(rng)), static_cast<int16_t>(field(rng))}; };
    lines.clear();
    for (std::size_t k = 0; k < n; ++k) lines.push_back({point(), point(), true});
  }
  return lines;
}

template <bool kScan>
void sort_one_pen(benchmark::State& state) {
  const Algorithm& a = kAlgorithms[static_cast<std::size_t>(state.range(0))];
  const std::vector<Primitive>& table = random_lines(static_cast<std::size_t>(state.range(1)));
  const Point corner{-30000, -30000};
  for (auto _ : state) {
    PenStats s;
    s.last = corner;
    const Ordering o = kScan ? reference::scan_sort_pen(table, a, corner, s) : sort_pen(table, a, corner, s);
    benchmark::DoNotOptimize(o.visit_order.data());
    state.counters["opt_travel"] = static_cast<double>(s.opt_travel);
  }
  state.SetLabel(std::string(a.name));
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

// Algorithm indices 0 (SORT-C), 3 (Bub-C) and 5 (U_BubC).
void algorithms(benchmark::internal::Benchmark* b, int64_t n) {
  for (int64_t a : {0, 3, 5}) b->Args({a, n});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(sort_one_pen<false>)->Apply([](auto* b) { algorithms(b, 1'000'000); })->Iterations(1);
BENCHMARK(sort_one_pen<false>)->Apply([](auto* b) { algorithms(b, 6999); });
BENCHMARK(sort_one_pen<true>)->Apply([](auto* b) { algorithms(b, 6999); });

}  // namespace

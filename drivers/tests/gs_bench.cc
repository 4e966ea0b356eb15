// gs_draw_line through the thunks on the Video Seven driver: 100-pixel thin lines and
// 9-pixel-wide lines (target: at least 20,000 thin lines a second).
#include <benchmark/benchmark.h>

#include "drivers/tests/gs_fixture.h"

namespace {

void draw_lines(benchmark::State& state, int width) {
  gs_fixture::Screen s(gs_fixture::kV7);
  drvclient::gs_set_line_width(s.d(), width);
  int i = 0;
  const uint64_t before = s.m().instructions_executed();
  for (auto _ : state) {
    const int y = 100 + i % 500;
    drvclient::gs_draw_line(s.d(), 300, y, 399, y + (i % 61) - 30);  // 100 pixels along x
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["instr/line"] =
      double(s.m().instructions_executed() - before) / double(state.iterations());
}

void BM_ThinLine(benchmark::State& state) { draw_lines(state, 0); }
void BM_ThickLine(benchmark::State& state) { draw_lines(state, 9); }
BENCHMARK(BM_ThinLine);
BENCHMARK(BM_ThickLine);

}  // namespace

// gs_draw_line through the thunks on CLIPPER.EXE and the Clipper board: 100-pixel thin lines,
// 9-pixel-wide slanted lines (one quadrilateral) and 9-pixel-wide dashed ones (one per dash),
// with the emulated instructions a line takes.
#include <benchmark/benchmark.h>

#include "drivers/tests/driver_fixture.h"
#include "machine/clipper/clipper.h"

namespace {

void draw_lines(benchmark::State& state, int width, int style) {
  machine::Machine m;
  clipper::Clipper board(m);
  drivers_test::BoundDriver gs(m, "CLIPPER.EXE", drvclient::DriverClass::GS);
  drvclient::Drivers& d = gs.client();
  drvclient::gs_open(d, {});
  drvclient::gs_enter_graphics(d);
  drvclient::gs_set_line_width(d, width);
  drvclient::gs_set_line_style(d, style);
  int i = 0;
  const uint64_t before = m.instructions_executed();
  for (auto _ : state) {
    const int y = 100 + i % 500;
    drvclient::gs_draw_line(d, 300, y, 399, y + (i % 61) - 30);  // 100 pixels along x
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["instr/line"] = double(m.instructions_executed() - before) / double(state.iterations());
}

void BM_ThinLine(benchmark::State& state) { draw_lines(state, 1, 0); }
void BM_ThickLine(benchmark::State& state) { draw_lines(state, 9, 0); }
void BM_ThickDashedLine(benchmark::State& state) { draw_lines(state, 9, 3); }
BENCHMARK(BM_ThinLine);
BENCHMARK(BM_ThickLine);
BENCHMARK(BM_ThickDashedLine);

}  // namespace

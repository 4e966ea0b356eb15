// Calls through the thunks into the installation's text driver: ts_write_string of an
// 80-character line (the driver writes it cell by cell through the video BIOS), and
// ts_make_attr, which does no BIOS work and so shows the cost of the thunk and the far call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "drvclient/loader.h"
#include "drvclient/thunks.h"
#include "machine/vga/vga.h"

namespace {

struct Loaded {
  machine::Machine m;
  vga::Vga board{m, vga::Board::video_seven_vram()};
  drvclient::Drivers d{m, io()};

  Loaded() {
    setenv("ZAVR_ROOT", ZAVR_DATA_DIR, 1);
    drvclient::load_driver_system(d, drvclient::kSystemFile, drvclient::kToolClassMask);
  }
  ~Loaded() { drvclient::shutdown_drivers(d); }
  static drvclient::ClientIo io() {
    drvclient::ClientIo io = drvclient::default_io();
    io.exit = [](int status) { std::_Exit(status); };
    return io;
  }
};

void BM_WriteStringLine(benchmark::State& state) {
  auto s = std::make_unique<Loaded>();
  const std::string line(80, 'W');
  drvclient::ts_write_string(s->d, line);
  uint64_t instructions = 0;
  for (auto _ : state) {
    drvclient::ts_set_cursor(s->d, 0, 0);
    const uint64_t before = s->m.instructions_executed();
    drvclient::ts_write_string(s->d, line);
    instructions += s->m.instructions_executed() - before;
  }
  state.counters["instr/line"] = double(instructions) / double(state.iterations());
  state.counters["lines/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteStringLine);

void BM_MakeAttr(benchmark::State& state) {
  auto s = std::make_unique<Loaded>();
  for (auto _ : state) benchmark::DoNotOptimize(drvclient::ts_make_attr(s->d, 0, 1, 7, 1));
  state.counters["calls/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MakeAttr);

}  // namespace

// Speed of the emulated PC: far calls into a trivial entry, and instructions in a loop.
#include <benchmark/benchmark.h>

#include "machine/machine.h"

namespace {

using machine::FarPtr;
using machine::Machine;

uint16_t load(Machine& m, std::initializer_list<uint8_t> code) {
  const uint16_t seg = *m.alloc_paragraphs(1, Machine::Use::code);
  m.copy_in({seg, 0}, std::vector<uint8_t>(code));
  return seg;
}

void BM_FarCallTrivialEntry(benchmark::State& state) {
  Machine m;
  const uint16_t seg = load(m, {0xCB});  // retf
  for (auto _ : state) {
    const machine::CallResult r = m.far_call("BENCH.DRV", FarPtr{seg, 0}, seg, 1, 2);
    benchmark::DoNotOptimize(r.ax);
  }
  state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FarCallTrivialEntry);

void BM_InstructionsInALoop(benchmark::State& state) {
  Machine m;
  // mov cx, 0FFFFh / again: add ax, cx / dec cx / jnz again / retf
  const uint16_t seg = load(m, {0xB9, 0xFF, 0xFF, 0x01, 0xC8, 0x49, 0x75, 0xFB, 0xCB});
  uint64_t instructions = 0;
  for (auto _ : state) {
    const uint64_t before = m.instructions_executed();
    benchmark::DoNotOptimize(m.far_call("BENCH.DRV", FarPtr{seg, 0}, seg).ax);
    instructions += m.instructions_executed() - before;
  }
  state.counters["instr/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InstructionsInALoop);

}  // namespace

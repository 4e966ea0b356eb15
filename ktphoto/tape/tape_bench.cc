// Records per second through the output layer onto an E-2 tape: strokes, arcs cut into chords and flashes
// in the proportions of a routed board.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "ktphoto/tape/output.h"

namespace {

struct NullLog : tape::ReportLog {
  void write(std::string_view) override {}
};

void BM_E2Tape(benchmark::State& state) {
  ktphoto::PhotoConfig config;
  config.setting(ktphoto::Setting::plotter_type) = ktphoto::kE2;
  config.output_unit_text = "1000";
  ktphoto::set_units_from_texts(config);
  ktphoto::Slide slide = ktphoto::builtin_slide();
  NullLog log;
  tape::Conversion conversion;
  conversion.output_name = "BENCH.PLO";
  // Writing to the null device keeps disk speed out of the figure.
  conversion.tape_path = "/dev/null";
  conversion.window = {0, 0, 30000, 30000};
  const int records = static_cast<int>(state.range(0));
  for (auto _ : state) {
    tape::Output out(config, slide, log);
    // The result holds an error when it is set, so true means failure.
    if (out.open_output(conversion)) state.SkipWithError("tape not created");
    out.begin_layer(1);
    for (int i = 0; i < records; ++i) {
      // Starting points stay below 29000, so x + 500 is at most 29499 and lies inside the 30000
      // window.
      const auto x = static_cast<int16_t>((i * 37) % 29000), y = static_cast<int16_t>((i * 91) % 29000);
      // Eight records in a row make one flash, one arc and six lines.
      switch (i % 8) {
        // i is a multiple of 8 here, so i % 16 is 0 or 8 and the apertures are 17 and 25.
        case 0: out.flash(1, static_cast<int16_t>(17 + i % 16), x, y); break;
        case 1: out.draw_arc(1, 16, x, y, 200, 0, 90); break;
        default: out.draw_line(1, static_cast<int16_t>(10 + 2 * (i % 4)), x, y, static_cast<int16_t>(x + 500), y);
      }
    }
    benchmark::DoNotOptimize(out.end_pass());
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_E2Tape)->Arg(10000);

}  // namespace

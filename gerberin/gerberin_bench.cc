// zavr-import's work on a 50 MB Gerber file held in memory: read, and made into a plot (extents, the slide,
// every record). Target: at least 2 million statements per second.
#include <benchmark/benchmark.h>

#include <random>

#include "dos/format.h"
#include "gerberin/board.h"

namespace {

// Tracks, pads and now and then a region over a 200 mm board, in the 4.6 format KiCad writes.
const std::string& large_file() {
  static const std::string text = [] {
    std::string s = "%TF.FileFunction,Copper,L1,Top*%\n%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG01*\n"
                    "%ADD10C,0.250000*%\n%ADD11C,0.400000*%\n%ADD12R,1.500000X1.000000*%\n%ADD13C,1.600000*%\n";
    std::mt19937 rng(7);
    std::uniform_int_distribution<long> c(1000000, 199000000);
    const auto xy = [&] { return dos::format("X%ldY%ld", c(rng), c(rng)); };
    for (long i = 0; s.size() < 50'000'000; ++i) {
      switch (i % 50) {
        case 0: s += "D10*\n"; break;
        case 20: s += "D12*\n"; break;
        case 30: s += "D13*\n"; break;
        case 40: s += "D11*\n"; break;
        default: break;
      }
      const long k = i % 50;
      if (k < 20 || k >= 40) s += xy() + (k % 2 ? "D02*\n" : "D01*\n");
      else s += xy() + "D03*\n";
    }
    return s + "M02*\n";
  }();
  return text;
}

void BM_ImportLargeGerber(benchmark::State& state) {
  const std::string& text = large_file();
  long statements = 0;
  for (auto _ : state) {
    gerberin::Error error;
    std::optional<gerberin::Image> image = gerberin::read_gerber(text, &error);
    if (!image) state.SkipWithError(error.reason.c_str());
    statements += image->statements;
    std::vector<gerberin::Input> inputs;
    inputs.push_back({"large.gbr", std::move(*image)});
    std::string reason;
    std::optional<gerberin::Imported> board = gerberin::import_board(inputs, {}, &reason);
    if (!board) state.SkipWithError(reason.c_str());
    benchmark::DoNotOptimize(board->plot.data());
  }
  state.counters["statements/s"] = benchmark::Counter(double(statements), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}
BENCHMARK(BM_ImportLargeGerber)->Unit(benchmark::kMillisecond);

}  // namespace

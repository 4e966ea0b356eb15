// Records per second the preview draws while the sample board is written: onto a canvas that only
// counts (the preview's own work: mapping, text layout) and through the installation's V7VGA driver on a
// headless machine with its board (every line, arc and fill an emulated driver call), as the program
// draws it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "drvclient/canvas_testing.h"
#include "ktserv/preview.h"

namespace {

using drvclient::testing::CountingCanvas;
using drvclient::testing::DriverScreen;

bool load_board(plot::PlotModel& model) {
  std::ifstream f(std::filesystem::path(ZAVR_DATA_DIR) / "SAMPLES" / "BOARD.PLT", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  return plot::LoadPlot(bytes, model).ok();
}

void draw(benchmark::State& state, drvclient::Canvas& canvas) {
  plot::PlotModel model;
  if (!load_board(model)) {
    state.SkipWithError("no sample board");
    return;
  }
  size_t records = 0;
  for (const plot::PenBlock& p : model.pens) records += p.ndot();
  ktserv::Preview preview(canvas, strokefont::builtin_glyphs(), nullptr, nullptr);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    out.clear();
    plot::ByteSink sink(out);
    preview.begin(model);
    if (!plot::WritePlot(model, sink, false, &preview)) state.SkipWithError("not written");
    preview.end();
  }
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * double(records),
                                                   benchmark::Counter::kIsRate);
}

void BM_PreviewCounting(benchmark::State& state) {
  CountingCanvas canvas;
  draw(state, canvas);
}

void BM_PreviewThroughTheDriver(benchmark::State& state) {
  DriverScreen screen(ZAVR_DATA_DIR);
  draw(state, screen.canvas);
}

}  // namespace

BENCHMARK(BM_PreviewCounting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewThroughTheDriver)->Unit(benchmark::kMillisecond);

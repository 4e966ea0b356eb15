// zavr-view's work on a 1,000,000-record board: the plot read into the board's geometry and drawn to a
// 4,000 x 3,000 PNG (target: under 5 seconds in all), and the drawing alone. The board mixes tracks, pads,
// filled rectangles, circles and a polygon now and then over a 20,000 x 15,000 DBU window (500 x 375 mm).
#include <benchmark/benchmark.h>

#include "artwork/artwork.h"
#include "view/view.h"

namespace {

constexpr int kRecords = 1000000;
// This comes to 203.2 dpi, at which the 375 mm height gives 3000 pixels.
constexpr double kDpi = 4000 / (500 / 25.4);  // 500 mm across in 4000 pixels

// Builds the plot in memory: a header with two layers, then kRecords drawing records and one pen
// record. Nothing is random, so every run measures the same board.
std::vector<uint8_t> large_plot() {
  std::vector<uint8_t> bytes;
  plot::ByteSink sink(bytes);
  plot::PltHeader h;
  h.xmax = 20000;
  h.ymax = 15000;
  h.layer_count = 2;
  const plot::PltLayer layers[] = {plot::PltLayer::make("TOP", 1, 1), plot::PltLayer::make("BOTTOM", 2, 2)};
  plot::write_header(sink, h, layers);
  for (int i = 0; i < kRecords; ++i) {
    if (i == kRecords / 2) plot::write_record(sink, plot::make_pen(2));
    // The remainders leave room for the largest offsets added below: x reaches at most 18999 + 500
    // and y 13999 + 300, inside the window and the range of int16_t.
    const auto x = static_cast<int16_t>((i * 37) % 19000), y = static_cast<int16_t>((i * 53) % 14000);
    // Of every ten records one is a flash, one a filled rectangle, one a circle, one a polygon and
    // six are lines.
    switch (i % 10) {
      case 0: plot::write_record(sink, plot::make_flash(10, x, y)); break;
      case 1: plot::write_record(sink, plot::make_frec(x, y, int16_t(x + 100), int16_t(y + 40))); break;
      case 2: plot::write_record(sink, plot::make_circ(12, x, y, 60)); break;
      case 3:
        plot::write_record(sink, plot::PolyBuilder().vertex(x, y).vertex(x, int16_t(y + 300))
                                     .vertex(int16_t(x + 300), int16_t(y + 300)).vertex(int16_t(x + 300), y).finish());
        break;
      default: plot::write_record(sink, plot::make_line(12, x, y, int16_t(x + 500), int16_t(y + 200))); break;
    }
  }
  // Must come before the return, so that nothing the sink still holds is missing from the bytes.
  sink.flush();
  return bytes;
}

// Built on the first call and kept, so both benchmarks read the same bytes.
const std::vector<uint8_t>& plot_bytes() {
  static const std::vector<uint8_t> bytes = large_plot();
  return bytes;
}

artwork::Board read(const artwork::Settings& settings) {
  plot::ByteSource in(plot_bytes());
  std::string error;
  std::optional<artwork::Board> board = artwork::read_board(in, settings, &error);
  if (!board) std::abort();
  // Moved out because returning *board plainly would copy the whole geometry.
  return std::move(*board);
}

void BM_PlotToPng(benchmark::State& state) {
  const artwork::Settings settings;
  for (auto _ : state) {
    const artwork::Board board = read(settings);
    std::string error;
    const std::optional<std::string> png = view::png_file(board, view::all_layers(board), kDpi, &error);
    if (!png) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(png);
  }
  // Records over all iterations, which kIsRate divides by the measured time.
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
}

void BM_DrawOnly(benchmark::State& state) {
  // Read once outside the loop, so that only the drawing is timed.
  const artwork::Board board = read(artwork::Settings{});
  for (auto _ : state) {
    std::string error;
    const std::optional<picture::Image> img = view::draw_image(board, view::all_layers(board), kDpi, &error);
    // Also checks that kDpi still gives the intended size; another size would make the timings
    // incomparable.
    if (!img || img->width != 4000 || img->height != 3000) state.SkipWithError("not a 4000 x 3000 picture");
    benchmark::DoNotOptimize(img);
  }
}

// The count is fixed at two iterations instead of being left to the library to choose.
BENCHMARK(BM_PlotToPng)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

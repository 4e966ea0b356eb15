// zavr-gerber's work on a large generated plot of every record kind: the board read from memory, every
// layer's Gerber text and the drill files made. Target: at least 1 million records per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "artwork/artwork.h"
#include "gerber/gerber.h"

namespace {

// Two copper layers and a drill layer (whose flashes and lines are holes and slots); lines, flashes,
// arcs, circles, filled rectangles, texts and polygons with a cut-out and a round hole over the whole field.
std::vector<uint8_t> large_plot(int records) {
  std::vector<uint8_t> bytes;
  plot::ByteSink sink(bytes);
  const std::vector<plot::PltLayer> layers{plot::PltLayer::make("TOP", 1, 1), plot::PltLayer::make("BOTTOM", 2, 2),
                                           plot::PltLayer::make("DRILL", 3, 3)};
  plot::write_header(sink, plot::PltHeader{plot::kMagic, 4, -30000, -30000, 30000, 30000, 0, 0, 3, 0}, layers);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> c(-29000, 29000);
  const auto v = [&] { return static_cast<int16_t>(c(rng)); };
  for (int i = 0; i < records; ++i) {
    if (i % 100000 == 0) plot::write_record(sink, plot::make_pen(static_cast<uint8_t>(1 + i / 100000 % 3)));
    // One record in a hundred a polygon: a board's pours are few beside its tracks and pads.
    switch (i % 100 == 5 ? 5 : i % 10 == 5 ? 6 : i % 10) {
      case 0: plot::write_record(sink, plot::make_flash(5, v(), v())); break;
      case 1: plot::write_record(sink, plot::make_arc(8, v(), v(), 200, 0, 90)); break;
      case 2: {
        const int16_t x = v(), y = v();
        plot::write_record(sink, plot::make_frec(x, y, static_cast<int16_t>(x + 300), static_cast<int16_t>(y + 200)));
        break;
      }
      case 3: plot::write_record(sink, plot::make_circ(8, v(), v(), 150)); break;
      case 4: plot::write_record(sink, plot::make_text("R12", v(), v(), 0, 60, 34)); break;
      case 5: {
        const int16_t x = v(), y = v();
        const auto at = [&](int dx, int dy) { return std::pair{int16_t(x + dx), int16_t(y + dy)}; };
        plot::PolyBuilder b;
        for (const auto& [px, py] : {at(0, 0), at(600, 0), at(600, 400), at(0, 400)}) b.vertex(px, py);
        b.contour_break();
        for (const auto& [px, py] : {at(100, 100), at(250, 100), at(250, 300), at(100, 300)}) b.vertex(px, py);
        b.circle(int16_t(x + 450), int16_t(y + 200), 80);
        plot::write_record(sink, b.finish());
        break;
      }
      default: plot::write_record(sink, plot::make_line(10, v(), v(), v(), v()));
    }
  }
  return bytes;
}

// As zavr-gerber runs: the plot read record by record, each layer's file written as the records come
// (here counted, not stored), the holes gathered and the drill files made.
void BM_GerberOfALargePlot(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::vector<uint8_t> bytes = large_plot(records);
  const artwork::Settings settings;
  size_t written = 0;
  const auto count = [&written](std::string_view b) { written += b.size(); };
  for (auto _ : state) {
    plot::ByteSource in(bytes);
    std::string error;
    artwork::BoardReader reader(in, settings);
    const std::optional<artwork::Board> board = reader.start(&error);
    const std::vector<gerber::Role> roles = gerber::layer_roles(*board, {});
    std::vector<std::unique_ptr<gerber::GerberWriter>> files;
    for (size_t i = 0; i < board->layers.size(); ++i) files.push_back(std::make_unique<gerber::GerberWriter>(gerber::FileAttributes{}, count));
    gerber::DrillCollector holes;
    artwork::Items items, drawing;
    int pen = 0;
    while (reader.next(items, pen, &error))
      for (size_t i = 0; i < board->layers.size(); ++i)
        if (board->layers[i].pen == pen) {
          holes.add(roles[i], board->layers[i].name, items, drawing);
          if (roles[i].function != gerber::Function::drill) files[i]->add(items);
        }
    for (auto& f : files) f->finish();
    const gerber::Drills drills = holes.finish(std::nullopt);
    for (const bool plated : {true, false}) written += gerber::drill_file(drills, plated, 2, {}).size();
    benchmark::DoNotOptimize(written);
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_GerberOfALargePlot)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// Records per second of one layer pass over a large generated plot onto an E-2 tape (and, with the preview
// off, onto the tapes of the other machines at their own units), with the conversion
// preview off and on (the preview drawing onto a canvas that only counts, so the preview's own work is
// what is measured, not a display driver's), and the primitives per second the records become. The mixed
// board has every common record kind; the plain board only tracks and pads, as most layers are.
// Drawn by the real display driver, the run also reports the emulated instructions per record, the host
// nanoseconds per emulated instruction, and the instructions and driver calls of each kind of canvas call.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drvclient/canvas_testing.h"
#include "ktphoto/preview.h"
#include "ktphoto/records.h"
#include "ktphoto/tape/output.h"

namespace {

using namespace ktphoto;

struct NullLog : tape::ReportLog {
  void write(std::string_view) override {}
};

using drvclient::testing::CountingCanvas;
using drvclient::testing::DriverScreen;

// Passes every call on to the driver's canvas, counting the calls and emulated instructions of each kind.
struct MeteredCanvas : Canvas {
  enum Kind { kSettings, kLine, kArc, kPixel, kFill, kKinds };
  static constexpr std::array<const char*, kKinds> kNames{"settings", "line", "arc", "pixel", "fill"};
  MeteredCanvas(Canvas& c, const machine::Machine& m) : to(c), machine(m) {}
  int width() const override { return to.width(); }
  int height() const override { return to.height(); }
  void enter_graphics() override { to.enter_graphics(); }
  void leave_graphics() override { to.leave_graphics(); }
  void show() override { metered(kFill, [&] { to.show(); }); }  // what a canvas held back goes as fills
  void set_clip(int x0, int y0, int x1, int y1) override {
    metered(kSettings, [&] { to.set_clip(x0, y0, x1, y1); });
  }
  void set_write_mode(int v) override { metered(kSettings, [&] { to.set_write_mode(v); }); }
  void set_line_style(int v) override { metered(kSettings, [&] { to.set_line_style(v); }); }
  void set_line_width(int v) override { metered(kSettings, [&] { to.set_line_width(v); }); }
  void set_color(int v) override { metered(kSettings, [&] { to.set_color(v); }); }
  void line(int x0, int y0, int x1, int y1) override { metered(kLine, [&] { to.line(x0, y0, x1, y1); }); }
  void arc(int xc, int yc, int r, int a0, int a1) override { metered(kArc, [&] { to.arc(xc, yc, r, a0, a1); }); }
  void pixel(int x, int y) override { metered(kPixel, [&] { to.pixel(x, y); }); }
  void fill_rect(int x0, int y0, int x1, int y1) override {
    metered(kFill, [&] { to.fill_rect(x0, y0, x1, y1); });
  }
  template <class F>
  void metered(Kind k, F call) {
    const uint64_t before = machine.instructions_executed();
    call();
    const uint64_t used = machine.instructions_executed() - before;
    ++calls[k];
    instructions[k] += used;
    if (used) ++driver_calls[k];
  }
  Canvas& to;
  const machine::Machine& machine;
  std::array<uint64_t, kKinds> calls{}, driver_calls{}, instructions{};
};

struct ToOutput : Primitives {
  explicit ToOutput(tape::Output& o) : out(o) {}
  void line(int16_t c, int16_t w, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override {
    ++count;
    out.draw_line(c, w, x1, y1, x2, y2);
  }
  void arc(int16_t c, int16_t w, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) override {
    ++count;
    out.draw_arc(c, w, xc, yc, r, a0, a1);
  }
  void flash(int16_t c, int16_t n, int16_t x, int16_t y, int16_t mode) override {
    ++count;
    out.flash(c, n, x, y, mode);
  }
  tape::Output& out;
  long count = 0;
};

enum class Board { mixed, plain, bulk };

tape::Window window_of(Board kind) {
  return kind == Board::bulk ? tape::Window{-30000, -30000, 30000, 30000} : tape::Window{0, 0, 20000, 20000};
}

// Mixed: tracks, pads, filled rectangles, circles and a polygon now and then; plain: three tracks to a pad.
// Over a 20000 × 20000 DBU board. Bulk: the records of zavr-samples --lines (its layer changes left out)
// over 60000 × 60000 DBU: flashes, quarter arcs, rectangles, long diagonal tracks.
std::vector<uint8_t> board(Board kind, int records) {
  std::vector<uint8_t> bytes;
  plot::ByteSink sink(bytes);
  const plot::Record poly =
      plot::PolyBuilder().vertex(0, 0).vertex(500, 0).vertex(500, 500).circle(250, 250, 100).finish();
  for (int i = 0; i < records; ++i) {
    if (kind == Board::bulk) {
      const auto x = static_cast<int16_t>(i * 37 % 60000 - 30000), y = static_cast<int16_t>(i * 91 % 60000 - 30000);
      switch (i % 8) {
        case 0: plot::write_record(sink, plot::make_flash(10, x, y)); break;
        case 1: plot::write_record(sink, plot::make_arc(10, x, y, 200, 0, 90)); break;
        case 2: plot::write_record(sink, plot::make_rect(5, x, y, int16_t(x / 2), int16_t(y / 2))); break;
        case 3: if (i % 4096 == 3) plot::write_record(sink, poly); break;
        default: plot::write_record(sink, plot::make_line(25, x, y, y, x)); break;
      }
      continue;
    }
    const auto x = static_cast<int16_t>((i * 37) % 19000), y = static_cast<int16_t>((i * 53) % 19000);
    if (kind == Board::plain) {
      if (i % 4 == 0) plot::write_record(sink, plot::make_flash(17, x, y));
      else plot::write_record(sink, plot::make_line(12, x, y, int16_t(x + 500), int16_t(y + 200)));
      continue;
    }
    switch (i % 10) {
      case 0: plot::write_record(sink, plot::make_flash(17, x, y)); break;
      case 1: plot::write_record(sink, plot::make_frec(x, y, int16_t(x + 100), int16_t(y + 40))); break;
      case 2: plot::write_record(sink, plot::make_circ(12, x, y, 60)); break;
      case 3:
        plot::write_record(sink, plot::PolyBuilder().vertex(x, y).vertex(x, int16_t(y + 300))
                                     .vertex(int16_t(x + 300), int16_t(y + 300)).vertex(int16_t(x + 300), y).finish());
        break;
      default: plot::write_record(sink, plot::make_line(12, x, y, int16_t(x + 500), int16_t(y + 200))); break;
    }
  }
  sink.flush();
  return bytes;
}

enum class Preview { off, counting, driver };

// A machine with the output unit it counts in, and the command set for Минск.
struct Machine {
  int16_t type = kE2;
  const char* output_unit = "1000";
  int16_t command_set = 0;
};

void layer_pass(benchmark::State& state, Board kind, Preview shown, int records = 100000, Machine machine = {}) {
  const std::vector<uint8_t> bytes = board(kind, records);
  PhotoConfig config;
  config.setting(Setting::plotter_type) = machine.type;
  config.output_unit_text = machine.output_unit;
  config.param(Param::command_set) = machine.command_set;
  set_units_from_texts(config);
  Slide slide = builtin_slide();
  NullLog log;
  CountingCanvas counting;
  std::unique_ptr<DriverScreen> screen;
  std::unique_ptr<MeteredCanvas> metered;
  if (shown == Preview::driver) {
    screen = std::make_unique<DriverScreen>(ZAVR_DATA_DIR);
    metered = std::make_unique<MeteredCanvas>(screen->canvas, screen->m);
  }
  ScreenPreview preview(metered ? static_cast<Canvas&>(*metered) : counting, slide, {});
  const uint64_t instructions_before = screen ? screen->m.instructions_executed() : 0;
  const auto started = std::chrono::steady_clock::now();
  const strokefont::WidthTable widths = strokefont::builtin_width_table();
  const std::filesystem::path tape_path = std::filesystem::temp_directory_path() / "zavr_bench_ktphoto.plo";
  long primitives = 0;
  for (auto _ : state) {
    tape::Output out(config, slide, log, shown == Preview::off ? nullptr : &preview);
    tape::Conversion conv;
    conv.output_name = "BENCH.PLO";
    conv.tape_path = tape_path;
    conv.window = window_of(kind);
    out.open_output(conv);
    ToOutput prims(out);
    plot::ByteSource in(bytes);
    LayerPass pass{config, slide, prims, log, {}, strokefont::builtin_glyphs(), widths, conv.window, 1, false};
    convert_records(pass, in);
    if (out.end_pass()) state.SkipWithError("tape not written");
    primitives += prims.count;
  }
  const double elapsed_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count();
  std::filesystem::remove(tape_path);
  if (screen) {
    const double instructions = double(screen->m.instructions_executed() - instructions_before);
    const double all_records = double(state.iterations()) * records;
    state.counters["instr/record"] = instructions / all_records;
    state.counters["ns/instr"] = elapsed_ns / instructions;
    for (int k = 0; k < MeteredCanvas::kKinds; ++k) {
      const std::string name = MeteredCanvas::kNames[k];
      state.counters[name + " calls/record"] = double(metered->calls[k]) / all_records;
      state.counters[name + " driver calls/record"] = double(metered->driver_calls[k]) / all_records;
      if (metered->driver_calls[k])
        state.counters[name + " instr/driver call"] = double(metered->instructions[k]) / double(metered->driver_calls[k]);
    }
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * records, benchmark::Counter::kIsRate);
  state.counters["primitives/s"] = benchmark::Counter(double(primitives), benchmark::Counter::kIsRate);
}

void BM_LayerPassPreviewOff(benchmark::State& state) { layer_pass(state, Board::mixed, Preview::off); }
void BM_LayerPassPreviewOn(benchmark::State& state) { layer_pass(state, Board::mixed, Preview::counting); }
void BM_LayerPassPlainPreviewOff(benchmark::State& state) { layer_pass(state, Board::plain, Preview::off); }
void BM_LayerPassPlainPreviewOn(benchmark::State& state) { layer_pass(state, Board::plain, Preview::counting); }
// The preview drawn by the real display driver: fewer records, since every primitive is emulated.
void BM_LayerPassPreviewOnDriver(benchmark::State& state) { layer_pass(state, Board::mixed, Preview::driver, 5000); }
void BM_LayerPassPlainPreviewOnDriver(benchmark::State& state) {
  layer_pass(state, Board::plain, Preview::driver, 5000);
}
void BM_LayerPassKpaPreviewOff(benchmark::State& state) {
  layer_pass(state, Board::mixed, Preview::off, 100000, {kKpa1200, "10"});
}
void BM_LayerPassMinskTextPreviewOff(benchmark::State& state) {
  layer_pass(state, Board::mixed, Preview::off, 100000, {kMinsk, "1000"});
}
void BM_LayerPassMinskBinaryPreviewOff(benchmark::State& state) {
  layer_pass(state, Board::mixed, Preview::off, 100000, {kMinsk, "1000", 1});
}
void BM_LayerPassAdmapPreviewOff(benchmark::State& state) {
  layer_pass(state, Board::mixed, Preview::off, 100000, {kAdmap, "2500"});
}
void BM_LayerPassBulkPreviewOnDriver(benchmark::State& state) { layer_pass(state, Board::bulk, Preview::driver, 5000); }
BENCHMARK(BM_LayerPassPreviewOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassKpaPreviewOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassMinskTextPreviewOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassMinskBinaryPreviewOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassAdmapPreviewOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassPreviewOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassPlainPreviewOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassPlainPreviewOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassPreviewOnDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassPlainPreviewOnDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerPassBulkPreviewOnDriver)->Unit(benchmark::kMillisecond);

}  // namespace

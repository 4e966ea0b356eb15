// Tapes of 100 MB read back into the Gerber film writer: commands (machine events) per second, with a
// target of 5 million, and the growth of the peak memory, which must stay flat however long the tape.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "gerber/gerber.h"
#include "ktphoto/tape/exposure.h"

namespace {

using tape::TapeModel;

constexpr size_t kTapeBytes = 100u << 20;

std::string even(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(__builtin_parity(static_cast<unsigned>(c & 0x7F)) ? c | 0x80 : c);
  return out;
}

// Leader, a body that can follow itself, trailer: strokes, flashes and aperture changes of each family.
struct Tape {
  std::string head, body, tail;
};

Tape tape_of(TapeModel model) {
  switch (model) {
    case TapeModel::emma2:
      return {"", "R0000M00L05X00100Y00200S22\r\nL07X00300S12\r\nL03S22\r\nM01X00500Y00600S22\r\n", "R6000\r\n"};
    case TapeModel::e2:
      return {std::string(30, '\0') + even("R5B") + std::string(1, '\0') +
                  even("\r\n\r\n\r\n00000/00000\r\n00000/00000\r\nNO\r\nR5D1     \r\n"),
              even("R0004M00L05X00100Y00200S72\r\nL07X00300S12\r\nL03S22\r\nM01X00500Y00600S22\r\n"),
              even("R6000\r\n")};
    case TapeModel::e30:
      return {std::string(15, '\0') + even("%\r\nC B\r\n"),
              even(" R004 I00 S7 X001000 Y002000\r\n S5 X003000\r\n I01 S1 X005000 Y006000\r\n"), even("$\r\n")};
    case TapeModel::kpa1200:
      // CR Щ100 LF, then CR Щ1020:100Э200 LF CR Щ:300Э200 LF CR Щ2020:500Э600 LF CR Щ40 LF in the tape code.
      return {std::string(40, '\0') + "\x02\x05\x1D\x0D\x0D\x08",
              "\x02\x05\x1D\x0D\x19\x0D\x0E\x1D\x0D\x0D\x16\x19\x0D\x0D\x08\x02\x05\x0E\x10\x0D\x0D\x16\x19\x0D\x0D\x08"
              "\x02\x05\x19\x0D\x19\x0D\x0E\x01\x0D\x0D\x16\x15\x0D\x0D\x08\x02\x05\x0A\x0D\x08",
              "\x02\x05\x19\x0D\x0E\x0D\x16\x0D\x08\x02\x14\x08"};
    case TapeModel::minsk:
      // Binary records: positioning 1000 +X+Y, aperture up by 3, flash, exposing 2000 +X, back -X -Y.
      return {std::string(300, '\x80'),
              "\x80\x80\x01\x80\x80\x80\x91\x10\x80\x80\x80"
              "\x80\x80\x04\x85\x80\x80\x1A\x10\x0B\x80\x80"
              "\x04\x80\x80\x80\x9B\x10\x8F\x80\x80"
              "\x80\x80\x02\x80\x80\x80\x9B\x98\x10\x91\x80\x80"
              "\x80\x80\x83\x80\x80\x80\x94\x10\x07\x80\x80"
              "\x80\x80\x01\x80\x80\x80\x16\x10\x07\x80\x80"
              "\x80\x80\x04\x85\x80\x80\x19\x10\x08\x80\x80",
              "\x80\x80\x80\x80\x1F\x80\x80"};
    case TapeModel::admap: {
      std::string odd;
      for (char c : std::string_view("T:1,1, T:1.5,1,\r\n\r\n(N:3)\r\n\r\nN:2,2.5,\r\n\r\n"))
        odd += static_cast<char>(__builtin_parity(static_cast<unsigned>(c)) ? c : c | 0x80);
      std::string head(20, '\0');
      for (char c : std::string_view("\r\n\r\n:10,20,\r\n\r\n"))
        head += static_cast<char>(__builtin_parity(static_cast<unsigned>(c)) ? c : c | 0x80);
      return {head, odd, "\xD6"};
    }
  }
  return {};
}

// The tape file, written block by block so that making it takes no more memory than reading it.
std::FILE* make_tape(TapeModel model) {
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  const Tape t = tape_of(model);
  std::string block;
  while (block.size() < (1u << 20)) block += t.body;
  std::fwrite(t.head.data(), 1, t.head.size(), f);
  for (size_t written = 0; written < kTapeBytes; written += block.size()) std::fwrite(block.data(), 1, block.size(), f);
  std::fwrite(t.tail.data(), 1, t.tail.size(), f);
  std::fflush(f);
  return f;
}

long peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Count : tape::TapeSink {
  void event(const tape::TapeEvent&) override { ++commands; }
  long commands = 0;
};

void BM_TapeToGerber(benchmark::State& state) {
  const auto model = static_cast<TapeModel>(state.range(0));
  std::FILE* f = make_tape(model);
  std::FILE* out = std::fopen("/dev/null", "wb");
  if (!f || !out) return state.SkipWithError("no temporary file");
  ktphoto::PhotoConfig config;
  ktphoto::Slide slide = ktphoto::builtin_slide();
  const long before = peak_kb();
  long commands = 0;
  for (auto _ : state) {
    std::rewind(f);
    tape::TapeBytes bytes(f);
    gerber::GerberWriter gerber({"Other,Film", false, "bench", "", "BENCH"}, [out](std::string_view b) {
      std::fwrite(b.data(), 1, b.size(), out);
    });
    tape::BoardSink film(slide, tape::exposure_units(model, config, {}), false, 0, {0, 0},
                         [&gerber](const artwork::Items& part) { gerber.add(part); });
    Count count;
    tape::BothSinks both(film, count);
    tape::ReadOptions options;
    options.model = model;
    const tape::ReadResult r = tape::read_tape(bytes, options, both);
    if (r.error) state.SkipWithError(r.error->c_str());
    film.finish();
    gerber.finish();
    commands += count.commands;
  }
  state.counters["commands/s"] = benchmark::Counter(double(commands), benchmark::Counter::kIsRate);
  state.counters["peak_growth_MB"] = double(peak_kb() - before) / 1024;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTapeBytes));
  state.SetLabel(std::string(tape::model_name(model)) + ", target 5M commands/s, flat memory");
  std::fclose(out);
  std::fclose(f);
}
BENCHMARK(BM_TapeToGerber)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

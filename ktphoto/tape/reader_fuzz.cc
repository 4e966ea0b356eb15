// Feeds arbitrary bytes to one family's tape reader (TAPE_MODEL, set per target): the first byte picks
// how the coordinate mode is found (from the tape's end, absolute, incremental), the rest is the tape.
// Every event must come from a byte of the tape, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ktphoto/tape/reader.h"

namespace {

struct Check : tape::TapeSink {
  explicit Check(size_t s) : size(s) {}
  void event(const tape::TapeEvent& e) override {
    if (e.offset >= size || e.offset < last) std::abort();
    last = e.offset;
    stats.event(e);
  }
  size_t size;
  uint64_t last = 0;
  tape::TapeStatistics stats;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  tape::ReadOptions options;
  options.model = tape::TapeModel::TAPE_MODEL;
  if (data[0] % 3 != 0) options.incremental = data[0] % 3 == 2;
  options.second_lens_first_mask = static_cast<int16_t>(data[0] >> 2);
  tape::TapeBytes bytes({reinterpret_cast<const char*>(data + 1), size - 1});
  Check check(size - 1);
  (void)tape::read_tape(bytes, options, check);
  (void)check.stats.line(10);
  tape::TapeBytes again({reinterpret_cast<const char*>(data + 1), size - 1});
  (void)tape::detect_model(again);
  return 0;
}

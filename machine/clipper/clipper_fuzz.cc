// Fuzz target: any word stream on the Clipper board's port, replies read back now and then.
#include <cstddef>
#include <cstdint>

#include "machine/clipper/clipper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clipper::Clipper board(clipper::Config{0x0300, 64, 48});
  board.set_log({});
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint16_t word = uint16_t(data[i] | data[i + 1] << 8);
    board.write_word(word);
    if (word == 0x5F) board.read_word();
  }
  return 0;
}

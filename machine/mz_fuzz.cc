// Feeds arbitrary bytes to the MZ loader: every header field and relocation entry is outside input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/dos_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  machine::Machine m;
  std::string error;
  (void)machine::load_mz(m, std::span<const uint8_t>(data, size), "C:\\FUZZ.EXE", " tail", &error);
  return 0;
}

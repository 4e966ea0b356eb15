// Feeds arbitrary bytes to the Excellon reader, and what it reads to the plot maker.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gerberin/board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  gerberin::Error error;
  std::optional<gerberin::Drill> drill = gerberin::read_excellon(bytes, &error);
  if (!drill) return 0;
  std::vector<gerberin::Input> inputs;
  inputs.push_back({"fuzz.drl", std::move(*drill)});
  std::string reason;
  (void)gerberin::import_board(inputs, {}, &reason);
  return 0;
}

// Feeds arbitrary bytes to the board reader and writes every layer's Gerber text and the drill file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "artwork/artwork.h"
#include "gerber/gerber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const artwork::Settings settings;
  plot::ByteSource in({data, size});
  std::string error;
  const std::optional<artwork::Board> board = artwork::read_board(in, settings, &error);
  if (!board) return 0;
  for (const artwork::Layer& l : board->layers) {
    const std::string text = gerber::layer_file(l, "1.0.0");
    if (!text.ends_with("M02*\n")) std::abort();
  }
  (void)gerber::drill_file(gerber::collect_drills(*board));
  return 0;
}

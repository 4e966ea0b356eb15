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
    const std::string text = gerber::layer_file(l, {});
    if (!text.ends_with("M02*\n")) std::abort();
  }
  const gerber::Drills drills = gerber::collect_drills(*board, gerber::layer_roles(*board, {}), 0.8);
  for (const bool plated : {true, false}) (void)gerber::drill_file(drills, plated, 2, {});
  return 0;
}

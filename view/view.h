// The board as a picture (cairo): the chosen layers of the layer table, each in its own colour, on a dark
// background, covering exactly the plot window with Y up. Strokes and arcs are round-ended lines of their
// width, flashes round or square of their aperture's size, regions filled with their cut-outs and round
// holes left open (even-odd, as the polygon fill of the photoplotter conversion). In pixels no line is
// drawn thinner than one pixel, so that hairlines stay in sight.
//
//   std::vector<size_t> all = view::all_layers(board);
//   picture::Image img = *view::draw_image(board, all, 300, &error);   // pixels for a look or a test
//   std::string png = *view::png_file(board, all, 300, &error);        // the bytes of a PNG file
//   std::string svg = *view::svg_file(board, all, &error);             // an SVG drawing in millimetres
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "artwork/artwork.h"
#include "machine/picture/picture.h"

namespace view {

inline constexpr uint32_t kBackground = 0x101418;  // 0xRRGGBB

// The colour of the layer at `index` of the layer table: bright (one channel at full strength), and
// apart from its neighbours' colours however many layers there are.
uint32_t layer_colour(std::size_t index);

// The indexes of every layer, in table order.
std::vector<std::size_t> all_layers(const artwork::Board& board);

struct PixelSize {
  int width = 0, height = 0;
};

// The picture's size at `dpi`: the window in inches times dpi, rounded, at least one pixel each way.
// nullopt with a message for an empty window or a picture too large to hold.
std::optional<PixelSize> pixel_size(const artwork::Board& board, double dpi, std::string* error);

// The layers at `layers` (indexes into board.layers, drawn in that order) as pixels at `dpi`.
std::optional<picture::Image> draw_image(const artwork::Board& board, const std::vector<std::size_t>& layers,
                                         double dpi, std::string* error);

// The same picture as the bytes of a PNG file.
std::optional<std::string> png_file(const artwork::Board& board, const std::vector<std::size_t>& layers,
                                    double dpi, std::string* error);

// The layers as an SVG drawing whose user unit is the millimetre (width="..mm", viewBox in mm).
std::optional<std::string> svg_file(const artwork::Board& board, const std::vector<std::size_t>& layers,
                                    std::string* error);

}  // namespace view

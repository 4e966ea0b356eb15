// The board as a picture, as a board maker's viewer shows it: the chosen layers, each in the colour of
// its kind and translucent enough that what lies under it shows (a layer alone opaque), laid from the
// bottom up (bottom silk, mask and paste, bottom copper, inner copper, top copper, top paste, mask and
// silk, other layers, the outline, the drilling) on a dark background, covering exactly the plot window
// with Y up. Strokes and arcs are round-ended lines of their width, flashes round or square of their
// aperture's size, regions filled even-odd with their cut-outs and round holes left open. A layer's
// items make one shape before it is laid on what is under it, so that a layer is equally opaque
// wherever it is drawn. In pixels no line is drawn thinner than one pixel, so that hairlines stay in
// sight.
//
// The items come from a Feed a part at a time (a board in memory, or a plot read anew for each layer),
// so that a PNG takes its pixels and little more and an SVG is written as it is drawn. The pixels are
// drawn in bands of rows by several threads (ZAVR_VIEW_THREADS, else one a core up to 8); a pixel's
// colour depends neither on the bands nor on the number of threads.
//
//   std::vector<size_t> all = view::all_layers(board);
//   picture::Image img = *view::draw_image(board, all, 300, &error);   // pixels for a look or a test
//   std::string png = *view::png_file(board, all, 300, &error);        // the bytes of a PNG file
//   view::write_svg(board, view::board_feed(board), all, write, &error);   // an SVG drawing in millimetres
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/artwork.h"
#include "machine/picture/picture.h"

namespace view {

inline constexpr uint32_t kBackground = 0x101418;  // 0xRRGGBB

// The items of a layer, or a part of them.
struct Shapes {
  std::span<const artwork::Stroke> strokes;
  std::span<const artwork::Arc> arcs;
  std::span<const artwork::Flash> flashes;
  std::span<const artwork::Region> regions;
};
template <typename Items>  // artwork::Layer or artwork::Items
Shapes shapes_of(const Items& it) {
  return {it.strokes, it.arcs, it.flashes, it.regions};
}

// Hands the items of layer `index` to `take`, in one part or more; false, with a message, when they
// cannot be had.
using Take = std::function<void(const Shapes& part)>;
using Feed = std::function<bool(std::size_t index, const Take& take, std::string* error)>;

// The items of a board in memory (which must outlive the feed).
Feed board_feed(const artwork::Board& board);

// A layer's colour (0xRRGGBB) and how opaque it is laid (0 to 255).
struct Look {
  uint32_t colour = 0;
  int alpha = 255;
};

// The look of the layer at `index` of the board's layer table, by its kind; a layer of no known kind
// takes layer_colour(index).
Look layer_look(const artwork::Board& board, std::size_t index);

// A bright colour for the layer at `index` (one channel at full strength), apart from its neighbours'.
uint32_t layer_colour(std::size_t index);

// The colour of a pixel that a layer of `look` covers wholly, over `under`: each channel
// round((c * alpha + u * (255 - alpha)) / 255).
uint32_t shown_colour(Look look, uint32_t under = kBackground);

// The indexes of every layer, in table order.
std::vector<std::size_t> all_layers(const artwork::Board& board);

// `layers` in the order they are laid, the bottom first; layers of one kind keep the table's order,
// inner copper layers the reverse of it (the last in the table lies deepest).
std::vector<std::size_t> drawing_order(const artwork::Board& board, std::vector<std::size_t> layers);

struct PixelSize {
  int width = 0, height = 0;
};

// The size of the board's part of the picture at `dpi`: the window in inches times dpi, rounded, at
// least one pixel each way. nullopt with a message for an empty window or a picture too large to hold.
std::optional<PixelSize> pixel_size(const artwork::Board& board, double dpi, std::string* error);

struct Drawing {
  bool legend = false;  // a strip below the board with each layer's colour and name, the top layer first
  int threads = 0;      // 0: ZAVR_VIEW_THREADS, else one a core up to 8
  int band_rows = 64;   // the rows of one band of the drawing
};

// The layers at `layers` (indexes into the layer table of `frame`, whose window and names are used)
// as pixels at `dpi`, their items from `feed`.
std::optional<picture::Image> draw_image(const artwork::Board& frame, const Feed& feed,
                                         const std::vector<std::size_t>& layers, double dpi, std::string* error,
                                         const Drawing& drawing = {});
std::optional<picture::Image> draw_image(const artwork::Board& board, const std::vector<std::size_t>& layers,
                                         double dpi, std::string* error);

// Where the bytes of a file go, a part at a time; false when they could not be written.
using Write = std::function<bool(std::string_view bytes)>;

// The same picture as a PNG file.
bool write_png(const artwork::Board& frame, const Feed& feed, const std::vector<std::size_t>& layers, double dpi,
               const Drawing& drawing, const Write& write, std::string* error);
std::optional<std::string> png_file(const artwork::Board& board, const std::vector<std::size_t>& layers,
                                    double dpi, std::string* error);

// The layers as an SVG drawing whose user unit is the millimetre (width="..mm", viewBox in mm), each
// layer a group an SVG editor shows as a layer of the layer's name.
bool write_svg(const artwork::Board& frame, const Feed& feed, const std::vector<std::size_t>& layers,
               const Write& write, std::string* error);
std::optional<std::string> svg_file(const artwork::Board& board, const std::vector<std::size_t>& layers,
                                    std::string* error);

}  // namespace view

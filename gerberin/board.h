// A set of Gerber and Excellon files made into one plot: a layer per file, one pen per layer, the holes on
// DRILL layers, the window from the files' extents. Round-aperture strokes become LINE records, their arcs
// ARCP (or CIRC for a whole circle) records, flashes the slide can make FLASH records; everything else
// (regions, other shapes, strokes too wide for a LINE, and whatever clear polarity cuts into) becomes POLY
// records cut into pieces that KTPHOTO's polygon fill takes (126 edges, 100 cut-outs, 97 levels of
// horizontal edges each).
//
// The DBU: the given one, else the finest (in hundredths of a micrometre, no finer than the files'
// resolution) at which the board fits the -30000..30000 field and every slot fits a LINE's width byte;
// never coarser than kCoarsestUnit.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gerberin/gerberin.h"
#include "ktphoto/slide.h"

namespace gerberin {

constexpr double kCoarsestUnit = 25.4;  // micrometres a DBU: a thousandth of an inch
constexpr int kField = 30000;

struct Input {
  std::string file;  // the name given, for the layer name and the messages
  std::variant<Image, Drill> content;
};

struct Options {
  std::optional<double> unit;            // micrometres a DBU
  std::optional<ktphoto::Slide> slide;   // match the apertures to this slide; unset: make one
};

struct Imported {
  std::vector<uint8_t> plot;
  ktphoto::Slide slide;  // the slide made (when none was given), in file order
  double unit = 0;       // micrometres a DBU
  Point origin;          // millimetres of the files at DBU (0, 0)
  std::vector<std::string> report;  // lines without line ends
};

// The layer name of a file: from its %TF.FileFunction, else from its file name; at most six characters.
std::string layer_name(const std::string& file_function, const std::string& file);

// Unset with the reason when the board does not fit (its size and the largest that would).
std::optional<Imported> import_board(const std::vector<Input>& inputs, const Options& options, std::string* error);

}  // namespace gerberin

// The board as a board maker takes it: one Gerber X2 file (RS-274X with X2 attributes) per layer and an
// Excellon file of the holes.
//
// Gerber crib: %FSLAX46Y46*% and %MOMM*% (coordinates in nanometres, leading zeros left out), an
// aperture table (%ADDnnC,d*% round, %ADDnnR,wXh*% square), D02 moves, D01 draws, D03 flashes, G01 lines,
// G02/G03 arcs (clockwise / counter-clockwise, I J the centre's offset from the start) after G75, and
// regions between G36 and G37. A region's contour must be simple; a region with holes is written as
// pieces without holes that meet along vertical cuts, so that no clear polarity (which would also clear
// tracks) is needed.
//
// Excellon crib: M48, METRIC, a tool table "TnC<diameter>", "%", then per tool its holes "X..Y.." and
// routed slots "X..Y..G85X..Y..", M30. Coordinates with a decimal point, in millimetres.
#pragma once

#include <string>
#include <vector>

#include "artwork/artwork.h"

namespace gerber {

// "%TF.FileFunction" of a layer, told from its name where it can be (COMP/TOP, SOLD/BOT, SILK, MASK,
// PASTE), else "Other,<name>".
std::string file_function(const artwork::Layer& layer);

// A whole Gerber file of one layer. `software_version` goes into %TF.GenerationSoftware.
std::string layer_file(const artwork::Layer& layer, const std::string& software_version);

struct Hole {
  artwork::Point at;
  double diameter = 0;
};
struct Slot {
  artwork::Point from, to;
  double diameter = 0;
};
struct Drills {
  std::vector<Hole> holes;
  std::vector<Slot> slots;
  std::vector<std::string> notes;  // records of the drill layer that make no hole, one line each
  bool empty() const { return holes.empty() && slots.empty(); }
};

// The holes of a board: every item of a layer whose name begins with DRILL (flashes and circles as holes
// of their diameter, strokes as routed slots), and the flashes of drill or pad-with-drill apertures on
// the other layers. A hole at the same place with the same diameter is drilled once.
Drills collect_drills(const artwork::Board& board);

// The whole Excellon file.
std::string drill_file(const Drills& drills);

// Whether a layer gets a Gerber file: not the drill layer, and not a layer with nothing to draw beyond
// drill flashes (which go to the drill file).
bool has_gerber(const artwork::Layer& layer);

// The file name of a layer (without ".gbr"): its name in UTF-8 with Latin letters, digits, "-", "_" and
// every non-ASCII character kept and anything else (a separator, a dot, a blank) made "_"; "LAYER<index>"
// for an empty name. Never a path.
std::string layer_file_name(const std::string& cp866_name, int index);

}  // namespace gerber

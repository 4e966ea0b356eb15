// The board as a board maker takes it: one Gerber X2 file (RS-274X with X2 attributes) per layer, and
// Excellon files of the plated and of the non-plated holes.
//
// Gerber crib: %FSLAX46Y46*% and %MOMM*% (coordinates in nanometres, leading zeros left out), an
// aperture table (%ADDnnC,d*% round, %ADDnnR,wXh*% square), D02 moves, D01 draws, D03 flashes, G01 lines,
// G02/G03 arcs (clockwise / counter-clockwise, I J the centre's offset from the start) after G75, and
// regions between G36 and G37. A region's contour must be simple; a region with holes is written as
// pieces without holes that meet along vertical cuts (a round hole's cut through its centre leaves a
// half arc in each piece), so that no clear polarity (which would also clear tracks) is needed.
//
// Excellon crib: M48, comment attributes ("; #@! TF.FileFunction,Plated,1,2,PTH"), METRIC, a tool table
// "TnC<diameter>", "%", then per tool its holes "X..Y.." and routed slots "X..Y..G85X..Y..", M30.
// Coordinates with a decimal point, in millimetres to three decimals. Plated and non-plated holes go to
// two files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/artwork.h"
#include "gerber/layers.h"

namespace gerber {

// The header attributes of a Gerber file.
struct FileAttributes {
  std::string function = "Other,layer";  // %TF.FileFunction
  bool negative = false;                  // the image is the openings, as a solder mask's
  std::string software_version = "1.0.0";
  std::string creation_date;  // ISO 8601; left out when empty
  std::string job;            // %TF.SameCoordinates: the files of one board share it
};

struct ApertureKey;
class ApertureTable;

// A Gerber file written as the items come, handed to `sink` in pieces of some 64 KB; apertures are
// defined where first used. Flashes of drill-only apertures are left to the drill files.
class GerberWriter {
 public:
  GerberWriter(const FileAttributes& attributes, std::function<void(std::string_view)> sink);
  ~GerberWriter();
  void add(const artwork::Items& items);
  void finish();

 private:
  static constexpr size_t kChunk = 64 * 1024;
  void select(const ApertureKey& k);
  std::function<void(std::string_view)> sink_;
  std::unique_ptr<ApertureTable> apertures_;
  std::string out_;
  int current_ = -1;
};

// A whole Gerber file of one layer.
std::string layer_file(const artwork::Layer& layer, const FileAttributes& attributes);

// Holes and slots in micrometres, each with its tool (an index into Drills::diameters): twelve and
// twenty bytes, so that a board of nothing but holes stays within twice its plot.
struct Hole {
  int32_t x = 0, y = 0;
  uint32_t tool : 31 = 0;
  uint32_t plated : 1 = 0;
  artwork::Point at() const { return {x / 1000.0, y / 1000.0}; }
};
struct Slot {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t tool : 31 = 0;
  uint32_t plated : 1 = 0;
  artwork::Point from() const { return {x1 / 1000.0, y1 / 1000.0}; }
  artwork::Point to() const { return {x2 / 1000.0, y2 / 1000.0}; }
};
struct Drills {
  std::vector<double> diameters;  // millimetres, by tool
  std::vector<Hole> holes;
  std::vector<Slot> slots;
  artwork::Layer drawing;          // what the drill layer draws besides holes and slots
  std::vector<std::string> notes;  // what makes no hole, and pads with drill that have none, one line each
  bool empty() const { return holes.empty() && slots.empty(); }
  double diameter(const Hole& h) const { return diameters[h.tool]; }
  double diameter(const Slot& s) const { return diameters[s.tool]; }
};

using Place = std::pair<int32_t, int32_t>;  // micrometres

// Gathers the holes as the records come: see collect_drills.
class DrillCollector {
 public:
  // A record's items on a layer of the given role (`layer_name` in UTF-8, for the notes); what the drill
  // layer draws besides holes and slots is appended to `drawing`.
  void add(const Role& role, const std::string& layer_name, const artwork::Items& items, artwork::Items& drawing);
  Drills finish(std::optional<double> pad_drill);

 private:
  uint32_t tool(Drills& d, double diameter);
  void hole(Drills& d, artwork::Point at, double diameter);
  Drills d_;
  std::map<long long, uint32_t> tools_;  // micrometres of diameter to tool
  std::vector<Place> pads_;              // copper pads
  std::vector<bool> with_drill_;         // which of them are pads with drill
  std::map<std::string, size_t> narrow_;  // lines too narrow for a slot, by drill layer
  std::set<std::string> drawn_;           // drill layers that draw more than holes and slots
};

// The holes of a board: on the drill layer (by `roles`), flashes and circles are holes of their size and
// LINE records routed slots of their width; flashes of drill apertures on any layer are holes. A
// pad-with-drill flash on copper where no hole is gets one of `pad_drill` millimetres when that is set, else it is
// listed in the notes. A hole is plated when a copper pad lies under it (a slot: under one of its ends).
// A hole at the same place with the same diameter is drilled once.
Drills collect_drills(const artwork::Board& board, const std::vector<Role>& roles, std::optional<double> pad_drill);

// The Excellon file of the plated or of the non-plated holes and slots, with the drill-file attributes,
// handed to `sink` in pieces; `copper_layers` is the count of copper layers the holes run through.
// Tools are numbered in order of first use in the file, holes before slots.
void write_drill_file(const Drills& drills, bool plated, int copper_layers, const FileAttributes& attributes,
                      const std::function<void(std::string_view)>& sink);
// The same as a whole.
std::string drill_file(const Drills& drills, bool plated, int copper_layers, const FileAttributes& attributes);

// Whether a layer other than the drill layer gets a Gerber file: not when it has nothing to draw beyond
// drill flashes (which go to the drill files).
bool has_gerber(const artwork::Layer& layer);
bool has_gerber(const artwork::Items& items);  // the same of one record's items

// The file name of a layer (without ".gbr"): its name in UTF-8 with Latin letters, digits, "-", "_" and
// every non-ASCII character kept and anything else (a separator, a dot, a blank) made "_"; "LAYER<index>"
// for an empty name. Never a path.
std::string layer_file_name(const std::string& cp866_name, int index);

}  // namespace gerber

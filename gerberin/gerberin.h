// Gerber (RS-274X, with or without X2 attributes) and Excellon drill files read into plain geometry, in
// millimetres with Y up, every object in file order with its polarity. Apertures are kept as the file
// defines them (standard shapes, or the evaluated primitives of an aperture macro); what a draw or a flash
// covers is turned into outlines by gerberin/outline.h.
//
// What is read: %FS, %MO, %AD (C, R, O, P and macros), %AM (primitives 1, 4, 5, 7, 20, 21, and the old
// 2 and 22; variables and expressions), D01/D02/D03 and the Dnn selection (also after G54), G01/G02/G03
// with G75 or G74, regions G36/G37, %LP, %LM/%LR/%LS, %SR, %AB, the X2 attributes (%TF.FileFunction
// names the layer; %TA/%TO/%TD and the others are read and ignored), G70/G71, G90/G91, %IP, %AS, %IN,
// %LN, %OF and %SF at their defaults, M00/M01/M02 and G04 comments. Blocks and step and repeat are laid
// out in full, a block turned with the transform in force where it is flashed. Excellon: the header
// (METRIC/INCH with LZ/TZ, the tool table), T-codes, holes, G85 slots and routed slots (G00, G01
// between M15 and M16).
//
// A file that cannot be read gives an error with its line and the reason; nothing of it is kept.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gerberin {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// A macro primitive with its expressions evaluated: `code` as in the file (1 circle, 4 outline, 5 polygon,
// 7 thermal, 20 vector line, 21 centre line, 22 lower-left line; 2 is read as 20), the exposure (on adds,
// off takes away), the modifiers in file order (for 4: the count, then the points), rotation last.
struct Primitive {
  int code = 0;
  bool exposure = true;
  std::vector<double> values;
  double rotation = 0;  // degrees counter-clockwise about the macro's origin
};

struct Aperture {
  enum class Shape { none, circle, rectangle, obround, polygon, macro, block };
  Shape shape = Shape::none;  // none: a D-code that was never defined
  double x = 0, y = 0;        // circle: diameter; rectangle, obround: sides; polygon: outer diameter
  int vertices = 0;           // polygon
  double rotation = 0;        // polygon, degrees
  double hole = 0;            // a round hole in the middle, 0 when none
  std::string macro;          // its macro's name (macro)
  std::vector<Primitive> primitives;  // macro
  int block = -1;                     // block: index into Image::blocks
};

enum class Polarity : unsigned char { dark, clear };

// %LM, %LR, %LS in force when an object is made: mirrored first, then rotated, then scaled.
struct Transform {
  bool mirror_x = false, mirror_y = false;  // X mirrored: x becomes -x
  double rotation = 0;                      // degrees counter-clockwise
  double scale = 1;
  bool identity() const { return !mirror_x && !mirror_y && rotation == 0 && scale == 1; }
  Point apply(Point p) const;
};

// A piece of a region contour, from the previous point to `to`: straight, or an arc about `centre`.
struct Segment {
  Point to;
  bool arc = false;
  bool ccw = false;
  Point centre;
};
struct Contour {
  Point start;
  std::vector<Segment> segments;  // the last one ends at `start` (a region contour is closed)
};

struct Object {
  enum class Kind : unsigned char { flash, line, arc, region };
  Kind kind = Kind::flash;
  Polarity polarity = Polarity::dark;
  int aperture = -1;  // index into Image::apertures (flash, line, arc)
  Transform transform;
  Point from, to;     // a flash is at `to`; a line or an arc runs from `from` to `to`
  Point centre;       // arc; a whole circle when from == to
  bool ccw = false;   // arc
  int region = -1;    // region: index into Image::regions
};

struct Block {
  std::vector<Object> objects;
};

struct Image {
  std::string file_function;  // the value of %TF.FileFunction, "" when the file has none
  double resolution = 0;      // millimetres of the last digit of the coordinate format
  std::vector<Aperture> apertures;  // by D-code (10 and up are the file's)
  std::vector<Object> objects;
  std::vector<std::vector<Contour>> regions;  // the contours of each region
  std::vector<Block> blocks;
  long statements = 0;  // data blocks read, for the benchmark
};

struct Hole {
  Point at;
  double diameter = 0;
};
struct Slot {
  Point from, to;
  double diameter = 0;
};
struct Drill {
  double resolution = 0;
  std::vector<Hole> holes;
  std::vector<Slot> slots;
};

struct Error {
  int line = 0;
  std::string reason;
};

// Whether a file's bytes look like an Excellon file (M48 or a drill header first) rather than Gerber.
bool is_excellon(std::string_view bytes);

std::optional<Image> read_gerber(std::string_view bytes, Error* error);
std::optional<Drill> read_excellon(std::string_view bytes, Error* error);

}  // namespace gerberin

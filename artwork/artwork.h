// A plot as the board it makes: for every layer of the layer table, what the photoplotter would expose,
// in millimetres with Y up: round-ended strokes, arcs, flashes of the slide's apertures and filled
// regions (filled rectangles and polygon fills with their cut-outs and circle holes), texts as strokes of
// the stroke font. The picture (zavr-view) and the Gerber and drill files (zavr-gerber) are drawn from it.
//
// Coordinates act as in KTPHOTO: relative to the plot window's lower left corner, moved by the field
// shift, in micrometres of `input_unit` per DBU, times the scale. A record belongs to every layer whose
// pen is the record's pen; records outside the window are left out, as KTPHOTO leaves them out.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/output_file.h"
#include "dos/path.h"
#include "ktphoto/config.h"
#include "ktphoto/slide.h"
#include "plot/plot.h"
#include "strokefont/strokefont.h"

namespace artwork {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Stroke {
  Point a, b;
  double width = 0;  // a round-ended line of this width
  bool line = false;  // a LINE record's, not part of a text, a rectangle, an outline or a lattice
};

// Counter-clockwise from `start` to `end` (degrees, 0 <= start < 360, start < end <= start + 360); a full
// circle runs from start to start + 360.
struct Arc {
  Point centre;
  double radius = 0;
  double start = 0, end = 360;
  double width = 0;
  bool full() const { return end - start >= 360; }
  Point at(double degrees) const;
};

enum class Shape { round, square };

struct Flash {
  Point at;
  int aperture = 0;  // its number on the slide
  Shape shape = Shape::round;
  double size_x = 0, size_y = 0;
  ktphoto::ApertureKind kind = ktphoto::kPad;
};

struct Circle {
  Point centre;
  double radius = 0;
};

// A filled area: contours[0] is the outer contour, running counter-clockwise, the others are its holes,
// running clockwise; circles are round holes. Contours are closed (the last point joins the first),
// simple, and neither cross nor touch each other; every hole lies inside the outer contour. A polygon's
// exposed area (area.h) is one or more of these; drawn even-odd or by winding, a region shows the same.
struct Region {
  std::vector<std::vector<Point>> contours;
  std::vector<Circle> holes;
};

struct Layer {
  std::string name;  // cp866, as the layer table has it
  int pen = 1;
  int number = 0;  // the layer number byte
  std::vector<Stroke> strokes;
  std::vector<Arc> arcs;
  std::vector<Flash> flashes;
  std::vector<Region> regions;

  bool is_drill() const { return name.rfind("DRILL", 0) == 0; }
  bool empty() const { return strokes.empty() && arcs.empty() && flashes.empty() && regions.empty(); }
};

struct Board {
  std::vector<Layer> layers;  // in the order of the layer table
  double width = 0, height = 0;  // the window in millimetres
  std::vector<std::string> notes;  // what was left out or drawn by a rule, one line each ("\n"-ended, UTF-8)
};

// What one record adds to the layers of its pen.
struct Items {
  std::vector<Stroke> strokes;
  std::vector<Arc> arcs;
  std::vector<Flash> flashes;
  std::vector<Region> regions;
};

struct Settings {
  ktphoto::PhotoConfig config;
  ktphoto::Slide slide = ktphoto::builtin_slide();
  double scale = 1.0;
  strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
  strokefont::WidthTable widths = strokefont::builtin_width_table();
};

// The configuration and slide as KTPHOTO finds them ("KTPHOTO.CFP" and "KTPHOTO.SLD" in the current
// directory, then in EXE4, else the defaults), the fonts from EXE4 or the built-in ones. A file that
// is there but cannot be used (a directory, a device, too large) is an error, not the defaults.
std::optional<Settings> find_settings(std::string* error);

// Reads a plot record by record, so that a program can draw a large plot without holding it whole.
class BoardReader {
 public:
  BoardReader(plot::ByteSource& in, const Settings& settings);
  ~BoardReader();
  // The header and the layer table: the board with its layers still empty. nullopt with a message when
  // it is not a plot.
  std::optional<Board> start(std::string* error);
  // The items of the next record and its pen. False at the end (with `error` cleared) or when the plot
  // cannot be read on (with a message).
  bool next(Items& items, int& pen, std::string* error);
  // The notes so far; the last ones are made at the end.
  std::vector<std::string> take_notes();
  // Only records of this pen are turned into items (0: every pen, -1: none; the others are still read).
  void only(int pen);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads a whole plot. nullopt with a message when it is not a plot or cannot be read to its end.
std::optional<Board> read_board(plot::ByteSource& in, const Settings& settings, std::string* error);

// Reads a plot a record at a time, holding no more than one record's items: `frame` gets the window and
// the layer table (layers without items), and `take` what each record of pen `pen` adds (of every pen
// when `pen` is 0, of none when it is -1), also when that is nothing; the notes of those records go into
// frame.notes as they arise.
bool read_items(plot::ByteSource& in, const Settings& settings, int pen, Board& frame,
                const std::function<void(int pen, const Items& items)>& take, std::string* error);

// A plot file (a DOS name) opened for reading; an empty File with a message when it cannot be opened.
dos::File open_plot(const std::string& plot_name, std::string* error);

// A plot file opened with the settings KTPHOTO would find and the given scale, to be read with a
// BoardReader.
struct BoardFile {
  dos::File file;
  Settings settings;
};
std::optional<BoardFile> open_board(const std::string& plot_name, double scale, std::string* error);

// The board of a plot file (a DOS name), with the settings KTPHOTO would find and the given scale.
std::optional<Board> load_board(const std::string& plot_name, double scale, std::string* error);

// Writes files (host path, bytes) that replace the old ones only when whole (dos/output_file.h): every
// file is written to its temporary first, and only when all of them are whole do they take their
// names, so that a run that fails leaves every old file as it was. False with the error otherwise.
bool write_whole_files(const std::vector<std::pair<std::string, std::string>>& files, std::string* error);
// The same for one file that `fill` writes a part at a time; when `fill` fails, its message is the error.
bool write_whole_file(const std::string& host_path, const std::function<bool(std::FILE* f, std::string* error)>& fill,
                      std::string* error);

// A file written piece by piece into its temporary (dos/output_file.h). finish() tells whether every byte
// went; commit() then puts it in place. A program writing several files finishes all of them before it
// commits any, so that a failed run leaves every old file as it was; one not committed is dropped.
class FileWriter {
 public:
  explicit FileWriter(const std::string& host_path);
  void write(std::string_view bytes);
  bool finish(std::string* error);
  bool commit(std::string* error);

 private:
  std::string path_;
  dos::OutputFile out_;
  std::string failed_;  // the first failure, with the file's name
};

}  // namespace artwork

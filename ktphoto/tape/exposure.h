// What a tape exposes, in millimetres, with the apertures of the slide as the machine's wheel or masks
// hold them: an artwork board (one layer of strokes, arcs, flashes and the areas square apertures
// sweep, and a layer of the light-off travel when asked), whole or in parts as the tape is read, so
// that a picture or a Gerber film of a tape of any length takes the same memory.
//
//   std::optional<OpenTape> t = open_tape("BOARD.PLO", switches, &error);
//   BoardSink board(t->settings.slide, t->units, /*travel=*/true);
//   read_open_tape(*t, "BOARD.PLO", board, &result, &error);   artwork::Board b = board.finish();
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "artwork/artwork.h"
#include "ktphoto/tape/reader.h"

namespace tape {

struct ExposureUnits {
  double unit_mm = 0;  // one tape unit
  double dbu_mm = 0;   // one DBU of the slide's sizes (the configuration's input unit)
};

// The tape's unit: the output unit given by the caller (µm), else the configuration's when it is set
// for this model, else the unit the model's tapes count in; divided by the tape units per output unit.
ExposureUnits exposure_units(TapeModel model, const ktphoto::PhotoConfig& config, std::optional<double> output_unit_um);

// What the programs take from their command lines for a tape.
struct TapeSwitches {
  std::optional<TapeModel> model;        // --tape MODEL
  std::string slide;                     // --slide FILE (a host path), else KTPHOTO.SLD as KTPHOTO finds it
  std::optional<double> output_unit_um;  // --unit UM
};

// Takes --tape MODEL, --slide FILE or --unit UM at args[i] into `switches` and moves i onto its value;
// false for another argument. i is args.size() when the value is missing or the model or unit is
// not one.
bool parse_tape_switch(const std::vector<std::string>& args, size_t& i, TapeSwitches& switches);

// Whether a file is read as a tape: the model was given, or the file is no plot and begins as a tape
// does (anything else is left to the plot reader and its message).
bool is_tape_file(const std::string& dos_name, const TapeSwitches& switches);

// An open tape file, its model found, with the settings KTPHOTO would find and the slide to use.
struct OpenTape {
  artwork::Settings settings;
  TapeModel model = TapeModel::emma2;
  ExposureUnits units;
  ReadOptions options;
  std::shared_ptr<std::FILE> file;
  std::unique_ptr<TapeBytes> bytes;
};
// nullopt with "NAME: reason" when the file cannot be opened, the settings or slide cannot be read, or
// the file is no tape.
std::optional<OpenTape> open_tape(const std::string& dos_name, const TapeSwitches& switches, std::string* error);
// Reads it into the sink; the error is "NAME: byte N: ...".
bool read_open_tape(OpenTape& tape, const std::string& dos_name, TapeSink& sink, ReadResult* result,
                    std::string* error);

// The slide entry of the machine's aperture with this number: the first entry with that number that is
// not empty and not a drill; none when the slide lacks it.
const ktphoto::ApertureEntry* machine_aperture(const ktphoto::Slide& slide, int16_t number);

// What a square aperture exposes moving from a to b (mm): the convex outline of the square at both ends,
// counter-clockwise from its lowest left corner.
std::vector<artwork::Point> square_stroke(artwork::Point a, artwork::Point b, double side);

// The board of a tape: layer "TAPE" with the exposure (a stroke of a square aperture as the area it
// sweeps), and with `travel` a layer "TRAVEL" of hairlines
// where the head moves with the light off. The board's origin is the lowest point reached (or the tape's
// origin), so that nothing the tape exposes lies outside it.
class BoardSink : public TapeSink {
 public:
  // Keeps every item; finish() moves them to the board's origin.
  BoardSink(const ktphoto::Slide& slide, const ExposureUnits& units, bool travel);
  // Keeps only the items of layer `layer` (0 the exposure, 1 the travel, -1 none: the extent alone),
  // moved by -origin (mm) as they are made, and hands them to `take` in parts of about 4 MB.
  BoardSink(const ktphoto::Slide& slide, const ExposureUnits& units, bool travel, int layer, artwork::Point origin,
            std::function<void(const artwork::Items& part)> take);
  void event(const TapeEvent& e) override;
  // The board (the last part handed on when streaming); notes name apertures the slide lacks.
  artwork::Board finish();
  // The lowest point reached (mm, the tape's coordinates): the board's origin.
  artwork::Point low() const { return {minx_, miny_}; }

 private:
  double width_mm(int16_t aperture);
  void extend(double x, double y, double margin);
  void hand_on();

  const ktphoto::Slide& slide_;
  ExposureUnits units_;
  bool travel_;
  int layer_ = -2;  // streaming: the layer kept; -2 every layer, kept whole
  artwork::Point origin_;
  std::function<void(const artwork::Items& part)> take_;
  artwork::Board board_;
  size_t part_bytes_ = 0;
  double minx_ = 0, miny_ = 0, maxx_ = 0, maxy_ = 0;
  std::vector<int16_t> missing_;
};

// The picture of a tape read in passes so that none holds its exposure: first the frame (the board's
// window, layers and notes) with the statistics line, then, read anew for each, a layer's items in parts.
class TapePicture {
 public:
  TapePicture(std::string dos_name, TapeSwitches switches, bool travel)
      : name_(std::move(dos_name)), switches_(std::move(switches)), travel_(travel) {}
  // Errors are "NAME: ..." or why the file is no tape.
  bool read_frame(artwork::Board& frame, std::string* statistics, std::string* error);
  bool read_layer(size_t index, const std::function<void(const artwork::Items& part)>& take, std::string* error);

 private:
  std::string name_;
  TapeSwitches switches_;
  bool travel_;
  artwork::Point origin_;
};

}  // namespace tape

/*
 * Turns the events read from a photoplotter tape into artwork in millimetres. The command-line
 * switches and the configuration settle the tape's model, unit and slide in open_tape, and the
 * result carries everything read_open_tape needs to feed events to a sink. BoardSink converts each
 * event, looks its aperture up on the slide and widens a running extent, then either keeps the
 * items until finish or hands one layer on in parts. TapePicture reads the tape once for the
 * extent and again for each layer, so read_frame must come before read_layer, which shifts items
 * by the origin it stored.
 */
#include "ktphoto/tape/exposure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dos/codepage.h"
#include "dos/format.h"
#include "dos/path.h"
#include "plot/plot.h"

namespace tape {

namespace {

// The output unit (µm) each model's tapes count in.
double model_unit(TapeModel model) {
  switch (model) {
    case TapeModel::kpa1200: return 10;
    case TapeModel::admap: return 2500;
    default: return 1000;
  }
}

int16_t plotter_type(TapeModel model) {
  switch (model) {
    case TapeModel::emma2: return ktphoto::kEmma2;
    case TapeModel::kpa1200: return ktphoto::kKpa1200;
    case TapeModel::minsk: return ktphoto::kMinsk;
    case TapeModel::e2: return ktphoto::kE2;
    case TapeModel::e30: return ktphoto::kE30;
    case TapeModel::admap: return ktphoto::kAdmap;
  }
  return ktphoto::kNoDevice;
}

// Angle in [0, 360). atan2 gives negatives below the x axis, so -90 becomes 270; a tiny negative
// plus 360 can round to exactly 360, which the last line folds to 0.
double degrees(double dy, double dx) {
  double a = std::atan2(dy, dx) * 180 / std::numbers::pi;
  if (a < 0) a += 360;
  return a >= 360 ? 0 : a;
}

}  // namespace

ExposureUnits exposure_units(TapeModel model, const ktphoto::PhotoConfig& config,
                             std::optional<double> output_unit_um) {
  double unit = model_unit(model);
  // A configured unit counts when it is positive and the configured plotter is this tape's model;
  // otherwise the model's own unit stands.
  if (output_unit_um) unit = *output_unit_um;
  else if (config.setting(ktphoto::Setting::plotter_type) == plotter_type(model) && config.output_unit > 0)
    unit = config.output_unit;
  // Both units go from µm to mm. For EMMA-2 with 100 tape units per output unit, 25 µm gives 25 /
  // 100 / 1000 = 0.00025 mm.
  return {unit / units_per_output(model) / 1000, config.input_unit / 1000};
}

bool parse_tape_switch(const std::vector<std::string>& args, size_t& i, TapeSwitches& switches) {
  const std::string& a = args[i];
  if (a != "--tape" && a != "--slide" && a != "--unit") return false;
  // The argument is recognised even when its value is missing, so the result is true and the
  // caller must check i against args.size() to see the failure.
  if (++i == args.size()) return true;
  const std::string& value = args[i];
  if (a == "--tape") {
    switches.model = model_from_name(value);
    if (!switches.model) i = args.size();
  } else if (a == "--slide") {
    switches.slide = value;
  } else {
    char* end = nullptr;
    const double unit = std::strtod(value.c_str(), &end);
    // The empty value needs its own test because strtod then stops at the terminator, as after a
    // good number. Writing !(unit > 0) also turns away NaN.
    if (value.empty() || *end != '\0' || !(unit > 0) || !std::isfinite(unit)) i = args.size();
    else switches.output_unit_um = unit;
  }
  return true;
}

bool is_tape_file(const std::string& dos_name, const TapeSwitches& switches) {
  if (switches.model) return true;
  dos::File f = dos::open_file(dos_name, "rb");
  if (!f) return false;  // the plot reader says why
  unsigned char magic[2] = {};
  const size_t n = std::fread(magic, 1, 2, f.get());
  // The two bytes form a little-endian word, low byte first. A shorter file cannot match and goes
  // on to tape detection.
  if (n == 2 && (magic[0] | magic[1] << 8) == plot::kMagic) return false;
  // Detection must see the tape from its first byte, so the two bytes just read are given back.
  std::rewind(f.get());
  TapeBytes bytes(f.get());
  return detect_model(bytes).model.has_value();
}

std::optional<OpenTape> open_tape(const std::string& dos_name, const TapeSwitches& switches, std::string* error) {
  std::optional<artwork::Settings> settings = artwork::find_settings(error);
  if (!settings) return std::nullopt;
  if (!switches.slide.empty()) {
    // Read as a file of the run, so that no output replaces it.
    const std::optional<std::string> text = dos::read_file(switches.slide, dos::kOwnFileLimit);
    if (!text) {
      *error = switches.slide + ": the slide cannot be read";
      return std::nullopt;
    }
    ktphoto::Slide slide;
    // Lines returned by the parser are printed as messages and do not stop the tape from opening.
    for (const std::string& line : ktphoto::parse_slide(*text, slide))
      std::fprintf(stderr, "%s: %s", switches.slide.c_str(), dos::cp866_to_utf8(line).c_str());
    ktphoto::sort_slide(slide);
    settings->slide = slide;
  }
  OpenTape t;
  t.settings = std::move(*settings);
  // The deleter tests for null because shared_ptr runs it even when the open failed and it holds a
  // null pointer.
  t.file.reset(dos::fopen_dos(dos_name, "rb"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
  if (!t.file) {
    *error = dos_name + ": " + dos::describe_error(dos_name, errno);
    return std::nullopt;
  }
  // The reader gets the raw FILE pointer. OpenTape declares file before bytes, so bytes is
  // destroyed first.
  t.bytes = std::make_unique<TapeBytes>(t.file.get());
  if (switches.model) {
    t.model = *switches.model;
  } else {
    const Detected d = detect_model(*t.bytes);
    if (!d.model) {
      *error = dos_name + ": not a tape: " + d.reason;
      return std::nullopt;
    }
    t.model = *d.model;
  }
  t.options = ReadOptions::from_config(t.settings.config);
  // Set after from_config, so the model given or detected is the one that holds.
  t.options.model = t.model;
  t.units = exposure_units(t.model, t.settings.config, switches.output_unit_um);
  return t;
}

bool read_open_tape(OpenTape& tape, const std::string& dos_name, TapeSink& sink, ReadResult* result,
                    std::string* error) {
  *result = read_tape(*tape.bytes, tape.options, sink);
  if (!result->error) return true;
  *error = dos_name + ": " + *result->error;
  return false;
}

// The pointer is into the caller's slide and lasts no longer than it does.
const ktphoto::ApertureEntry* machine_aperture(const ktphoto::Slide& slide, int16_t number) {
  for (int i = 0; i < ktphoto::kSlideEntries; ++i) {
    const ktphoto::ApertureEntry& e = slide[i];
    if (e.number == number && !e.empty() && e.kind != ktphoto::kDrill) return &e;
  }
  return nullptr;
}

std::vector<artwork::Point> square_stroke(artwork::Point a, artwork::Point b, double side) {
  const double h = side / 2;
  std::vector<artwork::Point> p;
  for (const artwork::Point& c : {a, b})
    for (const auto& [dx, dy] : {std::pair{-h, -h}, {h, -h}, {h, h}, {-h, h}}) p.push_back({c.x + dx, c.y + dy});
  // Sorting by x, then y, lets each pass sweep the eight corners from one end to the other.
  std::sort(p.begin(), p.end(),
            [](const artwork::Point& u, const artwork::Point& v) { return u.x < v.x || (u.x == v.x && u.y < v.y); });
  // Andrew's monotone chain, leaving out points on the outline's straight runs.
  const auto turn = [](const artwork::Point& o, const artwork::Point& u, const artwork::Point& v) {
    return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
  };
  std::vector<artwork::Point> hull;
  for (int pass = 0; pass < 2; ++pass) {
    // Points below base belong to the finished lower half; the loop never pops them while building
    // the upper one.
    const size_t base = hull.size();
    for (const artwork::Point& q : p) {
      while (hull.size() >= base + 2 && turn(hull[hull.size() - 2], hull.back(), q) <= 0) hull.pop_back();
      hull.push_back(q);
    }
    hull.pop_back();  // the last point starts the other half
    // The second pass runs right to left for the upper half. For (0,0) to (4,0) with side 2, the
    // first leaves (-1,-1), (5,-1) and the second adds (5,1), (-1,1).
    std::reverse(p.begin(), p.end());
  }
  return hull;
}

BoardSink::BoardSink(const ktphoto::Slide& slide, const ExposureUnits& units, bool travel, int layer,
                     artwork::Point origin, std::function<void(const artwork::Items& part)> take)
    : BoardSink(slide, units, travel) {
  layer_ = layer;
  origin_ = origin;
  take_ = std::move(take);
}

// The slide is kept by reference and must outlive the sink. Layer 0 is the exposure and layer 1
// the travel, and event relies on those indexes.
BoardSink::BoardSink(const ktphoto::Slide& slide, const ExposureUnits& units, bool travel)
    : slide_(slide), units_(units), travel_(travel) {
  board_.layers.push_back({});
  board_.layers[0].name = "TAPE";
  if (travel_) {
    board_.layers.push_back({});
    board_.layers[1].name = "TRAVEL";
    board_.layers[1].pen = 2;
  }
}

// An aperture the slide lacks gets width 0 and is noted once, however often it is used, for finish
// to report.
double BoardSink::width_mm(int16_t aperture) {
  const ktphoto::ApertureEntry* e = machine_aperture(slide_, aperture);
  if (e) return e->size_x * units_.dbu_mm;
  if (std::find(missing_.begin(), missing_.end(), aperture) == missing_.end()) missing_.push_back(aperture);
  return 0;
}

// The extent starts as the point (0, 0), so the tape's origin is inside the board even if nothing
// is drawn there.
void BoardSink::extend(double x, double y, double margin) {
  minx_ = std::min(minx_, x - margin);
  miny_ = std::min(miny_, y - margin);
  maxx_ = std::max(maxx_, x + margin);
  maxy_ = std::max(maxy_, y + margin);
}

void BoardSink::event(const TapeEvent& e) {
  const double k = units_.unit_mm;
  // Extents in the tape's coordinates, items moved by the origin when it is known.
  const artwork::Point from{e.x0 * k, e.y0 * k}, to{e.x * k, e.y * k};
  const artwork::Point a{from.x - origin_.x, from.y - origin_.y}, b{to.x - origin_.x, to.y - origin_.y};
  artwork::Layer& exposure = board_.layers[0];
  switch (e.kind) {
    case TapeEvent::select: break;
    case TapeEvent::move:
      if (travel_) board_.layers[1].strokes.push_back({a, b, 0});
      extend(to.x, to.y, 0);
      break;
    case TapeEvent::stroke: {
      const double w = width_mm(e.aperture);
      const ktphoto::ApertureEntry* s = machine_aperture(slide_, e.aperture);
      if (s && s->shape == ktphoto::kSquare) exposure.regions.push_back({{square_stroke(a, b, w)}, {}});
      else exposure.strokes.push_back({a, b, w});
      extend(from.x, from.y, w / 2);
      extend(to.x, to.y, w / 2);
      break;
    }
    case TapeEvent::arc: {
      artwork::Arc arc;
      const artwork::Point centre{e.cx * k, e.cy * k};
      arc.centre = {centre.x - origin_.x, centre.y - origin_.y};
      arc.radius = std::hypot(from.x - centre.x, from.y - centre.y);
      arc.start = degrees(from.y - centre.y, from.x - centre.x);
      // An arc ending where it starts is a full circle. The test is exact because it compares tape
      // coordinates, not the converted millimetres.
      if (e.x == e.x0 && e.y == e.y0) {
        arc.end = arc.start + 360;
      } else {
        arc.end = degrees(to.y - centre.y, to.x - centre.x);
        // Keeps end above start: an arc from 270 to 90 degrees is stored as 270 to 450.
        if (arc.end <= arc.start) arc.end += 360;
      }
      arc.width = width_mm(e.aperture);
      // Allows for the whole circle even when the arc covers part of it, so the board can be
      // larger than the exposure.
      extend(centre.x, centre.y, arc.radius + arc.width / 2);
      exposure.arcs.push_back(arc);
      break;
    }
    case TapeEvent::flash: {
      artwork::Flash f;
      f.at = a;
      f.aperture = e.aperture;
      if (const ktphoto::ApertureEntry* s = machine_aperture(slide_, e.aperture)) {
        f.shape = s->shape == ktphoto::kSquare ? artwork::Shape::square : artwork::Shape::round;
        f.size_x = s->size_x * units_.dbu_mm;
        // A size_y of zero means the aperture is as high as it is wide.
        f.size_y = (s->size_y ? s->size_y : s->size_x) * units_.dbu_mm;
        f.kind = static_cast<ktphoto::ApertureKind>(s->kind);
      } else {
        // Called for its side effect of noting the missing aperture; the flash keeps its default
        // size.
        width_mm(e.aperture);  // noted
      }
      extend(from.x, from.y, std::max(f.size_x, f.size_y) / 2);
      exposure.flashes.push_back(f);
      break;
    }
  }
  if (layer_ == -2) return;
  // Streaming: the other layer's item is dropped, the kept ones go on when a part is full.
  for (size_t i = 0; i < board_.layers.size(); ++i) {
    artwork::Layer& l = board_.layers[i];
    // With layer_ at -1 no index matches, so every layer is emptied and the extent alone remains.
    if (static_cast<int>(i) != layer_) {
      l.strokes.clear();
      l.arcs.clear();
      l.flashes.clear();
      l.regions.clear();
    }
  }
  // A generous estimate: each event but a select counts as a region with eight points, even if its
  // item was dropped, so parts can be smaller than the limit.
  if (e.kind != TapeEvent::select) part_bytes_ += sizeof(artwork::Region) + 8 * sizeof(artwork::Point);
  if (part_bytes_ >= 4u << 20) hand_on();
}

void BoardSink::hand_on() {
  // Nothing is handed on for -1, or for the travel layer when travel is off.
  if (layer_ < 0 || static_cast<size_t>(layer_) >= board_.layers.size()) return;
  artwork::Layer& l = board_.layers[static_cast<size_t>(layer_)];
  const artwork::Items part{std::move(l.strokes), std::move(l.arcs), std::move(l.flashes), std::move(l.regions)};
  if (take_) take_(part);
  // Moved-from vectors have no guaranteed content, so they are cleared before the next items
  // arrive.
  l.strokes.clear();
  l.arcs.clear();
  l.flashes.clear();
  l.regions.clear();
  part_bytes_ = 0;
}

artwork::Board BoardSink::finish() {
  if (layer_ != -2) {
    // Hands on what is left, which may be an empty part. These items were already shifted by
    // origin_ in event, so they are not moved again.
    hand_on();
  } else {
    const auto move = [this](artwork::Point& p) {
      p.x -= minx_;
      p.y -= miny_;
    };
    for (artwork::Layer& l : board_.layers) {
      for (artwork::Stroke& s : l.strokes) {
        move(s.a);
        move(s.b);
      }
      for (artwork::Region& r : l.regions)
        for (auto& contour : r.contours)
          for (artwork::Point& p : contour) move(p);
      for (artwork::Arc& a : l.arcs) move(a.centre);
      for (artwork::Flash& f : l.flashes) move(f.at);
    }
  }
  // A tape that reaches nothing beyond its origin still gets a board of nonzero size.
  board_.width = std::max(maxx_ - minx_, 0.001);
  board_.height = std::max(maxy_ - miny_, 0.001);
  // Aperture 0: the tape exposed before it selected any (an Admap tape's strokes before its first flash).
  for (int16_t a : missing_)
    board_.notes.push_back(a == 0 ? std::string("exposed before any aperture is selected: drawn as a hairline or a point\n")
                                  : dos::format("aperture %d is not on the slide: drawn as a hairline or a point\n", a));
  // The board is moved out, so finish can be called once per sink.
  return std::move(board_);
}

bool TapePicture::read_frame(artwork::Board& frame, std::string* statistics, std::string* error) {
  std::optional<OpenTape> t = open_tape(name_, switches_, error);
  if (!t) return false;
  // Layer -1 drops the items but keeps the extent, layer names and notes, which make up the frame.
  BoardSink extent(t->settings.slide, t->units, travel_, -1, {}, {});
  TapeStatistics stats;
  BothSinks both(extent, stats);
  ReadResult read;
  if (!read_open_tape(*t, name_, both, &read, error)) return false;
  origin_ = extent.low();
  frame = extent.finish();
  *statistics = std::string(model_name(t->model)) + ": " + stats.line(t->units.unit_mm * 1000);
  return true;
}

bool TapePicture::read_layer(size_t index, const std::function<void(const artwork::Items& part)>& take,
                             std::string* error) {
  std::optional<OpenTape> t = open_tape(name_, switches_, error);
  if (!t) return false;
  BoardSink layer(t->settings.slide, t->units, travel_, static_cast<int>(index), origin_, take);
  ReadResult read;
  // On failure, take may already have received parts of the layer, so the caller should discard
  // them.
  if (!read_open_tape(*t, name_, layer, &read, error)) return false;
  // Called to hand on the last part; the board it returns is not needed.
  layer.finish();
  return true;
}

}  // namespace tape

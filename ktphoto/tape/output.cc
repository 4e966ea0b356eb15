/*
 * Takes drawing calls and passes them to the tape writer made for the configured plotter type,
 * turning aperture numbers into slide entries and, where the writer does not draw arcs itself,
 * arcs into chords. open_output fills state_, which the writer is built on, and then makes and
 * opens the writer; drawing calls follow, and end_pass closes the writer and then its file. With
 * no writer for the plotter type, drawing calls log a message and draw nothing. check_range tests
 * a conversion beforehand with a writer of its own.
 */
#include "ktphoto/tape/output.h"

#include <cmath>
#include <utility>

#include "dos/codepage.h"
#include "dos/format.h"
#include "ktphoto/tape/admap.h"
#include "ktphoto/tape/emma.h"
#include "ktphoto/tape/kpa.h"
#include "ktphoto/tape/minsk.h"

namespace tape {
namespace {

using namespace dos::literals;
using ktphoto::Setting;

// Thousandths of sin(10·k degrees), k = 0..18, as the machines' tables have them (note 341 and 342).
constexpr int32_t kSine[19] = {0, 174, 341, 500, 643, 766, 866, 940, 985, 1000, 985, 940, 866, 766, 643, 500, 342, 174, 0};

const char* const kNoDevice = "Неопределен тип устройства\n"_cp866;

std::unique_ptr<TapeWriter> make_writer(int16_t plotter_type, TapeState& state) {
  switch (plotter_type) {
    case ktphoto::kEmma2: return std::make_unique<EmmaWriter>(state, EmmaModel::emma2);
    case ktphoto::kE2: return std::make_unique<EmmaWriter>(state, EmmaModel::e2);
    case ktphoto::kE30: return std::make_unique<EmmaWriter>(state, EmmaModel::e30);
    case ktphoto::kKpa1200: return std::make_unique<KpaWriter>(state);
    case ktphoto::kMinsk: return std::make_unique<MinskWriter>(state);
    case ktphoto::kAdmap: return std::make_unique<AdmapWriter>(state);
    default: return nullptr;  // no device
  }
}

}  // namespace

// The command exists only for an odd output_device together with port 2 or 3. The port and speed
// texts are joined with nothing between them; the other four each get a comma in front.
std::optional<ModeCommand> mode_command(const ktphoto::PhotoConfig& config) {
  const int16_t port = config.setting(Setting::port);
  if (config.setting(Setting::output_device) % 2 == 0 || (port != 2 && port != 3)) return std::nullopt;
  ModeCommand m;
  m.text = "mode ";
  m.text += ktphoto::selected_text(config, Setting::port);
  m.text += ktphoto::selected_text(config, Setting::com_speed);
  for (Setting s : {Setting::com_parity, Setting::com_data_bits, Setting::com_stop_bits, Setting::com_spooling}) {
    m.text += ',';
    m.text += ktphoto::selected_text(config, s);
  }
  // The text is what open_output logs, the words are what it hands to the command runner.
  m.words = dos::split_command_line(m.text);
  return m;
}

namespace {

// The point of the chord walk at 10·i degrees.
Point chord_point(int32_t xc, int32_t yc, uint16_t r, int32_t i) {
  // An arc past 360 degrees has steps above 35: from 350 to 10 degrees they are 35, 36, 37, and 36
  // wraps to 0.
  const int m = static_cast<int>(i % 36);
  // r × S[k] is a 32-bit unsigned product, divided by 1000 with truncation.
  const auto part = [r](int k) { return static_cast<int32_t>(uint32_t{r} * static_cast<uint32_t>(kSine[k]) / 1000u); };
  // The table holds only non-negative sines, so each quadrant sets its own signs and takes the
  // cosine from 9 steps further on or back. Step 12 (120 degrees) has x = xc - r × 500 / 1000 and
  // y = yc + r × 866 / 1000. Truncation comes before the sign, so offsets shrink toward the centre
  // on both sides.
  if (m <= 9) return {xc + part(m + 9), yc + part(m)};
  if (m <= 18) return {xc - part(m - 9), yc + part(m)};
  if (m <= 27) return {xc - part(m - 9), yc - part(m - 18)};
  return {xc + part(m - 27), yc - part(m - 18)};
}

// The end angle of an arc, raised by 360 when a0 >= a1 (equal angles give a full circle).
int32_t arc_end(uint16_t a0, uint16_t a1) { return a0 >= a1 ? int32_t{a1} + 360 : int32_t{a1}; }

// The first and last step of the chord walk.
std::pair<int32_t, int32_t> chord_steps(uint16_t a0, uint16_t a1) { return {a0 / 10, arc_end(a0, a1) / 10}; }

}  // namespace

// Both angles are cut down to whole tens of degrees: 45 to 95 gives the steps 4 to 9, that is 40
// to 90 degrees. Both ends are included, so there is at least one point. These are the points
// draw_arc walks.
std::vector<Point> chord_points(int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) {
  const auto [first, last] = chord_steps(a0, a1);
  std::vector<Point> points;
  for (int32_t i = first; i <= last; ++i) points.push_back(chord_point(xc, yc, r, i));
  return points;
}

Output::Output(const ktphoto::PhotoConfig& config, ktphoto::Slide& slide, ReportLog& log, Preview* preview,
               CommandRunner run_command)
    : state_(config, slide, log), run_command_(std::move(run_command)) {
  state_.preview = preview;
}

Output::~Output() = default;

bool Output::have_writer() {
  if (writer_) return true;
  state_.log.write(kNoDevice);
  return false;
}

ktphoto::Error Output::open_output(const Conversion& conversion) {
  const ktphoto::PhotoConfig& config = state_.config;
  state_.out.abandon();
  state_.output_name = conversion.output_name;
  state_.tape_path = conversion.tape_path;
  state_.window = conversion.window;
  state_.drill_layer = conversion.drill_layer;
  // With scale 1, an input unit of 25 and an output unit of 1000 this is 0.025.
  state_.scale = conversion.scale * config.input_unit / config.output_unit;

  if (const std::optional<ModeCommand> mode = mode_command(config)) {
    state_.log.write(mode->text);
    if (run_command_) run_command_(mode->words);  // its result is not checked, as on DOS
  }
  // An unknown type leaves writer_ null, so a writer from an earlier pass cannot receive the new
  // drawing. That case is reported in the log only, not as an error to the caller.
  writer_ = make_writer(config.setting(Setting::plotter_type), state_);
  if (!have_writer()) return std::nullopt;
  return writer_->open();
}

// The writer made here is never opened and writer_ stays as it was, so this can run before
// open_output. An unknown plotter type passes without a message.
ktphoto::Error Output::check_range(const Conversion& conversion) {
  const ktphoto::PhotoConfig& config = state_.config;
  const std::unique_ptr<TapeWriter> writer = make_writer(config.setting(Setting::plotter_type), state_);
  if (!writer) return std::nullopt;
  // Every point lies in the window, so the coordinates run from 0 to its size; a header may add numbers
  // of its own. (A zero output unit makes the scale infinite, which fits nothing.)
  const Window& w = conversion.window;
  std::vector<double> values = writer->header_values(w);
  values.push_back(double(w.xmax) - w.xmin);
  values.push_back(double(w.ymax) - w.ymin);
  const double scale = conversion.scale * config.input_unit / config.output_unit;
  for (const double v : values) {
    const double units = v * scale;
    // A negative scale makes the extents negative, and a writer may have another limit on that
    // side.
    const double limit = writer->coordinate_limit(units < 0);
    // Continuing on "fits", rather than stopping on "too large", also catches NaN: a zero extent
    // times an infinite scale compares false and is reported.
    if (std::abs(units) <= limit) continue;
    // Say what mends it: the unit the tape counts in, where it is set; or, in that unit, a smaller scale.
    const TapeWriter::UnitAdvice advice = writer->unit_advice();
    // Once the output unit is already the advised one, only the scale is left to change.
    if (config.output_unit != advice.unit)
      return dos::format(
          "Plot does not fit the tape: [%g] units, at most [%g]\n%s"
          "Set Output unit to %g (Configure KT-PHOTO, row \"Output unit\"), or -u %g\n",
          units, limit, advice.message, advice.unit, advice.unit);
    return dos::format(
        "Plot does not fit the tape: [%g] units, at most [%g]\nGive a smaller scale: -s Scale, or at the Scale prompt\n",
        units, limit);
  }
  return std::nullopt;
}

void Output::begin_layer(int16_t layer) {
  if (have_writer()) writer_->begin_layer(layer);
}

void Output::draw_line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (have_writer()) writer_->line(colour, width, x1, y1, x2, y2);
}

// The writer is offered the whole arc first, with its end angle already above its start; false
// from arc() means it is to be drawn as chords. From 0 to 90 degrees there are nine. An arc whose
// ends fall in the same ten degrees, such as 41 to 49, has one point and draws no chord.
void Output::draw_arc(int16_t colour, int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0,
                      uint16_t a1) {
  if (!have_writer()) return;
  if (writer_->arc(colour, width, xc, yc, r, a0, arc_end(a0, a1))) return;
  const auto [first, last] = chord_steps(a0, a1);
  Point from = chord_point(xc, yc, r, first);
  for (int32_t i = first + 1; i <= last; ++i) {
    const Point to = chord_point(xc, yc, r, i);
    writer_->line(colour, width, static_cast<int16_t>(from.x), static_cast<int16_t>(from.y), static_cast<int16_t>(to.x),
                  static_cast<int16_t>(to.y));
    // Each chord starts exactly where the last one ended, so a writer can continue the stroke
    // without repositioning.
    from = to;
  }
}

// An aperture number missing from the slide is logged and the flash dropped; an alternative
// description is only logged, and the entry found is still flashed.
void Output::flash(int16_t colour, int16_t number, int16_t x, int16_t y, int16_t mode) {
  const ktphoto::FlashEntry found = ktphoto::find_flash_entry(state_.slide, number);
  if (!found.index) {
    log_printf(state_.log, "Apperture [%d] в слайде неопределена.\n"_cp866, number);
    return;
  }
  if (found.alternative)
    log_printf(state_.log, "Существует альтернативное описание для apperture [%d].\n"_cp866, number);
  // The writer's flash() has no mode parameter, so the mode goes through state_ and must be set
  // before the call.
  state_.flash_mode = mode;
  if (have_writer()) writer_->flash(colour, *found.index, number, x, y);
}

ktphoto::Error Output::end_pass() {
  if (!have_writer()) return std::nullopt;
  // The writer closes first because it may still have closing commands to put on the tape, as the
  // Минск one does with "M00*"; only then can the file be closed and its result reported.
  writer_->close();
  if (state_.out.close()) return std::nullopt;
  return dos::format("Can't write %s [%s]\n", state_.file_label, state_.output_name.c_str());
}

}  // namespace tape

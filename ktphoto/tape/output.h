// The tape output layer between the record conversion and the photoplotter: open_output (the effective
// scale, the serial port's mode command, the writer's tape_open), begin_layer, draw_line, draw_arc (native
// where the machine has arcs, otherwise chords every 10 degrees from a sine table), the flash step (the
// slide entry by number, then tape_flash) and end_pass. Every step dispatches on plotter_type; a type
// without a writer logs "Неопределен тип устройства" and does nothing else.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/command.h"
#include "ktphoto/tape/tape.h"

namespace tape {

// What one conversion run hands to the output layer.
struct Conversion {
  std::string output_name;          // the tape's DOS name as given (cp866); created through the DOS names
  std::filesystem::path tape_path;  // a host file to create instead (tests, benchmarks), or empty
  Window window;                    // the plot window from the plot header
  double scale = 1.0;               // the run's scale (from -s or the scale dialog)
  int16_t drill_layer = 0;          // colour of the layer named DRILL, 0 when none is
};

// Runs one command through the command interpreter (dos::run_command): words, no shell.
using CommandRunner = std::function<int(const std::vector<std::string>& words)>;

// The serial port's mode command, "mode COMn:speed,parity,data,stop,spooling", when the tape goes to a
// serial port (output_device odd, port COM1: or COM2:); none otherwise.
struct ModeCommand {
  std::string text;                // as logged
  std::vector<std::string> words;  // as run: the text split at blanks, as the interpreter splits it
};
std::optional<ModeCommand> mode_command(const ktphoto::PhotoConfig& config);

// The points of an arc as the chord fallback walks it: 10-degree steps from the multiple of 10 at or below
// a0 to the one at or below a1 (a1 raised by 360 when a0 >= a1; a0 = a1 = 0 is a full circle).
struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
std::vector<Point> chord_points(int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1);

class Output {
 public:
  // The preview may be null. The mode command goes to the command interpreter unless another runner is given.
  Output(const ktphoto::PhotoConfig& config, ktphoto::Slide& slide, ReportLog& log, Preview* preview = nullptr,
         CommandRunner run_command = dos::run_command);
  ~Output();

  // Sets plot_scale = scale × input_unit / output_unit, prepares a serial port, opens the tape.
  // The error is the fatal message ("Can't open PLO-File [...]").
  ktphoto::Error open_output(const Conversion& conversion);
  // The message when the window at the conversion's scale reaches beyond the numbers of the configured
  // machine's tape (they would be cut or clamped there), followed by what mends it: the machine's unit
  // advice and where that unit is set when the output unit is not the one it counts in, else a smaller
  // scale; none when it fits. Nothing is written.
  ktphoto::Error check_range(const Conversion& conversion);
  void begin_layer(int16_t layer);
  void draw_line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  // Angles in whole degrees counter-clockwise from +X; a0 = a1 = 0 is a full circle.
  void draw_arc(int16_t colour, int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1);
  // Flashes the slide aperture with this number (logged and skipped when the slide lacks it); mode is the
  // FLASH record's second byte, which some machines read as a rotation code.
  void flash(int16_t colour, int16_t number, int16_t x, int16_t y, int16_t mode = 0);
  // Finishes the tape and closes it. The error reports a tape that could not be written completely.
  ktphoto::Error end_pass();

  double plot_scale() const { return state_.scale; }
  const Window& window() const { return state_.window; }  // after the writer's field shift

 private:
  bool have_writer();

  TapeState state_;
  CommandRunner run_command_;
  std::unique_ptr<TapeWriter> writer_;
};

}  // namespace tape

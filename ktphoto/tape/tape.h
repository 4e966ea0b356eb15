// The tape writers' common ground: the plot window, the report log and preview the writers talk to, the
// state they share during one conversion (TapeState), and the small base every photoplotter family's
// writer derives from (TapeWriter: tape_open, tape_close, tape_line, tape_flash, and the two hooks that
// only some machines use, native arcs and layer starts). The output layer above (output.h) picks the
// writer and cuts arcs into chords for writers without native arcs.
//
// Coordinates reach the writers in DBU relative to the plot window's lower left corner, as 16-bit
// values; each writer turns them into its own units in one place.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/output_file.h"
#include "dos/path.h"
#include "ktphoto/config.h"
#include "ktphoto/slide.h"

namespace tape {

// The tape's name in a header (E-2's and E-30's base name, the lettered header) keeps the width of
// the name field it had when names could not be longer: the rest of a longer name is cut there.
inline constexpr size_t kHeaderNameWidth = 19;

// The plot window of the conversion (DBU, from the plot header).
struct Window {
  int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// KTPHOTO's report log. Texts are cp866; "\n" ends a line (the log file holds CR LF).
class ReportLog {
 public:
  virtual ~ReportLog() = default;
  virtual void write(std::string_view text) = 0;
};

// printf into the report log.
void log_printf(ReportLog& log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The conversion preview: what the writers put on the tape, as they put it there. Points are the writer's
// window-relative DBU; line and flash points are read as unsigned 16-bit numbers.
class Preview {
 public:
  virtual ~Preview() = default;
  virtual void begin(const Window& window) = 0;  // the window after the field shift
  virtual void end() = 0;
  virtual void line(int16_t width, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) = 0;
  virtual void flash(int entry, uint16_t x, uint16_t y) = 0;  // entry: slide index
  virtual void arc(int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1) = 0;
};

// The tape file, written in binary through a buffer of its own that goes to the file in large blocks.
// Remembers a failed write so that the end of the pass can report it. The tape replaces an old file
// only when close() finds it whole (dos/output_file.h); a tape dropped unclosed leaves the old file.
class TapeFile {
 public:
  // Opens the tape under a host path, or under a DOS name when the path is empty.
  bool create(const std::filesystem::path& host_path, std::string_view dos_name);
  // ": " and the reason when create was refused by the output rules, else empty.
  std::string refusal() const { return file_.own_refusal(); }
  void write(std::string_view bytes) {
    if (file_ && bytes.size() <= buffer_.size() - used_) {
      std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      write_through(bytes);
    }
  }
  // Writes out the buffer and makes the tape the file under its name; false when a write or the close
  // failed (the old file then stays). Closing a closed file succeeds.
  bool close();
  // Drops the unfinished tape: the old file stays as it was.
  void abandon() { file_.abandon(); }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  void write_through(std::string_view bytes);
  void flush();

  dos::OutputFile file_;
  bool failed_ = false;
  std::vector<char> buffer_;  // kBufferSize bytes while a file is open
  size_t used_ = 0;
};

// What the writers share from tape_open to tape_close, and the read-only inputs of the conversion.
struct TapeState {
  TapeState(const ktphoto::PhotoConfig& c, ktphoto::Slide& s, ReportLog& l) : config(c), slide(s), log(l) {}

  const ktphoto::PhotoConfig& config;
  ktphoto::Slide& slide;
  ReportLog& log;
  Preview* preview = nullptr;  // none: nothing is shown

  std::string output_name;          // the tape's DOS name as given (cp866)
  std::filesystem::path tape_path;  // a host file to use instead of the DOS name, or empty
  Window window;                    // tape_open lowers the minima by the field shift
  double scale = 1.0;               // DBU → output units, before the writer's multiplier
  int16_t drill_layer = 0;          // primitives of this colour are never written
  int16_t flash_mode = 0;           // second byte of the FLASH record being flashed (its rotation code)
  const char* file_label = "PLO-File";  // how the messages about the tape name it

  TapeFile out;
  int32_t cur_x = 0, cur_y = 0;  // the tool position last written, in the writer's unit
};

class TapeWriter {
 public:
  explicit TapeWriter(TapeState& state) : st_(state) {}
  virtual ~TapeWriter() = default;
  TapeWriter(const TapeWriter&) = delete;
  TapeWriter& operator=(const TapeWriter&) = delete;

  // Creates the tape and writes its header; the error is the fatal message. Called once: the output layer
  // makes a new writer for every tape, so a writer's own state starts from its initial values.
  virtual ktphoto::Error open() = 0;
  // Writes the trailer and ends the preview; the file is closed by the output layer.
  virtual void close() = 0;
  virtual void line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) = 0;
  // entry: the slide entry that find_flash_entry gave for the aperture number.
  virtual void flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) = 0;

  // A machine with a native arc command writes it and returns true; the others leave arcs to the chords
  // of the output layer. a1 is already raised by 360 when a0 >= a1.
  virtual bool arc(int16_t colour, int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, int32_t a1);
  // Called at the start of every output layer; only machines that forget state between layers use it.
  virtual void begin_layer(int16_t layer);
  // The largest coordinate the tape's numbers hold, in DBU × the conversion's scale, for a positive or a
  // negative number; the output layer refuses a conversion that reaches beyond it. By default the 32 bits
  // of units() for a machine that writes whole output units in full.
  virtual double coordinate_limit(bool negative) const;
  // The output unit (µm) the tape counts in (ktphoto::model_output_unit), and the report log's advice when
  // output_unit is another.
  struct UnitAdvice {
    double unit;
    const char* message;
  };
  virtual UnitAdvice unit_advice() const = 0;
  // Numbers besides the window-relative coordinates that go into fields of the coordinates' width, in
  // DBU (a header's field size and shift).
  virtual std::vector<double> header_values(const Window& window) const;

 protected:
  int16_t param(ktphoto::Param k) const { return st_.config.param(k); }

  // Creates the tape file; on failure the error is "Can't open <label> [<output name>]".
  ktphoto::Error create_tape(const char* label);
  // Lowers the window minima by the field shift (16-bit arithmetic).
  void shift_window();
  // Writes the unit advice to the report log when output_unit is not the unit the tape counts in.
  void check_output_unit();
  // v DBU in output units: v × scale × multiplier, truncated toward zero (kept within 32 bits).
  int32_t units(double v, int multiplier) const;
  void blank(int count);  // blank tape: bytes 0x00
  bool on_drill_layer(int16_t colour) const { return colour == st_.drill_layer; }

  void begin_preview();
  void preview_line(int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void preview_flash(int entry, int16_t x, int16_t y);
  void preview_arc(int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, uint16_t a1);
  void preview_end();

  TapeState& st_;
};


}  // namespace tape

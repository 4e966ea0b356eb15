// Reading a tape back: what the photoplotter does with it, as a stream of machine events (select an
// aperture, move with the light off, stroke with the light on, flash, arc) in the tape's own units, and
// the header's data where the tape has one. One reader per family sits beside its writer; read_tape
// finds the family from the tape's first bytes (leader, parity, header letters, command letters) unless
// the caller names it.
//
//   tape::TapeBytes bytes(file);                    // or TapeBytes(std::string_view) for memory
//   struct Count : tape::TapeSink { void event(const tape::TapeEvent& e) override { ... } } sink;
//   tape::ReadResult r = tape::read_tape(bytes, {}, sink);   // r.error names the byte offset
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ktphoto/config.h"

namespace tape {

enum class TapeModel { emma2, kpa1200, minsk, e2, e30, admap };

// The model named as KTPHOTO's -p takes it (EMMA-2, КПА-1200 or KPA-1200, Минск or MINSK, E-2, E-30,
// Admap; any case, UTF-8 or cp866); none for another name.
std::optional<TapeModel> model_from_name(std::string_view name);
const char* model_name(TapeModel model);  // "EMMA-2", "KPA-1200", "MINSK", "E-2", "E-30", "Admap"
// Tape units per output unit: the writer's multiplier (100, 1000 or 1), 10 for Admap, which counts tenths.
int units_per_output(TapeModel model);

struct TapeEvent {
  enum Kind : uint8_t { select, move, stroke, flash, arc };
  Kind kind = move;
  int16_t aperture = 0;  // the aperture in force (select: the one selected)
  int16_t light = -1;    // the light level of the exposure or of the selection; -1 where the tape has none
  // move, stroke, arc: from (x0, y0) to (x, y); flash: at (x, y). An arc runs counter-clockwise about
  // (cx, cy); it is a full circle when it ends where it starts.
  int32_t x0 = 0, y0 = 0, x = 0, y = 0;
  int32_t cx = 0, cy = 0;
  uint64_t offset = 0;  // the byte of the tape where the command starts
};

class TapeSink {
 public:
  virtual ~TapeSink() = default;
  virtual void event(const TapeEvent& e) = 0;
};

// Hands every event to two sinks.
class BothSinks : public TapeSink {
 public:
  BothSinks(TapeSink& a, TapeSink& b) : a_(a), b_(b) {}
  void event(const TapeEvent& e) override {
    a_.event(e);
    b_.event(e);
  }

 private:
  TapeSink &a_, &b_;
};

// What a tape exposes and how far the head travels: strokes (arcs among them), flashes, aperture
// changes, and the exposed and idle travel in tape units.
class TapeStatistics : public TapeSink {
 public:
  void event(const TapeEvent& e) override;
  // "strokes 12 (arcs 2), flashes 3, aperture changes 4, exposed 12.345 mm, idle 3.210 mm"
  std::string line(double unit_um) const;

  long strokes = 0, arcs = 0, flashes = 0, selects = 0;
  double exposed = 0, idle = 0;
};

// The length of an arc event, counter-clockwise from its start to its end (a full circle when they meet).
double arc_length(const TapeEvent& e);

// What a tape says about itself.
struct TapeHeader {
  std::string name;                         // the tape's name (cp866), where the tape carries it
  std::vector<std::string> letters;         // a lettered header's lines as read off the tape (cp866)
  std::optional<int32_t> field_x, field_y;  // the film field (tape units)
  std::optional<double> shift_x, shift_y;   // the field shift: tape units, or millimetres when lettered
};

struct ReadOptions {
  std::optional<TapeModel> model;       // none: found from the content
  std::optional<bool> incremental;      // КПА-1200 and Минск; none: found from the tape's end
  int16_t second_lens_first_mask = 25;  // КПА-1200: the first aperture on the second lens
  // Options from the configuration KTPHOTO writes with.
  static ReadOptions from_config(const ktphoto::PhotoConfig& config);
};

struct ReadResult {
  std::optional<std::string> error;  // "byte N: ..." or why the file is no tape
  TapeModel model = TapeModel::emma2;
  bool incremental = false;
  bool binary = false;       // Минск: the binary records of the 2010 controller
  double unit_um = 0;        // micrometres per tape unit at the output unit the tape expects
  int units_per_output = 1;  // tape units per output unit (the writer's multiplier; Admap counts tenths)
  TapeHeader header;
};

// The bytes of a tape, from memory or from a file read in blocks, so that a tape of any length takes
// the same memory. Offsets count from the tape's first byte.
class TapeBytes {
 public:
  explicit TapeBytes(std::string_view memory);
  explicit TapeBytes(std::FILE* file);  // read from its current position; the caller keeps it open

  // The byte `ahead` places on (at most kLookahead), or -1 past the end.
  int peek(size_t ahead = 0) {
    if (pos_ + ahead < end_) return data_[pos_ + ahead];
    return refill(ahead) ? data_[pos_ + ahead] : -1;
  }
  int get() {
    const int b = peek();
    if (b >= 0) ++pos_;
    return b;
  }
  void skip(size_t n) { pos_ += n; }  // only over bytes peek has seen
  uint64_t offset() const { return base_ + pos_; }
  bool read_failed() const { return failed_; }
  // The last bytes of the tape (at most n), leaving the position where it is.
  std::string tail(size_t n);

  static constexpr size_t kLookahead = 4096;

 private:
  bool refill(size_t ahead);

  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  const uint8_t* data_ = nullptr;
  size_t pos_ = 0, end_ = 0;
  uint64_t base_ = 0;  // the offset of data_[0]
  bool failed_ = false;
};

// Reads the whole tape into events. Stops at the first error, after the events before it.
ReadResult read_tape(TapeBytes& bytes, const ReadOptions& options, TapeSink& sink);

// The family of a tape from its first bytes, or why it is none of them.
struct Detected {
  std::optional<TapeModel> model;
  std::string reason;
};
Detected detect_model(TapeBytes& bytes);

}  // namespace tape

// The Минск tape: the light head moves only along the axes and the diagonals, so every stroke becomes
// axis-parallel and 45-degree motions, each a length and one of eight directions, on a grid of 25 output
// units. Text coding with odd parity (command_set 0) or the binary records of the Минск 2010 controller
// (command_set 1); absolute or incremental lengths. The tape may start with a lettered header.
#pragma once

#include "ktphoto/tape/tape.h"

namespace tape {

// V rounded to the nearest multiple of 25 (12 and less down, 13 and more up; negative values toward 0).
int32_t round25(int32_t v);

class MinskWriter final : public TapeWriter {
 public:
  explicit MinskWriter(TapeState& state) : TapeWriter(state) {}

  ktphoto::Error open() override;
  UnitAdvice unit_advice() const override;
  double coordinate_limit(bool negative) const override;  // units() at the multiplier of 1000
  void close() override;
  void line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
  void flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) override;

 private:
  struct Point {
    int32_t x = 0, y = 0;  // output units on the grid
  };
  Point convert(int16_t x, int16_t y) const;
  uint16_t dbu(int32_t v) const;  // back to DBU, for the preview
  // An axis-parallel, diagonal or zero-length stroke (output units; the preview gets the DBU ends).
  void stroke(int16_t width, Point from, Point to, const int16_t (&shown)[4]);
  bool move_to(Point target, bool exposing);  // false when there was nothing to move
  void emit_motion(int64_t length, int direction, bool exposing);
  void select_aperture(int16_t n);
  // The texts and records of one operation are gathered and go to the log and the tape together.
  void emit();
  void note(const std::string& message);  // to the log after what is gathered
  void put_minsk_text(std::string_view command);  // logged, odd parity, one blank after it
  // At most 8 data bytes: odd parity, 0x10, the check byte, two blanks.
  void put_minsk_record(const uint8_t* data, size_t count);
  void put_digits(uint8_t* out, int64_t value);  // the six digits of a binary number
  void light(bool on);                           // text coding: D01* or D02* unless the light is so already

  int16_t cur_aperture_ = 0;
  bool light_on_ = false;
  bool binary_ = false;
  bool incremental_ = false;
  std::string log_;   // command texts of the operation, for the log
  std::string tape_;  // their bytes, for the tape
};

}  // namespace tape

// The Admap 4a tape: short text statements with odd parity, coordinates in large steps of 2.5 mm with
// one decimal for the small steps, each number closed by a comma. A stroke is its two end points, a flash
// its point after an aperture statement when the aperture changes; arcs arrive as chords.
#pragma once

#include "ktphoto/tape/tape.h"

namespace tape {

class AdmapWriter final : public TapeWriter {
 public:
  explicit AdmapWriter(TapeState& state) : TapeWriter(state) {}

  ktphoto::Error open() override;
  UnitAdvice unit_advice() const override;
  void close() override;
  void line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
  void flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) override;

 private:
  void put(std::string_view text) { text_ += text; }
  void admap_number(uint16_t v);  // "L.f," or "L,"
  void put_odd_text();            // the gathered statements go to the log and, with odd parity, to the tape

  int16_t cur_n_ = -1;  // aperture of the last aperture statement
  std::string text_;
  std::string encoded_;
};

}  // namespace tape

// The EMMA-2, E-2 and E-30 photoplotter tapes: one family, counted in blocks of twenty primitives, with
// an aperture change as a command of its own and every stroke as a positioning record followed by an
// exposure record, in absolute fixed-width decimal coordinates. EMMA-2 is a plain text file; E-2 and
// E-30 are punched with even parity between blank leader and trailer.
#pragma once

#include "ktphoto/tape/tape.h"

namespace tape {

enum class EmmaModel { emma2, e2, e30 };
struct EmmaCommands;  // a model's command texts
struct EmmaField;     // a command letter and its number's width

class EmmaWriter final : public TapeWriter {
 public:
  EmmaWriter(TapeState& state, EmmaModel model);

  ktphoto::Error open() override;
  UnitAdvice unit_advice() const override;
  void close() override;
  void line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
  void flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) override;
  double coordinate_limit(bool negative) const override;  // the fixed-width X and Y fields
  std::vector<double> header_values(const Window& window) const override;  // E-2's field size and shift

 private:
  // The texts of one header, primitive or trailer are gathered and go to the tape (and, when punched
  // and asked for, to the log) together.
  void put(std::string_view text) {
    if (text.size() > sizeof text_ - used_) return put_long(text);
    text.copy(text_ + used_, text.size());
    used_ += text.size();
  }
  void put_long(std::string_view text);  // a text that does not fit: emitted piece by piece
  void put_number(int32_t v, int digits = 1);
  void put_field(const EmmaField& f, int32_t v);
  void end_line(std::string_view code, int speed);  // code, speed, CR LF
  void emit();
  void blank_tape(int count);  // after what is gathered
  bool has_light() const;  // EMMA-2 and E-2; E-30 has motion codes instead
  void start_block_if_due();
  void select_aperture(int16_t aperture);
  void set_light(int16_t level);
  void set_e30_mode(int16_t mode);
  void move(const EmmaField& f, int32_t& cur, int16_t v);
  void motion(int16_t level, int16_t e30_mode, std::string_view code, int16_t x, int16_t y);
  const ktphoto::ApertureEntry& stroke_entry(int16_t aperture);

  EmmaModel model_;
  const EmmaCommands& cmd_;
  int32_t block_count_ = 0;  // primitives written; 32 bits so that long tapes keep counting
  int16_t cur_aperture_ = -1;
  int16_t cur_light_ = -1;
  int16_t e30_mode_ = 0;  // E-30 motion code last written: 0 none, 7 positioning, 5 stroke, 1 flash
  std::vector<int16_t> reported_apertures_;  // apertures without a slide entry for their light levels
  char text_[256]{};  // gathered, not yet on the tape; a whole number of 8-byte words
  size_t used_ = 0;
};

}  // namespace tape

// The КПА-1200 tape: five-bit tape code, one command letter "Щ" with a function number, ":" and "Э" before
// the X and Y coordinates, circular arcs by their centre, absolute or incremental coordinates in the
// machine's 10 µm steps, and apertures on two lenses. The tape may start with a lettered header.
#pragma once

#include <optional>

#include "ktphoto/tape/tape.h"

namespace tape {

class KpaWriter final : public TapeWriter {
 public:
  explicit KpaWriter(TapeState& state) : TapeWriter(state) {}

  ktphoto::Error open() override;
  UnitAdvice unit_advice() const override;
  void close() override;
  void line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
  void flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) override;
  bool arc(int16_t colour, int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, int32_t a1) override;
  void begin_layer(int16_t layer) override;

 private:
  // One axis of the tool: the point last written (DBU) and how far a flash's rotation correction has
  // moved the head beyond it (output units).
  struct Axis {
    int32_t& cur;
    int32_t& moved;
  };
  Axis x_axis() { return {st_.cur_x, moved_x_}; }
  Axis y_axis() { return {st_.cur_y, moved_y_}; }
  bool at(int32_t x, int32_t y) const;  // the head is at this point (DBU)
  bool arc_at_x(double x) const;
  bool arc_at_y(double y) const;

  void put(std::string_view text) { text_ += text; }
  void put_number(int64_t v);
  void put_kpa();                                 // the gathered texts go to the tape (and the log when asked)
  void log_message(const std::string& message);   // after what is gathered, in tape order
  std::optional<int32_t> select_mask(int16_t n);  // the aperture code, or none when refused
  // The coordinate rule: the value of v (DBU) for its axis after the letter, or nothing in incremental
  // mode when the head is there already (`differs` false).
  void coordinate(std::string_view letter, Axis axis, int32_t v, bool differs);
  void point(int32_t x, int32_t y);  // both axes of a point read as unsigned 16-bit DBU
  void arc_point(double x, double y);
  const ktphoto::ApertureEntry* slide_entry(int16_t number) const;
  void lengthen(int16_t a, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

  int16_t lens_ = 0;       // 0 none, 1 first, 2 second
  int16_t lens_mask_ = 0;  // the mask within its lens, 0 none
  int16_t first_mask_lens2_ = 25;
  bool incremental_ = false;
  int32_t moved_x_ = 0, moved_y_ = 0;
  std::string text_;     // gathered command texts, not yet on the tape
  std::string encoded_;  // their tape code
};

}  // namespace tape

// КПА-1200 tapes.
//
//   lens      CR Щ100 LF (first lens), CR Щ200 LF (second lens)
//   stroke    CR Щ<c+20> :x Эy LF CR Щ :x Эy LF     (from where the tool is: CR Щ<c> :x Эy LF)
//   arc       CR Щ<c+21> :x Эy LF CR Щ )xc+yc :x Эy LF   (a circle ends in :0Э0 or its start again)
//   flash     CR Щ<c+20> :x Эy LF CR Щ40 LF            (in place with a new aperture: CR Щ<c> LF)
//   end       CR Щ20 :x Эy LF (back to the origin), CR , LF
//
// c is the mask within its lens × 1000, left out when the mask does not change. Units: v DBU is v × scale,
// truncated (steps of 10 µm with an output unit of 10 µm). Every character becomes one five-bit code byte,
// without parity; blank tape is 0x00.
#include "ktphoto/tape/kpa.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "dos/clock.h"
#include "dos/codepage.h"
#include "dos/format.h"
#include "ktphoto/tape/lettering.h"

namespace tape {
namespace {

using namespace dos::literals;
using ktphoto::Param;

// The tape code of every cp866 byte; 0 where the machine has none (no code is 0).
constexpr std::array<uint8_t, 256> kpa_code = [] {
  std::array<uint8_t, 256> t{};
  constexpr struct {
    uint8_t c, code;
  } kTable[] = {{'0', 0x0D},          {'1', 0x1D}, {'2', 0x19}, {'3', 0x10}, {'4', 0x0A},  {'5', 0x01},
                {'6', 0x15},          {'7', 0x1C}, {'8', 0x0C}, {'9', 0x03}, {'\r', 0x02}, {0x99 /* Щ */, 0x05},
                {0x98 /* Ш */, 0x0B}, {'?', 0x13}, {')', 0x09}, {'+', 0x11}, {':', 0x0E},  {0x9D /* Э */, 0x16},
                {'\n', 0x08},         {',', 0x14}, {'-', 0x18}};
  for (const auto& e : kTable) t[e.c] = e.code;
  return t;
}();

const char* const kCommand = "\rЩ"_cp866;
const char* const kY = "Э"_cp866;
constexpr double kRadian = std::numbers::pi / 180;  // computed first: it decides the last step of some points

int32_t to_int32(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;  // NaN too
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

void KpaWriter::put_number(int64_t v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  text_.append(digits, end);
}

void KpaWriter::put_kpa() {
  if (text_.empty()) return;
  if (param(Param::log_encoding)) st_.log.write(text_);
  encoded_.clear();
  for (size_t i = 0; i < text_.size(); ++i) {
    const uint8_t code = kpa_code[static_cast<uint8_t>(text_[i])];
    if (code == 0) {
      log_printf(st_.log, "Несанкционированная команда [%s]\n"_cp866, text_.c_str() + i);
      break;
    }
    encoded_ += static_cast<char>(code);
  }
  st_.out.write(encoded_);
  text_.clear();
}

void KpaWriter::log_message(const std::string& message) {
  put_kpa();
  st_.log.write(message);
}

TapeWriter::UnitAdvice KpaWriter::unit_advice() const { return {*ktphoto::model_output_unit(ktphoto::kKpa1200), "*** Рекомендуется Out_unit = 10.00 т.к. это шаг станка.\n"_cp866}; }

ktphoto::Error KpaWriter::open() {
  if (ktphoto::Error e = create_tape("PLO-File")) return e;
  shift_window();
  begin_preview();
  lens_ = lens_mask_ = 0;
  first_mask_lens2_ = param(Param::second_lens_first_mask);
  st_.cur_x = st_.cur_y = 0;
  check_output_unit();
  incremental_ = param(Param::coordinate_mode) != 0;
  if (param(Param::tape_header) == 1) st_.out.write(punch_header(st_, "КПА 1200"_cp866, dos::dos_now()));
  blank(40);
  return std::nullopt;
}

void KpaWriter::begin_layer(int16_t) { lens_ = lens_mask_ = 0; }

// Apertures below first_mask_lens2 are the masks of the first lens; the next ones, counted from 1 again,
// those of the second lens.
std::optional<int32_t> KpaWriter::select_mask(int16_t n) {
  const int32_t current = lens_ == 2 ? int32_t{lens_mask_} + first_mask_lens2_ - 1 : lens_mask_;
  if (n == current) return 0;
  if (n >= first_mask_lens2_) {
    const int32_t mask = int32_t{n} - first_mask_lens2_ + 1;
    if (mask >= first_mask_lens2_) {  // beyond the second lens: lens and mask stay as they are
      log_message(dos::format("Номер маски больше [%d]\n"_cp866, first_mask_lens2_ + mask));
      return std::nullopt;
    }
    lens_mask_ = static_cast<int16_t>(mask);
    if (lens_ != 2) {
      put("\rЩ200\n"_cp866);
      lens_ = 2;
    }
  } else {
    lens_mask_ = n;
    if (lens_ != 1) {
      put("\rЩ100\n"_cp866);
      lens_ = 1;
    }
  }
  return int32_t{lens_mask_} * 1000;
}

void KpaWriter::coordinate(std::string_view letter, Axis axis, int32_t v, bool differs) {
  if (differs) {
    put(letter);
    // The difference is taken in 32 bits; a corrected flash has left the head `moved` further on.
    const auto d = static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(axis.cur));
    put_number(incremental_ ? int64_t{units(d, 1)} - axis.moved : units(v, 1));
    axis.cur = v;
    axis.moved = 0;
  } else if (!incremental_) {
    put(letter);
    put_number(units(v, 1));
  }
}

bool KpaWriter::at(int32_t x, int32_t y) const {
  return x == st_.cur_x && y == st_.cur_y && moved_x_ == 0 && moved_y_ == 0;
}

void KpaWriter::point(int32_t x, int32_t y) {
  coordinate(":", x_axis(), x, x != st_.cur_x || moved_x_ != 0);
  coordinate(kY, y_axis(), y, y != st_.cur_y || moved_y_ != 0);
}

// An arc's point is compared, as a double, with the tool position read as unsigned 16-bit numbers, and
// written truncated.
bool KpaWriter::arc_at_x(double x) const { return moved_x_ == 0 && x == static_cast<uint16_t>(st_.cur_x); }
bool KpaWriter::arc_at_y(double y) const { return moved_y_ == 0 && y == static_cast<uint16_t>(st_.cur_y); }

void KpaWriter::arc_point(double x, double y) {
  coordinate(":", x_axis(), to_int32(x), !arc_at_x(x));
  coordinate(kY, y_axis(), to_int32(y), !arc_at_y(y));
}

const ktphoto::ApertureEntry* KpaWriter::slide_entry(int16_t number) const {
  for (int i = 0; i < ktphoto::kSlideEntries; ++i)
    if (st_.slide[i].number == number) return &st_.slide[i];
  return nullptr;
}

// A slot aperture draws its stroke shorter than the line by half the difference of its sides at each end;
// the line is made longer by as much.
void KpaWriter::lengthen(int16_t aperture, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  const ktphoto::ApertureEntry* entry = slide_entry(aperture);
  if (!entry || entry->size_x == entry->size_y) return;
  const int32_t e = std::abs(int32_t{entry->size_x} - entry->size_y) / 2;
  if (std::min(x1, x2) - e < 0 || std::max(x1, x2) + e >= 30000 || std::min(y1, y2) - e < 0 ||
      std::max(y1, y2) + e >= 30000) {
    log_message(
        dos::format("Не могу удлинить[%d]/[%d]-[%d]/[%d], т.к. вышел за макс. пределы\n"_cp866, x1, y1, x2, y2));
    return;
  }
  // An axis-parallel line: the end further along the axis moves on, the other back.
  const auto stretch = [e](int32_t& a, int32_t& b) {
    int32_t& high = a > b ? a : b;
    int32_t& low = a > b ? b : a;
    high += e;
    low -= e;
  };
  if (x1 == x2) {
    stretch(y1, y2);
  } else if (y1 == y2) {
    stretch(x1, x2);
  } else {
    const double theta = std::atan2(std::abs(y1 - y2), std::abs(x1 - x2));
    double dx = e * std::cos(theta), dy = e * std::sin(theta);
    if (x1 <= x2) dx = -dx;
    if (y1 <= y2) dy = -dy;
    const double ends[4] = {x1 + dx, x2 - dx, y1 + dy, y2 - dy};
    x1 = static_cast<int32_t>(ends[0]);
    x2 = static_cast<int32_t>(ends[1]);
    y1 = static_cast<int32_t>(ends[2]);
    y2 = static_cast<int32_t>(ends[3]);
  }
}

void KpaWriter::line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (on_drill_layer(colour) || (x1 == x2 && y1 == y2)) return;
  const int16_t a = ktphoto::find_aperture(st_.slide, 0, width);
  const std::optional<int32_t> c = select_mask(a);
  if (!c) return;
  int32_t ax = static_cast<uint16_t>(x1), ay = static_cast<uint16_t>(y1);
  int32_t bx = static_cast<uint16_t>(x2), by = static_cast<uint16_t>(y2);
  if (param(Param::slot_line_extension)) lengthen(a, ax, ay, bx, by);
  preview_line(width, static_cast<int16_t>(ax), static_cast<int16_t>(ay), static_cast<int16_t>(bx),
               static_cast<int16_t>(by));
  put(kCommand);
  if (at(ax, ay)) {
    if (*c != 0) put_number(*c);
  } else {
    put_number(*c + 20);
    point(ax, ay);
    put("\n\rЩ"_cp866);
  }
  point(bx, by);
  put("\n");
  put_kpa();
}

bool KpaWriter::arc(int16_t colour, int16_t width, int32_t xc, int32_t yc, uint16_t r, uint16_t a0, int32_t a1) {
  if (on_drill_layer(colour)) return true;
  // The preview takes the end angle as the display driver does: past 360 when it is below the start, and a
  // full circle as two equal angles.
  const int32_t shown = a1 - a0 == 360 || a1 > 360 ? a1 - 360 : a1;
  preview_arc(width, xc, yc, r, a0, static_cast<uint16_t>(shown));
  const double sx = xc + r * std::cos(kRadian * a0), sy = yc + r * std::sin(kRadian * a0);
  const std::optional<int32_t> c = select_mask(ktphoto::find_aperture(st_.slide, 0, width));
  if (!c) return true;
  put(kCommand);
  if (arc_at_x(sx) && arc_at_y(sy)) {
    if (*c != 0) put_number(*c + 1);
  } else {
    put_number(*c + 21);
    arc_point(sx, sy);
    put("\n\rЩ"_cp866);
  }
  put(")");
  put_number(incremental_ ? units(xc - sx, 1) : units(xc, 1));
  put("+");
  put_number(incremental_ ? units(yc - sy, 1) : units(yc, 1));
  if (a0 == 0 && a1 == 360) {
    if (incremental_) {
      put(":0Э0\n"_cp866);
    } else {
      put(":");
      put_number(units(sx, 1));
      put(kY);
      put_number(units(sy, 1));
      put("\n");
    }
  } else {
    arc_point(xc + r * std::cos(kRadian * a1), yc + r * std::sin(kRadian * a1));
    put("\n");
  }
  put_kpa();
  return true;
}

void KpaWriter::flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) {
  if (st_.slide[entry].kind == ktphoto::kDrill || on_drill_layer(colour)) return;
  const std::optional<int32_t> c = select_mask(aperture);
  if (!c) return;
  preview_flash(entry, x, y);
  const int32_t px = static_cast<uint16_t>(x), py = static_cast<uint16_t>(y);
  if (at(px, py)) {
    if (*c != 0) {
      put(kCommand);
      put_number(*c);
      put("\n");
    }
  } else {
    put(kCommand);
    put_number(*c + 20);
    point(px, py);
    put("\n");
  }
  put("\rЩ40"_cp866);
  // The rotation correction moves the head on by 100 or back by 10 steps along one axis while the flash is
  // exposed; the next coordinates of that axis start from there.
  if (param(Param::flash_rotation)) {
    const auto correct = [&](std::string_view letter, int32_t& moved, int32_t v, int32_t offset) {
      put(letter);
      put_number(incremental_ ? offset : int64_t{units(v, 1)} + offset);
      moved = offset;
    };
    switch (st_.flash_mode) {
      case 0: correct(":", moved_x_, px, 100); break;
      case 1: correct(kY, moved_y_, py, 100); break;
      case 2: correct(":", moved_x_, px, -10); break;
      case 3: correct(kY, moved_y_, py, -10); break;
      default: break;
    }
  }
  put("\n");
  put_kpa();
}

void KpaWriter::close() {
  const bool away_x = st_.cur_x != 0 || moved_x_ != 0, away_y = st_.cur_y != 0 || moved_y_ != 0;
  if (away_x || away_y) {
    put("\rЩ20"_cp866);
    if (away_x) {
      put(":");
      put_number(incremental_ ? int64_t{units(-double(st_.cur_x), 1)} - moved_x_ : 0);
    }
    if (away_y) {
      put(kY);
      put_number(incremental_ ? int64_t{units(-double(st_.cur_y), 1)} - moved_y_ : 0);
    }
    put("\n");
    st_.cur_x = st_.cur_y = moved_x_ = moved_y_ = 0;
  }
  put("\r,\n");
  put_kpa();
  preview_end();
}

}  // namespace tape

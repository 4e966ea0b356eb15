// EMMA-2, E-2 and E-30 tapes.
//
//   block      EMMA-2 R0nnn (block_count / 20)    E-2 R0nnn (+4)     E-30 " Rnnn" (+4)
//   aperture   Mnn (aperture - 1)                 Mnn                " Inn"
//   light      Lnn                                Lnn                none
//   X, Y       Xnnnnn Ynnnnn (hundredths)         as EMMA-2          " Xnnnnnn" " Ynnnnnn" (thousandths)
//   position   S2<speed> CR LF                    S7<speed> CR LF    " S7" (modal) ... CR LF
//   stroke     S1<speed> CR LF, L<end>S2<speed>   as EMMA-2          " S5" (modal) ... CR LF
//   flash      S2<speed> CR LF                    S2<speed> CR LF    " S1" (modal) ... CR LF
//
// Units: v DBU is v × scale × 100 (EMMA-2, E-2) or × 1000 (E-30): with an output unit of 1000 µm the tape
// counts hundredths of a millimetre, or micrometres. E-2 and E-30 punch every character with even parity
// over bits 0..6 in bit 7; blank tape is 0x00.
#include "ktphoto/tape/emma.h"

#include <algorithm>
#include <array>
#include <bit>

#include "dos/codepage.h"

namespace tape {

using namespace dos::literals;
using ktphoto::Param;

namespace {

// A number as the machines' formats write it: at least `digits` digits, zero-filled. EMMA-2 counts a minus
// sign into the width ("%03d": -5 is "-05"); E-2 and E-30 put it before the digits ("%3.3d": "-005").
enum class Sign { in_width, before_digits };

struct Field {
  const char* prefix;
  int digits;
};

}  // namespace

struct EmmaCommands {
  Field block;
  int first_block;
  Field aperture;
  const char* light;  // the light level's prefix (two digits); none on E-30
  Field x, y;
  int multiplier;
  const char* end_of_positioning;  // before the speed; EMMA-2 and E-2; E-30 writes its modal codes instead
  Sign sign;
  bool punched;  // even parity, leader and trailer
};

namespace {

const EmmaCommands kEmma2{{"R0", 3}, 0, {"M", 2}, "L", {"X", 5}, {"Y", 5}, 100, "S2", Sign::in_width, false};
const EmmaCommands kE2{{"R0", 3}, 4, {"M", 2}, "L", {"X", 5}, {"Y", 5}, 100, "S7", Sign::before_digits, true};
const EmmaCommands kE30{{" R", 3}, 4, {" I", 2}, nullptr, {" X", 6}, {" Y", 6}, 1000, nullptr, Sign::before_digits,
                        true};

const EmmaCommands& commands(EmmaModel model) {
  switch (model) {
    case EmmaModel::emma2: return kEmma2;
    case EmmaModel::e2: return kE2;
    case EmmaModel::e30: return kE30;
  }
  return kEmma2;
}

constexpr int kBlock = 20;  // primitives per block
constexpr int16_t kPositioning = 7, kStroke = 5, kFlash = 1;

const ktphoto::ApertureEntry kNoEntry{};

// Each byte with bit 7 set where bits 0..6 hold an odd number of ones.
constexpr std::array<char, 256> kEvenParity = [] {
  std::array<char, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    t[b] = static_cast<char>(std::popcount(b & 0x7Fu) % 2 != 0 ? b | 0x80u : b);
  return t;
}();

// One command text, composed without the C library's formatting: at most a few prefixes and three numbers.
class Command {
 public:
  Command& text(std::string_view s) {
    s.copy(buf_ + n_, s.size());
    n_ += s.size();
    return *this;
  }
  Command& number(int32_t v, int digits = 1, Sign sign = Sign::before_digits) {
    char d[10];
    int count = 0;
    uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    do {
      d[count++] = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m != 0);
    if (v < 0) {
      buf_[n_++] = '-';
      if (sign == Sign::in_width) --digits;
    }
    for (int i = count; i < digits; ++i) buf_[n_++] = '0';
    while (count > 0) buf_[n_++] = d[--count];
    return *this;
  }
  Command& field(const Field& f, int32_t v, Sign sign) { return text(f.prefix).number(v, f.digits, sign); }
  operator std::string_view() const { return {buf_, n_}; }

 private:
  char buf_[48];  // the longest text, the E-2 field size line, is 25 characters
  size_t n_ = 0;
};

}  // namespace

EmmaWriter::EmmaWriter(TapeState& state, EmmaModel model)
    : TapeWriter(state), model_(model), cmd_(commands(model)) {}

void EmmaWriter::put(std::string_view text) {
  if (!cmd_.punched) {
    st_.out.write(text);
    return;
  }
  if (param(Param::log_encoding)) st_.log.write(text);
  char punched[64];
  while (!text.empty()) {
    const size_t n = std::min(text.size(), sizeof punched);
    for (size_t i = 0; i < n; ++i) punched[i] = kEvenParity[static_cast<uint8_t>(text[i])];
    st_.out.write({punched, n});
    text.remove_prefix(n);
  }
}

ktphoto::Error EmmaWriter::open() {
  if (ktphoto::Error e = create_tape("Can't open PLO-File [%s]\n")) return e;
  block_count_ = 0;
  cur_aperture_ = -1;
  cur_light_ = -1;
  e30_mode_ = 0;
  reported_apertures_.clear();
  shift_window();
  st_.cur_x = st_.cur_y = 0;
  check_output_unit(1000.0, "*** Рекомендуется Out_unit = 1000.00 т.к. отсчет в мм.\n"_cp866);

  const std::string base = st_.output_name.substr(0, st_.output_name.find('.'));
  const int16_t shift_x = param(Param::field_shift_x), shift_y = param(Param::field_shift_y);
  if (model_ == EmmaModel::e2) {
    // The field size is taken from the shifted window plus the shift again: it grows by twice the shift.
    const auto w = static_cast<int16_t>(st_.window.xmax - st_.window.xmin + shift_x);
    const auto h = static_cast<int16_t>(st_.window.ymax - st_.window.ymin + shift_y);
    blank(30);
    put("R5");
    put(base);
    blank(1);
    put("\r\n\r\n\r\n");
    const auto size_line = [this](int16_t a, int16_t b) {
      put(Command().number(units(a, cmd_.multiplier), 5).text("/").number(units(b, cmd_.multiplier), 5).text("\r\n"));
    };
    size_line(w, h);
    size_line(shift_x, shift_y);
    put("NO\r\n");
    blank(28);
    put("R5D1     \r\n");
    blank(1);
  } else if (model_ == EmmaModel::e30) {
    blank(15);
    put("%\r\nC ");
    put(base);
    blank(1);
    put("\r\n");
  }
  begin_preview();
  return std::nullopt;
}

void EmmaWriter::close() {
  if (model_ == EmmaModel::emma2) {
    put("R6000\r\n");
  } else {
    blank(32);
    put(model_ == EmmaModel::e2 ? "R6000\r\n" : "$\r\n");
    blank(32);
  }
  preview_end();
}

void EmmaWriter::start_block_if_due() {
  if (block_count_ % kBlock == 0) {
    put(Command().field(cmd_.block, block_count_ / kBlock + cmd_.first_block, cmd_.sign));
    cur_aperture_ = -1;
    cur_light_ = -1;
    e30_mode_ = 0;
  }
  ++block_count_;
}

void EmmaWriter::select_aperture(int16_t aperture) {
  cur_aperture_ = aperture;
  put(Command().field(cmd_.aperture, aperture - 1, cmd_.sign));
}

void EmmaWriter::set_light(int16_t level) {
  if (level == cur_light_) return;
  cur_light_ = level;
  put(Command().field({cmd_.light, 2}, level, cmd_.sign));
}

void EmmaWriter::move_x(int16_t x) {
  const int32_t v = static_cast<uint16_t>(x);
  if (v == st_.cur_x) return;
  st_.cur_x = v;
  put(Command().field(cmd_.x, units(v, cmd_.multiplier), cmd_.sign));
}

void EmmaWriter::move_y(int16_t y) {
  const int32_t v = static_cast<uint16_t>(y);
  if (v == st_.cur_y) return;
  st_.cur_y = v;
  put(Command().field(cmd_.y, units(v, cmd_.multiplier), cmd_.sign));
}

void EmmaWriter::set_e30_mode(int16_t mode, const char* text) {
  if (e30_mode_ == mode) return;
  e30_mode_ = mode;
  put(text);
}

// A stroke takes its light levels from the slide entry at position aperture − 1.
const ktphoto::ApertureEntry& EmmaWriter::stroke_entry(int16_t aperture) {
  const int i = aperture - 1;
  if (i >= 0 && i <= ktphoto::kSlideEntries) return st_.slide[i];
  if (std::find(reported_apertures_.begin(), reported_apertures_.end(), aperture) == reported_apertures_.end()) {
    reported_apertures_.push_back(aperture);
    log_printf(st_.log, "Apperture [%d] вне таблицы слайда, уровень света 0.\n"_cp866, aperture);
  }
  return kNoEntry;
}

void EmmaWriter::line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if ((x1 == x2 && y1 == y2) || on_drill_layer(colour)) return;
  preview_line(width, x1, y1, x2, y2);
  const bool at_start = st_.cur_x == static_cast<uint16_t>(x1) && st_.cur_y == static_cast<uint16_t>(y1);
  start_block_if_due();

  const int16_t a = ktphoto::find_aperture(st_.slide, 0, width);
  int16_t previous = -1;
  if (a != cur_aperture_) {
    previous = cur_aperture_;
    select_aperture(a);
  }
  const bool light = cmd_.light != nullptr;
  const ktphoto::ApertureEntry& e = light ? stroke_entry(a) : kNoEntry;
  const int speed = param(Param::drawing_speed);

  // The tool is moved to the start unless it is there and no known aperture was just replaced.
  if (!at_start || previous >= 0) {
    if (light) set_light(e.light_pad);
    if (!light) set_e30_mode(kPositioning, " S7");
    move_x(x1);
    move_y(y1);
    if (light) put(Command().text(cmd_.end_of_positioning).number(speed).text("\r\n"));
    else put("\r\n");
  }

  if (light) {
    set_light(e.light_track);
    move_x(x2);
    move_y(y2);
    put(Command().text("S1").number(speed).text("\r\n"));
    cur_light_ = e.light_end;
    put(Command().field({cmd_.light, 2}, e.light_end, cmd_.sign).text("S2").number(speed).text("\r\n"));
  } else {
    set_e30_mode(kStroke, " S5");
    move_x(x2);
    move_y(y2);
    put("\r\n");
  }
}

void EmmaWriter::flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) {
  const ktphoto::ApertureEntry& e = st_.slide[entry];
  if (e.kind == ktphoto::kDrill || on_drill_layer(colour)) return;
  preview_flash(entry, x, y);
  // Pads and pads with drill share the machine's masks with lower numbers.
  if (e.kind == ktphoto::kPadDrill && !e.empty()) aperture = static_cast<int16_t>(aperture - param(Param::pad_drill_shift));
  if (e.kind == ktphoto::kPad && !e.empty()) aperture = static_cast<int16_t>(aperture - param(Param::pad_shift));
  start_block_if_due();
  if (aperture != cur_aperture_) select_aperture(aperture);
  const bool light = cmd_.light != nullptr;
  if (light) set_light(e.light_pad);
  if (!light) set_e30_mode(kFlash, " S1");
  move_x(x);
  move_y(y);
  if (light) put(Command().text("S2").number(param(Param::drawing_speed)).text("\r\n"));
  else put("\r\n");
}

}  // namespace tape

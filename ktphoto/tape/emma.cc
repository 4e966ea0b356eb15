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
#include <cstring>

#include "dos/codepage.h"

namespace tape {

using namespace dos::literals;
using ktphoto::Param;

// A number as the machines' formats write it: at least `digits` digits, zero-filled. EMMA-2 counts a minus
// sign into the width ("%03d": -5 is "-05"); E-2 and E-30 put it before the digits ("%3.3d": "-005").
enum class EmmaSign { in_width, before_digits };

struct EmmaField {
  std::string_view prefix;
  int digits;
};

struct EmmaCommands {
  EmmaField block;
  int first_block;
  EmmaField aperture;
  EmmaField light;  // no prefix on E-30, which has no light levels
  EmmaField x, y;
  int multiplier;
  std::string_view end_of_positioning;  // before the speed; E-30 writes its modal codes instead
  EmmaSign sign;
  bool punched;  // even parity, leader and trailer
};

namespace {

const EmmaCommands kEmma2{{"R0", 3}, 0, {"M", 2}, {"L", 2}, {"X", 5}, {"Y", 5}, 100, "S2", EmmaSign::in_width, false};
const EmmaCommands kE2{{"R0", 3}, 4, {"M", 2}, {"L", 2}, {"X", 5}, {"Y", 5}, 100, "S7", EmmaSign::before_digits, true};
const EmmaCommands kE30{{" R", 3}, 4, {" I", 2}, {}, {" X", 6}, {" Y", 6}, 1000, {}, EmmaSign::before_digits, true};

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

// "00" "01" ... "99".
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[2 * i] = static_cast<char>('0' + i / 10);
    t[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// Sets bit 7 of every byte where bits 0..6 hold an odd number of ones, eight bytes at a time: folding a
// byte's bits 0..6 onto bit 0 leaves their parity there.
void punch(char* bytes, size_t words) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kBit0 = 0x0101010101010101ull;
  for (size_t i = 0; i < words; ++i, bytes += 8) {
    uint64_t w;
    std::memcpy(&w, bytes, 8);
    uint64_t x = w & kLow7;
    x ^= x >> 4;
    x ^= x >> 2;
    x ^= x >> 1;
    w |= (x & kBit0) << 7;
    std::memcpy(bytes, &w, 8);
  }
}

}  // namespace

EmmaWriter::EmmaWriter(TapeState& state, EmmaModel model)
    : TapeWriter(state), model_(model), cmd_(commands(model)) {}

void EmmaWriter::put_long(std::string_view text) {
  while (text.size() > sizeof text_ - used_) {
    const size_t n = sizeof text_ - used_;
    text.copy(text_ + used_, n);
    used_ += n;
    text.remove_prefix(n);
    emit();
  }
  put(text);
}

void EmmaWriter::put_number(int32_t v, int digits) {
  static constexpr uint32_t kPowers[] = {10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u,
                                         1000000000u};
  if (sizeof text_ - used_ < 16) emit();  // room for a sign and ten digits, or a field's zero fill
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (v < 0) {
    text_[used_++] = '-';
    if (cmd_.sign == EmmaSign::in_width) --digits;
  }
  int count = 1;
  while (count < 10 && m >= kPowers[count - 1]) ++count;
  // Right to left, two places at a time; the places left of the number's own digits are zeros.
  const int width = std::max(count, digits);
  used_ += static_cast<size_t>(width);
  char* p = text_ + used_;
  int i = 0;
  for (; i + 2 <= width; i += 2, m /= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * (m % 100)], 2);
  }
  if (i < width) *--p = static_cast<char>('0' + m % 10);
}

void EmmaWriter::put_field(const EmmaField& f, int32_t v) {
  put(f.prefix);
  put_number(v, f.digits);
}

void EmmaWriter::end_line(std::string_view code, int speed) {
  put(code);
  put_number(speed);
  put("\r\n");
}

void EmmaWriter::emit() {
  if (used_ == 0) return;
  const std::string_view text(text_, used_);
  if (cmd_.punched) {
    if (param(Param::log_encoding)) st_.log.write(text);
    punch(text_, (used_ + 7) / 8);  // the bytes after the text are the buffer's own
  }
  st_.out.write(text);
  used_ = 0;
}

void EmmaWriter::blank_tape(int count) {
  emit();
  blank(count);
}

TapeWriter::UnitAdvice EmmaWriter::unit_advice() const { return {*ktphoto::model_output_unit(ktphoto::kEmma2), "*** Рекомендуется Out_unit = 1000.00 т.к. отсчет в мм.\n"_cp866}; }

ktphoto::Error EmmaWriter::open() {
  if (ktphoto::Error e = create_tape("PLO-File")) return e;
  shift_window();
  st_.cur_x = st_.cur_y = 0;
  check_output_unit();

  const std::string base = st_.output_name.substr(0, std::min(st_.output_name.find('.'), kHeaderNameWidth));
  const int16_t shift_x = param(Param::field_shift_x), shift_y = param(Param::field_shift_y);
  if (model_ == EmmaModel::e2) {
    // The field size is taken from the shifted window plus the shift again: it grows by twice the shift.
    const auto w = static_cast<int16_t>(st_.window.xmax - st_.window.xmin + shift_x);
    const auto h = static_cast<int16_t>(st_.window.ymax - st_.window.ymin + shift_y);
    blank_tape(30);
    put("R5");
    put(base);
    blank_tape(1);
    put("\r\n\r\n\r\n");
    const auto size_line = [this](int16_t a, int16_t b) {
      put_number(units(a, cmd_.multiplier), 5);
      put("/");
      put_number(units(b, cmd_.multiplier), 5);
      put("\r\n");
    };
    size_line(w, h);
    size_line(shift_x, shift_y);
    put("NO\r\n");
    blank_tape(28);
    put("R5D1     \r\n");
    blank_tape(1);
  } else if (model_ == EmmaModel::e30) {
    blank_tape(15);
    put("%\r\nC ");
    put(base);
    blank_tape(1);
    put("\r\n");
  }
  emit();
  begin_preview();
  return std::nullopt;
}

void EmmaWriter::close() {
  if (model_ == EmmaModel::emma2) {
    put("R6000\r\n");
  } else {
    blank_tape(32);
    put(model_ == EmmaModel::e2 ? "R6000\r\n" : "$\r\n");
    blank_tape(32);
  }
  emit();
  preview_end();
}

double EmmaWriter::coordinate_limit(bool negative) const {
  // EMMA-2 counts the minus sign in the field's width.
  const int digits = negative && cmd_.sign == EmmaSign::in_width ? cmd_.x.digits - 1 : cmd_.x.digits;
  double largest = 1;
  for (int i = 0; i < digits; ++i) largest *= 10;
  return (largest - 1) / cmd_.multiplier;
}

std::vector<double> EmmaWriter::header_values(const Window& w) const {
  if (model_ != EmmaModel::e2) return {};
  // As open() writes them: the size of the shifted window plus the shift, and the shift.
  const double sx = param(Param::field_shift_x), sy = param(Param::field_shift_y);
  return {double(w.xmax) - w.xmin + 2 * sx, double(w.ymax) - w.ymin + 2 * sy, sx, sy};
}

bool EmmaWriter::has_light() const { return !cmd_.light.prefix.empty(); }

void EmmaWriter::start_block_if_due() {
  if (block_count_ % kBlock == 0) {
    put_field(cmd_.block, block_count_ / kBlock + cmd_.first_block);
    cur_aperture_ = -1;
    cur_light_ = -1;
    e30_mode_ = 0;
  }
  ++block_count_;
}

void EmmaWriter::select_aperture(int16_t aperture) {
  cur_aperture_ = aperture;
  put_field(cmd_.aperture, aperture - 1);
}

void EmmaWriter::set_light(int16_t level) {
  if (level == cur_light_) return;
  cur_light_ = level;
  put_field(cmd_.light, level);
}

// The motion codes are modal: " S<mode>" only when it changes.
void EmmaWriter::set_e30_mode(int16_t mode) {
  if (e30_mode_ == mode) return;
  e30_mode_ = mode;
  put(" S");
  put_number(mode);
}

// One coordinate, written when it differs from the tool position; compared in DBU, read as unsigned.
void EmmaWriter::move(const EmmaField& f, int32_t& cur, int16_t v) {
  const int32_t u = static_cast<uint16_t>(v);
  if (u == cur) return;
  cur = u;
  put_field(f, units(u, cmd_.multiplier));
}

// One positioning, stroke or flash record: the light level (EMMA-2, E-2) or the motion code (E-30), the
// coordinates that change, then the record's S code with the speed (EMMA-2, E-2) or the line end (E-30).
void EmmaWriter::motion(int16_t level, int16_t e30_mode, std::string_view code, int16_t x, int16_t y) {
  const bool light = has_light();
  if (light) set_light(level);
  else set_e30_mode(e30_mode);
  move(cmd_.x, st_.cur_x, x);
  move(cmd_.y, st_.cur_y, y);
  if (light) end_line(code, param(Param::drawing_speed));
  else put("\r\n");
}

// A stroke takes its light levels from the slide entry at position aperture − 1.
const ktphoto::ApertureEntry& EmmaWriter::stroke_entry(int16_t aperture) {
  const int i = aperture - 1;
  if (i >= 0 && i <= ktphoto::kSlideEntries) return st_.slide[i];
  if (std::find(reported_apertures_.begin(), reported_apertures_.end(), aperture) == reported_apertures_.end()) {
    reported_apertures_.push_back(aperture);
    emit();  // the log keeps the order of tape texts and messages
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
  const ktphoto::ApertureEntry& e = has_light() ? stroke_entry(a) : kNoEntry;

  // The tool is moved to the start unless it is there and no known aperture was just replaced.
  if (!at_start || previous >= 0) motion(e.light_pad, kPositioning, cmd_.end_of_positioning, x1, y1);
  motion(e.light_track, kStroke, "S1", x2, y2);
  if (has_light()) {  // the stroke end
    cur_light_ = e.light_end;
    put_field(cmd_.light, e.light_end);
    end_line("S2", param(Param::drawing_speed));
  }
  emit();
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
  motion(e.light_pad, kFlash, "S2", x, y);
  emit();
}

}  // namespace tape

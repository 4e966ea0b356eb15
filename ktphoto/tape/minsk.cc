// Минск tapes.
//
//   text coding (odd parity, every command followed by one blank byte 0x80)
//     D02* / D01*          light off / on
//     <length>R<dir>*      a motion; directions 1 +X+Y, 2 +Y, 3 -X+Y, 4 -X, 5 -X-Y, 6 -Y, 7 +X-Y, 8 +X
//     <value>R10* / R9*    aperture change up / down
//     M10*                 flash
//     0R5* ... M00*        end of drawing, end of tape
//   binary coding (records: data bytes, 0x10, check byte, all with odd parity, then two blanks 0x80)
//     d d d d d d 1<dir>         positioning, six decimal digits of the length
//     d d d d d d 1B 1<dir>      exposing motion
//     d d d d d d 1A / 19        aperture change up / down, the value × 1500
//     04 00 00 00 1B             flash
//
// Units: v DBU is v × scale × 1000, truncated, then rounded to a multiple of 25: micrometres on a 25 µm grid
// with an output unit of 1000 µm. Lengths are written modulo 1000000. Blank tape is 0x80.
#include "ktphoto/tape/minsk.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "dos/clock.h"
#include "dos/codepage.h"
#include "dos/format.h"
#include "ktphoto/tape/lettering.h"

namespace tape {
namespace {

using namespace dos::literals;
using ktphoto::Param;

constexpr char kBlank = '\x80';
constexpr int64_t kLengthModulus = 1000000;

// Every byte with odd parity: bit 7 inverted where the byte has an even number of ones.
constexpr std::array<uint8_t, 256> kOddParity = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(std::popcount(b) % 2 == 0 ? b ^ 0x80 : b);
  return t;
}();

// The text alphabet with its parity bits; 0 for every other byte.
constexpr std::array<uint8_t, 256> kTextCode = [] {
  std::array<uint8_t, 256> t{};
  for (char c : std::string_view("0123456789DGMR*#")) {
    const auto b = static_cast<uint8_t>(c);
    t[b] = std::popcount(unsigned{b}) % 2 == 0 ? static_cast<uint8_t>(b | 0x80) : b;
  }
  return t;
}();

// Diagonal directions by the signs of dX and dY.
constexpr int kDiagonal[2][2] = {{5, 3}, {7, 1}};  // [dX > 0][dY > 0]

}  // namespace

int32_t round25(int32_t v) {
  const int32_t r = v % 25;
  if (r == 0) return v;
  const int64_t rounded = r > 12 ? int64_t{v} + 25 - r : int64_t{v} - r;
  return rounded > INT32_MAX ? static_cast<int32_t>(rounded - 25) : static_cast<int32_t>(rounded);
}

MinskWriter::Point MinskWriter::convert(int16_t x, int16_t y) const {
  return {round25(units(static_cast<uint16_t>(x), 1000)), round25(units(static_cast<uint16_t>(y), 1000))};
}

uint16_t MinskWriter::dbu(int32_t v) const {
  const double d = v / st_.scale / 1000;
  return static_cast<uint16_t>(std::isfinite(d) && std::abs(d) < 2147483647.0 ? static_cast<int32_t>(d) : 0);
}

void MinskWriter::emit() {
  if (!log_.empty()) st_.log.write(log_);
  st_.out.write(tape_);
  log_.clear();
  tape_.clear();
}

void MinskWriter::note(const std::string& message) {
  emit();
  st_.log.write(message);
}

void MinskWriter::put_minsk_text(std::string_view command) {
  log_ += command;
  for (char c : command) {
    const uint8_t code = kTextCode[static_cast<uint8_t>(c)];
    if (code == 0) {
      note(dos::format("*** Error: Команда [%.*s]. Неизвестный символ [%c]\n"_cp866, static_cast<int>(command.size()),
                       command.data(), c));
      continue;
    }
    tape_ += static_cast<char>(code);
  }
  tape_ += kBlank;
}

void MinskWriter::put_minsk_record(const uint8_t* data, size_t count) {
  char record[16];  // at most eight data bytes, 0x10, the check byte and two blanks
  uint8_t check = 0;
  size_t n = 0;
  const auto add = [&](uint8_t b) {
    b = kOddParity[b];
    check ^= b;
    record[n++] = static_cast<char>(b);
  };
  for (size_t i = 0; i < count; ++i) add(data[i]);
  add(0x10);
  record[n++] = static_cast<char>(kOddParity[check]);
  record[n++] = kBlank;
  record[n++] = kBlank;
  tape_.append(record, n);
}

// "%6.6ld" as digit values. The record has room for six digits: a larger value keeps its last six, with a
// note; a minus sign has no byte and is reported.
void MinskWriter::put_digits(uint8_t* out, int64_t value) {
  if (value < 0) {
    note("Conv_2010: Несанкционированный байт[-]\n"_cp866);
    value = -value;
  }
  if (value >= kLengthModulus) {
    note(dos::format("*** Error:Значение [%lld] не помещается в 6 цифр, записано [%06lld]\n"_cp866,
                     static_cast<long long>(value), static_cast<long long>(value % kLengthModulus)));
    value %= kLengthModulus;
  }
  for (int i = 5; i >= 0; --i, value /= 10) out[i] = static_cast<uint8_t>(value % 10);
}

void MinskWriter::light(bool on) {
  if (light_on_ == on) return;
  put_minsk_text(on ? "D01*" : "D02*");
  light_on_ = on;
}

void MinskWriter::emit_motion(int64_t length, int direction, bool exposing) {
  const auto q = static_cast<int32_t>(length % kLengthModulus);
  if (!binary_) {
    light(exposing);
    char text[32];
    char* p = std::to_chars(text, text + 24, q).ptr;
    *p++ = 'R';
    *p++ = static_cast<char>('0' + direction);
    *p++ = '*';
    put_minsk_text(std::string_view(text, static_cast<size_t>(p - text)));
    return;
  }
  if (q > 600000 || q < -600000)
    note(dos::format("*** Error:Превышен максимальный размер перемещения [%d]\n"_cp866, q));
  if (length % 5 != 0) note(dos::format("*** Error:Нарушена кратность перемещения [%d]\n"_cp866, q));
  uint8_t data[8];
  put_digits(data, q);
  size_t n = 6;
  if (exposing) data[n++] = 0x1B;
  data[n++] = static_cast<uint8_t>(0x10 + direction);
  put_minsk_record(data, n);
}

bool MinskWriter::move_to(Point t, bool exposing) {
  const int64_t dx = std::abs(int64_t{t.x} - st_.cur_x), dy = std::abs(int64_t{t.y} - st_.cur_y);
  // In absolute mode a motion's length is where it ends: the target X for an X or diagonal motion.
  if (dx == dy) {
    if (dx == 0) return false;
    emit_motion(incremental_ ? dx : t.x, kDiagonal[t.x > st_.cur_x][t.y > st_.cur_y], exposing);
    return true;
  }
  if (dx != 0) emit_motion(incremental_ ? dx : t.x, t.x > st_.cur_x ? 8 : 4, exposing);
  if (dy != 0) emit_motion(incremental_ ? dy : t.y, t.y > st_.cur_y ? 2 : 6, exposing);
  return true;
}

void MinskWriter::select_aperture(int16_t n) {
  const int32_t value = incremental_ ? std::abs(int32_t{cur_aperture_} - n) : n;
  const bool up = n > cur_aperture_;
  if (!binary_) {
    light(false);
    put_minsk_text(dos::format("%dR%d*", value, up ? 10 : 9));
  } else {
    uint8_t data[7];
    put_digits(data, int64_t{value} * 1500);
    data[6] = up ? 0x1A : 0x19;
    put_minsk_record(data, 7);
  }
  cur_aperture_ = n;
}

double MinskWriter::coordinate_limit(bool) const { return std::numeric_limits<int32_t>::max() / 1000.0; }

TapeWriter::UnitAdvice MinskWriter::unit_advice() const { return {*ktphoto::model_output_unit(ktphoto::kMinsk), "*** Рекомендуется Out_unit = 1000.00 т.к. значения отсчитываются в mm.\n"_cp866}; }

ktphoto::Error MinskWriter::open() {
  if (ktphoto::Error e = create_tape("PLO-File")) return e;
  st_.cur_x = st_.cur_y = 0;
  cur_aperture_ = 0;
  shift_window();
  begin_preview();
  if (param(Param::tape_header) == 1) st_.out.write(punch_header(st_, "МИНСК"_cp866, dos::dos_now()));
  st_.out.write(std::string(100, kBlank));
  check_output_unit();
  incremental_ = param(Param::coordinate_mode) != 0;
  binary_ = param(Param::command_set) != 0;
  st_.out.write(std::string(200, kBlank));
  if (!binary_) put_minsk_text("D02*");
  light_on_ = false;
  emit();
  return std::nullopt;
}

void MinskWriter::stroke(int16_t width, Point from, Point to, const int16_t (&shown)[4]) {
  preview_line(width, shown[0], shown[1], shown[2], shown[3]);
  // A positioning along one axis switches the light off first (D02* even when it is off); a stroke that
  // continues from the head keeps the light as it is, and its motion switches it on when it is off.
  if ((from.x == st_.cur_x) != (from.y == st_.cur_y)) light_on_ = true;
  const int16_t a = ktphoto::find_aperture(st_.slide, 0, width);
  if (a != cur_aperture_) select_aperture(a);
  move_to(from, false);
  st_.cur_x = from.x;
  st_.cur_y = from.y;
  if (move_to(to, true)) {
    st_.cur_x = to.x;
    st_.cur_y = to.y;
  }
}

void MinskWriter::line(int16_t colour, int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (on_drill_layer(colour)) return;
  const Point a = convert(x1, y1), b = convert(x2, y2);
  const int64_t adx = std::abs(int64_t{a.x} - b.x), ady = std::abs(int64_t{a.y} - b.y);
  if (adx == 0 || ady == 0 || adx == ady) {
    stroke(width, a, b, {x1, y1, x2, y2});
    return emit();
  }
  // An oblique line: a diagonal piece to the knee, then an axis-parallel piece, split on the grid itself.
  Point k;
  if (adx > ady) {
    k = {static_cast<int32_t>(b.x > a.x ? a.x + ady : a.x - ady), b.y};
  } else {
    k = {b.x, static_cast<int32_t>(b.y > a.y ? a.y + adx : a.y - adx)};
  }
  const auto kx = static_cast<int16_t>(dbu(k.x)), ky = static_cast<int16_t>(dbu(k.y));
  stroke(width, a, k, {x1, y1, kx, ky});
  stroke(width, k, b, {kx, ky, x2, y2});
  emit();
}

void MinskWriter::flash(int16_t colour, int entry, int16_t aperture, int16_t x, int16_t y) {
  const int16_t kind = st_.slide[entry].kind;
  if (kind == ktphoto::kDrill || kind == ktphoto::kLine || on_drill_layer(colour)) return;
  preview_flash(entry, x, y);
  const Point p = convert(x, y);
  move_to(p, false);
  st_.cur_x = p.x;
  st_.cur_y = p.y;
  if (aperture != cur_aperture_) select_aperture(aperture);
  if (binary_) {
    static constexpr uint8_t kFlash[] = {0x04, 0x00, 0x00, 0x00, 0x1B};
    put_minsk_record(kFlash, sizeof kFlash);
  } else {
    put_minsk_text("M10*");
  }
  emit();
}

void MinskWriter::close() {
  preview_end();
  if (binary_) {
    move_to({0, 0}, false);
    select_aperture(0);
    tape_ += "\x80\x80\x80\x80\x1F\x80\x80";
  } else {
    light(false);
    put_minsk_text("0R5*");
    select_aperture(0);
    put_minsk_text("M00*");
  }
  emit();
}

}  // namespace tape

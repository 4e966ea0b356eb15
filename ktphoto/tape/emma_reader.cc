// Reading EMMA-2, E-2 and E-30 tapes back (the commands are listed in emma.cc).
//
// A record is a run of fields closed by its S code (EMMA-2, E-2) or by CR LF (E-30, whose motion codes
// are modal). EMMA-2 ends a positioning and a flash alike with S2: an S2 record is the positioning of a
// stroke when the next record is that stroke (S1 with no block or aperture of its own), else a flash.
// The record after a stroke, with the light level alone, ends the stroke.
#include <optional>

#include "ktphoto/tape/reader_parts.h"

namespace tape::reading {
namespace {

// The characters of the tape: E-2 and E-30 with their even parity checked and removed and blank tape
// (0x00) left out.
class Chars : public CharsBase<Chars> {
 public:
  Chars(TapeBytes& in, bool punched) : CharsBase(in), punched_(punched) {}
  int peek() {
    for (;;) {
      const int b = in_.peek();
      if (b < 0 || !punched_) return b;
      if (b == 0) {
        in_.skip(1);
        continue;
      }
      if (__builtin_parity(static_cast<unsigned>(b)) != 0)
        fail(in_.offset(), "parity error (0x%02X)", static_cast<unsigned>(b));
      return b & 0x7F;
    }
  }
  void expect(std::string_view text) {
    for (char c : text) {
      const uint64_t at = offset();
      const int got = get();
      if (got < 0) fail(at, "the tape is cut short");
      if (got != static_cast<unsigned char>(c)) fail(at, "'%s' expected", printable(c).c_str());
    }
  }
  void expect_end() {
    if (peek() >= 0) fail(offset(), "bytes after the end of the tape");
  }
  [[noreturn]] void unexpected() {
    const uint64_t at = offset();
    const int c = peek();
    if (c < 0) fail(at, "the tape is cut short");
    fail(at, "'%s' is a command the format does not have", printable(static_cast<char>(c)).c_str());
  }
  static std::string printable(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\r') return "CR";
    if (b == '\n') return "LF";
    if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      return hex;
    }
    return std::string(1, c);
  }

 private:
  bool punched_;
};

struct Format {
  int digits;          // of X and Y
  bool sign_in_width;  // EMMA-2 counts a minus sign into the field
};

int32_t coordinate(Chars& in, char letter, const Format& f) {
  const uint64_t at = in.offset();
  int width = 0;
  const int64_t v = read_number(in, 9, true, &width);
  const int digits = f.sign_in_width || v >= 0 ? width : width - 1;
  if (digits != f.digits) fail(at, "%c with %d digits, the field has %d", letter, digits, f.digits);
  return static_cast<int32_t>(v);
}

struct Record {
  uint64_t offset = 0;
  bool block = false, end = false;
  std::optional<int16_t> aperture, light;
  std::optional<int32_t> x, y;
  int code = 0;  // the S code
  bool new_primitive() const { return block || aperture; }
};

int16_t small(Chars& in, int max_digits) { return static_cast<int16_t>(read_number(in, max_digits, true)); }

Record next_record(Chars& in, const Format& f) {
  Record r;
  r.offset = in.offset();
  for (;;) {
    switch (in.peek()) {
      case 'R':
        in.get();
        if (in.peek() == '6') {
          in.expect("6000\r\n");
          r.end = true;
          return r;
        }
        if (in.peek() != '0') in.unexpected();
        in.get();
        read_number(in, 9, false);
        r.block = true;
        break;
      case 'M':
        in.get();
        r.aperture = static_cast<int16_t>(small(in, 4) + 1);
        break;
      case 'L':
        in.get();
        r.light = small(in, 4);
        break;
      case 'X':
        in.get();
        r.x = coordinate(in, 'X', f);
        break;
      case 'Y':
        in.get();
        r.y = coordinate(in, 'Y', f);
        break;
      case 'S': {
        in.get();
        const int code = in.get();
        if (code < '0' || code > '9') in.unexpected();
        r.code = code - '0';
        read_number(in, 5, true);  // the drawing speed
        in.expect("\r\n");
        return r;
      }
      default:
        if (in.peek() < 0)
          fail(in.offset(), r.offset == in.offset() ? "the tape ends without its end record" : "the tape is cut short");
        in.unexpected();
    }
  }
}

void read_e2_header(Chars& in, TapeHeader& h) {
  in.expect("R5");
  while (in.peek() >= 0 && in.peek() != '\r') h.name += static_cast<char>(in.get());
  in.expect("\r\n\r\n\r\n");
  const auto pair = [&](std::optional<int32_t>& a, std::optional<int32_t>& b) {
    a = static_cast<int32_t>(read_number(in, 9, true));
    in.expect("/");
    b = static_cast<int32_t>(read_number(in, 9, true));
    in.expect("\r\n");
  };
  pair(h.field_x, h.field_y);
  std::optional<int32_t> sx, sy;
  pair(sx, sy);
  h.shift_x = *sx;
  h.shift_y = *sy;
  in.expect("NO\r\nR5D1     \r\n");
}

void read_records(Chars& in, TapeModel model, Head& head) {
  const Format f{5, model == TapeModel::emma2};
  bool after_stroke = false;
  std::optional<Record> pending;
  for (;;) {
    Record r = pending ? *pending : next_record(in, f);
    pending.reset();
    if (r.end) return;
    if (r.aperture) head.select(*r.aperture, r.offset);
    if (r.light) head.light = *r.light;
    const int32_t tx = r.x.value_or(head.x), ty = r.y.value_or(head.y);
    const bool in_place = !r.x && !r.y && !r.new_primitive();
    const bool was_stroke = after_stroke;
    after_stroke = false;
    switch (r.code) {
      case 1:
        head.stroke(tx, ty, r.offset);
        after_stroke = true;
        break;
      case 2:
        if (was_stroke && in_place) break;  // the stroke's end: its light level
        if (model == TapeModel::emma2) {
          pending = next_record(in, f);
          if (!pending->end && pending->code == 1 && !pending->new_primitive()) {
            head.move(tx, ty, r.offset);
            break;
          }
        }
        head.move(tx, ty, r.offset);
        head.flash(r.offset);
        break;
      case 7:
        if (model == TapeModel::e2) {
          head.move(tx, ty, r.offset);
          break;
        }
        [[fallthrough]];
      default: fail(r.offset, "S%d is a motion code the format does not have", r.code);
    }
  }
}

// E-30: " R", " I", " S", " X", " Y" fields, each record closed by CR LF under the motion code in force.
void read_e30(Chars& in, Head& head) {
  const Format f{6, false};
  int mode = 0;
  // The record's X and Y, where given (a plain pair: GCC 12 warns falsely of an optional read unset here).
  int32_t x = 0, y = 0;
  bool x_given = false, y_given = false;
  uint64_t start = in.offset();
  for (;;) {
    const int c = in.peek();
    if (c == ' ') {
      in.get();
      switch (in.peek()) {
        case 'R':
          in.get();
          read_number(in, 9, false);
          mode = 0;  // every block writes its motion code again
          break;
        case 'I':  // every event of a record is named by the record's first byte
          in.get();
          head.select(static_cast<int16_t>(small(in, 4) + 1), start);
          break;
        case 'S': {
          in.get();
          const uint64_t at = in.offset();
          const int m = in.get();
          if (m != '1' && m != '5' && m != '7')
            fail(at, "S%s is a motion code the format does not have", Chars::printable(static_cast<char>(m)).c_str());
          mode = m - '0';
          break;
        }
        case 'X':
          in.get();
          x = coordinate(in, 'X', f);
          x_given = true;
          break;
        case 'Y':
          in.get();
          y = coordinate(in, 'Y', f);
          y_given = true;
          break;
        default: in.unexpected();
      }
    } else if (c == '\r') {
      in.expect("\r\n");
      const int32_t tx = x_given ? x : head.x, ty = y_given ? y : head.y;
      switch (mode) {
        case 7: head.move(tx, ty, start); break;
        case 5: head.stroke(tx, ty, start); break;
        case 1:
          head.move(tx, ty, start);
          head.flash(start);
          break;
        default: fail(start, "a record without a motion code");
      }
      x_given = y_given = false;
      start = in.offset();
    } else if (c == '$') {
      in.expect("$\r\n");
      return;
    } else {
      if (c < 0)
        fail(in.offset(), start == in.offset() ? "the tape ends without its end record" : "the tape is cut short");
      in.unexpected();
    }
  }
}

}  // namespace

void read_emma(TapeBytes& bytes, TapeModel model, ReadResult& result, TapeSink& sink) {
  const bool punched = model != TapeModel::emma2;
  Chars in(bytes, punched);
  Head head(sink);
  result.units_per_output = model == TapeModel::e30 ? 1000 : 100;
  result.unit_um = 1000.0 / result.units_per_output;
  if (model == TapeModel::e30) {
    in.expect("%\r\nC ");
    while (in.peek() >= 0 && in.peek() != '\r') result.header.name += static_cast<char>(in.get());
    in.expect("\r\n");
    read_e30(in, head);
  } else {
    if (model == TapeModel::e2) read_e2_header(in, result.header);
    read_records(in, model, head);
  }
  in.expect_end();
}

}  // namespace tape::reading

// Reading Admap 4a tapes back (the statements are listed in admap.cc). Numbers are counted in tenths
// of the tape's large step: "L.f," is L × 10 + f.
#include "ktphoto/tape/reader_parts.h"

namespace tape::reading {
namespace {

// The characters, odd parity checked and removed, blank tape (0x00) left out.
class Chars : public CharsBase<Chars> {
 public:
  explicit Chars(TapeBytes& in) : CharsBase(in) {}
  // Blank tape has to be tested before parity: 0x00 has no bits set, an even count, and would be
  // refused. LF punched as 0x8A has three bits and comes back as 0x0A; a bare 0x0A has two and
  // fails.
  int peek() {
    for (;;) {
      const int b = in_.peek();
      if (b <= 0) {
        if (b < 0) return b;
        in_.skip(1);
        continue;
      }
      if (__builtin_parity(static_cast<unsigned>(b)) == 0)
        fail(in_.offset(), "parity error (0x%02X)", static_cast<unsigned>(b));
      return b & 0x7F;
    }
  }
  void expect(std::string_view text) {
    for (char c : text) {
      const uint64_t at = offset();
      const int got = get();
      if (got < 0) fail(at, "the tape is cut short");
      if (got != c) unexpected(at, got);
    }
  }
  // c has its parity bit already removed; control codes and DEL are reported in hex because they
  // cannot be printed.
  [[noreturn]] static void unexpected(uint64_t at, int c) {
    if (c < 0) fail(at, "the tape is cut short");
    if (c < 0x20 || c == 0x7F) fail(at, "0x%02X is a command the format does not have", static_cast<unsigned>(c));
    fail(at, "'%c' is a command the format does not have", c);
  }

};

constexpr char kEnd[] = "\r\n\r\n";

// "L," or "L.f," in tenths.
int32_t number(Chars& in) {
  const uint64_t at = in.offset();
  // Noted before the digits are read, because the whole part of "-0.5," is 0 and cannot carry the
  // sign: 0 × 10 - 5 = -5. "-1.5," gives -10 - 5 = -15.
  const bool negative = in.peek() == '-';  // also "-0.5,"
  const int64_t whole = read_number(in, 9, true);
  int64_t tenths = whole * 10;
  if (in.peek() == '.') {
    in.get();
    const int f = in.get();
    if (f < '0' || f > '9') Chars::unexpected(in.offset(), f);
    tenths += negative ? -(f - '0') : f - '0';
  }
  if (tenths > INT32_MAX || tenths < INT32_MIN) fail(at, "the number does not fit in 32 bits");
  // Only one decimal digit is taken above, so "1.25," fails here at the 5.
  in.expect(",");
  return static_cast<int32_t>(tenths);
}

}  // namespace

void read_admap(TapeBytes& bytes, ReadResult& result, TapeSink& sink) {
  // Ten tenths make one large step of 2500 µm, hence 250 µm per unit.
  result.units_per_output = 10;
  result.unit_um = 250;
  Chars in(bytes);
  Head head(sink);
  in.expect("\r\n\r\n:");
  result.header.field_x = number(in);
  result.header.field_y = number(in);
  in.expect(kEnd);
  for (;;) {
    const uint64_t at = in.offset();
    const int c = in.get();
    if (c == 'V') break;
    if (c == 'T') {
      in.expect(":");
      const int32_t x1 = number(in), y1 = number(in);
      head.move(x1, y1, at);
      // A space announces the second point of a stroke; without it, as in the closing "T:0,0,",
      // the head only moves.
      if (in.peek() == ' ') {
        in.expect(" T:");
        const int32_t x2 = number(in), y2 = number(in);
        head.stroke(x2, y2, at);
      }
      in.expect(kEnd);
    } else if (c == '(') {
      in.expect("N:");
      const int64_t n = read_number(in, 5, true);
      // Checked before the cast below, which would turn 40000 into another aperture number.
      if (n < INT16_MIN || n > INT16_MAX) fail(at, "aperture %lld does not exist", static_cast<long long>(n));
      in.expect(")");
      in.expect(kEnd);
      head.select(static_cast<int16_t>(n), at);
    } else if (c == 'N') {
      in.expect(":");
      const int32_t x = number(in), y = number(in);
      in.expect(kEnd);
      // flash takes no point of its own, so the head must be moved there first.
      head.move(x, y, at);
      head.flash(at);
    } else {
      if (c < 0) fail(at, "the tape ends without its end (V)");
      Chars::unexpected(at, c);
    }
  }
  // peek passes over blank tape, so trailing 0x00 bytes are accepted.
  if (in.peek() >= 0) fail(in.offset(), "bytes after the end of the tape");
}

}  // namespace tape::reading

// Reading Минск tapes back (the commands are listed in minsk.cc).
//
// Text coding: commands closed by "*", with odd parity, blanks 0x80 between them. Binary coding: records
// of data bytes, 0x10, a check byte and two blanks; a record's data is known from its last byte (the
// direction, or 0x1A / 0x19 for an aperture, 0x1B for a flash), so that the zeros it starts with (0x80,
// like blank tape) are told from the blanks before it. In absolute mode a motion's length is where it
// ends: the X of an X or diagonal motion, the Y of a Y motion.
#include <array>
#include <optional>
#include <cstdlib>
#include <cstring>

#include "ktphoto/tape/reader_parts.h"

namespace tape::reading {
namespace {

constexpr int kBlank = 0x80;

bool odd(int b) { return __builtin_parity(static_cast<unsigned>(b)) != 0; }

// The steps of the eight directions.
constexpr int kStepX[9] = {0, 1, 0, -1, -1, -1, 0, 1, 1};
constexpr int kStepY[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};

struct Machine {
  Head head;
  bool incremental = false;
  bool light_on = false;

  void motion(int64_t length, int direction, bool exposing, uint64_t at) {
    int32_t tx = head.x, ty = head.y;
    const auto l = static_cast<int32_t>(length);
    if (incremental) {
      tx += kStepX[direction] * l;
      ty += kStepY[direction] * l;
    } else if (kStepX[direction] == 0) {
      ty = l;
    } else {
      tx = l;
      if (kStepY[direction] != 0) ty += kStepY[direction] * std::abs(l - head.x);
    }
    if (exposing) head.stroke(tx, ty, at);
    else head.move(tx, ty, at);
  }
  void aperture(int64_t value, bool up, uint64_t at) {
    int64_t n = incremental ? head.aperture + (up ? value : -value) : value;
    if (n < 0 || n > INT16_MAX) fail(at, "aperture %lld does not exist", static_cast<long long>(n));
    head.select(static_cast<int16_t>(n), at);
  }
};

// The characters of the text coding, parity checked and removed, blanks left out.
class Chars : public CharsBase<Chars> {
 public:
  explicit Chars(TapeBytes& in) : CharsBase(in) {}
  int peek() {
    for (;;) {
      const int b = in_.peek();
      if (b < 0) return b;
      if (b == kBlank) {
        in_.skip(1);
        continue;
      }
      if (!odd(b)) fail(in_.offset(), "parity error (0x%02X)", static_cast<unsigned>(b));
      const int c = b & 0x7F;
      if (!std::strchr("0123456789DGMR*#", c) || c == 0)
        fail(in_.offset(), "0x%02X is no character of the text coding", static_cast<unsigned>(b));
      return c;
    }
  }

};

// The command up to its "*" (at most 16 characters).
std::string command(Chars& in, uint64_t at) {
  std::string text;
  for (;;) {
    const int c = in.get();
    if (c < 0) fail(at, "the tape is cut short");
    if (c == '*') return text;
    if (text.size() >= 16) fail(at, "a command longer than the format has");
    text += static_cast<char>(c);
  }
}

// A motion or aperture change: the value before "R" and the direction after it.
struct Step {
  int64_t value = 0;
  int direction = 0;
  uint64_t offset = 0;
};

std::optional<Step> step(const std::string& c, uint64_t at) {
  const size_t r = c.find('R');
  if (r == 0 || r == std::string::npos || r > 6 || c.size() - r - 1 == 0 || c.size() - r - 1 > 2 ||
      c.find_first_not_of("0123456789R") != std::string::npos || c.find('R', r + 1) != std::string::npos)
    return std::nullopt;
  const int direction = std::atoi(c.c_str() + r + 1);
  if (direction < 1 || direction > 10) return std::nullopt;
  return Step{std::atoll(c.c_str()), direction, at};
}

// "0R5*" with the light off is the end of drawing when the closing aperture change and "M00*" follow it;
// anywhere else it is a motion (in absolute mode, diagonally to X 0). It is held back until that is known.
void read_text(TapeBytes& bytes, Machine& m) {
  Chars in(bytes);
  std::optional<Step> end_of_drawing, closing;
  const auto apply = [&m](const Step& s) {
    if (s.direction <= 8) m.motion(s.value, s.direction, m.light_on, s.offset);
    else m.aperture(s.value, s.direction == 10, s.offset);
  };
  const auto release = [&] {
    if (end_of_drawing) apply(*end_of_drawing);
    if (closing) apply(*closing);
    end_of_drawing.reset();
    closing.reset();
  };
  for (;;) {
    const uint64_t at = in.offset();
    if (in.peek() < 0) fail(at, "the tape ends without its end (M00*)");
    const std::string c = command(in, at);
    if (c == "M00") {  // the end of drawing is no motion; the closing aperture change is
      if (closing) apply(*closing);
      return;
    }
    const std::optional<Step> s = step(c, at);
    if (s && end_of_drawing && !closing && s->direction >= 9) {
      closing = s;
      continue;
    }
    release();
    if (c == "D01") m.light_on = true;
    else if (c == "D02") m.light_on = false;
    else if (c == "M10") m.head.flash(at);
    else if (!s) fail(at, "%s* is a command the format does not have", c.c_str());
    else if (c == "0R5" && !m.light_on) end_of_drawing = s;
    else apply(*s);
  }
}

int64_t digits(const uint8_t* d, uint64_t at) {
  int64_t v = 0;
  for (int i = 0; i < 6; ++i) {
    const int digit = d[i] & 0x7F;
    if (digit > 9) fail(at, "0x%02X is no digit of a record", static_cast<unsigned>(d[i]));
    v = v * 10 + digit;
  }
  return v;
}

void read_binary(TapeBytes& in, Machine& m) {
  // The bytes since the last record (blanks and the new record's data), the last eight of them kept.
  std::array<uint8_t, 8> data{};
  size_t count = 0;
  const auto only_blanks = [&](size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (data[i] != kBlank) return false;
    return true;
  };
  for (;;) {
    const uint64_t at = in.offset();
    const int b = in.get();
    if (b < 0) fail(at, "the tape ends without its end (0x1F)");
    if (b == 0x1F && only_blanks(count)) return;  // the end of the tape
    if (!odd(b)) fail(at, "parity error (0x%02X)", static_cast<unsigned>(b));
    const uint64_t start = at - count;
    if (b != 0x10) {
      if (count == data.size()) {
        if (data[0] != kBlank) fail(start, "a record longer than the format has");
        std::copy(data.begin() + 1, data.end(), data.begin());
        --count;
      }
      data[count++] = static_cast<uint8_t>(b);
      continue;
    }
    // The record's data: how many of the bytes are its own is told by the last one.
    const int last = count > 0 ? data[count - 1] & 0x7F : -1;
    size_t length = 0;
    if (last >= 0x11 && last <= 0x18) length = count >= 8 && data[count - 2] == 0x9B ? 8 : 7;
    else if (last == 0x19 || last == 0x1A) length = 7;
    else if (last == 0x1B) length = 5;
    if (length == 0 || count < length) fail(start, "a record the format does not have");
    if (!only_blanks(count - length)) fail(start, "a record the format does not have");
    const uint8_t* d = data.data() + count - length;
    const uint64_t rec = at - length;
    uint8_t check = 0x10;
    for (size_t i = 0; i < length; ++i) check ^= d[i];
    const int got = in.get();
    if (got < 0) fail(in.offset(), "the tape is cut short");
    const uint8_t want = odd(check) ? check : static_cast<uint8_t>(check ^ 0x80);
    if (got != want) fail(at + 1, "check byte 0x%02X, the record gives 0x%02X", static_cast<unsigned>(got), want);
    if (last == 0x1B) {
      if ((d[0] & 0x7F) != 0x04 || d[1] != kBlank || d[2] != kBlank || d[3] != kBlank)
        fail(rec, "a record the format does not have");
      m.head.flash(rec);
    } else if (last == 0x19 || last == 0x1A) {
      const int64_t v = digits(d, rec);
      if (v % 1500 != 0) fail(rec, "aperture value %lld is no multiple of 1500", static_cast<long long>(v));
      m.aperture(v / 1500, last == 0x1A, rec);
    } else {
      m.motion(digits(d, rec), last - 0x10, length == 8, rec);
    }
    for (int i = 0; i < 2; ++i) {
      const uint64_t blank_at = in.offset();
      const int blank = in.get();
      if (blank != kBlank) fail(blank_at, blank < 0 ? "the tape is cut short" : "a blank expected after a record");
    }
    count = 0;
  }
}

// Whether the tape counts incrementally, from its last aperture change: absolute tapes end by selecting
// aperture 0 itself, incremental ones by the step down to it.
bool incremental_from_end(TapeBytes& in, bool binary) {
  const std::string tail = in.tail(4096);
  if (binary) {
    for (size_t p = tail.size(); p-- > 7;) {
      const auto b = static_cast<uint8_t>(tail[p]), code = static_cast<uint8_t>(tail[p - 1]);
      if (b != 0x10 || (code != 0x19 && code != 0x1A)) continue;
      for (size_t i = p - 7; i < p - 1; ++i)
        if (tail[i] != static_cast<char>(kBlank)) return true;
      return false;
    }
    return false;
  }
  std::string text;
  for (char b : tail)
    if (static_cast<uint8_t>(b) != kBlank) text += static_cast<char>(b & 0x7F);
  const size_t end = text.rfind("M00*");
  if (end == std::string::npos) return false;
  const size_t r = text.rfind('R', end);
  if (r == std::string::npos) return false;
  const size_t from = text.find_last_not_of("0123456789", r - 1);
  const std::string value =
      text.substr(from == std::string::npos ? 0 : from + 1, r - (from == std::string::npos ? 0 : from + 1));
  return value.find_first_not_of('0') != std::string::npos;
}

}  // namespace

void read_minsk(TapeBytes& in, const ReadOptions& options, ReadResult& result, TapeSink& sink) {
  result.units_per_output = 1000;
  result.unit_um = 1;
  if (in.peek() == 0) {  // a lettered header, then the leader of blanks 0x80
    std::string columns;
    size_t run = 0;
    for (;;) {
      const int b = in.peek(run);
      if (b < 0) fail(in.offset(), "the tape is cut short: no leader after the lettered header");
      if (b == kBlank) {
        if (++run == 100) break;
        continue;
      }
      if (columns.size() > (1u << 16)) fail(in.offset(), "a lettered header longer than 64 KB");
      columns.append(run, static_cast<char>(kBlank));
      columns += static_cast<char>(b);
      in.skip(run + 1);
      run = 0;
    }
    read_letters(columns, result.header);
  }
  // The first byte after the leader tells the coding; the blanks stay, since a record may start with
  // zeros that look like them.
  size_t run = 0;
  while (in.peek(run) == kBlank) {
    if (++run == TapeBytes::kLookahead) {
      in.skip(run - 16);
      run = 16;
    }
  }
  const int first = in.peek(run);
  if (first < 0) fail(in.offset() + run, "the tape is cut short: nothing after the leader");
  result.binary = first != 0xC4;  // the text coding starts with "D02*"
  result.incremental = options.incremental ? *options.incremental : incremental_from_end(in, result.binary);
  Machine m{Head(sink), result.incremental};
  if (result.binary) read_binary(in, m);
  else read_text(in, m);
  const uint64_t at = in.offset();
  for (int b = in.get(); b >= 0; b = in.get())
    if (b != kBlank) fail(at, "bytes after the end of the tape");
}

}  // namespace tape::reading

// Reading КПА-1200 tapes back (the commands are listed in kpa.cc).
//
// A line is CR Щ, an optional function number, its arguments (":" X, "Э" Y, ")" centre X "+" centre Y)
// and LF. The function number is the mask within its lens × 1000 plus 20 (positioning), 21 (positioning
// to an arc's start), 1 (an arc from the head), 40 (expose a flash) or nothing; 100 and 200 select the
// lens. Where a line leaves out the number, its coordinates are a stroke or, with a centre, an arc.
#include <array>
#include <cstring>

#include "dos/codepage.h"
#include "ktphoto/tape/reader_parts.h"

namespace tape::reading {
namespace {

using namespace dos::literals;

constexpr char kSha = '\x99';  // Щ in cp866
constexpr char kE = '\x9D';    // Э

// The character of every code byte; 0 where the code has none (0x00 is blank tape).
constexpr std::array<char, 32> kChar = [] {
  std::array<char, 32> t{};
  constexpr struct {
    uint8_t code;
    char c;
  } kTable[] = {{0x0D, '0'}, {0x1D, '1'}, {0x19, '2'}, {0x10, '3'},  {0x0A, '4'},  {0x01, '5'},    {0x15, '6'},
                {0x1C, '7'}, {0x0C, '8'}, {0x03, '9'}, {0x02, '\r'}, {0x05, kSha}, {0x0B, '\x98'}, {0x13, '?'},
                {0x09, ')'}, {0x11, '+'}, {0x0E, ':'}, {0x16, kE},   {0x08, '\n'}, {0x14, ','},    {0x18, '-'}};
  for (const auto& e : kTable) t[e.code] = e.c;
  return t;
}();

char decode(int b) { return b >= 0 && b < 32 ? kChar[static_cast<size_t>(b)] : 0; }

class Chars : public CharsBase<Chars> {
 public:
  explicit Chars(TapeBytes& in) : CharsBase(in) {}
  int peek() {
    for (;;) {
      const int b = in_.peek();
      if (b < 0) return b;
      if (b == 0) {
        in_.skip(1);
        continue;
      }
      const char c = decode(b);
      if (c == 0) fail(in_.offset(), "0x%02X is no character of the tape code", static_cast<unsigned>(b));
      return static_cast<unsigned char>(c);
    }
  }
  void expect(char c) {
    const uint64_t at = offset();
    const int got = get();
    if (got < 0) fail(at, "the tape is cut short");
    if (got != static_cast<unsigned char>(c)) unexpected(at, got);
  }
  [[noreturn]] static void unexpected(uint64_t at, int c) {
    if (c < 0) fail(at, "the tape is cut short");
    fail(at, "%s is a command the format does not have",
         dos::cp866_to_utf8(std::string(1, static_cast<char>(c))).c_str());
  }

};

int32_t number32(Chars& in) {
  const uint64_t at = in.offset();
  const int64_t v = read_number(in, 10, true);
  if (v > INT32_MAX || v < INT32_MIN) fail(at, "the number does not fit in 32 bits");
  return static_cast<int32_t>(v);
}

// Whether the tape counts incrementally, from its end: the return to the origin carries the way back, or,
// with the head at the origin already, the last point is written as it is (":0Э0" when absolute).
bool incremental_from_end(TapeBytes& in) {
  std::string text;
  for (char b : in.tail(4096)) {
    const char c = decode(static_cast<unsigned char>(b));
    if (c) text += c;
  }
  const size_t end = text.rfind("\r,\n");
  if (end == std::string::npos) return false;
  // The lines before the end, from the last one back.
  const std::string start = "\r\x99";
  for (size_t line_end = end, line; line_end > 0 && (line = text.rfind(start, line_end - 1)) != std::string::npos;
       line_end = line) {
    const std::string l = text.substr(line + start.size(), line_end - line - start.size());
    const size_t args = l.find_first_of(":\x9D");
    if (line_end == end && l.starts_with("20") && args == 2)  // the return to the origin
      return l.find_first_of("123456789", args) != std::string::npos;
    if (args != std::string::npos && l.find(')') == std::string::npos) return l.substr(args) != ":0\x9D" "0\n";
  }
  return false;
}

struct Line {
  uint64_t offset = 0;
  std::optional<int32_t> function, x, y, cx, cy;
};

}  // namespace

void read_kpa(TapeBytes& bytes, const ReadOptions& options, ReadResult& result, TapeSink& sink) {
  result.units_per_output = 1;
  result.unit_um = 10;
  // A lettered header ends where the leader of at least 50 blank columns meets the first command.
  size_t zeros = 0;
  while (zeros < 10 && bytes.peek(zeros) == 0) ++zeros;
  if (zeros < 10 && bytes.peek(zeros) > 0) {
    std::string columns;
    size_t run = 0;
    for (;;) {
      const int b = bytes.peek();
      if (b < 0) fail(bytes.offset(), "the tape is cut short: no leader after the lettered header");
      if (b == 0x02 && run >= 50) break;
      if (columns.size() > (1u << 16)) fail(bytes.offset(), "a lettered header longer than 64 KB");
      run = b == 0 ? run + 1 : 0;
      columns += static_cast<char>(b);
      bytes.skip(1);
    }
    columns.resize(columns.size() - run + 10);  // the header's own ten blank columns
    read_letters(columns, result.header);
  }
  const bool incremental = options.incremental ? *options.incremental : incremental_from_end(bytes);
  result.incremental = incremental;
  const int32_t first2 = options.second_lens_first_mask;

  Chars in(bytes);
  Head head(sink);
  int lens = 0;
  const auto value = [&](std::optional<int32_t> v, int32_t cur) -> int32_t {
    if (!v) return cur;
    return incremental ? static_cast<int32_t>(static_cast<uint32_t>(cur) + static_cast<uint32_t>(*v)) : *v;
  };
  for (;;) {
    const uint64_t at = in.offset();
    const int c = in.get();
    if (c != '\r') {
      if (c < 0) fail(at, "the tape ends without its end (CR , LF)");
      Chars::unexpected(at, c);
    }
    if (in.peek() == ',') {
      in.get();
      in.expect('\n');
      break;
    }
    in.expect(kSha);
    Line l;
    l.offset = at;
    if (in.peek() >= '0' && in.peek() <= '9') l.function = number32(in);
    for (int a = in.peek(); a != '\n'; a = in.peek()) {
      const uint64_t arg = in.offset();
      in.get();
      if (a == ':') l.x = number32(in);
      else if (a == static_cast<unsigned char>(kE)) l.y = number32(in);
      else if (a == ')') {
        l.cx = number32(in);
        in.expect('+');
        l.cy = number32(in);
      } else {
        Chars::unexpected(arg, a);
      }
    }
    in.get();

    const int32_t n = l.function.value_or(0), mask = n / 1000, f = n % 1000;
    const bool args = l.x || l.y || l.cx;
    if (n == 100 || n == 200) {
      if (args) fail(at, "a lens selection with coordinates");
      lens = n / 100;
      continue;
    }
    if (f != 0 && f != 1 && f != 20 && f != 21 && f != 40) fail(at, "Щ%d is a function the format does not have", n);
    if (mask > 0) {
      if (lens == 0) fail(at, "a mask selected before any lens");
      const int32_t aperture = lens == 2 ? mask + first2 - 1 : mask;
      if (aperture > INT16_MAX) fail(at, "the mask number does not fit");
      head.select(static_cast<int16_t>(aperture), at);
    }
    if (l.cx && (f == 20 || f == 21 || f == 40)) fail(at, "an arc centre on a positioning or flash line");
    const int32_t tx = value(l.x, head.x), ty = value(l.y, head.y);
    if (f == 20 || f == 21) {
      head.move(tx, ty, at);
    } else if (f == 40) {
      head.flash(at);
      head.move(tx, ty, at);  // the rotation correction moves the head on
    } else if (l.cx) {
      const int32_t cx = incremental ? head.x + *l.cx : *l.cx, cy = incremental ? head.y + *l.cy : *l.cy;
      head.arc(cx, cy, tx, ty, at);
    } else if (args) {
      head.stroke(tx, ty, at);
    }
  }
  if (in.peek() >= 0) fail(in.offset(), "bytes after the end of the tape");
}

}  // namespace tape::reading

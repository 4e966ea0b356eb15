// What the tape readers of the families share: the error that stops a read, the head that turns the
// tape's commands into events, and the lettered header that КПА-1200 and Минск tapes may start with.
#pragma once

#include <cstdarg>
#include <string>

#include "ktphoto/tape/reader.h"

namespace tape::reading {

// Stops the read; read_tape turns it into "byte N: what".
struct TapeError {
  uint64_t offset;
  std::string what;
};
[[noreturn]] void fail(uint64_t offset, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The characters of a tape as its format decodes them: Derived::peek() gives the next one (skipping
// what the format skips, failing on a byte it cannot be) without taking it; get() and offset() follow.
template <class Derived>
class CharsBase {
 public:
  int get() {
    const int c = self().peek();
    if (c >= 0) in_.skip(1);
    return c;
  }
  uint64_t offset() {
    self().peek();
    return in_.offset();
  }

 protected:
  explicit CharsBase(TapeBytes& in) : in_(in) {}
  TapeBytes& in_;

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

// The light head as the commands move it; zero-length motions expose and travel nothing.
struct Head {
  explicit Head(TapeSink& s) : sink(s) {}
  TapeSink& sink;
  int32_t x = 0, y = 0;
  int16_t aperture = 0;
  int16_t light = -1;

  void select(int16_t a, uint64_t offset);
  void move(int32_t tx, int32_t ty, uint64_t offset) { motion(TapeEvent::move, tx, ty, offset); }
  void stroke(int32_t tx, int32_t ty, uint64_t offset) { motion(TapeEvent::stroke, tx, ty, offset); }
  void flash(uint64_t offset);
  void arc(int32_t cx, int32_t cy, int32_t tx, int32_t ty, uint64_t offset);

 private:
  void motion(TapeEvent::Kind kind, int32_t tx, int32_t ty, uint64_t offset);
  TapeEvent base(TapeEvent::Kind kind, uint64_t offset) const;
};

// A decimal number of at most `max_digits` digits, optionally signed; fails naming the offset when there
// is no digit or the number is too long. Chars has peek(), get() and offset().
// `width` gets the characters read, the sign included.
template <class Chars>
int64_t read_number(Chars& in, int max_digits, bool sign_allowed, int* width = nullptr) {
  const uint64_t at = in.offset();
  bool negative = false;
  if (sign_allowed && in.peek() == '-') {
    negative = true;
    in.get();
  }
  int64_t v = 0;
  int n = 0;
  while (in.peek() >= '0' && in.peek() <= '9') {
    if (++n > max_digits) fail(at, "a number longer than %d digits", max_digits);
    v = v * 10 + (in.get() - '0');
  }
  if (n == 0) fail(in.offset(), in.peek() < 0 ? "the tape is cut short" : "a digit expected");
  if (in.peek() < 0) fail(in.offset(), "the tape is cut short");  // every format closes its numbers
  if (width) *width = n + (negative ? 1 : 0);
  return negative ? -v : v;
}

// The lettered header, columns of dot-matrix letters between the tape's first byte and its leader: the
// lines (tape name, title with the date, XSHIFT<mm>, YSHIFT<mm>) into `header`.
void read_letters(std::string_view columns, TapeHeader& header);

// The family readers. They leave the mode and the header in `result`.
void read_emma(TapeBytes& in, TapeModel model, ReadResult& result, TapeSink& sink);
void read_kpa(TapeBytes& in, const ReadOptions& options, ReadResult& result, TapeSink& sink);
void read_minsk(TapeBytes& in, const ReadOptions& options, ReadResult& result, TapeSink& sink);
void read_admap(TapeBytes& in, ReadResult& result, TapeSink& sink);

}  // namespace tape::reading

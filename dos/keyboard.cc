#include "dos/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dos {

namespace {

Keyboard* installed = nullptr;

Keyboard& current() {
  static StreamKeys standard_input(STDIN_FILENO);
  return installed ? *installed : standard_input;
}

}  // namespace

Keyboard* set_keyboard(Keyboard* keyboard) {
  Keyboard* previous = installed;
  installed = keyboard;
  return previous;
}

int get_key() { return current().get_key(); }
bool key_ready() { return current().key_ready(); }
bool keys_ended() { return current().keys_ended(); }
bool input_ended() { return current().input_ended(); }

int StreamKeys::next_byte() {
  // The byte key_ready() took comes first, or keys would be lost or reordered.
  if (pending_ >= 0) {
    const int b = pending_;
    pending_ = -1;
    return b;
  }
  if (at_end_) return -1;
  unsigned char b = 0;
  for (;;) {
    const ssize_t n = read(fd_, &b, 1);
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) continue;
    at_end_ = true;  // end of input, or an input that cannot be read any more
    return -1;
  }
}

int StreamKeys::get_key() {
  int b = next_byte();
  if (b == 0) {
    const int scan = next_byte();
    // Bytes 0 and 0x48 give 256 + 72 = 328, kKeyUp. A 0 with nothing after it counts as the end of
    // input.
    b = scan < 0 ? -1 : extended_key(static_cast<uint8_t>(scan));
  }
  if (b >= 0) return b;
  // The first 1000 reads at the end give Esc; the next one exits.
  if (reads_at_end_ >= kEscReadsAtEnd) {
    std::fprintf(stderr,
                 "no more key input: Esc given %d times after the end of standard input; "
                 "stopping\n",
                 kEscReadsAtEnd);
    std::exit(2);
  }
  ++reads_at_end_;
  return kKeyEsc;
}

bool StreamKeys::key_ready() {
  if (pending_ >= 0) return true;
  if (at_end_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  // poll also reports the end of input as readable, so only reading a byte proves that a key is
  // there.
  pending_ = next_byte();
  return pending_ >= 0;
}

// Looking for a key is what finds the end: a read that gives no byte.
bool StreamKeys::keys_ended() { return !key_ready() && at_end_; }

FrontEndKind choose_front_end() {
  const char* forced = std::getenv("ZAVR_HEADLESS");
  if (forced && *forced && std::strcmp(forced, "0") != 0) return FrontEndKind::headless;
  // The keys decide: a terminal's keys are read as a terminal sends them, wherever the output goes.
  return isatty(STDIN_FILENO) ? FrontEndKind::terminal : FrontEndKind::headless;
}

}  // namespace dos

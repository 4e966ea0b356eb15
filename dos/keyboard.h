// Console key input: what DOS's "read a key without echo" and "is a key waiting" gave the programs.
//
// A key is read without echo. An ordinary key gives its character code (cp866 for letters, so a
// Cyrillic key gives its cp866 byte); an extended key, for which the console gives 0 first, gives
// 256 + its scan code (the constants below).
//
// Keys come from the front-end the program owns (machine/frontend/frontend.h), which installs itself
// here while it lives. With none installed, keys come from standard input as a redirected DOS
// console gives them: one byte per key, an extended key as a 0 byte followed by its scan code.
#pragma once

#include <cstdint>

namespace dos {

constexpr int extended_key(uint8_t scan_code) { return 256 + scan_code; }

enum Key : int {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEsc = 27,
  kKeySpace = 32,
  kKeyShiftTab = extended_key(0x0F),
  kKeyF1 = extended_key(0x3B),  // F1..F10 are consecutive: kKeyF1 + n - 1
  kKeyF10 = extended_key(0x44),
  kKeyHome = extended_key(0x47),
  kKeyUp = extended_key(0x48),
  kKeyPgUp = extended_key(0x49),
  kKeyLeft = extended_key(0x4B),
  kKeyRight = extended_key(0x4D),
  kKeyEnd = extended_key(0x4F),
  kKeyDown = extended_key(0x50),
  kKeyPgDn = extended_key(0x51),
  kKeyIns = extended_key(0x52),
  kKeyDel = extended_key(0x53),
  kKeyF11 = extended_key(0x85),
  kKeyF12 = extended_key(0x86),
};

// A source of keys. get_key() waits for a key; key_ready() only looks.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual int get_key() = 0;
  virtual bool key_ready() = 0;
  // True when no key can come any more (an input at its end); a terminal never ends. Every keyboard
  // says it, so that a wrapper cannot lose the end of its input (the title page would wait for it).
  virtual bool keys_ended() = 0;
  // True once the source has run out and given an Esc for a key it did not have (standard input at its
  // end): that Esc and every key after it are no user's. A terminal never runs out.
  virtual bool input_ended() const { return false; }
};

// Makes `keyboard` the source of get_key() / key_ready() (nullptr: standard input again) and returns
// the one it replaces. The keyboard is not owned.
Keyboard* set_keyboard(Keyboard* keyboard);

// Waits for a key and returns its code (see above).
int get_key();
// True when a key is waiting, so that get_key() returns at once.
bool key_ready();
// True when no key can come: nothing is waiting and the input is at its end.
bool keys_ended();
// True when the keys have run out (see Keyboard::input_ended): a dialogue that got Esc can tell a user's
// Esc from the end of a script's input.
bool input_ended();

// Keys read from a file descriptor as DOS gives them from a redirected console: a byte per key, an
// extended key as 0 and its scan code. After the end of the input every read gives Esc, so that
// every dialogue ends; the read after kEscReadsAtEnd of those stops the process with a message on
// standard error and exit status 2, so that a program that never stops asking cannot hang.
// key_ready() is false at the end of the input (no key was typed), and keys_ended() true.
class StreamKeys : public Keyboard {
 public:
  static constexpr int kEscReadsAtEnd = 1000;

  explicit StreamKeys(int fd) : fd_(fd) {}
  int get_key() override;
  bool key_ready() override;
  bool keys_ended() override;
  bool input_ended() const override { return reads_at_end_ > 0; }

 private:
  // The next byte of input, or -1 at the end (or on a read error).
  int next_byte();

  int fd_;
  int pending_ = -1;  // a byte key_ready() has already read
  bool at_end_ = false;
  int reads_at_end_ = 0;
};

// Which front-end a program shows its screen through.
enum class FrontEndKind { terminal, headless };

// The terminal when standard input is a terminal (standard output may be a file or a pipe: the
// screen then goes to the controlling terminal), else headless; env ZAVR_HEADLESS set to anything
// but "" or "0" forces headless.
FrontEndKind choose_front_end();

}  // namespace dos

// Console text on the machine's own screen, the way DOS writes standard output on a PC: each
// byte through the video BIOS teletype (int 10h function 0Eh) at the cursor of the active page, so
// it wraps and scrolls as the BIOS does. "\n" goes out as CR LF, as DOS's text-mode output does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace frontend {

class BiosConsole {
 public:
  // Takes a few paragraphs of the machine's memory for its teletype loop and text buffer; nothing
  // when they are not free.
  static std::optional<BiosConsole> create(machine::Machine& m);

  // Writes cp866 text. While emulated code runs (a driver printing through DOS) the machine cannot
  // take another call: the text waits for the next write() or flush().
  void write(std::string_view cp866);
  // Writes what waits; false while the machine is still busy or the teletype failed (the text is
  // then kept).
  bool flush();

 private:
  BiosConsole(machine::Machine& m, uint16_t code, uint16_t buffer)
      : machine_(&m), code_(code), buffer_(buffer) {}

  machine::Machine* machine_;
  uint16_t code_;    // segment of the teletype loop
  uint16_t buffer_;  // segment of the text handed to it
  std::string waiting_;
  bool flushing_ = false;  // the machine's screen listener may call flush() from inside flush()
};

}  // namespace frontend

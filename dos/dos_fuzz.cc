// Feeds arbitrary bytes to the parsers of outside text: UTF-8 to cp866, the MODE settings and the
// command-line split.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/codepage.h"
#include "dos/command.h"
#include "dos/serial_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string cp866 = dos::utf8_to_cp866(text);
  if (dos::utf8_to_cp866(dos::cp866_to_utf8(cp866)) != cp866) __builtin_trap();
  const auto words = dos::split_command_line(text);
  if (const auto mode = dos::parse_serial_mode(words)) {
    termios t{};
    dos::set_serial_line(t, *mode);
  }
  return 0;
}

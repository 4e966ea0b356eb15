/*
 * Sends a program's text either to one installed sink or, with none installed, to stdout and
 * stderr as UTF-8. Formatted output is built in cp866 first and then takes the same path through
 * con_write() as plain text, so a sink sees one finished piece per call. The sink, the bell ringer
 * and the keep-for-exit flag are state shared by the whole process.
 */
#include "dos/console.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "dos/codepage.h"
#include "dos/format.h"

namespace dos {
namespace {

// A function-local static is built on first use, so the console also works from another file's
// static initializers.
ConsoleSink& installed_sink() {
  static ConsoleSink sink;
  return sink;
}

void default_write(ConStream stream, std::string_view cp866) {
  const std::string text = cp866_to_utf8(cp866);
  if (stream == ConStream::err) {
    // Keep the order of the two streams when both reach the same terminal.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}

}  // namespace

ConsoleSink set_console_sink(ConsoleSink sink) { return std::exchange(installed_sink(), std::move(sink)); }

bool console_redirected() { return static_cast<bool>(installed_sink()); }

void con_write(ConStream stream, std::string_view cp866) {
  if (cp866.empty()) return;
  if (const ConsoleSink& sink = installed_sink())
    sink(stream, cp866);
  else
    default_write(stream, cp866);
}

void con_write(std::string_view cp866) { con_write(ConStream::out, cp866); }

void con_err_write(std::string_view cp866) { con_write(ConStream::err, cp866); }

int con_vprintf(ConStream stream, const char* format, std::va_list args) {
  std::string text;
  if (!vformat(text, format, args)) return -1;
  con_write(stream, text);
  // Counts cp866 bytes, not what reaches the terminal: one Cyrillic letter counts 1 but goes out
  // as two UTF-8 bytes.
  return static_cast<int>(text.size());
}

int con_printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = con_vprintf(ConStream::out, format, args);
  va_end(args);
  return n;
}

int con_err_printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = con_vprintf(ConStream::err, format, args);
  va_end(args);
  return n;
}

namespace {
bool keep_for_exit = false;

BellRinger& installed_ringer() {
  static BellRinger ringer;
  return ringer;
}
}  // namespace

BellRinger set_bell_ringer(BellRinger ringer) { return std::exchange(installed_ringer(), std::move(ringer)); }

void con_bell() {
  if (const BellRinger& ring = installed_ringer()) {
    ring();
  } else if (isatty(STDOUT_FILENO)) {
    std::fputc('\a', stdout);
    // No newline follows the BEL, so without the flush it would wait in the buffer.
    std::fflush(stdout);
  }
}

void con_keep_for_exit() { keep_for_exit = true; }
bool con_keeping_for_exit() { return keep_for_exit; }

void con_flush() {
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace dos

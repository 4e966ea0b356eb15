// Console output: what a program prints, as DOS's standard output and standard error.
//
// Text is given in cp866 and reaches stdout / stderr as UTF-8. While a program's screen is on the
// terminal, the front-end installs one sink that takes all of it instead (for example to the
// machine's BIOS teletype), so that nothing is printed over the screen behind its back.
// Console key input is in keyboard.h.
#pragma once

#include <cstdarg>
#include <functional>
#include <string_view>

namespace dos {

enum class ConStream { out, err };

// Receives cp866 bytes for one stream.
using ConsoleSink = std::function<void(ConStream stream, std::string_view cp866)>;

// Installs `sink` (an empty one restores the default: UTF-8 to stdout / stderr) and returns the one
// it replaces.
ConsoleSink set_console_sink(ConsoleSink sink);
// True while a sink other than the default is installed (outside programs' output is then
// captured and passed to the sink too, see command.h).
bool console_redirected();

void con_write(std::string_view cp866);
void con_err_write(std::string_view cp866);
void con_write(ConStream stream, std::string_view cp866);

// printf into the console; the format and the %s arguments are cp866 (so "%-10s" counts cp866
// bytes). Returns the number of bytes written, or -1 on a format error.
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int con_err_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int con_vprintf(ConStream stream, const char* format, std::va_list args);

// The bell, once. A front-end that has the terminal rings it there (set_bell_ringer); otherwise a BEL
// byte goes to standard output when that is a terminal, and nothing at all to a file or a pipe, whose
// reader wants the program's text, not control bytes.
void con_bell();
using BellRinger = std::function<void()>;
// Installs `ringer` (an empty one restores the default) and returns the one it replaces.
BellRinger set_bell_ringer(BellRinger ringer);

// Flushes the default sink's stdout buffer (before an outside program writes to the same stream).
void con_flush();

// A fatal stop calls this before its last key wait: what the program has printed since the key wait
// before, and prints from now on, are its last words, which a front-end that takes its screen away at
// the end prints again on the restored terminal.
void con_keep_for_exit();
bool con_keeping_for_exit();

}  // namespace dos

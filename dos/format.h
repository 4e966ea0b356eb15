// printf formatting into a string of any length, for messages, log lines and command texts.
#pragma once

#include <cstdarg>
#include <string>

namespace dos {

// Formats into `out` (replacing it); false on a format error.
bool vformat(std::string& out, const char* format, std::va_list args);

// The formatted text; empty on a format error.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace dos

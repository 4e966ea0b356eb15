// Internal: printf formatting into a string, shared by the console and text-file writers.
#pragma once

#include <cstdarg>
#include <string>

namespace dos::detail {

// Formats into `out` (replacing it); false on a format error.
bool vformat(std::string& out, const char* format, std::va_list args);

}  // namespace dos::detail

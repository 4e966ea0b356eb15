/*
 * Formats into a stack buffer first and allocates the exact size only for longer text.
 */
#include "dos/format.h"

#include <cstdio>

namespace dos {

bool vformat(std::string& out, const char* format, std::va_list args) {
  char small[512];
  std::va_list copy;
  // The first pass uses up its list, and long text needs a second one.
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return false;
  // The count leaves out the final NUL, so 511 characters still fit.
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
    return true;
  }
  out.assign(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<std::size_t>(n));
  return true;
}

std::string format(const char* format, ...) {
  std::string out;
  std::va_list args;
  va_start(args, format);
  if (!vformat(out, format, args)) out.clear();
  va_end(args);
  return out;
}

}  // namespace dos

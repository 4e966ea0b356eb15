// Reading ZAVRDRV.SYS the way the loader does: text lines of at most 159 characters (a longer
// line goes on as a new line), the key upper-cased, then the driver file name, the word after
// it with the DISPLAY option numbers, or the sixteen COLORS numbers. Fields are read with the
// loader's widths: a word longer than its field goes on as the next word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drvclient/driver_types.h"

namespace drvclient {

inline constexpr size_t kSysLineLimit = 159;
inline constexpr size_t kKeyWidth = 20;
inline constexpr size_t kFileNameWidth = 80;
inline constexpr size_t kThirdWordWidth = 20;

// The lines of a text file's bytes: CR LF read as LF, Ctrl-Z ends the file; each line keeps
// its LF unless the 159-character limit cut it.
std::vector<std::string> split_sys_lines(std::string_view bytes);

struct SysLine {
  std::string key;    // upper-cased
  std::string file;   // as written; empty when the line has none
  std::string third;  // the word after the file name, as written
  // COLORS: how many hexadecimal numbers were read (at most 16) into colors (rest zero).
  int color_count = 0;
  ColorTable colors{};
  // DISPLAY: the word after the file name reads OPTION in upper case; option_count numbers
  // (at most 18) were read into options (rest zero).
  bool has_option_word = false;
  int option_count = 0;
  OptionWords options{};
};

// Null for a line without a key (an empty line).
std::optional<SysLine> parse_sys_line(std::string_view line);

}  // namespace drvclient

// Where KTPHOTO finds its own files (the CFP configuration and the SLD slide): first "<report>.<ext>" in the
// current directory, then once "<EXE4><report>.<ext>", EXE4 being the directory prefix that ZAVRDRV.SYS names.
// Both files are always written to the current directory. Both are read as whitespace-separated words.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "strokefont/strokefont.h"

namespace ktphoto {

// A message for the program's fatal path, or none when the step succeeded.
using Error = std::optional<std::string>;

bool write_dos_file(std::string_view dos_name, const std::string& bytes);

// The largest configuration or slide file: a few hundred short lines, with ample room.
inline constexpr std::size_t kOwnTextFileLimit = 64 * 1024;

// How the files are reached; the defaults go through the DOS-name layer (drive root, case-insensitive
// names), tests put their own directories behind them.
struct Places {
  // The whole content of a DOS-named file, or none when it cannot be read.
  strokefont::DosFileReader read = dos::read_file;
  // Creates (replaces) a DOS-named file with exactly these bytes; false when that fails.
  std::function<bool(std::string_view dos_name, const std::string& bytes)> write = write_dos_file;
};

// The whole content of "<report_name>.<ext>" from the first place that has it, or none. The EXE4 key is
// looked up in \ZAVRDRV.SYS, read through places.read. A file that is there but cannot be used (a
// directory, a device or pipe, larger than such a file can be, unreadable) is not passed over for the
// next place or the defaults: `refused`, when given, gets the message for the program's fatal stop.
std::optional<std::string> read_own_file(const Places& places, const std::string& report_name,
                                         const std::string& ext, Error* refused = nullptr);

// The names read_own_file tries, in its order (the EXE4 one only when ZAVRDRV.SYS names EXE4).
std::vector<std::string> own_file_names(const Places& places, const std::string& report_name,
                                        const std::string& ext);

// Creates "<report_name>.<ext>" in the current directory. The error, when it cannot be created or
// written, names the file.
Error write_own_file(const Places& places, const std::string& report_name, const std::string& ext,
                     const std::string& bytes);

// Whitespace-separated words, as fscanf("%s") takes them from a file read in text mode (a Ctrl-Z ends it).
std::vector<std::string_view> words(std::string_view bytes);

// A decimal number at the start of a text; stops at the first character that cannot continue it (0 if none).
double text_to_double(std::string_view text);
// An integer as atoi takes it (optional sign, then digits; stops at any other character), kept to 16 bits
// (digits beyond them wrap, as in a 16-bit int); `fits`, when given, tells whether the number lies in them.
int16_t text_to_int16(std::string_view text, bool* fits = nullptr);

}  // namespace ktphoto

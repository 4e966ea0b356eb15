// Where KTPHOTO finds its own files (the CFP configuration and the SLD slide): first "<report>.<ext>" in the
// current directory, then once "<EXE4><report>.<ext>", EXE4 being the directory prefix that ZAVRDRV.SYS names.
// Both files are always written to the current directory. Both are read as whitespace-separated words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ktphoto {

// A message for the program's fatal path, or none when the step succeeded.
using Error = std::optional<std::string>;

struct Places {
  // The value of a ZAVRDRV.SYS key (EXE4 here), or none when the file or the key is missing. Unset: none.
  std::function<std::optional<std::string>(const std::string& key)> lookup_key;
  // The host file behind a DOS file name ("KTPHOTO.CFP", "C:\ZAVR\KTPHOTO.SLD"). Unset: the name itself.
  std::function<std::filesystem::path(const std::string& dos_name)> host_path;
};

// The whole content of "<report_name>.<ext>" from the first place that opens, or none.
std::optional<std::string> read_own_file(const Places& places, const std::string& report_name,
                                         const std::string& ext);

// Creates (replaces) the DOS-named file in the current directory with exactly these bytes.
// Returns false when the file cannot be created or written completely.
bool write_own_file(const Places& places, const std::string& dos_name, const std::string& bytes);

// Whitespace-separated words, as fscanf("%s") takes them.
std::vector<std::string_view> words(std::string_view bytes);

// A decimal number at the start of a text; stops at the first character that cannot continue it (0 if none).
double text_to_double(std::string_view text);
// An integer as atoi takes it (optional sign, then digits; stops at any other character), kept to 16 bits.
int16_t text_to_int16(std::string_view text);

}  // namespace ktphoto

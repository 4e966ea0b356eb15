#include "ktphoto/ownfile.h"
#include "dos/format.h"
#include "dos/codepage.h"

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "dos/output_file.h"
#include "dos/path.h"

namespace ktphoto {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<std::string_view> words(std::string_view bytes) {
  // Read in text mode, the file ends at a Ctrl-Z (DOS editors put one after the last line).
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && is_space(bytes[i])) ++i;
    const size_t start = i;
    while (i < bytes.size() && !is_space(bytes[i])) ++i;
    if (i > start) out.push_back(bytes.substr(start, i - start));
  }
  return out;
}

double text_to_double(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  // One sign, then decimal only: "inf", "nan" and the like are no numbers to the DOS runtime.
  const bool plus = i < text.size() && text[i] == '+';
  if (plus) ++i;
  const size_t first = !plus && i < text.size() && text[i] == '-' ? i + 1 : i;
  if (first >= text.size() || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.')) return 0.0;
  double value = 0.0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : 0.0;
}

int16_t text_to_int16(std::string_view text, bool* fits) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;  // a 16-bit int: digits beyond its range wrap
  uint32_t magnitude = 0;  // the number itself, held only as far as 32768 + 1
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<unsigned>(text[i] - '0');
    value = static_cast<uint16_t>(value * 10u + digit);
    magnitude = std::min<uint32_t>(magnitude * 10u + digit, 32769u);
  }
  if (fits) *fits = magnitude <= (negative ? 32768u : 32767u);
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

bool write_dos_file(std::string_view dos_name, const std::string& bytes) {
  // The file saved may be the one this run read and edited.
  dos::OutputFile f = dos::OutputFile::rewrite(dos_name);
  return f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() && f.commit();
}

std::vector<std::string> own_file_names(const Places& places, const std::string& report_name,
                                        const std::string& ext) {
  std::vector<std::string> names = {report_name + "." + ext};
  // The EXE4 value is a prefix ending with a backslash; it is joined without a separator.
  if (const std::optional<std::string> exe4 = strokefont::lookup_key("EXE4", places.read))
    names.push_back(*exe4 + names.front());
  return names;
}

std::optional<std::string> read_own_file(const Places& places, const std::string& report_name,
                                         const std::string& ext, Error* refused) {
  // Only a name that reaches no file moves on; a reader that says nothing counts as "not there".
  const auto read = [&](const std::string& name) -> std::optional<std::string> {
    errno = 0;
    std::optional<std::string> bytes = places.read(name, kOwnTextFileLimit);
    const int error = errno;
    if (!bytes && error != 0 && error != ENOENT && error != ENOTDIR && error != ENXIO && refused)
      *refused = dos::format("Can't read %s-File [%s]: %s\n", ext.c_str(), name.c_str(),
                             dos::utf8_to_cp866(dos::describe_error(name, error)).c_str());
    return bytes;
  };
  if (auto bytes = read(report_name + "." + ext)) return bytes;
  if (refused && *refused) return std::nullopt;
  const std::vector<std::string> names = own_file_names(places, report_name, ext);
  if (names.size() < 2) return std::nullopt;
  return read(names[1]);
}

Error write_own_file(const Places& places, const std::string& report_name, const std::string& ext,
                     const std::string& bytes) {
  const std::string name = report_name + "." + ext;
  if (places.write(name, bytes)) return std::nullopt;
  return "Can't open File-Slide [" + name + "]\n";
}

}  // namespace ktphoto

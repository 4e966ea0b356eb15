/*
 * Cuts raw file bytes into lines, then breaks one line into typed fields. split_sys_lines deals
 * with line ends and the length limit; parse_sys_line runs one FieldReader over a single line. The
 * reader's position is its state, so the order of reads decides which field a word lands in. A
 * missing key rejects the line; a later field that is missing keeps its default.
 */
#include "drvclient/sysfile.h"

namespace drvclient {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads fields from a line like the C library's scanf: leading blanks are skipped, a word is
// at most `width` characters.
class FieldReader {
 public:
  explicit FieldReader(std::string_view s) : s_(s) {}

  std::optional<std::string> word(size_t width) {
    skip_spaces();
    const size_t start = pos_;
    while (pos_ < s_.size() && !is_space(s_[pos_]) && pos_ - start < width) ++pos_;
    if (pos_ == start) return std::nullopt;
    return std::string(s_.substr(start, pos_ - start));
  }

  // A signed decimal number, kept to 16 bits as a 16-bit int holds it.
  std::optional<uint16_t> decimal() {
    skip_spaces();
    size_t p = pos_;
    bool negative = false;
    // The sign is taken on the local p, and pos_ moves after a digit is found, so a bare "-" stays
    // unread.
    if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) negative = s_[p++] == '-';
    uint16_t value = 0;
    const size_t digits = p;
    // Reducing at each digit equals reducing once at the end: 70000 gives 4464, and -1 gives
    // 0xFFFF.
    for (; p < s_.size() && s_[p] >= '0' && s_[p] <= '9'; ++p)
      value = static_cast<uint16_t>(value * 10 + (s_[p] - '0'));
    if (p == digits) return std::nullopt;
    pos_ = p;
    return negative ? static_cast<uint16_t>(-value) : value;
  }

  std::optional<uint16_t> hexadecimal() {
    skip_spaces();
    size_t p = pos_;
    uint16_t value = 0;
    // There is no prefix handling: "0x1F" yields 0, and the next read fails at the x.
    for (; p < s_.size(); ++p) {
      const char c = upper(s_[p]);
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else break;
      value = static_cast<uint16_t>(value * 16 + digit);
    }
    if (p == pos_) return std::nullopt;
    pos_ = p;
    return value;
  }

 private:
  void skip_spaces() {
    while (pos_ < s_.size() && is_space(s_[pos_])) ++pos_;
  }
  std::string_view s_;
  size_t pos_ = 0;
};

std::string upper_case(std::string s) {
  for (char& c : s) c = upper(c);
  return s;
}

}  // namespace

std::vector<std::string> split_sys_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1a') break;
    // The dropped CR does not count toward the limit; the LF is added on the next pass.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    line += c;
    // clear() is needed because a moved-from string has unspecified contents.
    if (c == '\n' || line.size() == kSysLineLimit) lines.push_back(std::move(line)), line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::optional<SysLine> parse_sys_line(std::string_view text) {
  FieldReader in(text.substr(0, text.find('\0')));  // the line is a C string
  auto key = in.word(kKeyWidth);
  if (!key) return std::nullopt;
  SysLine line;
  line.key = upper_case(*key);
  if (line.key == "COLORS") {
    for (; line.color_count < kColorNumbers; ++line.color_count) {
      auto v = in.hexadecimal();
      if (!v) break;
      line.colors[line.color_count] = *v;
    }
    return line;
  }
  line.file = in.word(kFileNameWidth).value_or("");
  line.third = in.word(kThirdWordWidth).value_or("");
  // The comparison uses a copy, so third keeps its spelling.
  line.has_option_word = upper_case(line.third) == "OPTION";
  if (line.has_option_word) {
    for (; line.option_count < kMaxOptionNumbers; ++line.option_count) {
      auto v = in.decimal();
      if (!v) break;
      line.options[line.option_count] = *v;
    }
  }
  return line;
}

}  // namespace drvclient

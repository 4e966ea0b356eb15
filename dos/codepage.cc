/*
 * Converts between cp866 bytes and UTF-8 at run time, going through Unicode code points. Towards
 * UTF-8, a byte is looked up as text or as a screen glyph and then encoded by append_utf8(). The
 * way back decodes one sequence at a time and searches a sorted reverse table, built on first use,
 * that holds both the upper half and the glyphs.
 */
#include "dos/codepage.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace dos {
namespace {

// The PC screen's glyphs for the control bytes 0x00-0x1F (0x00 shows as a blank).
constexpr char32_t kScreenLow[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
constexpr char32_t kScreenDel = U'⌂';

// Code point -> byte, sorted by code point, for every character above ASCII that has a byte.
const std::vector<std::pair<char32_t, unsigned char>>& reverse_table() {
  static const auto table = [] {
    std::vector<std::pair<char32_t, unsigned char>> t;
    for (int i = 0; i < 128; ++i) t.emplace_back(detail::kCp866High[i], static_cast<unsigned char>(0x80 + i));
    // Starts at 1 because the glyph of byte 0 is a plain blank, which byte_of() returns as 0x20.
    for (int i = 1; i < 32; ++i) t.emplace_back(kScreenLow[i], static_cast<unsigned char>(i));
    t.emplace_back(kScreenDel, 0x7F);
    // byte_of() does a binary search, which needs this order.
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

int byte_of(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  const auto& t = reverse_table();
  // Pairing with byte 0, the lowest possible, makes the search land on the entry for c itself if
  // there is one.
  const auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(c, static_cast<unsigned char>(0)));
  return it != t.end() && it->first == c ? it->second : -1;
}

}  // namespace

char32_t cp866_text_char(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : detail::kCp866High[byte - 0x80];
}

char32_t cp866_screen_char(unsigned char byte) {
  if (byte < 0x20) return kScreenLow[byte];
  if (byte == 0x7F) return kScreenDel;
  return cp866_text_char(byte);
}

// The code point's size sets the length, one to four bytes. Ж is U+0416: 0xC0 | 0x10 gives D0 and
// 0x80 | 0x16 gives 96.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp866_to_utf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (const char ch : cp866) append_utf8(out, cp866_text_char(static_cast<unsigned char>(ch)));
  return out;
}

std::string cp866_screen_to_utf8(std::string_view cp866) {
  std::string out;
  // No character in the tables lies above U+FFFF, so three bytes per input byte always suffice.
  out.reserve(cp866.size() * 3);
  for (const char ch : cp866) append_utf8(out, cp866_screen_char(static_cast<unsigned char>(ch)));
  return out;
}

std::string utf8_to_cp866(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const std::size_t len = detail::decode_utf8(utf8, i, c);
    if (len == 0) {
      out += '?';
      // Skips one byte only, so a valid character right after a bad byte is still decoded.
      ++i;
      continue;
    }
    const int b = byte_of(c);
    out += b < 0 ? '?' : static_cast<char>(b);
    i += len;
  }
  return out;
}

}  // namespace dos

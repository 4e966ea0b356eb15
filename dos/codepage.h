// Code page 866, the character set of every text inside the system.
//
// Messages, menus, file contents and screen cells are cp866 bytes; what a program writes to a
// terminal, stdout or stderr is UTF-8. As text, bytes 0x00-0x1F and 0x7F are the control characters
// (LF stays LF, BEL stays BEL); on the PC text screen the same bytes show glyphs (0x01 ☺, 0x7F ⌂).
//
// A Russian message written in the (UTF-8) source becomes cp866 bytes at compile time:
//     using namespace dos::literals;
//     con_printf("Карандаш [%d]. Кончилась память.\n"_cp866, pen);  // a NUL-terminated const char*
// A character without a cp866 code in such a literal does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// Unicode of every byte as text: controls map to themselves, 0x80-0xFF to Cyrillic, box drawing etc.
char32_t cp866_text_char(unsigned char byte);
// Unicode of every byte as the PC text screen shows it (0x00 is a blank, 0x01-0x1F ☺☻♥..., 0x7F ⌂).
char32_t cp866_screen_char(unsigned char byte);

// cp866 -> UTF-8 (text sense).
std::string cp866_to_utf8(std::string_view cp866);
// cp866 -> UTF-8 with the screen glyphs for the control bytes (for screen dumps and transcripts).
std::string cp866_screen_to_utf8(std::string_view cp866);
// UTF-8 -> cp866. Screen glyphs (☺ ...) map back to their bytes; a character without a code, or a
// malformed UTF-8 byte, becomes '?'.
std::string utf8_to_cp866(std::string_view utf8);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t c);

namespace detail {

// The 128 upper characters of cp866 (0x80-0xFF), shared by the compile-time converter.
inline constexpr char32_t kCp866High[128] = {
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■', U'\u00A0',
};

// The cp866 byte of a code point as text, or -1.
constexpr int cp866_code(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int i = 0; i < 128; ++i)
    if (kCp866High[i] == c) return 0x80 + i;
  return -1;
}

template <std::size_t N>
struct Utf8Literal {
  char text[N] = {};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Decodes the UTF-8 sequence at s[i] into `c`; returns its length, or 0 when it is malformed, cut
// short, overlong, a surrogate or beyond U+10FFFF.
constexpr std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len;
  char32_t min;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    c = b & 0x1F, len = 2, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    c = b & 0x0F, len = 3, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    c = b & 0x07, len = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

// Decodes the UTF-8 literal and encodes it in cp866; throws (and so fails to compile) on a
// malformed sequence or a character outside cp866.
template <std::size_t N>
consteval std::array<char, N> to_cp866(const Utf8Literal<N>& lit) {
  const std::string_view text(lit.text, N - 1);
  std::array<char, N> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t len = decode_utf8(text, i, c);
    if (len == 0) throw "malformed UTF-8 in a cp866 literal";
    const int code = cp866_code(c);
    if (code < 0) throw "character without a cp866 code";
    out[o++] = static_cast<char>(code);
    i += len;
  }
  out[o] = '\0';
  return out;
}

template <Utf8Literal L>
inline constexpr auto kCp866Bytes = to_cp866(L);

}  // namespace detail

inline namespace literals {
// "Текст"_cp866: the cp866 bytes of a UTF-8 literal, NUL-terminated, made at compile time.
// Bring it in with `using namespace dos::literals;`.
template <detail::Utf8Literal L>
constexpr const char* operator""_cp866() {
  return detail::kCp866Bytes<L>.data();
}
}  // namespace literals

}  // namespace dos

/*
 * Tests the code page conversions in both directions, the compile-time literals, and the console
 * layer that carries cp866 text. Expected bytes and characters are mostly written out by hand, so
 * an error in the tables cannot cancel itself out as it could in a round trip. The console tests
 * cover the default UTF-8 output and a replaced sink that sees raw cp866 bytes.
 */
#include "dos/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dos/console.h"

namespace dos {
namespace {

using namespace dos::literals;

TEST(Codepage, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = cp866_to_utf8(all);
  EXPECT_EQ(utf8_to_cp866(utf8), all);
  // Byte 0 is left out because its screen glyph is a blank, which converts back to 0x20.
  EXPECT_EQ(utf8_to_cp866(cp866_screen_to_utf8(all.substr(1))), all.substr(1));
}

TEST(Codepage, EveryHighByteIsItsCyrillicOrBoxCharacter) {
  // The upper half row by row, 0x80 to 0xFF, as the code page's chart shows it.
  const char* const rows[8] = {
      "АБВГДЕЖЗИЙКЛМНОП", "РСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмноп", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "рстуфхцчшщъыьэюя", "ЁёЄєЇїЎў°∙·√№¤■\u00A0",
  };
  for (int row = 0; row < 8; ++row) {
    std::string bytes;
    // Each row holds 16 bytes: row 1 runs from 0x90 to 0x9F.
    for (int i = 0; i < 16; ++i) bytes += static_cast<char>(0x80 + 16 * row + i);
    EXPECT_EQ(cp866_to_utf8(bytes), rows[row]) << "row " << std::hex << 0x80 + 16 * row;
    EXPECT_EQ(cp866_screen_to_utf8(bytes), rows[row]);
    EXPECT_EQ(utf8_to_cp866(rows[row]), bytes);
  }
}

TEST(Codepage, ScreenCharacters) {
  const struct {
    unsigned char byte;
    char32_t screen;
  } cases[] = {
      {0x00, U' '},  {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'},      {0x07, U'•'},  {0x0A, U'◙'},
      {0x1F, U'▼'},  {0x41, U'A'},  {0x7F, U'⌂'}, {0x80, U'А'},      {0x9F, U'Я'},  {0xA0, U'а'},
      {0xAF, U'п'},  {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'},      {0xC9, U'╔'},  {0xDB, U'█'},
      {0xDF, U'▀'},  {0xE0, U'р'},  {0xEF, U'я'},  {0xF0, U'Ё'},      {0xF1, U'ё'},  {0xF2, U'Є'},
      {0xF7, U'ў'},  {0xF8, U'°'},  {0xF9, U'∙'}, {0xFA, U'·'},      {0xFB, U'√'}, {0xFC, U'№'},
      {0xFD, U'¤'},  {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp866_screen_char(c.byte), c.screen) << int{c.byte};
  // As text the control bytes stay control characters.
  EXPECT_EQ(cp866_text_char(0x0A), U'\n');
  EXPECT_EQ(cp866_text_char(0x07), U'\a');
  EXPECT_EQ(cp866_to_utf8("\x8F\xE0\xA8\xA2\xA5\xE2\n"), "Привет\n");
  EXPECT_EQ(cp866_screen_to_utf8("\x01\xC4"), "☺─");
}

TEST(Codepage, Utf8WithoutACodeBecomesAQuestionMark) {
  EXPECT_EQ(utf8_to_cp866("Ёж ☺"), "\xF0\xA6 \x01");
  // The euro sign is well-formed UTF-8, so its three bytes are consumed together and give a single
  // question mark.
  EXPECT_EQ(utf8_to_cp866("€5"), "?5");
  EXPECT_EQ(utf8_to_cp866("a\xC3"), "a?");          // cut sequence
  // A rejected lead byte leaves its continuation bytes to fail one by one, hence one mark per
  // byte. C0 AF would decode to 0x2F, below the two-byte minimum of 0x80, and ED A0 80 to the
  // surrogate U+D800.
  EXPECT_EQ(utf8_to_cp866("\xC0\xAF|\xED\xA0\x80"), "??|???");  // overlong, surrogate
}

TEST(Codepage, LiteralsAreConvertedAtCompileTime) {
  // Index 2 is the third character because each takes one byte in cp866; in UTF-8 it would fall on
  // the second letter.
  static_assert(detail::kCp866Bytes<"Ёё№">[0] == '\xF0' && detail::kCp866Bytes<"Ёё№">[2] == '\xFC');
  EXPECT_EQ(std::string("Карандаш [%d]"_cp866), "\x8A\xA0\xE0\xA0\xAD\xA4\xA0\xE8 [%d]");
  // printf padding counts cp866 bytes: four letters, four blanks.
  char buf[32];
  // In UTF-8 the four letters would already fill the eight columns, leaving no padding.
  std::snprintf(buf, sizeof buf, "%-8s|", "Слой"_cp866);
  EXPECT_EQ(std::string(buf), "\x91\xAB\xAE\xA9    |");
}

TEST(Console, DefaultSinkWritesUtf8) {
  ::testing::internal::CaptureStdout();
  // The width is applied to cp866 bytes before conversion, so two letters get four blanks.
  con_printf("%-6s|%d\n", "Ёж"_cp866, 7);
  con_write("\xC4\xC4");
  con_flush();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Ёж    |7\n──");
  ::testing::internal::CaptureStderr();
  con_err_printf("%s!", "Ошибка"_cp866);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ошибка!");
}

TEST(Console, ReplacedSinkGetsCp866BytesPerStream) {
  std::string seen;
  const ConsoleSink previous = set_console_sink([&](ConStream s, std::string_view bytes) {
    seen += s == ConStream::out ? "[out]" : "[err]";
    seen += bytes;
  });
  // An empty previous sink shows that the default output was in use, so this test relies on
  // earlier ones leaving no sink behind.
  EXPECT_FALSE(previous);
  EXPECT_TRUE(console_redirected());
  con_printf("%s", "Да"_cp866);
  con_err_write("x");
  // The sink holds a reference to `seen`, so it must be removed before that string goes out of
  // scope.
  set_console_sink(nullptr);
  EXPECT_FALSE(console_redirected());
  // The bytes arrive unconverted, 84 A0 for the two Cyrillic letters, and each is tagged with its
  // own stream.
  EXPECT_EQ(seen, "[out]\x84\xA0[err]x");
}

}  // namespace
}  // namespace dos

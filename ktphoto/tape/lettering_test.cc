/*
 * Checks the font against hand-worked column bytes, then the gaps and log messages of punch_text,
 * then whole headers. The header tests build their expected tape with punch_text itself, so they
 * check the wording, order and spacing of the lines, while the shapes rest on the font tests.
 */
#include "ktphoto/tape/lettering.h"

#include <gtest/gtest.h>

#include "dos/codepage.h"
#include "ktphoto/tape/tapetest.h"

namespace tape {
namespace {

using namespace dos::literals;

// Builds the string byte by byte, because a tape is full of 0x00 and a plain C string would end at
// the first one.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

std::string columns_of(char c) {
  const TapeLetter* t = find_letter(static_cast<uint8_t>(c));
  if (!t) return "none";
  return std::string(reinterpret_cast<const char*>(t->bitmap.data()), static_cast<size_t>(t->columns));
}

TEST(TapeFont, HoldsTheLettersInTheirOrder) {
  const std::string order =
      " .<(+!)}-/,>:'=*&$%_?#\"ЮБЦДФГAАПЯ\\STТBВCСDEЕFGHНIИЙЛJKКLMМNOОPРQRUVWXХYZУЖЬЫ0123456789ЗШЭЩЧ"_cp866;
  // In cp866 each character is one byte, so the size counts letters. It is an ASSERT because the
  // loop below uses i to index the font.
  ASSERT_EQ(order.size(), size_t{kTapeLetters});
  for (size_t i = 0; i < order.size(); ++i) {
    const TapeLetter& t = tape_font()[i];
    EXPECT_EQ(t.code, static_cast<uint8_t>(order[i])) << i;
    EXPECT_GE(t.columns, 2) << i;
    EXPECT_LE(t.columns, 7) << i;
    for (size_t k = static_cast<size_t>(t.columns); k < t.bitmap.size(); ++k) EXPECT_EQ(t.bitmap[k], 0) << i;
  }
}

TEST(TapeFont, TellingRows) {
  struct Case {
    const char* letter;
    std::string columns;
  };
  // Expected bytes come from reading the drawings downwards. In "," the base row gives the third
  // column 0x02 and the eighth row gives the second 0x01; the last column of "Ц" has both, hence
  // 0x03.
  const Case cases[] = {
      {" ", bytes({0x00, 0x00, 0x00, 0x00})},
      {".", bytes({0x00, 0x02})},
      {",", bytes({0x00, 0x01, 0x02})},
      {":", bytes({0x00, 0x28})},
      {"-", bytes({0x10, 0x10, 0x10, 0x10, 0x10})},
      {"A", bytes({0x3E, 0x48, 0x88, 0x88, 0xFE})},
      {"А"_cp866, bytes({0x3E, 0x48, 0x88, 0x88, 0xFE})},
      {"L", bytes({0xFE, 0x02, 0x06})},
      {"M", bytes({0xFE, 0x40, 0x20, 0x10, 0x20, 0x40, 0xFE})},
      {"М"_cp866, bytes({0xFE, 0x40, 0x20, 0x10, 0x20, 0x40, 0xFE})},
      {"0", bytes({0x7C, 0x8A, 0x92, 0xA2, 0x7C})},
      {"1", bytes({0x00, 0x20, 0x40, 0xFE})},
      {"Ц"_cp866, bytes({0xFE, 0x02, 0x02, 0x02, 0xFE, 0x03})},
      {"Ж"_cp866, bytes({0xC6, 0x28, 0x10, 0xFE, 0x10, 0x28, 0xC6})},
  };
  for (const Case& c : cases) EXPECT_EQ(columns_of(c.letter[0]), c.columns) << c.letter;
}

// A Latin letter and the Cyrillic letter of the same shape look the same on the tape.
TEST(TapeFont, LatinAndCyrillicTwinsShareTheirColumns) {
  // The two strings run in parallel: position i holds the twins of one shape.
  const std::string latin = "ABCEHKMOPTX", cyrillic = "АВСЕНКМОРТХ"_cp866;
  for (size_t i = 0; i < latin.size(); ++i) EXPECT_EQ(columns_of(latin[i]), columns_of(cyrillic[i])) << latin[i];
  // These pairs look alike in print but are drawn apart: "3" has a flat top row, "З" a rounded
  // one.
  EXPECT_NE(columns_of('Y'), columns_of("У"_cp866[0]));
  EXPECT_NE(columns_of('3'), columns_of("З"_cp866[0]));
}

TEST(PunchText, AGapBeforeEveryCharacter) {
  test::StringLog log;
  std::string tape;
  punch_text(tape, "1.", log);
  // The first 0x00 is the gap, the second the empty left column of "1"; the same pair comes before
  // the dot's 0x02.
  EXPECT_EQ(tape, bytes({0x00, 0x00, 0x20, 0x40, 0xFE, 0x00, 0x00, 0x02}));
  EXPECT_EQ(log.text, "");
}

TEST(PunchText, CharactersWithoutALetterLeaveTheirGapAndAreReported) {
  test::StringLog log;
  std::string tape;
  punch_text(tape, "aЪ-ж"_cp866, log);
  // Four characters give four gaps, and only "-" adds columns, its five 0x10.
  EXPECT_EQ(tape, bytes({0x00, 0x00, 0x00, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00}));
  EXPECT_EQ(log.text, "Не найдена буква [a]\nНе найдена буква [Ъ]\nНе найдена буква [ж]\n"_cp866);
}

class Header : public test::TapeTest {
 protected:
  void SetUp() override {
    TapeTest::SetUp();
    config.input_unit_text = "10";
    ktphoto::set_units_from_texts(config);
    // With the unit of 10 these come out as 5.000 and -12.340 mm, covering both signs.
    config.param(ktphoto::Param::field_shift_x) = 500;
    config.param(ktphoto::Param::field_shift_y) = -1234;
  }
  // Writes to the same log as the header, so a character without a letter in an expected text
  // would show up there too.
  std::string punched(const std::string& text) {
    std::string tape;
    punch_text(tape, text, log);
    return tape + zeros(10);
  }
  TapeState state{config, slide, log};
  dos::DosDateTime now{1992, 12, 21, 11, 24, 16, 0, 1};  // a Monday
};

TEST_F(Header, NameTitleWithDateAndTheShiftsInMillimetres) {
  state.output_name = "board.plo";
  const std::string header = punch_header(state, "КПА 1200"_cp866, now);
  EXPECT_EQ(header, punched("BOARD.PLO") + punched("КПА 1200MON DEC 21 11:24:16 1992"_cp866) +
                        punched("XSHIFT<5.000>") + punched("YSHIFT<-12.340>"));
  EXPECT_EQ(log.text, "");
  // The title's last letter "0", one gap, then the weekday's "M".
  EXPECT_NE(header.find(bytes({0x7C, 0x8A, 0x92, 0xA2, 0x7C, 0x00, 0xFE, 0x40, 0x20, 0x10, 0x20, 0x40, 0xFE})),
            std::string::npos);
  // The X line ends in "0>": the zero, a gap and the three columns of ">", then ten blank columns.
  const std::string x_line_end = bytes({0x7C, 0x8A, 0x92, 0xA2, 0x7C, 0x00, 0x82, 0x44, 0x28, 0x10}) + zeros(10);
  EXPECT_NE(header.find(x_line_end), std::string::npos);
}

TEST_F(Header, DaysOfTheMonthArePaddedWithABlank) {
  state.output_name = "A";
  // Only the day is padded with a blank; hours, minutes and seconds keep their leading zeros.
  now = {2026, 1, 5, 7, 3, 9, 0, 1};
  EXPECT_EQ(punch_header(state, "МИНСК"_cp866, now),
            punched("A") + punched("МИНСКMON JAN  5 07:03:09 2026"_cp866) + punched("XSHIFT<5.000>") +
                punched("YSHIFT<-12.340>"));
}

TEST_F(Header, ALongNameIsCutAtTheNineteenColumnsOfItsField) {
  // Exactly 19 characters, so nothing is cut; the longer name below has the same first 19 once
  // upper-cased, and the two headers must match.
  state.output_name = "/home/me/boards/BOA";
  const std::string cut = punch_header(state, "МИНСК"_cp866, now);
  EXPECT_EQ(cut.substr(0, punched("/HOME/ME/BOARDS/BOA").size()), punched("/HOME/ME/BOARDS/BOA"));
  state.output_name = "/home/me/boards/board.plo";
  EXPECT_EQ(punch_header(state, "МИНСК"_cp866, now), cut);
}

TEST_F(Header, SmallCyrillicLettersOfTheNameAreReported) {
  state.output_name = "плата.plo"_cp866;
  punch_header(state, "МИНСК"_cp866, now);
  // Five messages for five letters: the repeated "а" is reported each time, and ".plo" adds none
  // because it is upper-cased first.
  EXPECT_EQ(log.text, "Не найдена буква [п]\nНе найдена буква [л]\nНе найдена буква [а]\nНе найдена буква [т]\n"
                      "Не найдена буква [а]\n"_cp866);
}

}  // namespace
}  // namespace tape

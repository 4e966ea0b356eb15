/*
 * Draws the header letters as text pictures, turns them into column bytes at compile time, and
 * appends those bytes to a tape string. Control starts at punch_header, which makes four lines and
 * sends each through punch_text and then punch_blank; punch_text asks find_letter for the columns
 * of a byte. That lookup uses an index of pointers into the constant font. The tape is only
 * appended to, and a character with no letter goes to the log while punching goes on.
 */
#include "ktphoto/tape/lettering.h"

#include <algorithm>

#include "dos/codepage.h"
#include "dos/format.h"

namespace tape {
namespace {

using namespace dos::literals;

// A letter as drawn: its rows from the top, '#' a hole, separated by '|'; seven rows down to the base
// line and an optional eighth below it (the tails of "," "Д" "Ц" "Щ").
struct Drawing {
  // Must hold exactly one cp866 byte, which letter() checks. A Cyrillic character therefore goes
  // through _cp866, as its UTF-8 form takes two bytes.
  const char* cp866;  // the character
  std::string_view rows;
};

// Shapes that a Latin and a Cyrillic letter share.
constexpr std::string_view kA = "..###|.#..#|#...#|#...#|#####|#...#|#...#";
constexpr std::string_view kB = "####.|#...#|#...#|####.|#...#|#...#|####.";
constexpr std::string_view kC = ".###.|#...#|#....|#....|#....|#...#|.###.";
constexpr std::string_view kE = "#####|#....|#....|####.|#....|#....|#####";
constexpr std::string_view kH = "#...#|#...#|#...#|#####|#...#|#...#|#...#";
constexpr std::string_view kK = "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#";
constexpr std::string_view kM = "#.....#|##...##|#.#.#.#|#..#..#|#.....#|#.....#|#.....#";
constexpr std::string_view kO = ".###.|#...#|#...#|#...#|#...#|#...#|.###.";
constexpr std::string_view kP = "####.|#...#|#...#|####.|#....|#....|#....";
constexpr std::string_view kT = "#####|..#..|..#..|..#..|..#..|..#..|..#..";
constexpr std::string_view kX = "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#";

// In the table's order: the first letter for a character wins.
constexpr Drawing kDrawings[kTapeLetters] = {
    {" ", "....|....|....|....|....|....|...."},
    {".", "..|..|..|..|..|..|.#"},
    {"<", "...#|..#.|.#..|#...|.#..|..#.|...#"},
    {"(", "..#|.#.|#..|#..|#..|.#.|..#"},
    {"+", ".....|..#..|..#..|#####|..#..|..#..|....."},
    {"!", ".#|.#|.#|.#|.#|..|.#"},
    {")", "#..|.#.|..#|..#|..#|.#.|#.."},
    {"}", "##..|..#.|..#.|...#|..#.|..#.|##.."},
    {"-", ".....|.....|.....|#####|.....|.....|....."},
    {"/", "....#|....#|...#.|..#..|.#...|#....|#...."},
    {",", "...|...|...|...|...|...|..#|.#."},
    {">", "#...|.#..|..#.|...#|..#.|.#..|#..."},
    {":", "..|..|.#|..|.#|..|.."},
    {"'", ".#|.#|.#|..|..|..|.."},
    {"=", ".....|.....|#####|.....|#####|.....|....."},
    {"*", ".....|..#..|#.#.#|.###.|#.#.#|..#..|....."},
    {"&", ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#"},
    {"$", "..#..|.####|#.#..|.###.|..#.#|####.|..#.."},
    {"%", "##...|##..#|...#.|..#..|.#...|#..##|...##"},
    {"_", ".....|.....|.....|.....|.....|.....|#####"},
    {"?", ".###.|#...#|....#|...#.|..#..|.....|..#.."},
    {"#", ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#."},
    {"\"", ".#.#|.#.#|.#.#|....|....|....|...."},
    {"Ю"_cp866, "#..##.|#.#..#|#.#..#|###..#|#.#..#|#.#..#|#..##."},
    {"Б"_cp866, "#####|#....|#....|####.|#...#|#...#|####."},
    {"Ц"_cp866, "#...#.|#...#.|#...#.|#...#.|#...#.|#...#.|######|.....#"},
    {"Д"_cp866, "..###.|.#..#.|.#..#.|.#..#.|.#..#.|.#..#.|######|#....#"},
    {"Ф"_cp866, "..#..|.###.|#.#.#|#.#.#|#.#.#|.###.|..#.."},
    {"Г"_cp866, "###|#.#|#..|#..|#..|#..|#.."},
    {"A", kA},
    {"А"_cp866, kA},
    {"П"_cp866, "#####|#...#|#...#|#...#|#...#|#...#|#...#"},
    {"Я"_cp866, ".####|#...#|#...#|.####|.#..#|#...#|#...#"},
    {"\\", "#....|#....|.#...|..#..|...#.|....#|....#"},
    {"S", ".####|#....|#....|.###.|....#|....#|####."},
    {"T", kT},
    {"Т"_cp866, kT},
    {"B", kB},
    {"В"_cp866, kB},
    {"C", kC},
    {"С"_cp866, kC},
    {"D", "###..|#..#.|#...#|#...#|#...#|#..#.|###.."},
    {"E", kE},
    {"Е"_cp866, kE},
    {"F", "#####|#....|#....|####.|#....|#....|#...."},
    {"G", ".###.|#...#|#....|#.###|#...#|#...#|.####"},
    {"H", kH},
    {"Н"_cp866, kH},
    {"I", "###|.#.|.#.|.#.|.#.|.#.|###"},
    {"И"_cp866, "#...#|#...#|#..##|#.#.#|##..#|#...#|#...#"},
    {"Й"_cp866, ".#.#.|..#..|#...#|#..##|#.#.#|##..#|#...#"},
    {"Л"_cp866, ".####|.#..#|.#..#|.#..#|.#..#|.#..#|#...#"},
    {"J", "..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {"K", kK},
    {"К"_cp866, kK},
    {"L", "#..|#..|#..|#..|#..|#.#|###"},
    {"M", kM},
    {"М"_cp866, kM},
    {"N", "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#"},
    {"O", kO},
    {"О"_cp866, kO},
    {"P", kP},
    {"Р"_cp866, kP},
    {"Q", ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"},
    {"R", "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {"U", "#...#|#...#|#...#|#...#|#...#|#...#|.###."},
    {"V", "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
    {"W", "#.....#|#.....#|#.....#|#..#..#|#.#.#.#|##...##|#.....#"},
    {"X", kX},
    {"Х"_cp866, kX},
    {"Y", "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."},
    {"Z", "#####|....#|...#.|..#..|.#...|#....|#####"},
    {"У"_cp866, "#...#|#...#|#...#|.####|....#|#...#|.###."},
    {"Ж"_cp866, "#..#..#|#..#..#|.#.#.#.|..###..|.#.#.#.|#..#..#|#..#..#"},
    {"Ь"_cp866, "#....|#....|#....|####.|#...#|#...#|####."},
    {"Ы"_cp866, "#....#|#....#|#....#|###..#|#..#.#|#..#.#|###..#"},
    {"0", ".###.|#...#|#..##|#.#.#|##..#|#...#|.###."},
    {"1", "...#|..##|.#.#|...#|...#|...#|...#"},
    {"2", ".###.|#...#|....#|...#.|..#..|.#...|#####"},
    {"3", "#####|...#.|..#..|...#.|....#|#...#|.###."},
    {"4", "...#.|..##.|.#.#.|#..#.|#####|...#.|...#."},
    {"5", "#####|#....|####.|....#|....#|#...#|.###."},
    {"6", "..##.|.#...|#....|####.|#...#|#...#|.###."},
    {"7", "#####|....#|...#.|..#..|.#...|.#...|.#..."},
    {"8", ".###.|#...#|#...#|.###.|#...#|#...#|.###."},
    {"9", ".###.|#...#|#...#|.####|....#|...#.|.##.."},
    {"З"_cp866, ".###.|#...#|....#|..##.|....#|#...#|.###."},
    {"Ш"_cp866, "#.#.#|#.#.#|#.#.#|#.#.#|#.#.#|#.#.#|#####"},
    {"Э"_cp866, ".###.|#...#|....#|.####|....#|#...#|.###."},
    {"Щ"_cp866, "#.#.#.|#.#.#.|#.#.#.|#.#.#.|#.#.#.|#.#.#.|######|.....#"},
    {"Ч"_cp866, "#...#|#...#|#...#|.####|....#|....#|....#"},
};

// The column bytes of a drawing; a malformed drawing does not compile.
constexpr TapeLetter letter(const Drawing& d) {
  TapeLetter t;
  t.code = static_cast<uint8_t>(d.cp866[0]);
  if (d.cp866[1] != '\0') throw "one character per letter";
  int row = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = d.rows.find('|', start);
    const std::string_view r = d.rows.substr(start, end == std::string_view::npos ? end : end - start);
    if (row == 0) t.columns = static_cast<int16_t>(r.size());
    // Tested before the shift below: with row 8 the mask 0x80 >> 8 would be 0, and the holes of a
    // ninth row would vanish without notice.
    if (static_cast<int16_t>(r.size()) != t.columns || row > 7) throw "rows of equal width, at most eight";
    for (size_t c = 0; c < r.size(); ++c) {
      // Rows become bits and characters become bytes. In "A" the first column has holes in rows 2
      // to 6, so 0x20, 0x10, 0x08, 0x04 and 0x02 add up to 0x3E.
      if (r[c] == '#') t.bitmap[c] = static_cast<uint8_t>(t.bitmap[c] | (0x80 >> row));
      else if (r[c] != '.') throw "'#' or '.'";
    }
    ++row;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Here row is the number of rows read. A letter of seven rows leaves bit 0 clear in its columns,
  // since only row 7 reaches that bit.
  if (row < 7 || t.columns < 2 || t.columns > 7) throw "seven or eight rows of 2 to 7 columns";
  return t;
}

// Keeps the order of kDrawings. If kTapeLetters were larger than the list, the extra entries would
// have a null cp866, and reading it would stop the compile; a longer list does not fit the array.
constexpr TapeFont make_font() {
  TapeFont font{};
  for (int i = 0; i < kTapeLetters; ++i) font[static_cast<size_t>(i)] = letter(kDrawings[i]);
  return font;
}

// Being constexpr forces letter() to run in the compiler, where reaching a throw is an error.
// Static storage keeps the pointers and references handed out below valid for the whole run.
constexpr TapeFont kFont = make_font();

// The letter of every byte, the first in table order; null where there is none.
struct LetterIndex {
  std::array<const TapeLetter*, 256> of{};
  LetterIndex() {
    for (const TapeLetter& t : kFont)
      if (!of[t.code]) of[t.code] = &t;
  }
};

}  // namespace

const TapeFont& tape_font() { return kFont; }

const TapeLetter* find_letter(uint8_t code) {
  // Built at the first call and shared by later ones; the language runs this initialization once
  // even with several threads. A uint8_t cannot exceed 255, so the lookup needs no range check.
  static const LetterIndex index;
  return index.of[code];
}

// A negative n counts as 0; cast to size_t as it is, it would become a huge length.
void punch_blank(std::string& tape, int n) { tape.append(static_cast<size_t>(std::max(n, 0)), '\0'); }

void punch_text(std::string& tape, std::string_view text, ReportLog& log) {
  for (char c : text) {
    // The gap goes out before the lookup, so a character without a letter still takes one blank
    // column. "1." gives 1 + 4 + 1 + 2 = 8 bytes.
    tape += '\0';
    const TapeLetter* t = find_letter(static_cast<uint8_t>(c));
    if (!t) {
      log_printf(log, "Не найдена буква [%c]\n"_cp866, c);
      continue;
    }
    // The length is passed explicitly because a column can be 0x00, which would end a C string; a
    // space is four such bytes.
    tape.append(reinterpret_cast<const char*>(t->bitmap.data()), static_cast<size_t>(t->columns));
  }
}

std::string punch_header(const TapeState& state, std::string_view title, const dos::DosDateTime& now) {
  std::string tape;
  const auto line = [&](std::string_view text) {
    punch_text(tape, text, state.log);
    punch_blank(tape, 10);
  };
  // Only the Latin small letters: a small Cyrillic letter has no letter and is reported.
  const auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  line(upper(state.output_name.substr(0, kHeaderNameWidth)));
  std::string date = dos::ctime_text(now);  // "Mon Dec 21 11:24:16 1992\n"
  // The newline has no letter, so leaving it in would add a gap and a log message to the header.
  date.pop_back();
  // Only the date is upper-cased; the title is punched as given, with no space after it, so "КПА
  // 1200" runs straight into "MON".
  line(std::string(title) + upper(date));
  // A shift of 500 with an input unit of 10 gives 500 × 10 / 1000 = 5, printed as 5.000.
  const auto mm = [&](ktphoto::Param k) { return state.config.param(k) * state.config.input_unit / 1000; };
  line(dos::format("XSHIFT<%3.3f>", mm(ktphoto::Param::field_shift_x)));
  line(dos::format("YSHIFT<%3.3f>", mm(ktphoto::Param::field_shift_y)));
  return tape;
}

}  // namespace tape

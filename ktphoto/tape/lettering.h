// The lettered tape header: texts punched as dot-matrix letters that a person reads off the paper tape,
// one tape byte per letter column (bit 7 the top row, bit 1 the base row, bit 0 the row below it). The
// КПА-1200 and Минск tapes start with the tape name, the machine name with the date and time, and the two
// field shifts in millimetres, when the configuration asks for a header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/clock.h"
#include "ktphoto/tape/tape.h"

namespace tape {

struct TapeLetter {
  int16_t columns = 0;               // 2 to 7
  uint8_t code = 0;                  // the character, cp866
  std::array<uint8_t, 11> bitmap{};  // the first `columns` bytes, left to right; the rest 0
};

inline constexpr int kTapeLetters = 91;
// Space, punctuation, the Cyrillic and Latin capitals and the digits (no small letters, no Ъ); a Latin
// and a Cyrillic letter of the same shape are two letters with the same columns.
using TapeFont = std::array<TapeLetter, kTapeLetters>;
const TapeFont& tape_font();

// The first letter for a character, or none.
const TapeLetter* find_letter(uint8_t code);

// Appends n blank columns 0x00 to `tape`.
void punch_blank(std::string& tape, int n);

// Appends the text in letters to `tape`: a gap column 0x00 before every character, then its columns. A
// character without a letter is reported in the log ("Не найдена буква [c]") and leaves only its gap.
void punch_text(std::string& tape, std::string_view text, ReportLog& log);

// The whole header: the tape name (Latin letters upper-cased), the title followed by the date and time
// ("MON DEC 21 11:24:16 1992"), "XSHIFT<mm>" and "YSHIFT<mm>", each followed by 10 blank columns.
std::string punch_header(const TapeState& state, std::string_view title, const dos::DosDateTime& now);

}  // namespace tape

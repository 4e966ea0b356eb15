// KTSERV's screen helpers, used by every screen of the program: text at a row and column (0-based) in a
// colour, the clearing of the screen with the two heading lines, the status-line messages by number, key
// reading (the log flushed before every wait) and the line editor of every input field.
//
// Screen layout: rows 0 to 4 the heading, rows 5 to 22 the work area, row 23 the file names and dialog
// fields, row 24 the status line. Texts are cp866.
#pragma once

#include <string>
#include <string_view>

#include "drvclient/screen.h"

namespace dos {
class ReportLog;
}

namespace ktserv {

enum Colour : int { kNormal = 7, kHighlight = 11, kHeadingColour = 14, kStatusColour = 2 };

// Rows of the screen layout.
inline constexpr int kFieldRow = 23;
inline constexpr int kStatusRow = 24;

// The program title (row 2 of the heading and the title page) and the second heading line (row 4).
inline constexpr std::string_view kProgramTitle = "KT-SERV";
inline constexpr std::string_view kHeading = "PLT files: statistics, tools, transforms, merge";

struct Screen {
  explicit Screen(drvclient::Kit& k) : kit(k) {}

  drvclient::Kit& kit;
  dos::ReportLog* log = nullptr;  // flushed before every key wait when set
  int last_key = 0;               // the key that ended the latest line-editor input
};

// The character 7 to the console.
void bell(Screen& s);

// The colour unless -1, the cursor to (row, column) unless either is -1 (0-based), then the text (an
// empty text writes nothing).
void put_text(Screen& s, int colour, int row, int column, std::string_view cp866);

// A blank text screen (the driver's ts_init: mode 3, light grey on black) with the two heading lines:
// the title at row 2, column 30 in colour 14, the heading at row 4, column 20 in colour 2.
void clear_screen(Screen& s);
void show_heading(Screen& s);

// Messages of the status line by number (message 0 clears it).
enum Message : int {
  kMsgBlank = 0,
  kMsgMenu = 1,
  kMsgPressKey = 4,
  kMsgLogHint = 5,
  kMsgInputName = 6,
  kMsgOutputName = 7,
  kMsgSameNames = 8,
  kMsgMovePrompt = 12,
  kMsgMoveRangeX = 14,
  kMsgMoveRangeY = 15,
  kMsgScalePrompt = 16,
  kMsgRange = 17,
  kMsgReversePrompt = 18,
  kMsgPenSelect = 19,
  kMsgToolsLastPage = 20,
  kMsgToolsMorePages = 21,
  kMsgNotEditable = 23,
  kMsgDeleteOnly = 24,
  kMsgWidthLimit = 25,
  kMsgApertureLimit = 26,
  kMsgToolsEdit = 27,
  kMsgRotatePrompt = 28,
  kMsgReleasing = 29,
};
// The message's text with its leading blanks, padded with blanks to 80 characters; a number without a
// message gives 80 blanks.
std::string message_text(int n);
// The bare text without padding (for the name labels 6 and 7, shown in front of a name).
std::string_view message_label(int n);
// The message at row 24 from `column` (1 for the status line, 0 for message 5) in colour 2, cut at the
// line's end: from column 1 the 80th character (always a blank) is not written, as the driver does not
// wrap and the cursor would leave the line.
void show_message(Screen& s, int n, int column = 1);
// A text of 80 columns (cp866) on the status line as a message is shown.
void show_status(Screen& s, std::string_view text);

// Waits for a key (256 + scan code for an extended key), flushing the log first.
int read_key(Screen& s);

enum class LineMode : int { text = 0, number = 1 };
// The line editor at the cursor: at most max_length characters; Space is refused; Enter, Esc, the arrows,
// PgUp, PgDn and End end the input, leaving the buffer as it was when nothing was typed and cut after the
// typed characters otherwise; Del ends it and cuts the buffer where typing stands (Del first empties
// it); Backspace takes the last typed character back. Latin small letters are upper-cased; number mode
// takes the digits and "." only. Refused keys ring the bell. The first typed character blanks the field
// (max_length columns, or `width` where the value is shown wider). `extra_end_key`, when not 0, ends the
// input as well. Returns how many characters were typed; s.last_key is the ending key.
int edit_line(Screen& s, std::string& buffer, int max_length, LineMode mode, int width = 0, int extra_end_key = 0);

}  // namespace ktserv

// KTPHOTO's screen helpers, shared by every dialogue: positioned text, the screen header, the
// status line with its ten messages, the bell, and the field editor every input field uses.
// Lines and columns are 1-based (the screen kit's); texts are cp866.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "drvclient/screen.h"

namespace ktphoto {

enum Colour : int { kNormal = 7, kHighlight = 11, kTitleColour = 14, kStatusColour = 2, kLogHintColour = 4 };

// The program title (also the title box's) and the second heading line of the screen header.
inline constexpr std::string_view kProgramTitle = "KT-PHOTO";
inline constexpr std::string_view kHeading = "Photoplotter tape converter";

struct Screen {
  explicit Screen(drvclient::Kit& k) : kit(k) {}

  drvclient::Kit& kit;
  int last_key = 0;  // the key that ended the latest edit_field
  // The report name for "Look at %s.LOG" under status message 4, or empty while the report log holds
  // nothing yet. Unset: never a hint.
  std::function<std::string()> log_hint;
};

// The character 7 to the console.
void bell(Screen& s);

// Colour unless -1; the cursor to (line, column) unless both are -1; then the text.
void put_text(Screen& s, int colour, int line, int column, std::string_view text);

// The title at line 2, column 34 in colour 14 and the heading at line 4, column 26 in colour 2.
void draw_header(Screen& s);

// The messages of show_status_line.
enum StatusMessage : int {
  kStatusMenu = 1, kStatusConfig, kStatusTable, kStatusPause, kStatusParams, kStatusWritingConfig,
  kStatusWritingSlide, kStatusReadingConfig, kStatusReadingSlide, kStatusSortingSlide,
};
// Message n (1..10) as shown: 78 characters, blanks before and after.
std::string status_text(int n);
// Message n at line 24, column 1 in colour 2; for the end pause also the log hint on line 25.
void show_status_line(Screen& s, int n);

enum class EditMode : int {
  any_text = 0,  // every character (Latin small letters upper-cased); Space refused
  number = 1,    // digits and "." only; Space refused
  keys_only = 2, // nothing typed; Space ends the edit
};

// The shared field editor (drvclient/field_editor.h) with KTPHOTO's rules per mode.
// Edits `buffer` at the cursor and returns how many characters it now holds from typing. The buffer is
// not cleared first: typing replaces it from its first character on, and an edit ended without typing
// leaves it as it was (Del ends the edit and cuts the buffer at the typing position, so Del as the
// first key empties it). Esc, Enter, the arrows, PgUp and PgDn end the edit (Space too in keys_only
// mode); s.last_key is the ending key. Refused keys ring the bell. The cursor ends at its start.
int edit_field(Screen& s, std::string& buffer, int max_length, EditMode mode);

// Unless no_menu: status message 4 and a key.
void end_pause(Screen& s, bool no_menu);

}  // namespace ktphoto

// The one-line field editor of every program's input fields, at the text cursor. The programs differ only
// in small rules, given as FieldRules; everything else is common:
// - typing replaces the shown value from its first character on: the first typed character blanks the
//   field's width on the screen behind it, so no character of the old value stays in sight; each typed
//   character is echoed and the buffer is cut right after it; Latin small letters are stored upper-cased;
// - an edit ended without typing leaves the buffer as it was; Del ends the edit and cuts the buffer at the
//   typing position (so Del as the first key empties it);
// - Backspace blanks the character left of the cursor and takes it back; at the start it rings the bell;
//   taking back the last typed character empties the field;
// - a refused key (a full field, a character the mode does not take, an extended key that ends nothing)
//   rings the bell and changes nothing;
// - at the end the cursor goes back to where the edit started.
#pragma once

#include <string>

#include "drvclient/screen.h"

namespace drvclient {

struct FieldRules {
  enum class Accept {
    any,     // every character
    number,  // the digits and "."
    digits,  // the digits only
    none,    // no character: only the ending keys act
  };
  Accept accept = Accept::any;
  // Space ends the edit; otherwise Space is refused (it is no part of names or numbers).
  bool space_ends = false;
  // End ends the edit like Enter.
  bool end_key_ends = false;
  // Left takes the last character back like Backspace, and PgUp, PgDn are no ending keys; otherwise Left,
  // Right, Up, Down, PgUp and PgDn all end the edit.
  bool left_erases = false;
  // The buffer is emptied first, so the edit yields exactly what was typed.
  bool start_empty = false;
  // Columns the caller shows the field's value in, where wider than max_length (0: max_length); typing
  // blanks them all.
  int width = 0;
  // One more key that ends the edit, for a caller that gives it a meaning (0: none).
  int extra_end_key = 0;
};

struct FieldEdit {
  int count = 0;     // characters typed and not taken back
  int last_key = 0;  // the key that ended the edit
};

// Edits `buffer` (cp866, at most max_length characters typed) at the cursor.
FieldEdit edit_field(Kit& kit, std::string& buffer, int max_length, const FieldRules& rules);

// The bell, once: on the terminal only (dos::con_bell).
void ring_bell(Kit& kit);

}  // namespace drvclient

// The add mode's form: a frame of five lines at the top of the screen with one input row under the
// headings, where the six fields of a component are typed in turn.
//
//   ┌────────┬─────┬──────────────┬────────────┬────────────────────┬────────────┐
//   │   Тип  │Gates│   Имя РЭК    │  Имя_PRT   │      Питание       │  Имя_SYM   │
//   ├────────┼─────┼──────────────┼────────────┼────────────────────┼────────────┤
//   │        │     │              │            │                    │            │   <- row 3
//   └────────┴─────┴──────────────┴────────────┴────────────────────┴────────────┘
//
// Rows and columns are 0-based, as ts_set_cursor takes them.
#pragma once

#include <string_view>

#include "drvclient/screen.h"
#include "ktarc/library.h"

namespace ktarc {

// Where the archiver's command is shown while it runs, and where a refusal stays until the next row.
inline constexpr int kCommandRow = 7;
inline constexpr int kMessageRow = 6;

// Text at (row, column) with the current attribute.
void show_text(drvclient::Kit& kit, int row, int column, std::string_view cp866);

enum class FormEnd {
  row,   // the six fields have been edited
  quit,  // EXIT typed in a field, or Esc: the session ends and the row is not stored
};

// Draws the frame and edits the fields of `c` in turn. The input row starts empty on the screen; a field
// left without typing keeps the text it had (for the previous component).
FormEnd read_form_row(drvclient::Kit& kit, Component& c);

}  // namespace ktarc

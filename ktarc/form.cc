/*
 * Draws the form and lets the user edit a component's fields from left to right in its input row.
 * The fields are changed in place, so after a quit the component may hold a half-typed row that
 * the caller must not store.
 */
#include "ktarc/form.h"

#include "dos/codepage.h"
#include "dos/keyboard.h"
#include "drvclient/field_editor.h"
#include "drvclient/thunks.h"

namespace ktarc {
namespace {

using namespace dos::literals;

constexpr const char* kFrame[5] = {
    "┌────────┬─────┬──────────────┬────────────┬────────────────────┬────────────┐"_cp866,
    "│   Тип  │Gates│   Имя РЭК    │  Имя_PRT   │      Питание       │  Имя_SYM   │"_cp866,
    "├────────┼─────┼──────────────┼────────────┼────────────────────┼────────────┤"_cp866,
    "│        │     │              │            │                    │            │"_cp866,
    "└────────┴─────┴──────────────┴────────────┴────────────────────┴────────────┘"_cp866,
};
constexpr int kInputRow = 3;

struct FormField {
  int column;
  int width;
  drvclient::FieldRules rules;
};
// Indexed together with kFields, so both must keep the same order. A column is the first cell
// inside its box: type fills 1 to 8, the border is at 9 and gates start at 10. Gates take 3
// characters although their box is 5 wide.
constexpr FormField kFormFields[6] = {
    {1, 8, {}},                                                // type
    {10, 3, {.accept = drvclient::FieldRules::Accept::number}},  // gates
    {16, 14, {}},                                              // REK name
    {31, 12, {}},                                              // PRT name
    {44, 20, {}},                                              // power
    {65, 12, {}},                                              // SYM name
};

}  // namespace

void show_text(drvclient::Kit& kit, int row, int column, std::string_view cp866) {
  drvclient::ts_set_cursor(kit.d, row, column);
  drvclient::ts_write_string(kit.d, cp866);
}

FormEnd read_form_row(drvclient::Kit& kit, Component& c) {
  // The frame's blank fourth line also wipes the input row, so text kept from the previous
  // component is not seen.
  for (int r = 0; r < 5; ++r) show_text(kit, r, 0, kFrame[r]);
  for (std::size_t k = 0; k < kFields.size(); ++k) {
    const FormField& f = kFormFields[k];
    drvclient::ts_set_cursor(kit.d, kInputRow, f.column);
    std::string& field = c.*kFields[k];
    const drvclient::FieldEdit e = drvclient::edit_field(kit, field, f.width, f.rules);
    // The editor upper-cases what is typed, so "exit" arrives as EXIT.
    if (field == "EXIT" || e.last_key == dos::kKeyEsc) return FormEnd::quit;
  }
  return FormEnd::row;
}

}  // namespace ktarc

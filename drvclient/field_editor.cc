/*
 * Runs a one-line edit as a loop that takes one key at a time and tests it in a fixed order:
 * ending keys, Del, erasing keys, then characters. Two helpers turn the caller's rules into yes or
 * no for a key, and the loop keeps buffer and screen in step.
 */
#include "drvclient/field_editor.h"

#include <algorithm>
#include <array>

#include "dos/keyboard.h"

namespace drvclient {

void ring_bell(Kit& kit) { kit.d.io.bell(); }

namespace {

// The extra key is tested first, so it ends the edit even where another rule would erase with it
// or refuse it.
bool ends_edit(int key, const FieldRules& r) {
  if (r.extra_end_key != 0 && key == r.extra_end_key) return true;
  switch (key) {
    case dos::kKeyEsc:
    case dos::kKeyEnter:
    case dos::kKeyUp:
    case dos::kKeyDown:
    case dos::kKeyRight:
      return true;
    case dos::kKeyLeft:
    case dos::kKeyPgUp:
    case dos::kKeyPgDn:
      return !r.left_erases;
    case dos::kKeyEnd:
      return r.end_key_ends;
    case dos::kKeySpace:
      return r.space_ends;
    default:
      return false;
  }
}

bool takes(int key, FieldRules::Accept accept) {
  switch (accept) {
    case FieldRules::Accept::any: return true;
    case FieldRules::Accept::number: return (key >= '0' && key <= '9') || key == '.';
    case FieldRules::Accept::digits: return key >= '0' && key <= '9';
    case FieldRules::Accept::none: return false;
  }
  return false;
}

}  // namespace

FieldEdit edit_field(Kit& kit, std::string& buffer, int max_length, const FieldRules& rules) {
  const std::array<int, 2> start = ui_where(kit);
  const int width = std::max(max_length, rules.width);
  if (rules.start_empty) buffer.clear();
  FieldEdit e;
  // Typing position, equal to e.count. While it is 0 the buffer may still hold the old value; once
  // above 0 it is also the buffer's length.
  size_t i = 0;
  for (;;) {
    const int key = dos::get_key();
    e.last_key = key;
    if (ends_edit(key, rules)) {
      // At 0 the buffer is either untouched or already emptied by Backspace, so it must not be cut
      // here.
      if (i > 0) buffer.resize(i);
      break;
    }
    if (key == dos::kKeyDel) {
      buffer.resize(i);
      break;
    }
    if (key == dos::kKeyBackspace || (rules.left_erases && key == dos::kKeyLeft)) {
      if (i == 0) {
        ring_bell(kit);
        continue;
      }
      const std::array<int, 2> at = ui_where(kit);
      ui_goto(kit, at[0], at[1] - 1);
      ui_puts(kit, " ");
      ui_goto(kit, at[0], at[1] - 1);
      buffer.resize(--i);
      --e.count;
      continue;
    }
    // Extended keys that end nothing are no characters (their codes would not fit a text byte).
    if (key < 0 || key > 0xFF || key == dos::kKeySpace || static_cast<int>(i) >= max_length ||
        !takes(key, rules.accept)) {
      ring_bell(kit);
      continue;
    }
    char c = static_cast<char>(key);
    // Only a to z change; cp866 bytes above 0x7F are stored as typed.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    buffer.resize(i);
    buffer += c;
    ++e.count;
    ui_puts(kit, std::string_view(&c, 1));
    // With width 7, the first character is followed by 6 blanks, then the cursor returns to just
    // behind it.
    if (i++ == 0 && width > 1) {
      // The old value goes at once, not only as far as the new text reaches.
      ui_puts(kit, std::string(static_cast<size_t>(width - 1), ' '));
      ui_goto(kit, start[0], start[1] + 1);
    }
  }
  ui_goto(kit, start[0], start[1]);
  return e;
}

}  // namespace drvclient

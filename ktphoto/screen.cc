/*
 * Puts coloured text at screen positions and runs field edits through the kit held in Screen. The
 * header, status line and log hint all go through put_text, and a colour set by one call stays in
 * force until another is set. Status messages are padded to a fixed width, so a new one wipes out
 * the one before. An edit leaves its ending key in the Screen for the caller to act on.
 */
#include "ktphoto/screen.h"

#include <array>

#include "dos/codepage.h"
#include "dos/keyboard.h"
#include "drvclient/field_editor.h"

namespace ktphoto {

using namespace dos::literals;

void bell(Screen& s) { drvclient::ring_bell(s.kit); }

void put_text(Screen& s, int colour, int line, int column, std::string_view text) {
  if (colour != -1) drvclient::ui_set_text_color(s.kit, colour);
  if (line != -1 || column != -1) drvclient::ui_goto(s.kit, line, column);
  drvclient::ui_puts(s.kit, text);
}

void draw_header(Screen& s) {
  put_text(s, kTitleColour, 2, 34, kProgramTitle);
  put_text(s, kStatusColour, 4, 26, kHeading);
}

namespace {

struct Status {
  int lead;  // blanks in front of the text
  const char* text;
};

// Entry n - 1 holds message n, so the order must follow StatusMessage.
const std::array<Status, 10>& statuses() {
  static const std::array<Status, 10> table = {{
      {13, "Press: [Space] for next mode; [Enter] to accept."},
      {8, "Press: [Space] for next case; [Enter] to accept; [Esc] - exit"},
      {0, "Press:[Left,Down,Right,Up,Page_Up,Page_D]-move; [Space]-next shape; [Esc]-exit"},
      {20, "Для продолжения нажмите любую клавишу."_cp866},
      {8, "Press: [Up & Down] for next case; [Enter] to accept; [Esc] - exit"},
      {29, "Writing Config."},
      {29, "Writing Slide."},
      {29, "Reading Config."},
      {29, "Reading Slide."},
      {29, "Sort of Slide."},
  }};
  return table;
}

constexpr size_t kStatusWidth = 78;

}  // namespace

std::string status_text(int n) {
  if (n < 1 || n > static_cast<int>(statuses().size())) return std::string(kStatusWidth, ' ');
  const Status& m = statuses()[static_cast<size_t>(n - 1)];
  std::string line(static_cast<size_t>(m.lead), ' ');
  line += m.text;
  // Pads but never cuts: message 1 is 13 blanks and 48 characters, so 17 blanks follow, while
  // message 3 fills all 78 by itself.
  if (line.size() < kStatusWidth) line.resize(kStatusWidth, ' ');
  return line;
}

void show_status_line(Screen& s, int n) {
  put_text(s, kStatusColour, 24, 1, status_text(n));
  // log_hint is tested before the call because calling an unset std::function throws.
  if (n != kStatusPause || !s.log_hint) return;
  const std::string name = s.log_hint();
  if (name.empty()) return;
  put_text(s, kLogHintColour, 25, 1, "Look at " + name + ".LOG");
  // The hint changed the kit's colour; later text written with colour -1 must get the status
  // colour again.
  drvclient::ui_set_text_color(s.kit, kStatusColour);
}

int edit_field(Screen& s, std::string& buffer, int max_length, EditMode mode) {
  drvclient::FieldRules rules;
  rules.accept = mode == EditMode::any_text ? drvclient::FieldRules::Accept::any
                 : mode == EditMode::number ? drvclient::FieldRules::Accept::number
                                            : drvclient::FieldRules::Accept::none;
  rules.space_ends = mode == EditMode::keys_only;
  const drvclient::FieldEdit e = drvclient::edit_field(s.kit, buffer, max_length, rules);
  s.last_key = e.last_key;
  // Zero does not mean an empty buffer: Enter alone also returns 0 and keeps the old text.
  return e.count;
}

void end_pause(Screen& s, bool no_menu) {
  if (no_menu) return;
  show_status_line(s, kStatusPause);
  dos::get_key();
}

}  // namespace ktphoto

#include "ktphoto/screen.h"

#include <array>

#include "dos/codepage.h"
#include "dos/keyboard.h"

namespace ktphoto {

using namespace dos::literals;

void bell(Screen& s) { s.kit.d.io.write("\x07"); }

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
  if (line.size() < kStatusWidth) line.resize(kStatusWidth, ' ');
  return line;
}

void show_status_line(Screen& s, int n) {
  put_text(s, kStatusColour, 24, 1, status_text(n));
  if (n != kStatusPause || !s.log_hint) return;
  const std::string name = s.log_hint();
  if (name.empty()) return;
  put_text(s, kLogHintColour, 25, 1, "Look at " + name + ".LOG");
  drvclient::ui_set_text_color(s.kit, kStatusColour);
}

namespace {

bool ends_edit(int key, EditMode mode) {
  switch (key) {
    case dos::kKeyEsc:
    case dos::kKeyEnter:
    case dos::kKeyUp:
    case dos::kKeyDown:
    case dos::kKeyLeft:
    case dos::kKeyRight:
    case dos::kKeyPgUp:
    case dos::kKeyPgDn:
      return true;
    case dos::kKeySpace:
      return mode == EditMode::keys_only;
    default:
      return false;
  }
}

bool takes(int key, EditMode mode) {
  switch (mode) {
    case EditMode::any_text: return true;
    case EditMode::number: return (key >= '0' && key <= '9') || key == '.';
    case EditMode::keys_only: return false;
  }
  return false;
}

}  // namespace

int edit_field(Screen& s, std::string& buffer, int max_length, EditMode mode) {
  const std::array<int, 2> start = drvclient::ui_where(s.kit);
  int count = 0;
  size_t i = 0;
  for (;;) {
    const int key = dos::get_key();
    s.last_key = key;
    if (ends_edit(key, mode)) {
      if (i > 0) buffer.resize(i);
      break;
    }
    if (key == dos::kKeyDel) {
      buffer.resize(i);
      break;
    }
    if (key == dos::kKeyBackspace) {
      if (i == 0) {
        bell(s);
        continue;
      }
      const std::array<int, 2> at = drvclient::ui_where(s.kit);
      drvclient::ui_goto(s.kit, at[0], at[1] - 1);
      drvclient::ui_puts(s.kit, " ");
      drvclient::ui_goto(s.kit, at[0], at[1] - 1);
      buffer.resize(--i);
      --count;
      continue;
    }
    // Extended keys that end nothing are no characters (their codes would not fit a text byte).
    if (key < 0 || key > 0xFF || key == dos::kKeySpace || static_cast<int>(i) >= max_length ||
        !takes(key, mode)) {
      bell(s);
      continue;
    }
    char c = static_cast<char>(key);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    buffer.resize(i);
    buffer += c;
    ++count;
    ++i;
    drvclient::ui_puts(s.kit, std::string_view(&c, 1));
  }
  drvclient::ui_goto(s.kit, start[0], start[1]);
  return count;
}

void end_pause(Screen& s, bool no_menu) {
  if (no_menu) return;
  show_status_line(s, kStatusPause);
  dos::get_key();
}

}  // namespace ktphoto

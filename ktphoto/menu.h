// KTPHOTO's main menu (Configure, Edit aperture list, Convert, End, and the report name), the
// report-name prompt, and the menu loop that runs the chosen actions. The actions themselves belong to
// the run; the loop reaches them through MenuActions, which the program wires to its run state.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ktphoto/screen.h"

namespace ktphoto {

enum MenuItem : int { kMenuConfigure = 1, kMenuApertures = 2, kMenuConvert = 3, kMenuEnd = 4, kMenuReport = 5 };
inline constexpr int kMenuEscape = 27;

// Draws the menu with `current` (1..5) highlighted (the report item together with the report name) and
// moves the highlight with Space, Down and Up until Enter (returns the item) or Esc (returns 27). Other
// keys ring the bell.
int main_menu(Screen& s, int current, std::string_view report_name);

// "Report:" at line 6, column 50 and a field of up to 12 characters after it, asked again until at
// least one character is typed; returns the typed text (Latin letters upper-cased) and leaves it shown.
std::string prompt_report_name(Screen& s);

struct MenuActions {
  std::function<std::string()> report_name;  // shown after "Report:"
  std::function<void()> begin_round;         // before each showing of the menu (layers_done := 0)
  std::function<void()> open_report;         // opens the report log once, loading slide and configuration
  std::function<void()> configure;           // the configuration screens, saving and reading back
  std::function<void()> edit_apertures;      // the table editors, saving and reading the slide back
  std::function<void()> convert;             // one conversion run
  std::function<void(const std::string&)> set_report_name;  // a new name; the next open_report reopens
};

// The menu loop: each round resets the text screen, draws the header and the menu, and runs the chosen
// item's actions; it starts on "Convert a file" and returns on "End KT-PHOTO" or Esc (finishing is the
// caller's). Unset actions are skipped.
void run_main_menu(Screen& s, const MenuActions& actions);

}  // namespace ktphoto

/*
 * Runs a text-screen menu in rounds: reset the screen, move the highlight until a key settles the
 * choice, run the callbacks for it, then choose the next highlight. Item numbers double as indexes
 * into one table of positions and texts, which both the drawing and the name prompt read. The
 * highlight is a local value handed down each round, so nothing is kept between calls.
 */
#include "ktphoto/menu.h"

#include <array>

#include "dos/keyboard.h"
#include "drvclient/thunks.h"

namespace ktphoto {

namespace {

struct Item {
  int line, column;
  std::string_view text;
};

// Item 0 is the caption; item 5 is followed by the report name, and selected it is highlighted with
// the name (the name is what Enter there changes; "Report:" alone, far from the other items, is
// easily missed).
constexpr std::array<Item, 6> kItems = {{
    {8, 20, "Options:"},
    {10, 30, "Configure KT-PHOTO"},
    {12, 30, "Edit aperture list"},
    {14, 30, "Convert a file"},
    {16, 30, "End KT-PHOTO"},
    {6, 50, "Report:"},
}};

void draw_menu(Screen& s, int current, std::string_view report_name) {
  drvclient::ui_set_text_color(s.kit, kNormal);
  for (int i = 0; i < static_cast<int>(kItems.size()); ++i) {
    const Item& item = kItems[static_cast<size_t>(i)];
    std::string text(item.text);
    if (i == kMenuReport) text += report_name;
    // The index is compared with a MenuItem value, so the table order must follow that enum. The
    // caption at 0 stays normal because main_menu keeps current within 1..5.
    put_text(s, i == current ? kHighlight : kNormal, item.line, item.column, text);
  }
  show_status_line(s, kStatusMenu);
}

}  // namespace

int main_menu(Screen& s, int current, std::string_view report_name) {
  if (current < kMenuConfigure || current > kMenuReport) current = kMenuConvert;
  for (;;) {
    draw_menu(s, current, report_name);
    switch (dos::get_key()) {
      case dos::kKeySpace:
      case dos::kKeyDown:
        current = current == kMenuReport ? kMenuConfigure : current + 1;
        break;
      case dos::kKeyUp:
        current = current == kMenuConfigure ? kMenuReport : current - 1;
        break;
      case dos::kKeyEnter:
        return current;
      case dos::kKeyEsc:
        return kMenuEscape;
      default:
        bell(s);
    }
  }
}

std::string prompt_report_name(Screen& s) {
  const Item& prompt = kItems[kMenuReport];
  for (;;) {
    put_text(s, kHighlight, prompt.line, prompt.column, prompt.text);
    std::string typed;
    const int count = edit_field(s, typed, 12, EditMode::any_text);
    put_text(s, kNormal, prompt.line, prompt.column, prompt.text);
    // The -1 arguments keep the current colour and position, so the 13 blanks start right after
    // the prompt and wipe the 12-character field and one cell more.
    put_text(s, -1, -1, -1, std::string(13, ' '));
    if (count == 0) continue;
    // Drawing the prompt again brings the position back from the end of the blanks to column 57,
    // where the typed name belongs.
    put_text(s, kNormal, prompt.line, prompt.column, prompt.text);
    put_text(s, -1, -1, -1, typed);
    return typed;
  }
}

void run_main_menu(Screen& s, const MenuActions& a) {
  const auto run = [](const std::function<void()>& action) {
    // Calling an empty std::function would throw, hence the test.
    if (action) action();
  };
  int current = kMenuConvert;
  for (;;) {
    drvclient::ts_init(s.kit.d);
    draw_header(s);
    run(a.begin_round);
    // Asked for anew each round, so a name just changed shows at once.
    const int item = main_menu(s, current, a.report_name ? a.report_name() : std::string());
    switch (item) {
      case kMenuConfigure:
        run(a.open_report);
        run(a.configure);
        current = kMenuApertures;
        break;
      case kMenuApertures:
        run(a.open_report);
        run(a.edit_apertures);
        current = kMenuConvert;
        break;
      case kMenuConvert:
        run(a.open_report);
        run(a.convert);
        current = kMenuConvert;
        break;
      case kMenuReport: {
        const std::string name = prompt_report_name(s);
        // The name must be set before open_report, which then reopens under it.
        if (a.set_report_name) a.set_report_name(name);
        run(a.open_report);
        current = kMenuConvert;
        break;
      }
      default:  // End KT-PHOTO or Esc
        return;
    }
  }
}

}  // namespace ktphoto

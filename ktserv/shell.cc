/*
 * Menu redraws the items and reads keys until one is chosen; RunMenu starts it on the last choice,
 * runs the chosen operation on the shared RunState and loops until End or Esc. Statistics reaches
 * the tool table through a pointer in that state, which Shell's constructor sets along with the
 * preview's and its destructor clears, so a Shell has to span the RunMenu call for the table to
 * appear.
 */
#include "ktserv/shell.h"

#include <array>
#include <string_view>

#include "dos/keyboard.h"
#include "ktserv/tools_editor.h"

namespace ktserv {

namespace {

struct Item {
  int row, column;
  std::string_view text;
};

// Item 0 is the caption; item 9 is followed by the preview's state at column 60.
constexpr std::array<Item, 10> kItems = {{
    {6, 20, "Options:"},
    {8, 30, "Statistics"},
    {10, 30, "Change Tools"},
    {12, 30, "PLT Reverse"},
    {14, 30, "PLT Move"},
    {16, 30, "PLT Scale"},
    {18, 30, "PLT Rotate"},
    {20, 30, "PLT Add"},
    {22, 30, "End KT-SERV"},
    {6, 40, "Graph_output: "},
}};
constexpr int kFirstItem = 1, kLastItem = 9;
constexpr int kStateColumn = 60;

void draw_menu(Screen& s, int current, bool preview_on) {
  for (int i = 0; i <= kLastItem; ++i) {
    const Item& item = kItems[static_cast<size_t>(i)];
    put_text(s, i == current ? kHighlight : kNormal, item.row, item.column, item.text);
  }
  // "No " is padded to three characters so that it wipes out "Yes" when the menu is redrawn
  // without clearing.
  put_text(s, kNormal, kItems[kMenuGraphOutput].row, kStateColumn, preview_on ? "Yes" : "No ");
  show_message(s, kMsgMenu);
}

}  // namespace

int Menu(Screen& s, int current, bool preview_on) {
  // A start value outside 1 to 9, such as 27, becomes 1; the wrap tests below rely on this, as
  // they compare only with the two end items.
  if (current < kFirstItem || current > kLastItem) current = kFirstItem;
  for (;;) {
    draw_menu(s, current, preview_on);
    switch (read_key(s)) {
      case dos::kKeySpace:
      case dos::kKeyDown:
        current = current == kLastItem ? kFirstItem : current + 1;
        break;
      case dos::kKeyUp:
        current = current == kFirstItem ? kLastItem : current - 1;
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

void RunMenu(RunState& st) {
  bool clear = true;
  for (;;) {
    if (clear) clear_screen(st.screen);
    clear = true;
    const int item = Menu(st.screen, st.operation, st.preview_on());
    // Checked before st.operation is assigned, so leaving the menu keeps the previous choice
    // there.
    if (item == kMenuEnd || item == kMenuEscape) return;
    st.operation = item;
    switch (item) {
      case kOpStatistics:
        Statistics(st);
        ReleasePlot(st);  // after Statistics (one abandoned before loading releases nothing)
        break;
      case kOpChangeTools:
        ChangeTools(st);
        break;
      case kOpReverse:
        Reverse(st);
        break;
      case kOpMove:
        Move(st);
        break;
      case kOpScale:
        Scale(st);
        break;
      case kOpRotate:
        Rotate(st);
        break;
      case kOpAdd:
        Add(st);
        break;
      case kMenuGraphOutput:
        // Flips the preview bit alone; st.operation is already 9, so the next pass highlights this
        // item again.
        st.mode_flags ^= kPreview;
        clear = false;
        break;
    }
  }
}

// The key-wait callback captures st by reference, so the run state must outlive this object.
Shell::Shell(RunState& st, drvclient::Canvas& canvas, const strokefont::GlyphTable& glyphs)
    : st_(st), preview_(canvas, glyphs, &st.log, [&st] {
        if (!st.batch()) read_key(st.screen);
      }) {
  st.preview = &preview_;
  st.tool_table = ToolTable;
}

Shell::~Shell() {
  st_.preview = nullptr;
  st_.tool_table = nullptr;
}

}  // namespace ktserv

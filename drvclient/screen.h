// The screen kit the programs call directly: starting and ending the drivers
// (ui_graph_mode 16 / -1), text and graphics colours, 1-based cursor calls, strings, rectangles
// in top-down coordinates and the title page every program shows at start.
//
// Text operations first make sure of text mode (gs_close), graphics operations of graphics mode
// (gs_enter_graphics); text_mode_flag records which one is shown (-1 before the first).
// The title page waits two seconds or until a key (and takes that key), and does not wait when no
// key can come (an input at its end); env ZAVR_NO_TITLE_WAIT=1 skips the wait.
#pragma once

#include <array>
#include <string_view>

#include "drvclient/loader.h"

namespace drvclient {

struct Kit {
  explicit Kit(Drivers& drivers) : d(drivers) {}

  Drivers& d;
  int text_mode_flag = -1;  // 1 text, 0 graphics, -1 at program start
  // Graphics extent from GsInfo words 0, 1, 5 and 4.
  int width = 0;
  int height = 0;
  int word5 = 0;
  int word4 = 0;
  int x = 0;  // current point of ui_move_to
  int y = 0;
  std::array<int, 2> where{};  // ui_where's result: row, column (1-based)
};

// Title page box: rows 5..19, columns 6..74.
inline constexpr int kBoxTop = 5, kBoxBottom = 19, kBoxLeft = 6, kBoxRight = 74;
inline constexpr std::string_view kProductLine = "ZAVR Orbel";
inline constexpr std::string_view kCreditPrefix = "Copyright (c)";

void ensure_text_mode(Kit& k);
void ensure_graphics_mode(Kit& k);

// 16: load the drivers from "\ZAVRDRV.SYS" and prepare graphics; -1: shutdown_drivers.
void ui_graph_mode(Kit& k, int mode);
void ui_set_text_color(Kit& k, int colour);
void ui_set_graphics_color(Kit& k, int colour);
void ui_goto(Kit& k, int row, int column);
const std::array<int, 2>& ui_where(Kit& k);
void ui_puts(Kit& k, std::string_view cp866);
void ui_move_to(Kit& k, int x, int y);
// Mode 2 outline, 3 filled; y counted from the top.
void ui_draw_rect(Kit& k, int mode, int x0, int y0, int x1, int y1);
void ui_title_box(Kit& k, std::string_view title, std::string_view release,
                  std::string_view credit1, std::string_view credit2, std::string_view year);
// A negative column centres the string on the 80-column screen; rows and columns 0-based.
void ui_print_centered(Kit& k, std::string_view cp866, int column, int ignored, int row);
// DOS time: returns the hours.
int ui_clock(int& minutes, int& seconds);

}  // namespace drvclient

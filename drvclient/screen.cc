/*
 * Turns a program's screen requests into calls on the GS and TS drivers, through a Kit holding the
 * drivers, the graphics extent and the flag of the mode shown. ui_graph_mode with 16 has to come
 * first: it loads the drivers and stores the height by which points and rectangles flip y. The
 * colour, cursor, string and rectangle calls then pass through ensure_text_mode or
 * ensure_graphics_mode, which call the driver when the flag changes. The title page closes
 * graphics directly and leaves the flag as it was.
 */
#include "drvclient/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "dos/clock.h"
#include "drvclient/thunks.h"

namespace drvclient {

namespace {

// Colour pairs of the title page: (bright, foreground, background), never blinking.
void attr(Kit& k, int bright, int foreground, int background) {
  ts_set_attr(k.d, ts_make_attr(k.d, 0, bright, foreground, background));
}

bool title_wait_skipped() {
  const char* v = std::getenv("ZAVR_NO_TITLE_WAIT");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Until the DOS seconds have advanced by 2 or a key is waiting; not at all where no key can come
// (a batch run's input at its end). A stopped clock (a fake time) cannot hold the page longer than
// two real seconds.
void title_wait(Kit& k) {
  using namespace std::chrono;
  // A limit on the steady clock, which runs on even when the DOS time is faked or stands still.
  const auto give_up = steady_clock::now() + seconds(2);
  int minutes, start;
  ui_clock(minutes, start);
  while (!k.d.io.key_waiting() && !k.d.io.keys_ended()) {
    int now;
    ui_clock(minutes, now);
    // The minutes are not compared, so a wrap is undone here: from 59 to 1 counts as 61 - 59 = 2.
    if (now < start) now += 60;
    if (now - start >= 2 || steady_clock::now() >= give_up) return;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

}  // namespace

void ensure_text_mode(Kit& k) {
  // At the start the flag is -1, so the first text call closes graphics whatever is shown.
  if (k.text_mode_flag == 1) return;
  k.text_mode_flag = 1;
  gs_close(k.d);
}

void ensure_graphics_mode(Kit& k) {
  if (k.text_mode_flag == 0) return;
  k.text_mode_flag = 0;
  gs_enter_graphics(k.d);
}

void ui_graph_mode(Kit& k, int mode) {
  if (mode == -1) {
    shutdown_drivers(k.d);
    return;
  }
  if (mode != 16) {
    k.d.io.write("Illegal Graph Mode\n");
    return;
  }
  load_driver_system(k.d, kSystemFile, kToolClassMask);
  ts_init(k.d);
  const GsInfo info = read_gs_info(k.d).value_or(GsInfo{});
  k.width = info.width;
  k.height = info.height;
  k.word5 = info.word5;
  k.word4 = info.word4;
  // Called directly, with text_mode_flag untouched: after a first start it is still -1, and the
  // next text or graphics call makes its own switch.
  gs_enter_graphics(k.d);
  gs_set_clip(k.d, 0, 0, k.width - 1, k.height - 1);
  gs_set_write_mode(k.d, 0);
  gs_set_line_style(k.d, 0);
  gs_set_line_width(k.d, 1);
}

void ui_set_text_color(Kit& k, int colour) {
  ensure_text_mode(k);
  int bright = 0;
  // 9 gives bright and colour 1; 16 gives bright and colour 0.
  if ((colour >> 3) != 0) {
    bright = 1;
    colour %= 8;
  }
  ts_set_attr(k.d, ts_make_attr(k.d, 0, bright, colour, 0));
}

void ui_set_graphics_color(Kit& k, int colour) {
  ensure_graphics_mode(k);
  gs_set_color(k.d, colour);
}

void ui_goto(Kit& k, int row, int column) {
  ensure_text_mode(k);
  ts_set_cursor(k.d, row - 1, column - 1);
}

// The reference is to k.where, which the next call overwrites; copy the pair to keep it.
const std::array<int, 2>& ui_where(Kit& k) {
  ensure_text_mode(k);
  int row = 0, column = 0;
  ts_get_cursor(k.d, row, column);
  k.where = {row + 1, column + 1};
  return k.where;
}

void ui_puts(Kit& k, std::string_view cp866) {
  ensure_text_mode(k);
  ts_write_string(k.d, cp866);
}

void ui_move_to(Kit& k, int x, int y) {
  k.x = x;
  k.y = k.height - y;
}

void ui_draw_rect(Kit& k, int mode, int x0, int y0, int x1, int y1) {
  ensure_graphics_mode(k);  // even for a mode that then draws nothing
  if (mode != 2 && mode != 3) {
    char text[48];
    std::snprintf(text, sizeof text, "Illegal Rectangle mod [%d]\n", mode);
    k.d.io.write(text);
    return;
  }
  const int left = std::min(x0, x1), right = std::max(x0, x1);
  // Flipping y reverses the order, so the larger y gives the low edge: with height 480, 100 and 1
  // become 380 and 479.
  const int low = k.height - std::max(y0, y1), high = k.height - std::min(y0, y1);
  if (mode == 3) {
    gs_fill_rect(k.d, left, low, right, high);
    return;
  }
  gs_draw_line(k.d, left, low, right, low);
  gs_draw_line(k.d, right, low, right, high);
  gs_draw_line(k.d, right, high, left, high);
  gs_draw_line(k.d, left, high, left, low);
}

void ui_print_centered(Kit& k, std::string_view cp866, int column, int /*ignored*/, int row) {
  // Cut at the first NUL before the length is taken, so that bytes after it do not shift the
  // centring.
  cp866 = cp866.substr(0, cp866.find('\0'));
  if (column < 0) column = (80 - static_cast<int>(cp866.size())) / 2;
  ts_set_cursor(k.d, row, column);
  ts_write_string(k.d, cp866);
}

int ui_clock(int& minutes, int& seconds) {
  const dos::DosDateTime now = dos::dos_now();
  minutes = now.minute;
  seconds = now.second;
  return now.hour;
}

void ui_title_box(Kit& k, std::string_view title, std::string_view release,
                  std::string_view credit1, std::string_view credit2, std::string_view year) {
  Drivers& d = k.d;
  gs_close(d);
  ts_clear_screen(d);
  ts_show_cursor(d, 0);
  attr(k, 0, 7, 7);  // the grey field
  ts_clear_rect(d, 0, 0, 24, 79);
  attr(k, 0, 7, 1);  // the box
  ts_clear_rect(d, kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  attr(k, 1, 6, 4);  // the emblem field
  ts_clear_rect(d, 6, 8, 10, 23);
  ts_set_cursor(d, 7, 10);
  ts_write_string(d, "\x7f");
  attr(k, 1, 7, 0);  // the shadow, left of the box and under it
  // The box moved one row down and two columns left would be rows 6..20, columns 4..72; these two
  // strips are the part the box does not cover.
  ts_clear_rect(d, 6, 4, 20, 5);
  ts_clear_rect(d, 20, 4, 20, 72);
  attr(k, 0, 7, 1);
  ui_print_centered(k, credit1, -1, 0, 13);
  ui_print_centered(k, credit2, -1, 0, 14);
  attr(k, 1, 7, 1);
  ui_print_centered(k, kProductLine, -1, 0, 7);
  attr(k, 1, 6, 1);
  ui_print_centered(k, title, -1, 0, 9);
  attr(k, 0, 7, 1);
  ts_set_cursor(d, 18, 9);
  ts_write_string(d, std::string("Release ").append(release));
  std::string credit(kCreditPrefix);
  credit.append(" ").append(year);
  // With an 18-character credit the column is 74 - 18 - 2 = 54, so its last character stands at
  // 71.
  ts_set_cursor(d, 18, kBoxRight - static_cast<int>(credit.size()) - 2);
  ts_write_string(d, credit);

  if (!title_wait_skipped()) title_wait(k);
  if (d.io.key_waiting()) d.io.read_key();  // extended keys come as one code
  attr(k, 1, 7, 0);
}

}  // namespace drvclient

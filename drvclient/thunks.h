// Call thunks: one function per entry-table slot of the bound classes, named after its
// operation. Each pushes its 16-bit arguments (first argument at the lowest address, far
// pointers offset first) and far-calls the bound entry with the driver's data segment, which is
// the segment of the class's entry table pointer. Strings, lists and buffers are copied into the
// call area of the machine's memory for the call and copied back where the driver writes them;
// anything larger than the call area is refused (or, for strings, written in pieces).
// A call the machine cannot complete (a runaway or faulting driver, an unbound class) prints
// "Device Driver call error: <what>" and takes the fatal banner; while shutting down it is
// reported and the shutdown goes on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "drvclient/loader.h"

namespace drvclient {

struct EntryResult {
  uint16_t ax = 0;
  uint16_t bx = 0;
  FarPtr far() const { return FarPtr{ax, bx}; }  // segment in AX, offset in BX
  int32_t long_value() const { return static_cast<int32_t>((uint32_t{ax} << 16) | bx); }
};
EntryResult call_entry(Drivers& d, DriverClass c, int slot, std::span<const uint16_t> args);

// Setters: store the entry table a class's thunks call through.
void bind_ts(Drivers& d, FarPtr table);
void bind_sp(Drivers& d, FarPtr table);
void bind_gs(Drivers& d, FarPtr table);
void bind_gi(Drivers& d, FarPtr table);

// ---- text screen, 20 slots (rows and columns 0-based) ----
FarPtr ts_open(Drivers& d);
void ts_close(Drivers& d);
void ts_init(Drivers& d);
// Lines without a value are passed as null pointers.
void ts_sign_on(Drivers& d, const std::array<std::optional<std::string_view>, 5>& lines);
void ts_set_cursor(Drivers& d, int row, int column);
void ts_get_cursor(Drivers& d, int& row, int& column);
int ts_make_attr(Drivers& d, int blink, int bright, int foreground, int background);
void ts_set_attr(Drivers& d, int attribute);
void ts_show_cursor(Drivers& d, int show);
void ts_clear_chars(Drivers& d, int n);
void ts_clear_eol(Drivers& d);
void ts_clear_eos(Drivers& d);
void ts_clear_screen(Drivers& d);
void ts_clear_rect(Drivers& d, int top, int left, int bottom, int right);
void ts_recolor_rect(Drivers& d, int top, int left, int bottom, int right);
// `screen` is shaped like the whole screen: cell (row, column) is word row * 80 + column.
// False (and no call) when the rectangle is empty, leaves columns 0..79 or the buffer.
bool ts_save_restore_rect(Drivers& d, int direction, std::span<uint16_t> screen, int top,
                          int left, int bottom, int right);
void ts_write_string(Drivers& d, std::string_view cp866);
void ts_scroll_rect(Drivers& d, int top, int left, int bottom, int right, int direction, int n);
void ts_read_cell(Drivers& d, int& character, int& attribute);
void ts_write_cell(Drivers& d, int character, int attribute);

// ---- serial port, 8 slots ----
FarPtr sp_open(Drivers& d);
void sp_close(Drivers& d);
int sp_configure(Drivers& d, int port, int baud_index, int parity, int data_bits, int stop_bits,
                 int handshake, int interrupt_mode, int buffer_size);
void sp_stop_interrupts(Drivers& d, int port);
uint16_t sp_read_byte(Drivers& d, int port, uint8_t& byte);
uint16_t sp_write_byte(Drivers& d, int port, int byte);
uint16_t sp_read_buffered(Drivers& d, uint8_t& byte);
uint16_t sp_line_status(Drivers& d, int port);

// ---- graphics screen, 18 slots (pixels, y from the bottom line) ----
FarPtr gs_open(Drivers& d, FarPtr option_words);
void gs_close(Drivers& d);
void gs_enter_graphics(Drivers& d);
void gs_set_clip(Drivers& d, int x0, int y0, int x1, int y1);
void gs_set_palette(Drivers& d, const std::array<uint16_t, 16>& colours);
void gs_set_color(Drivers& d, int colour);
void gs_set_write_mode(Drivers& d, int mode);
void gs_set_line_style(Drivers& d, int style);
void gs_set_line_width(Drivers& d, int width);
void gs_draw_line(Drivers& d, int x0, int y0, int x1, int y1);
void gs_draw_arc(Drivers& d, int xc, int yc, int radius, int start, int end);
// False (and no call) when the lists do not fit the call area.
bool gs_draw_dot_grid(Drivers& d, std::span<const int16_t> xs, std::span<const int16_t> ys);
void gs_draw_pixel(Drivers& d, int x, int y);
void gs_clear_screen(Drivers& d);
void gs_fill_rect(Drivers& d, int x0, int y0, int x1, int y1);
int32_t gs_measure_rect(Drivers& d, int x0, int y0, int x1, int y1, int colour_set);
// The buffer must hold what the last gs_measure_rect selected, and that must fit the call
// area; otherwise 0 and no call.
int32_t gs_save_restore_rect(Drivers& d, int direction, std::span<uint8_t> buffer);
int gs_scroll_rect(Drivers& d, int x0, int y0, int x1, int y1, int direction, int count);

// ---- graphics input, 5 slots; the tools use two ----
FarPtr gi_open(Drivers& d, FarPtr sp_info, FarPtr sp_table);
void gi_close(Drivers& d);

}  // namespace drvclient

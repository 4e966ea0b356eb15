// The terminal front-end: the machine's text screen drawn with ncurses (wide characters), keys
// read from the terminal without echo. The screen goes to standard output, or, when that is a file or
// a pipe, to the controlling terminal the keys come from (the program's own output then stays where
// standard output was sent).
//
// Cells: code page 866 with the PC screen glyphs; the 16 text colours as 16 terminal colours when
// the terminal has them (attribute bit 7 then gives the bright background), else as 8 colours with
// bold for the bright foreground (bit 7 ignored). The cursor is shown at its place, as a block when
// its shape starts in the top half of the cell, hidden when the BIOS hides it.
//
// While it lives, text the program writes through dos/console.h (and DOS output of the drivers) goes
// through the machine's BIOS teletype (BiosConsole), so it lands on the screen as on a PC; what was
// written after the last key wait is repeated on the restored terminal at the end, so that a final
// message is not lost with the screen. The bell (dos::con_bell) rings on this terminal, also when the
// program's output goes to a file.
//
// Graphics: while the board (if one is given) shows a picture (a VGA graphics mode, or the display
// of the Clipper board beside it switched on; see picture::view), the terminal shows it (and, while a
// key is awaited, "Waiting for a key" on the last row) instead of the text screen, through
// picture::to_terminal (kitty or sixel graphics where the
// terminal has them, coloured character cells elsewhere), scaled to the terminal's size with its
// proportions kept. It is drawn when the mode is entered, at every key wait when it changed, and
// otherwise (screen changes, key polls, progress()) at most a few times a second. When the board
// returns to text (a text mode, the Clipper switched back to the PC's adapter), the terminal is
// cleared of the picture and the text screen drawn afresh.
//
// The terminal is restored whatever way the program ends: the destructor, exit() (atexit), and the
// signals SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS and SIGFPE (restored, then the
// signal takes its former course). SIGTSTP / SIGCONT suspend and redraw, a resize redraws.
#pragma once

#include <curses.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dos/console.h"
#include "machine/frontend/bios_console.h"
#include "machine/frontend/frontend.h"

namespace frontend {

// The DOS key code of what ncurses' get_wch() returned (status OK with a character, KEY_CODE_YES
// with a key code), or -1 for a key DOS has no code for. Characters outside ASCII become their cp866
// byte.
int dos_key_from_curses(int status, wint_t key);

class Terminal : public FrontEnd {
 public:
  // Nothing (and the reason in `error`) when the terminal cannot be set up. `board` may be null.
  static std::unique_ptr<Terminal> open(machine::Machine& m, const vga::Vga* board, std::string* error);
  ~Terminal() override;

  int get_key() override;
  bool key_ready() override;
  bool keys_ended() override { return false; }  // a terminal never ends
  void show() override;
  void progress() override;

 protected:
  void on_key_wait() override { key_wait_due_ = true; }

 private:
  using Clock = std::chrono::steady_clock;

  Terminal(machine::Machine& m, const vga::Vga* board, SCREEN* screen, std::FILE* out, BiosConsole console);
  // Gives the terminal back (once; the destructor or exit()).
  void close();
  static void close_active();
  void setup_colours();
  attr_t cell_attributes(uint8_t attribute, short* pair) const;
  void draw_text_screen(bool everything);
  bool in_graphics() const;
  // The board's picture, if it changed since it was drawn; `urgent`: not held back to keep the
  // rate down; `again`: drawn even if unchanged, on a cleared terminal.
  void draw_picture(bool urgent, bool again);
  // The last row, left free by the picture, says in plain text that a key is awaited (the
  // picture's own prompt may be too fine to read in character cells); `shown` false clears it.
  void show_waiting(bool shown);
  // Takes the picture off the terminal; the next text screen is drawn in full.
  void leave_picture();
  // Everything drawn afresh (a resize, a resumed program).
  void redraw();
  // The next key with a DOS code; with `wait` false, -1 when none is waiting.
  int read_key(bool wait);
  void console_write(dos::ConStream stream, std::string_view cp866);

  SCREEN* screen_;
  std::FILE* out_;  // the terminal: standard output, or the controlling terminal opened for the screen
  bool open_ = true;
  BiosConsole console_;
  dos::ConsoleSink previous_sink_;
  dos::BellRinger previous_ringer_;
  int colours_ = 0;  // 16, 8, or 0 (monochrome)
  std::vector<uint8_t> drawn_;  // the cells as last drawn
  bool too_small_ = false;      // the terminal was smaller than the screen when last drawn
  int drawn_cursor_ = -2;       // curs_set() value last used
  int pending_key_ = -1;        // read by key_ready(), not yet by get_key()
  std::string since_key_wait_;  // console text after the last key wait (cp866), bounded
  std::string kept_for_exit_;   // a fatal stop's text before its last key wait (cp866)
  bool key_wait_due_ = false;   // show() comes for a key wait
  bool waiting_ = false;        // get_key() waits on the picture
  bool picture_shown_ = false;  // the terminal shows the picture, not the text screen
  bool picture_kitty_ = false;  // ... as kitty graphics, which outlive a clear screen
  uint64_t picture_generation_ = 0;
  Clock::time_point picture_time_{};
};

}  // namespace frontend

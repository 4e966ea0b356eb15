// The terminal front-end: the machine's text screen drawn with ncurses (wide characters), keys
// read from the terminal without echo.
//
// Cells: code page 866 with the PC screen glyphs; the 16 text colours as 16 terminal colours when
// the terminal has them (attribute bit 7 then gives the bright background), else as 8 colours with
// bold for the bright foreground (bit 7 ignored). The cursor is shown at its place, as a block when
// its shape starts in the top half of the cell, hidden when the BIOS hides it.
//
// While it lives, text the program writes through dos/console.h (and DOS output of the drivers) goes
// through the machine's BIOS teletype (BiosConsole), so it lands on the screen as on a PC; what was
// written after the last key wait is repeated on the restored terminal at the end, so that a final
// message is not lost with the screen.
//
// The terminal is restored whatever way the program ends: the destructor, exit() (atexit), and the
// signals SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS and SIGFPE (restored, then the
// signal takes its former course). SIGTSTP / SIGCONT suspend and redraw, a resize redraws.
#pragma once

#include <curses.h>

#include <memory>
#include <optional>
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
  // Nothing (and the reason in `error`) when the terminal cannot be set up.
  static std::unique_ptr<Terminal> open(machine::Machine& m, std::string* error);
  ~Terminal() override;

  int get_key() override;
  bool key_ready() override;
  void show() override;

 private:
  Terminal(machine::Machine& m, SCREEN* screen, BiosConsole console);
  // Gives the terminal back (once; the destructor or exit()).
  void close();
  static void close_active();
  void setup_colours();
  attr_t cell_attributes(uint8_t attribute, short* pair) const;
  void draw_text_screen(bool everything);
  // The next key with a DOS code; with `wait` false, -1 when none is waiting.
  int read_key(bool wait);
  void console_write(dos::ConStream stream, std::string_view cp866);

  SCREEN* screen_;
  bool open_ = true;
  BiosConsole console_;
  dos::ConsoleSink previous_sink_;
  int colours_ = 0;  // 16, 8, or 0 (monochrome)
  std::vector<uint8_t> drawn_;  // the cells as last drawn
  int drawn_cursor_ = -2;       // curs_set() value last used
  int pending_key_ = -1;        // read by key_ready(), not yet by get_key()
  std::string since_key_wait_;  // console text after the last key wait (cp866), bounded
};

}  // namespace frontend

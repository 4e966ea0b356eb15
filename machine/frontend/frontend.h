// The front-end a program shows the machine's screen through and reads its keys from.
//
//   machine::Machine m;
//   vga::Vga board(m, vga::Board::for_program());
//   auto front = frontend::open(m, &board);   // owned by the program, for as long as it runs
//   ... dos::get_key(), dos::key_ready(), driver calls drawing on the machine's screen ...
//   front->progress();                         // now and then during a long drawing
//
// open() picks the terminal (ncurses) when standard input is a terminal, else the
// headless front-end (keys from standard input, the screen recorded to env ZAVR_SCREEN_LOG); see
// dos::choose_front_end(). While it lives, the front-end is the DOS keyboard (dos/keyboard.h) and
// listens to the machine's screen changes and key waits; its destructor undoes all of it. There
// is one front-end at a time. dos::get_key() itself tells the machine about the key wait
// (notify_key_wait()), so its callers do not.
//
// With a board, the front-end also shows its pictures (a VGA graphics mode, the Clipper board's
// display): the terminal draws the picture instead of the text screen while there is one (at
// every key wait, and while drawing at most a few times a second), the headless front-end writes
// PNG snapshots into env ZAVR_SNAPSHOT_DIR (see headless.h). The board is not owned and must outlive the front-end.
#pragma once

#include <memory>

#include "dos/keyboard.h"
#include "machine/machine.h"

namespace vga {
class Vga;
}

namespace frontend {

class FrontEnd : public dos::Keyboard {
 public:
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;
  ~FrontEnd() override;

  // Brings what the user sees up to date with the machine: the text screen, or the board's
  // picture while it is in a graphics mode.
  virtual void show() = 0;

  // Drawing on the graphics screen changes no text, so the machine's screen listener does not
  // hear of it: a program drawing for a long stretch without key waits calls this now and then.
  // Cheap; the picture is brought up to date at most a few times a second.
  virtual void progress() {}

  machine::Machine& machine() const { return machine_; }
  const vga::Vga* board() const { return board_; }

 protected:
  // Installs the front-end as the DOS keyboard and as the machine's screen and key-wait listener
  // (both call show(); key waits also call on_key_wait()). `board` may be null.
  FrontEnd(machine::Machine& m, const vga::Vga* board);

  // A key wait is about to start (get_key() or the machine's own notify_key_wait()).
  virtual void on_key_wait() {}

  // For get_key(): tells the machine, which tells on_key_wait() and show().
  void key_wait() { machine_.notify_key_wait(); }

 private:
  machine::Machine& machine_;
  const vga::Vga* board_;
  dos::Keyboard* previous_keyboard_;
};

// The front-end for this process (see above). Falls back to headless when the terminal cannot be
// set up, with the reason on standard error. `board`: the machine's VGA board, if it has one.
std::unique_ptr<FrontEnd> open(machine::Machine& m, const vga::Vga* board = nullptr);

}  // namespace frontend

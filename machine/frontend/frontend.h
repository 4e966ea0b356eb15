// The front-end a program shows the machine's screen through and reads its keys from.
//
//   machine::Machine m;
//   auto front = frontend::open(m);   // owned by the program, for as long as it runs
//   ... dos::get_key(), dos::key_ready(), driver calls drawing on the machine's screen ...
//
// open() picks the terminal (ncurses) when standard input and output are terminals, else the
// headless front-end (keys from standard input, the screen recorded to env ZAVR_SCREEN_LOG); see
// dos::choose_front_end(). While it lives, the front-end is the DOS keyboard (dos/keyboard.h) and
// listens to the machine's screen changes and key waits; its destructor undoes all of it. There
// is one front-end at a time. dos::get_key() itself tells the machine about the key wait
// (notify_key_wait()), so its callers do not.
#pragma once

#include <memory>

#include "dos/keyboard.h"
#include "machine/machine.h"

namespace frontend {

class FrontEnd : public dos::Keyboard {
 public:
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;
  ~FrontEnd() override;

  // Brings what the user sees up to date with the machine. The text screen is all there is so
  // far; a front-end that can show a picture (graphics modes) decides here which one to show.
  virtual void show() = 0;

  machine::Machine& machine() const { return machine_; }

 protected:
  // Installs the front-end as the DOS keyboard and as the machine's screen and key-wait listener
  // (both call show(); key waits also call on_key_wait()).
  explicit FrontEnd(machine::Machine& m);

  // A key wait is about to start (get_key() or the machine's own notify_key_wait()).
  virtual void on_key_wait() {}

  // For get_key(): tells the machine, which tells on_key_wait() and show().
  void key_wait() { machine_.notify_key_wait(); }

 private:
  machine::Machine& machine_;
  dos::Keyboard* previous_keyboard_;
};

// The front-end for this process (see above). Falls back to headless when the terminal cannot be
// set up, with the reason on standard error.
std::unique_ptr<FrontEnd> open(machine::Machine& m);

}  // namespace frontend

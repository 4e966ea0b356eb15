/*
 * Ties a front-end to the machine for its lifetime and chooses which kind to open, falling back
 * from the terminal to the headless one when the terminal cannot be set up.
 */
#include "machine/frontend/frontend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/frontend/headless.h"
#include "machine/frontend/terminal.h"

namespace frontend {

FrontEnd::FrontEnd(machine::Machine& m, const vga::Vga* board)
    : machine_(m), board_(board), previous_keyboard_(dos::set_keyboard(this)) {
  // Both listeners capture this and call virtual methods, so they must not fire before the derived
  // class is built, and the destructor has to clear them.
  machine_.set_screen_listener([this] { show(); });
  machine_.set_key_wait_listener([this] {
    on_key_wait();
    show();
  });
}

FrontEnd::~FrontEnd() {
  machine_.set_screen_listener({});
  machine_.set_key_wait_listener({});
  dos::set_keyboard(previous_keyboard_);
}

std::unique_ptr<FrontEnd> open(machine::Machine& m, const vga::Vga* board) {
  if (dos::choose_front_end() == dos::FrontEndKind::terminal) {
    std::string error;
    if (auto terminal = Terminal::open(m, board, &error)) return terminal;
    std::fprintf(stderr, "terminal screen unavailable (%s); running without it\n", error.c_str());
  }
  const char* log = std::getenv("ZAVR_SCREEN_LOG");
  return std::make_unique<Headless>(m, STDIN_FILENO, log ? log : "", board);
}

}  // namespace frontend

#include "machine/frontend/headless.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/codepage.h"
#include "machine/picture/picture.h"
#include "machine/vga/vga.h"

namespace frontend {

namespace {

Headless* active = nullptr;

void append_hex2(std::string& out, uint8_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[v >> 4];
  out += kDigits[v & 15];
}

}  // namespace

std::string format_screen(const machine::TextScreen& screen, std::string_view title) {
  const size_t rows = screen.rows, columns = screen.columns;
  // A cell the view does not cover reads as a blank on black, never past the buffer.
  auto cell = [&](size_t row, size_t column, size_t byte) -> uint8_t {
    const size_t at = (row * columns + column) * 2 + byte;
    return at < screen.cells.size() ? screen.cells[at] : 0;
  };
  std::string out = "--- ";
  out += title;
  out += '\n';
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns; ++c) dos::append_utf8(out, dos::cp866_screen_char(cell(r, c, 0)));
    out += '\n';
  }
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns;) {
      const uint8_t attr = cell(r, c, 1);
      size_t run = 1;
      while (c + run < columns && cell(r, c + run, 1) == attr) ++run;
      if (c > 0) out += ' ';
      append_hex2(out, attr);
      out += '*';
      out += std::to_string(run);
      c += run;
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(screen.cursor_row) + ' ' +
         std::to_string(screen.cursor_column) + (screen.cursor_visible ? " shown\n" : " hidden\n");
  return out;
}

Headless::Headless(machine::Machine& m, int key_fd, const std::string& log_path,
                   const vga::Vga* board)
    : FrontEnd(m, board), keys_(key_fd), previous_active_(active) {
  if (!log_path.empty()) {
    log_ = std::fopen(log_path.c_str(), "a");
    if (!log_)
      std::fprintf(stderr, "screen log %s: %s; running without it\n", log_path.c_str(),
                   std::strerror(errno));
  }
  if (board) {
    // A mode set (AH 00h, or the Video Seven's 6F05h) is about to replace the picture.
    self_ = std::make_shared<Headless*>(this);
    m.hook_interrupt(0x10, [self = std::weak_ptr<Headless*>(self_)](machine::Machine&,
                                                                     machine::Registers& r) {
      const bool mode_set = r.ax >> 8 == 0x00 || r.ax == 0x6F05;
      if (const auto h = self.lock(); h && mode_set) (*h)->snapshot(true);
      return false;
    });
    // The Clipper board's picture goes with a clear or a switch back to the PC's adapter.
    if (const clipper::Clipper* c = board->clipper())
      c->set_replace_listener([self = std::weak_ptr<Headless*>(self_)] {
        if (const auto h = self.lock()) (*h)->snapshot(true);
      });
  }
  active = this;
  // exit() skips the destructors of the program's objects; the last screen is still wanted.
  static const bool registered = std::atexit(record_exit_of_active) == 0;
  (void)registered;
}

Headless::~Headless() {
  record_exit();
  if (log_) std::fclose(log_);
  active = previous_active_;
}

int Headless::get_key() {
  key_wait();
  return keys_.get_key();
}

bool Headless::key_ready() { return keys_.key_ready(); }

void Headless::on_key_wait() {
  record("key wait " + std::to_string(++key_waits_));
  snapshot(false);
}

void Headless::snapshot(bool if_changed) {
  if (!board()) return;
  const picture::View v = picture::view(*board());
  if (!v.shown) return;
  if (if_changed && (snapshot_generation_ == v.generation || !picture::drawn(*board()))) return;
  snapshot_generation_ = v.generation;
  picture::snapshot(*board());
}

void Headless::record(std::string_view title) {
  if (!log_) return;
  const std::string text = format_screen(machine().text_screen(), title);
  std::fwrite(text.data(), 1, text.size(), log_);
  std::fflush(log_);  // a program that dies later still leaves what it showed
}

void Headless::record_exit() {
  if (exit_recorded_) return;
  exit_recorded_ = true;
  record("exit");
  snapshot(true);
}

void Headless::record_exit_of_active() {
  for (Headless* h = active; h; h = h->previous_active_) h->record_exit();
}

}  // namespace frontend

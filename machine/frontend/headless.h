// The headless front-end: keys from standard input as a redirected DOS console gives them (see
// dos::StreamKeys), and a recorder of the text screen for tests.
//
// Screen log: when a log file is given (env ZAVR_SCREEN_LOG for open()), the text screen is
// appended to it at every key wait and once at exit (also when the program ends with exit()):
//
//   --- key wait 1                 (or "--- exit"; key waits are counted from 1)
//   25 lines: the characters of each row, 80 per line, as UTF-8 with the PC screen glyphs
//             (0x00 a blank, 0x01 ☺ ... 0x7F ⌂, 0xFF a no-break space; trailing blanks kept)
//   25 lines: the attributes of each row as runs "AA*n" (two upper-case hex digits, the count in
//             decimal) separated by single blanks, e.g. "07*80" or "77*6 17*69 77*5"
//   cursor R C shown               (0-based row and column; "hidden" when the cursor is off)
//
// Every line ends with "\n". The row and column counts are the machine's (25 x 80 in modes 3 and 7).
//
// Snapshots: with a board and env ZAVR_SNAPSHOT_DIR set, the board's picture is written there as a
// PNG (picture::snapshot: screen-0001.png, screen-0002.png ...) at every key wait while the board
// shows a picture (picture::view); and, when something is drawn (not all colour 0) and the picture
// changed since the last snapshot, just before a mode set, a clear of the Clipper board or its
// switch back to the PC's adapter replaces it (a run without key waits still leaves its drawing)
// and at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/keyboard.h"
#include "machine/frontend/frontend.h"

namespace frontend {

// One snapshot in the screen log format above, headed "--- <title>".
std::string format_screen(const machine::TextScreen& screen, std::string_view title);

class Headless : public FrontEnd {
 public:
  // Keys from `key_fd` (not owned); the screen log goes to `log_path` unless it is empty. A log
  // that cannot be opened is reported on standard error once and the program runs without it.
  // `board` (may be null) is the one snapshots are taken of.
  Headless(machine::Machine& m, int key_fd, const std::string& log_path,
           const vga::Vga* board = nullptr);
  ~Headless() override;

  int get_key() override;
  bool key_ready() override;
  bool keys_ended() override { return keys_.keys_ended(); }
  bool input_ended() const override { return keys_.input_ended(); }
  void show() override {}

 protected:
  void on_key_wait() override;

 private:
  void record(std::string_view title);
  void record_exit();
  static void record_exit_of_active();
  // A snapshot of the board's graphics picture; with `if_changed`, only of a picture not taken yet.
  void snapshot(bool if_changed);

  dos::StreamKeys keys_;
  std::FILE* log_ = nullptr;
  std::optional<uint64_t> snapshot_generation_;  // the board's generation at the last snapshot
  // What the machine's int 10h hook (which cannot be removed) reaches while this front-end lives.
  std::shared_ptr<Headless*> self_;
  int key_waits_ = 0;
  bool exit_recorded_ = false;
  Headless* previous_active_;
};

}  // namespace frontend

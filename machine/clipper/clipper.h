// The Pixelworks Clipper board: a display processor with its own frame buffer and monitor beside
// the PC's adapter. The PC talks to it through one 16-bit port, 330h: it writes a command word,
// then the command's parameter words; a command with a reply leaves words that the PC reads
// back from the same port.
//
//   machine::Machine m;
//   clipper::Clipper board(m);                     // plugs itself in at 330h; must outlive its use
//
// The commands (parameters in the order they are written; coordinates in pixels, y = 0 the
// bottom line of the board's display):
//
//   06h c           drawing colour (0-255)
//   07h c           the window to colour c (the function applies, the pattern does not)
//   08h             plot the current point
//   10h x y         current point := (x, y)
//   28h x y         line from the current point to (x, y), the end pixel left out (08h plots
//                   it), under the current pattern; the current point moves to (x, y)
//   30h n x y ...   filled polygon of n vertices, its outline included
//   34h x y         filled rectangle from the current point to (x, y), both corners included
//   38h r           circle of radius r around the current point
//   3Ch r a b       arc of radius r from angle a to angle b (degrees, counter-clockwise from +x,
//                   through 0 when a > b, the whole circle when a = b; any value, taken mod 360)
//   42h             reply: the revision word
//   5Fh             reply: 0, maximum x, 0, maximum y
//   5Ch i p q       line pattern i (0-3) := the 32 bits p:q, used from bit 15 of p on
//   62h y0 y1 x0 x1 the window every drawing is clipped to (nothing is drawn when y0 > y1 or x0 > x1)
//   EAh s           current pattern: bits 0-1 the pattern, bits 8-15 the pixels one pattern bit
//                   covers (0 and 1: one); the pattern restarts at every line
//   EBh f           function: 0Ch replace, 0Bh exclusive-or (other values replace)
//   EEh i r g b     palette entry i (0-255) := 4-bit red, green, blue
//   D0h             switch the monitor the user sees between the PC's adapter and the board
//   5Ah v, 5Bh v, 61h, 68h a b, 69h v, 6Eh a b, 6Fh v, E8h v, ECh
//                   display set-up: kept as they came (setup()), nothing drawn
//
// An unknown command code is counted and logged once per code (once for all codes above FFh); the words after it are read as
// commands again. Drawing is clipped to the window and to the frame buffer.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace clipper {

inline constexpr uint16_t kPort = 0x330;

struct Config {
  uint16_t revision = 0x0200;  // what 42h replies
  int width = 1280;
  int height = 1024;
};

// Function codes of EBh.
inline constexpr uint16_t kReplace = 0x0C;
inline constexpr uint16_t kExclusiveOr = 0x0B;

struct Window {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const Window&, const Window&) = default;
};

class Clipper : public machine::PortDevice {
 public:
  explicit Clipper(machine::Machine& m, const Config& config = {});
  // A board no machine talks to: words go in through write_word() (tests of the board itself).
  explicit Clipper(const Config& config = {});
  Clipper(const Clipper&) = delete;
  Clipper& operator=(const Clipper&) = delete;

  // machine::PortDevice, 330h (low byte) and 331h (high byte): a word is taken when its high
  // byte is written, a reply word is used up when its high byte is read.
  uint8_t in8(uint16_t port) override;
  void out8(uint16_t port, uint8_t value) override;

  void write_word(uint16_t word);
  uint16_t read_word();  // the next reply word, 0 when none is waiting

  // What the user sees: true while the board's display is switched on (D0h).
  bool showing() const { return showing_; }
  int width() const { return config_.width; }
  int height() const { return config_.height; }
  // Colour index at (x, y), y = 0 the bottom line; 0 outside the frame buffer.
  int pixel(int x, int y) const;
  // The 24-bit colour (0xRRGGBB) palette entry `index` (0-255) shows.
  uint32_t rgb_of(int index) const;
  // Whether any pixel is not colour 0.
  bool drawn() const;
  uint64_t generation() const { return generation_; }  // changes with pixels, palette, switch

  // Board state, for tests.
  uint16_t colour() const { return colour_; }
  uint16_t function() const { return function_; }
  uint16_t pattern_select() const { return pattern_select_; }
  uint32_t pattern(int i) const { return patterns_[i & 3]; }
  Window window() const { return window_; }
  uint16_t palette_entry(int i) const { return palette_[i & 0xFF]; }  // 0RGB
  // The parameters the last set-up command `code` came with; null when it never came.
  const std::vector<uint16_t>* setup(uint8_t code) const {
    return setup_[code] ? &*setup_[code] : nullptr;
  }
  uint64_t unknown_commands() const { return unknown_count_; }

  // Every word written to the port is appended to `sink` (null stops it).
  void trace_words(std::vector<uint16_t>* sink) { trace_ = sink; }
  // Messages (the unknown commands); default: standard error.
  void set_log(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // Called just before the picture the user sees goes: a clear (07h) or a switch away (D0h)
  // while the board's display is on. A watcher changes nothing on the board, so a front-end
  // holding the board as const may install one.
  void set_replace_listener(std::function<void()> listener) const {
    replace_ = std::move(listener);
  }

 private:
  void execute();
  void plot(int x, int y);  // marks one pixel of the drawing under way
  void apply();             // the marked pixels in the colour, under the function
  void line(int x0, int y0, int x1, int y1, bool last, bool patterned);
  void polygon();
  void fill_rect(int x0, int y0, int x1, int y1);
  void circle(int r, int from, int to, bool whole);
  void reply(uint16_t word);

  Config config_;
  std::vector<uint8_t> frame_;   // width * height colour indexes, bottom line first
  std::vector<uint8_t> marked_;  // per pixel: marked by the drawing under way
  std::vector<uint32_t> marks_;  // the marked pixels' indexes
  std::array<uint16_t, 256> palette_{};
  std::array<uint32_t, 4> patterns_{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  uint16_t pattern_select_ = 0;
  uint16_t colour_ = 1;
  uint16_t function_ = kReplace;
  Window window_;
  int cx_ = 0, cy_ = 0;  // current point
  bool showing_ = false;

  uint8_t low_byte_ = 0;
  std::vector<uint16_t> command_;  // the command word and the parameters so far
  std::deque<uint16_t> replies_;
  std::array<std::optional<std::vector<uint16_t>>, 256> setup_;
  std::array<bool, 257> unknown_logged_{};  // per code; 256: codes above FFh
  uint64_t unknown_count_ = 0;

  std::vector<uint16_t>* trace_ = nullptr;
  std::function<void(const std::string&)> log_;
  mutable std::function<void()> replace_;
  uint64_t generation_ = 0;
};

}  // namespace clipper

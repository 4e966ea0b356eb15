// The VGA board of the machine: four bit planes behind segment A000h, the sequencer and
// graphics controller with their latches, the attribute controller palette and border, the DAC,
// and the graphics services of interrupt 10h the display drivers call. A board can carry the
// Video Seven extensions (int 10h 6Fxxh, sequencer bank register F6h) and the Acer extensions
// (graphics controller bank registers 10h and 11h behind the unlock value 2 in index FFh, modes
// 56h and 59h), or neither, so that a driver's board check can be made to fail.
//
//   machine::Machine m;
//   vga::Vga board(m, vga::Board::video_seven());   // plugs itself in; must outlive its use
//
// Ports: 3C0h/3C1h attribute controller (index/data flip-flop, reset by reading 3DAh), 3C4h/3C5h
// sequencer, 3C7h-3C9h DAC, 3CEh/3CFh graphics controller, 3DAh input status.
// Memory: A0000h-AFFFFh, one 64 KB window into each plane; bank n shows plane bytes
// n * 64 KB and on. Every plane holds 128 KB, enough for 1024 x 768 at 128 bytes a line.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "machine/clipper/clipper.h"
#include "machine/machine.h"

namespace vga {

struct Board {
  bool answers_ega_info = true;  // int 10h 12h/BL 10h is known
  bool colour = true;            // 12h/BL 10h: BH 0 (colour) or 1 (monochrome)
  uint8_t ega_memory = 3;        // 12h/BL 10h: BL, 3 = 256 KB
  uint8_t switches = 9;          // 12h/BL 10h: CL, the feature switches
  bool video_seven = false;      // int 10h 6Fxxh and sequencer indexes 06h/F6h
  uint8_t v7_memory = 0x82;      // 6F07h: AH, bit 7 video RAM, bits 0-2 memory code
  bool acer = false;             // graphics controller indexes FFh/10h/11h, modes 56h and 59h
  bool clipper = false;          // a Clipper board at port 330h beside the VGA

  static Board plain() { return {}; }
  static Board video_seven_vram() {
    Board b;
    b.video_seven = true;
    return b;
  }
  static Board acer_super_vga() {
    Board b;
    b.acer = true;
    return b;
  }
  static Board vga_and_clipper() {
    Board b;
    b.clipper = true;
    return b;
  }
  // The board of the PC the programs run on: env ZAVR_BOARD = "video7" (the default, for the
  // default ZAVRDRV.SYS), "acer", "vga" (no extensions) or "clipper" (a plain VGA and the
  // Clipper board); nothing when the name is unknown.
  static std::optional<Board> from_environment();
  // from_environment() for a program: an unknown name ends the program with a message and status 1.
  static Board for_program();
};

inline constexpr uint32_t kPlaneBytes = 0x20000;
inline constexpr int kPlanes = 4;

// What the screen shows in a graphics mode, for the picture.
struct Display {
  bool graphics = false;  // a planar graphics mode is set
  uint8_t mode = 3;
  int width = 0;
  int height = 0;
  int bytes_per_line = 0;
  uint64_t generation = 0;  // changes whenever video memory, palette or mode change
};

// Red, green and blue, 6 bits each.
struct DacColour {
  uint8_t r = 0, g = 0, b = 0;
};

class Vga : public machine::MemoryDevice, public machine::PortDevice {
 public:
  Vga(machine::Machine& m, const Board& board);
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // machine::MemoryDevice, A0000h-AFFFFh
  uint8_t read8(uint32_t address) override;
  void write8(uint32_t address, uint8_t value) override;
  // machine::PortDevice
  uint8_t in8(uint16_t port) override;
  void out8(uint16_t port, uint8_t value) override;

  const Board& board() const { return board_; }
  // The Clipper board beside this VGA, or null.
  const clipper::Clipper* clipper() const { return clipper_.get(); }
  clipper::Clipper* clipper() { return clipper_.get(); }
  Display display() const;
  // Plane p (0-3) as a whole, bank 0 first.
  std::span<const uint8_t> plane(int p) const;
  // Colour index 0-15 of the pixel at (column, screen line) of the current graphics mode (line 0
  // is the top); 0 outside it.
  int pixel(int x, int line) const;
  uint8_t palette_register(int i) const { return attr_[i & 0x1F]; }  // 0-15, 11h border
  // The 24-bit colour (0xRRGGBB) the screen shows for colour index 0-15.
  uint32_t rgb_of(int colour_index) const;

  // Video BIOS parts used by the interrupt 10h hook (vga_bios.cc).
  bool set_mode(uint8_t mode, bool clear);  // false for a mode this board lacks
  void text_mode();
  void set_palette_register(uint8_t index, uint8_t value);

 private:
  bool video_service(machine::Machine& m, machine::Registers& r);
  void update_banks();
  void update_write();
  uint32_t combine(uint8_t data) const;
  uint8_t& dac_step(uint8_t& index);  // index: dac_read_ or dac_write_
  void touch() { ++generation_; }

  Board board_;
  std::unique_ptr<clipper::Clipper> clipper_;
  std::vector<uint8_t> planes_;  // kPlanes * kPlaneBytes, plane after plane
  uint32_t latches_ = 0;  // plane p in byte p
  // What a CPU write does, from the sequencer and graphics controller registers; recomputed whenever
  // one of them is written, since every write needs it. Four-plane words have plane p in byte p.
  struct WritePath {
    int mode = 0, function = 0, rotate = 0;
    uint32_t mask = 0, set_reset = 0, enable_set_reset = 0;
    uint8_t planes = 0;  // the map mask
  } write_;
  uint32_t read_bank_ = 0, write_bank_ = 0;  // plane offset of the window's first byte
  uint8_t seq_index_ = 0;
  std::array<uint8_t, 256> seq_{};
  uint8_t gc_index_ = 0;
  std::array<uint8_t, 256> gc_{};
  uint8_t attr_index_ = 0;
  bool attr_flip_ = false;  // false: the next 3C0h write is an index
  std::array<uint8_t, 32> attr_{};
  std::array<DacColour, 256> dac_{};
  uint8_t dac_read_ = 0, dac_write_ = 0;
  int dac_component_ = 0;
  Display display_;
  uint64_t generation_ = 0;
};

}  // namespace vga

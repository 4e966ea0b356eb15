// The graphics services of interrupt 10h on the VGA board: mode sets of the planar modes,
// palette registers (1000h, 1001h, 1002h, 1007h), DAC registers (1010h), the EGA information
// (12h/BL 10h) and the Video Seven extensions (6F00h, 6F05h, 6F07h). The text modes and every
// other function go on to the machine's own video BIOS.
#include "machine/vga/vga.h"

namespace vga {

namespace {

constexpr machine::FarPtr kBdaVideoMode{0x0040, 0x0049};
constexpr uint16_t kV7Signature = 0x5637;  // "7V" in BX

using machine::hi;
using machine::lo;
using machine::with_hi;
using machine::with_lo;

}  // namespace

bool Vga::video_service(machine::Machine& m, machine::Registers& r) {
  const uint8_t ah = hi(r.ax), al = lo(r.ax);
  switch (ah) {
    case 0x00: {
      const uint8_t mode = al & 0x7F;
      if (!set_mode(mode, !(al & 0x80))) {
        if (mode == 3 || mode == 7) text_mode();
        return false;  // text modes and modes this board lacks: the machine's BIOS decides
      }
      m.write8(kBdaVideoMode, mode);
      return true;
    }
    case 0x10:
      switch (al) {
        case 0x00:  // palette register BL := BH
          if (lo(r.bx) < 16) set_palette_register(lo(r.bx), hi(r.bx));
          return true;
        case 0x01:  // border := BH
          set_palette_register(0x11, hi(r.bx));
          return true;
        case 0x02:  // 16 palette registers and the border from ES:DX
          for (uint16_t i = 0; i < 17; ++i)
            set_palette_register(i < 16 ? uint8_t(i) : 0x11,
                                 m.read8({r.es, uint16_t(r.dx + i)}));
          return true;
        case 0x07:  // BH := palette register BL
          r.bx = with_hi(r.bx, palette_register(lo(r.bx)));
          return true;
        case 0x10:  // DAC register BX := DH red, CH green, CL blue
          out8(0x3C8, lo(r.bx));
          out8(0x3C9, hi(r.dx));
          out8(0x3C9, hi(r.cx));
          out8(0x3C9, lo(r.cx));
          return true;
        default:
          return true;
      }
    case 0x12:
      if (lo(r.bx) != 0x10 || !board_.answers_ega_info) return false;
      r.bx = uint16_t((board_.colour ? 0 : 1) << 8 | board_.ega_memory);
      r.cx = board_.switches;
      return true;
    case 0x6F:
      if (!board_.video_seven) return false;
      switch (al) {
        case 0x00:
          r.bx = kV7Signature;
          return true;
        case 0x05:  // extended mode BL
          if (set_mode(lo(r.bx), true)) m.write8(kBdaVideoMode, lo(r.bx));
          return true;
        case 0x07:  // AH memory configuration, AL 6Fh
          r.ax = uint16_t(board_.v7_memory << 8 | 0x6F);
          r.bx = with_lo(r.bx, 0x70);  // chip revision
          return true;
        default:
          return true;
      }
    default:
      return false;
  }
}

}  // namespace vga

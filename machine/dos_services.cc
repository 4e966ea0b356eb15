// DOS services, int 21h, as far as the driver files and small programs use them:
//   02h  character DL to the console           30h  version (5.0)
//   09h  "$"-terminated string DS:DX            35h  vector AL -> ES:BX
//   25h  vector AL := DS:DX                     4Ch  end with code AL (00h and int 20h: code 0)
//   2Ch  time: CH hour, CL minute, DH second,   62h  PSP -> BX
//        DL hundredths
// Other functions stop the run as an unhandled interrupt, so a missing service shows at once.
#include "machine/machine_impl.h"

namespace machine {

namespace {
constexpr uint16_t kSegmentBytes = 0xFFFF;
}  // namespace

void Machine::Impl::console_out(std::string_view bytes) const {
  if (console) console(bytes);
}

bool Machine::Impl::dos_service(Registers& r) {
  switch (hi(r.ax)) {
    case 0x00:
      r.ax = 0x4C00;
      return dos_service(r);
    case 0x02: {
      const char ch = char(lo(r.dx));
      console_out(std::string_view(&ch, 1));
      r.ax = uint16_t((r.ax & 0xFF00) | lo(r.dx));
      return true;
    }
    case 0x09: {
      // The string must end within its segment; a missing "$" is the caller's fault and is
      // reported rather than printing the rest of memory.
      std::string text;
      for (uint32_t i = 0;; ++i) {
        if (i + r.dx > kSegmentBytes) {
          stop_with(Status::bad_argument, "string without '$' at " + hex4(r.ds) + ":" + hex4(r.dx));
          return true;
        }
        const uint8_t b = read8(linear(r.ds, uint16_t(r.dx + i)));
        if (b == '$') break;
        text.push_back(char(b));
      }
      console_out(text);
      r.ax = uint16_t((r.ax & 0xFF00) | '$');
      return true;
    }
    case 0x25:
      self.set_vector(lo(r.ax), FarPtr{r.ds, r.dx});
      return true;
    case 0x2C: {
      const DosTime t = clock ? clock() : DosTime{};
      r.cx = uint16_t(t.hour << 8 | t.minute);
      r.dx = uint16_t(t.second << 8 | t.hundredths);
      return true;
    }
    case 0x30:
      r.ax = 0x0005;
      r.bx = 0;
      r.cx = 0;
      return true;
    case 0x35: {
      const FarPtr v = self.vector(lo(r.ax));
      r.es = v.seg;
      r.bx = v.off;
      return true;
    }
    case 0x4C:
      stop_with(Status::program_ended, "program ended with code " + std::to_string(lo(r.ax)));
      if (stop_result) stop_result->exit_code = lo(r.ax);
      return true;
    case 0x62:
      r.bx = current_psp;
      return true;
    default:
      return false;
  }
}

}  // namespace machine

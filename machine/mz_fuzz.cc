// Feeds arbitrary bytes to the MZ loader and runs what loads for a few thousand instructions, so that
// the CPU, the BIOS and DOS services and the machine's own devices (UARTs, PIC) are fuzzed as well: every
// header field, relocation entry and instruction is outside input. One machine serves every input,
// reset in between.
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/dos_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static machine::Machine& m = [] () -> machine::Machine& {
    static machine::Machine machine;
    machine.set_console([](std::string_view) {});
    machine.set_clock([] { return machine::DosTime{12, 0, 0, 0}; });
    return machine;
  }();
  m.reset();
  m.set_instruction_budget(20000);
  std::string error;
  const std::optional<machine::DosProgram> p =
      machine::load_mz(m, std::span<const uint8_t>(data, size), "C:\\FUZZ.EXE", " tail", &error);
  if (p) (void)m.run_program("FUZZ.EXE", p->start, p->ss, p->sp, p->psp, p->psp);
  return 0;
}

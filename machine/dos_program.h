// Loading an MS-DOS MZ executable into a Machine the way DOS does: an environment block, a
// 256-byte PSP, the load module behind it with its relocations applied, and the registers
// for run_program() (CS:IP and SS:SP from the header, DS = ES = PSP).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace machine {

struct DosProgram {
  uint16_t psp = 0;
  FarPtr start;
  uint16_t ss = 0;
  uint16_t sp = 0;
};

// `file` is the whole .EXE; `program_name` goes behind the environment (as DOS does), `tail` is
// the command tail (at most 126 characters). On failure returns nothing and sets `error`.
std::optional<DosProgram> load_mz(Machine& m, std::span<const uint8_t> file,
                                  std::string_view program_name, std::string_view tail,
                                  std::string* error);

// load_mz() then run_program(); the usual result is Status::program_ended with the exit code.
CallResult run_mz(Machine& m, std::span<const uint8_t> file, std::string_view program_name,
                  std::string_view tail);

}  // namespace machine

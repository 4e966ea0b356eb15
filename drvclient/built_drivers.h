// The display driver files this build assembled, by their bytes: a loaded driver whose file is one of
// them draws as the suite's own code does.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace drvclient {

struct BuiltDriver {
  std::string_view name;  // V7VGA.EXE, ACER1024.EXE, ACER800.EXE
  std::span<const uint8_t> bytes;
};
std::span<const BuiltDriver> built_drivers();

}  // namespace drvclient

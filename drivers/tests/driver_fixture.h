// Test-side loading of a driver file into a machine: the image at a fresh paragraph, its
// relocations applied, and calls of a class's entries through machine::far_call with DS
// the driver's data segment, as the program's thunks make them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace drivers_test {

using machine::FarPtr;

inline std::vector<uint8_t> read_driver_file(const std::string& name) {
  std::ifstream in(std::filesystem::path(ZAVR_DRIVER_DIR) / name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class LoadedDriver {
 public:
  LoadedDriver(machine::Machine& m, const std::string& name) : m_(m), name_(name) {
    const std::vector<uint8_t> file = read_driver_file(name);
    auto word = [&](size_t at) { return uint16_t(file.at(at) | (file.at(at + 1) << 8)); };
    const size_t header = word(8) * 16u;
    const size_t size = (word(4) - 1) * 512u + (word(2) ? word(2) : 512u) - header;
    seg_ = m.alloc_paragraphs(uint32_t((size + 15) / 16), machine::Machine::Use::code).value();
    m.copy_in({seg_, 0}, std::span(file).subspan(header, size));
    for (size_t i = 0; i < word(6); ++i) {
      const size_t at = word(24) + 4 * i;
      const FarPtr target{uint16_t(seg_ + word(at + 2)), word(at)};
      m.write16(target, uint16_t(m.read16(target) + seg_));
    }
  }

  uint16_t segment() const { return seg_; }

  // The entry table of the class with this code; fails the test when it is absent.
  FarPtr table(const std::string& code) const {
    for (uint16_t at = 0; at < 9 * 24; at += 24) {
      std::string sig;
      for (uint16_t i = 0; i < 6; ++i) sig += char(m_.read8({seg_, uint16_t(at + i)}));
      if (sig.substr(0, 4) != "ZAVR") break;
      if (sig.substr(4) == code)
        return {m_.read16({seg_, uint16_t(at + 10)}), m_.read16({seg_, uint16_t(at + 8)})};
    }
    ADD_FAILURE() << name_ << " has no class " << code;
    return {};
  }

  template <class... Args>
  machine::CallResult call(const std::string& code, int slot, Args... args) {
    const FarPtr t = table(code);
    const FarPtr entry{m_.read16({t.seg, uint16_t(t.off + 4 * slot + 2)}),
                       m_.read16({t.seg, uint16_t(t.off + 4 * slot)})};
    machine::CallResult r = m_.far_call(name_, entry, t.seg, args...);
    EXPECT_TRUE(r.ok()) << r.message;
    return r;
  }

 private:
  machine::Machine& m_;
  std::string name_;
  uint16_t seg_ = 0;
};

// A block of data paragraphs for far-pointer arguments.
inline FarPtr scratch(machine::Machine& m, uint32_t bytes) {
  return {m.alloc_paragraphs((bytes + 15) / 16).value(), 0};
}

inline FarPtr far_result(const machine::CallResult& r) { return {r.ax, r.bx}; }

}  // namespace drivers_test

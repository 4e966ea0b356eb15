// Test fixture: the probe driver (testdata/probe.asm) loaded into a fresh machine.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "machine/machine.h"

namespace machine {

// Word indexes of the probe's offset table, as laid out at the start of probe.asm.
enum Probe : uint16_t {
  // The order must match the table, since at() doubles the value into a byte offset: kMul32 is 2
  // and reads the word at offset 4.
  kFrame, kFarStrlen, kMul32, kBios10, kSpin, kJumpToSelf, kBadOpcode, kWildJump,
  kUnhandledInt, kStrayHlt, kUnbalanced, kEndProgram, kInstallCom1, kReceived, kRemoveCom1,
  kDos21, kLoseBp,
  kDump, kOutCx, kOutDx, kOutEs, kBytes, kText, kDollar,
};

// A file that cannot be opened gives an empty vector, which SetUp() turns into a failed assertion.
inline std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> image = read_file(PROBE_BIN);
    ASSERT_FALSE(image.empty()) << PROBE_BIN;
    // Rounds up to whole 16-byte paragraphs: 33 bytes give (33 + 15) / 16 = 3.
    seg = *m.alloc_paragraphs(uint32_t(image.size() + 15) / 16, Machine::Use::code);
    m.copy_in({seg, 0}, image);
  }
  uint16_t at(Probe p) const { return m.read16({seg, uint16_t(2 * p)}); }
  // Goes through the table first: at(p) yields the variable's offset, and index then counts words
  // from there.
  uint16_t word(Probe p, int index = 0) const {
    return m.read16({seg, uint16_t(at(p) + 2 * index)});
  }
  template <class... Args>
  CallResult call(Probe p, Args... args) {
    return m.far_call("PROBE.DRV", FarPtr{seg, at(p)}, seg, args...);
  }
  // Formats an address the way the machine's messages print it, so tests can compare whole
  // messages.
  std::string where(Probe p, int plus = 0) const {
    char b[16];
    std::snprintf(b, sizeof b, "%04X:%04X", seg, at(p) + plus);
    return b;
  }

  Machine m;
  uint16_t seg = 0;
};

}  // namespace machine

#include "machine/pic.h"

namespace machine {

namespace {
constexpr uint8_t kOcw3 = 0x08;        // bit 3 set, bit 4 clear: read-select command
constexpr uint8_t kIcw1 = 0x10;        // bit 4 set: initialisation (ignored)
constexpr uint8_t kEoi = 0x20;         // non-specific end of interrupt
constexpr uint8_t kSpecificEoi = 0x60; // | irq
}  // namespace

void Pic::set_line(int irq, bool level) {
  const uint8_t bit = uint8_t(1u << (irq & 7));
  if (level && !(levels_ & bit)) irr_ |= bit;
  levels_ = level ? (levels_ | bit) : (levels_ & ~bit);
}

std::optional<int> Pic::pending() const {
  if (!(irr_ & ~imr_)) return std::nullopt;  // nearly always: nothing requested
  for (int irq = 0; irq < 8; ++irq) {
    const uint8_t bit = uint8_t(1u << irq);
    if (isr_ & bit) return std::nullopt;  // same or higher priority still in service
    if (irr_ & bit & ~imr_) return irq;
  }
  return std::nullopt;
}

void Pic::acknowledge(int irq) {
  const uint8_t bit = uint8_t(1u << (irq & 7));
  irr_ &= ~bit;
  isr_ |= bit;
}

uint8_t Pic::in8(uint16_t port) const {
  if (port & 1) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic::out8(uint16_t port, uint8_t value) {
  if (port & 1) {
    imr_ = value;
    return;
  }
  if (value & kIcw1) return;
  if (value & kOcw3) {
    // bits 1-0: 10 read IRR, 11 read ISR; other values leave the selection alone
    if (value & 2) read_isr_ = value & 1;
    return;
  }
  if (value == kEoi) {
    isr_ &= uint8_t(isr_ - 1);  // clears the lowest set bit: the highest priority in service
  } else if ((value & 0xF8) == kSpecificEoi) {
    isr_ &= uint8_t(~(1u << (value & 7)));
  }
}

}  // namespace machine

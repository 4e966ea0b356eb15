// The 8259 interrupt controller of the PC: eight request lines, edge triggered, IRQ 0 highest.
// Port 20h takes end-of-interrupt and read-select commands and reads IRR or ISR; port 21h is the
// mask register. The initialisation words are not modelled: the BIOS set the controller up
// (vector base 08h) before any program ran.
#pragma once

#include <cstdint>
#include <optional>

namespace machine {

class Pic {
 public:
  static constexpr uint8_t kVectorBase = 0x08;

  // A rising edge on `irq` requests it.
  void set_line(int irq, bool level);
  // The request the CPU would take now: unmasked and not blocked by one in service.
  std::optional<int> pending() const;
  void acknowledge(int irq);

  uint8_t in8(uint16_t port) const;
  void out8(uint16_t port, uint8_t value);

  uint8_t imr() const { return imr_; }
  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }

 private:
  uint8_t imr_ = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade and floppy enabled
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  uint8_t levels_ = 0;
  bool read_isr_ = false;
};

}  // namespace machine

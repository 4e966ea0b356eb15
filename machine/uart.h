// One 8250-family UART. Registers by offset from the base:
//   0  RBR (read) / THR (write); DLL with DLAB      4  MCR: DTR 01, RTS 02, OUT1 04, OUT2 08, LOOP 10
//   1  IER: data 01, THRE 02, line 04, modem 08;    5  LSR: DR 01, OE 02, PE 04, FE 08, BI 10,
//      DLM with DLAB                                    THRE 20, TEMT 40
//   2  IIR (read): 01 none, 06 line, 04 data,       6  MSR: deltas 0F, CTS 10, DSR 20, RI 40, DCD 80
//      02 THRE, 00 modem; writes ignored            7  scratch
//   3  LCR: DLAB 80
// The far end is a host file descriptor: bytes are taken from it one at a time whenever the
// receive register is empty and someone looks (LSR, IIR, poll()), and written to it at once,
// the transmit register staying full while the host cannot take the byte.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/machine.h"

namespace machine {

class Uart {
 public:
  explicit Uart(uint16_t base) : base_(base) {}

  uint8_t in8(uint8_t reg);
  void out8(uint8_t reg, uint8_t value);

  // Takes waiting host input and finishes a pending transmission.
  void poll();
  // The interrupt output as the PC wires it: an interrupt pending and OUT2 set.
  bool irq_line() const;

  void attach(int fd);
  void set_modem_lines(uint8_t status_bits);
  void signal_line_error(uint8_t error_bits);
  UartState state() const;

 private:
  uint8_t iir() const;
  uint8_t msr() const;
  void note_msr_change(uint8_t msr_before);
  void receive(uint8_t byte);
  void try_transmit();

  uint16_t base_;
  int fd_ = -1;
  uint8_t rbr_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, lsr_ = 0x60, scratch_ = 0;
  uint8_t dll_ = 0, dlm_ = 0;
  uint8_t lines_ = 0;   // CTS, DSR, RI, DCD as the far end drives them
  uint8_t deltas_ = 0;  // MSR bits 0-3
  bool thre_pending_ = false;
  std::optional<uint8_t> tx_;
};

}  // namespace machine

/*
 * Moves bytes between a serial chip's registers and a host descriptor without waiting for
 * readiness: work is done only when a register is accessed or the UART is polled. Reading LSR or
 * IIR polls, which retries a held transmit byte and then fetches one input byte if the receive
 * register is empty. The status bits, modem deltas and THRE flag feed a single ranked
 * identification, from which the interrupt output follows.
 */
#include "machine/uart.h"

#include <poll.h>
#include <unistd.h>

namespace machine {

namespace {
// Values repeat because they belong to different registers: 01h is data ready in LSR, the data
// enable in IER and DTR in MCR.
enum : uint8_t {
  kDlab = 0x80,
  kDr = 0x01, kOe = 0x02, kErrors = 0x1E, kThre = 0x20, kTemt = 0x40,
  kIerData = 0x01, kIerThre = 0x02, kIerLine = 0x04, kIerModem = 0x08,
  kDtr = 0x01, kRts = 0x02, kOut1 = 0x04, kOut2 = 0x08, kLoop = 0x10,
  kCts = 0x10, kDsr = 0x20, kRi = 0x40, kDcd = 0x80,
};

// The zero timeout returns at once; a hang-up or error without the requested event counts as not
// ready.
bool fd_ready(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & events);
}
}  // namespace

uint8_t Uart::in8(uint8_t reg) {
  switch (reg & 7) {
    case 0:
      if (lcr_ & kDlab) return dll_;
      lsr_ &= ~kDr;
      return rbr_;
    case 1:
      return (lcr_ & kDlab) ? dlm_ : ier_;
    case 2: {
      poll();
      const uint8_t id = iir();
      // While a higher source is reported the flag stays set, so the THRE interrupt is not lost.
      if (id == 0x02) thre_pending_ = false;  // reading the THRE identification clears it
      return id;
    }
    case 3:
      return lcr_;
    case 4:
      return mcr_;
    case 5: {
      poll();
      const uint8_t v = lsr_;
      lsr_ &= ~kErrors;
      return v;
    }
    case 6: {
      const uint8_t v = msr();
      deltas_ = 0;
      return v;
    }
    default:
      return scratch_;
  }
}

void Uart::out8(uint8_t reg, uint8_t value) {
  switch (reg & 7) {
    case 0:
      if (lcr_ & kDlab) {
        dll_ = value;
        return;
      }
      thre_pending_ = false;
      // Loopback bypasses tx_ and the host; the byte is received at once and the transmitter is
      // empty again.
      if (mcr_ & kLoop) {
        receive(value);
        thre_pending_ = true;
        return;
      }
      tx_ = value;
      lsr_ &= ~(kThre | kTemt);
      try_transmit();
      return;
    case 1:
      if (lcr_ & kDlab) {
        dlm_ = value;
        return;
      }
      // enabling the THRE interrupt with the register empty raises it at once
      if ((value & kIerThre) && !(ier_ & kIerThre) && (lsr_ & kThre)) thre_pending_ = true;
      ier_ = value & 0x0F;
      return;
    case 2:
      return;
    case 3:
      lcr_ = value;
      return;
    case 4: {
      // Taken before MCR changes, since in loopback its bits drive the modem status and may set
      // deltas.
      const uint8_t before = msr();
      mcr_ = value & 0x1F;
      note_msr_change(before);
      return;
    }
    case 5:
    case 6:
      return;
    default:
      scratch_ = value;
      return;
  }
}

uint8_t Uart::iir() const {
  if ((ier_ & kIerLine) && (lsr_ & kErrors)) return 0x06;
  if ((ier_ & kIerData) && (lsr_ & kDr)) return 0x04;
  if ((ier_ & kIerThre) && thre_pending_) return 0x02;
  if ((ier_ & kIerModem) && deltas_) return 0x00;
  return 0x01;
}

uint8_t Uart::msr() const {
  uint8_t status = lines_;
  if (mcr_ & kLoop) {
    status = 0;
    if (mcr_ & kRts) status |= kCts;
    if (mcr_ & kDtr) status |= kDsr;
    if (mcr_ & kOut1) status |= kRi;
    if (mcr_ & kOut2) status |= kDcd;
  }
  return status | deltas_;
}

bool Uart::irq_line() const {
  // in loopback the OUT2 pin is held inactive, which on the PC disconnects the line
  return (mcr_ & (kOut2 | kLoop)) == kOut2 && iir() != 0x01;
}

void Uart::receive(uint8_t byte) {
  if (lsr_ & kDr) lsr_ |= kOe;
  rbr_ = byte;
  lsr_ |= kDr;
}

void Uart::try_transmit() {
  if (!tx_) return;
  // Without a host the byte is dropped and counts as sent; otherwise a failure keeps it in tx_ for
  // the next poll.
  if (fd_ >= 0) {
    if (!fd_ready(fd_, POLLOUT)) return;
    if (write(fd_, &*tx_, 1) != 1) return;
  }
  tx_.reset();
  lsr_ |= kThre | kTemt;
  thre_pending_ = true;
}

void Uart::poll() {
  try_transmit();
  // An unread byte leaves further input in the host's buffer, so host data cannot cause an
  // overrun.
  if (fd_ < 0 || (mcr_ & kLoop) || (lsr_ & kDr)) return;
  if (!fd_ready(fd_, POLLIN)) return;
  uint8_t byte;
  if (read(fd_, &byte, 1) == 1) receive(byte);
}

void Uart::attach(int fd) {
  fd_ = fd;
  tx_.reset();
  lsr_ |= kThre | kTemt;
  set_modem_lines(fd >= 0 ? (kCts | kDsr | kDcd) : 0);
}

void Uart::set_modem_lines(uint8_t status_bits) {
  const uint8_t before = msr();
  lines_ = status_bits & 0xF0;
  note_msr_change(before);
}

void Uart::note_msr_change(uint8_t before) {
  const uint8_t after = msr();
  // Each changed line lands on its delta bit: DCD, 80h >> 4, gives 08h. RI is left out because
  // only its fall counts.
  deltas_ |= ((before ^ after) & (kCts | kDsr | kDcd)) >> 4;
  if ((before & kRi) && !(after & kRi)) deltas_ |= 0x04;  // trailing edge of RI
}

void Uart::signal_line_error(uint8_t error_bits) { lsr_ |= error_bits & kErrors; }

UartState Uart::state() const {
  UartState s;
  s.base = base_;
  s.divisor = uint16_t(dlm_ << 8 | dll_);
  s.ier = ier_;
  s.iir = iir();
  s.lcr = lcr_;
  s.mcr = mcr_;
  s.lsr = lsr_;
  s.msr = msr();
  s.scratch = scratch_;
  return s;
}

}  // namespace machine

/*
 * Tests the serial path in three layers: a Uart driven through its registers, a Pic on its own,
 * and a Machine running the probe driver's COM1 handler. A socket pair plays the host connection,
 * so a test can feed bytes to the UART and read back what it transmitted. The order of register
 * reads matters throughout, because a read can clear a status or fetch the next byte. The machine
 * tests install the handler first, then send bytes, and ask the probe how many arrived.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "machine/pic.h"
#include "machine/probe_fixture.h"
#include "machine/uart.h"

namespace machine {
namespace {

// Both ends of a host connection: the UART takes `uart_end`, the test talks through `far_end`.
struct Line {
  Line() {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    uart_end = sv[0];
    far_end = sv[1];
  }
  // Closes both ends, as the Uart only borrows the descriptor it is attached to.
  ~Line() {
    close(uart_end);
    close(far_end);
  }
  void send(const std::string& s) const { ASSERT_EQ(write(far_end, s.data(), s.size()), ssize_t(s.size())); }
  std::string take() const {
    // Non-blocking for the drain only: the loop ends once the buffer is empty instead of waiting
    // for more.
    fcntl(far_end, F_SETFL, O_NONBLOCK);
    std::string out;
    char b[4096];
    for (ssize_t n; (n = read(far_end, b, sizeof b)) > 0;) out.append(b, size_t(n));
    fcntl(far_end, F_SETFL, 0);
    return out;
  }
  int uart_end = -1, far_end = -1;
};

enum Reg : uint8_t { kData, kIer, kIir, kLcr, kMcr, kLsr, kMsr, kScratch };

TEST(Uart, DivisorLatchSharesTheFirstTwoRegisters) {
  Uart u(0x3F8);
  u.out8(kIer, 0x05);
  // With DLAB set, offsets 0 and 1 reach the divisor, so the zero written next must not disturb
  // the 05h already in IER.
  u.out8(kLcr, 0x80);
  u.out8(kData, 0x0C);
  u.out8(kIer, 0x00);
  EXPECT_EQ(u.in8(kData), 0x0C);
  u.out8(kLcr, 0x1B);  // 8 data bits, 1 stop bit, even parity
  EXPECT_EQ(u.in8(kIer), 0x05);
  const UartState s = u.state();
  EXPECT_EQ(s.divisor, 0x000C);
  EXPECT_EQ(s.lcr, 0x1B);
  EXPECT_EQ(s.base, 0x3F8);
  u.out8(kScratch, 0xA5);
  EXPECT_EQ(u.in8(kScratch), 0xA5);
}

TEST(Uart, BytesTravelBetweenTheRegistersAndTheHostEnd) {
  Line line;
  Uart u(0x3F8);
  u.attach(line.uart_end);
  EXPECT_EQ(u.in8(kLsr), 0x60);
  EXPECT_EQ(u.in8(kMsr) & 0xF0, 0xB0) << "CTS, DSR and DCD with a host end";
  line.send("QR");
  // 61h is the idle 60h plus data ready; this read of LSR is what fetches the byte from the
  // socket.
  EXPECT_EQ(u.in8(kLsr), 0x61);
  EXPECT_EQ(u.in8(kData), 'Q');
  EXPECT_EQ(u.in8(kLsr), 0x61);  // the next byte moves in when the first was taken
  EXPECT_EQ(u.in8(kData), 'R');
  EXPECT_EQ(u.in8(kLsr), 0x60);
  u.out8(kData, 'Z');
  EXPECT_EQ(line.take(), "Z");
}

TEST(Uart, TransmitterStaysFullWhileTheHostCannotTakeTheByte) {
  Line line;
  fcntl(line.uart_end, F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'f');
  // Fills the socket until a write would block, leaving no room for the UART's byte.
  while (write(line.uart_end, block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  Uart u(0x3F8);
  u.attach(line.uart_end);
  u.out8(kData, 'x');
  EXPECT_EQ(u.in8(kLsr) & 0x60, 0x00);
  // Draining makes room, but the held byte only goes out when the LSR read below polls again.
  const std::string drained = line.take();
  EXPECT_EQ(u.in8(kLsr) & 0x60, 0x60);
  EXPECT_EQ(line.take(), "x");
  EXPECT_FALSE(drained.empty());
}

TEST(Uart, InterruptIdentificationFollowsPriority) {
  Line line;
  Uart u(0x3F8);
  u.attach(line.uart_end);
  u.in8(kMsr);         // clears the deltas of attaching
  u.out8(kMcr, 0x08);  // OUT2
  u.out8(kIer, 0x0F);
  line.send("a");
  u.signal_line_error(0x04);  // parity error
  // Line error, received data and an empty transmitter are all pending here; the line error ranks
  // first.
  EXPECT_EQ(u.in8(kIir), 0x06);
  EXPECT_TRUE(u.irq_line());
  // 65h is 60h for the empty transmitter, 04h for the parity error and 01h for the waiting byte.
  EXPECT_EQ(u.in8(kLsr), 0x65);  // reading the line status clears the error
  EXPECT_EQ(u.in8(kIir), 0x04);
  EXPECT_EQ(u.in8(kData), 'a');
  EXPECT_EQ(u.in8(kIir), 0x02);  // enabling THRE with the register empty raised it
  EXPECT_EQ(u.in8(kIir), 0x01);  // reading the identification cleared it
  u.set_modem_lines(0x90);       // DSR drops
  EXPECT_EQ(u.in8(kIir), 0x00);
  // CTS and DCD remain as 90h, and the DSR change adds delta 20h >> 4 = 02h, which this read
  // clears.
  EXPECT_EQ(u.in8(kMsr), 0x92);
  EXPECT_EQ(u.in8(kMsr), 0x90);
  EXPECT_EQ(u.in8(kIir), 0x01);
  EXPECT_FALSE(u.irq_line());
  line.send("b");
  EXPECT_EQ(u.in8(kIir), 0x04);
  // The byte is still unread, so its interrupt stays pending inside the UART while OUT2 goes off.
  u.out8(kMcr, 0x00);
  EXPECT_FALSE(u.irq_line()) << "without OUT2 the PC sees no interrupt";
}

TEST(Uart, LoopbackReturnsTransmittedBytesAndModemControl) {
  Uart u(0x2F8);
  u.out8(kMcr, 0x1B);  // loop, OUT2, RTS, DTR
  // Looped back, RTS appears as CTS (10h), DTR as DSR (20h) and OUT2 as DCD (80h), together B0h.
  EXPECT_EQ(u.in8(kMsr) & 0xF0, 0xB0);
  u.out8(kData, 'L');
  u.out8(kData, 'M');
  EXPECT_EQ(u.in8(kLsr), 0x63) << "the second byte overran the first";
  EXPECT_EQ(u.in8(kData), 'M');
  u.out8(kIer, 0x01);
  u.out8(kData, 'N');
  EXPECT_FALSE(u.irq_line()) << "in loopback the interrupt pin is held inactive";
}

TEST(Pic, PriorityInServiceAndEndOfInterrupt) {
  Pic p;
  p.out8(0x21, 0x00);
  // IRQ 4 is raised first so that the result shows priority, not arrival order.
  p.set_line(4, true);
  p.set_line(3, true);
  EXPECT_EQ(p.pending(), 3);
  p.acknowledge(3);
  EXPECT_EQ(p.pending(), std::nullopt) << "IRQ 4 waits behind IRQ 3 in service";
  // 0Bh makes reads of port 20h return the in-service register, 0Ah the request register; IRQ n is
  // bit n, so IRQ 3 reads 08h.
  p.out8(0x20, 0x0B);
  EXPECT_EQ(p.in8(0x20), 0x08);  // ISR
  p.out8(0x20, 0x0A);
  EXPECT_EQ(p.in8(0x20), 0x10);  // IRR
  p.out8(0x20, 0x20);            // non-specific EOI
  EXPECT_EQ(p.pending(), 4);
  p.acknowledge(4);
  p.out8(0x20, 0x63);  // specific EOI for IRQ 3 leaves IRQ 4 in service
  EXPECT_EQ(p.isr(), 0x10);
  p.out8(0x20, 0x64);
  EXPECT_EQ(p.isr(), 0x00);
}

TEST(Pic, RequestsAreEdgesAndMaskable) {
  Pic p;
  p.out8(0x21, 0xEF);  // only IRQ 4
  p.set_line(3, true);
  EXPECT_EQ(p.pending(), std::nullopt);
  p.set_line(4, true);
  p.acknowledge(4);
  // The end of interrupt frees IRQ 4 while its line is still high, so only a new edge could
  // request it again.
  p.out8(0x20, 0x20);
  p.set_line(4, true);  // still high: no new edge
  EXPECT_EQ(p.pending(), std::nullopt);
  p.set_line(4, false);
  p.set_line(4, true);
  EXPECT_EQ(p.pending(), 4);
  EXPECT_EQ(p.in8(0x21), 0xEF);
}

class SerialInterruptTest : public ProbeTest {
 protected:
  void SetUp() override {
    ProbeTest::SetUp();
    m.attach_uart(0, line.uart_end);
  }
  Line line;
};

TEST_F(SerialInterruptTest, ReceivedBytesRunTheInstalledHandler) {
  // Argument 1 makes the handler send the end of interrupt; with 0, as in the next test, IRQ 4
  // stays in service.
  ASSERT_TRUE(call(kInstallCom1, 1).ok());
  line.send("AB");
  const CallResult s = m.service_interrupts();
  ASSERT_TRUE(s.ok()) << s.message;
  const CallResult r = call(kReceived);
  EXPECT_EQ(r.ax, 2);
  // The first byte is in the low half: 'A' is 41h and 'B' is 42h.
  EXPECT_EQ(r.bx, 0x4241);
  EXPECT_EQ(m.pic_state().isr, 0);
  line.send("C");
  EXPECT_EQ(call(kReceived).ax, 3) << "taken before the next entry runs";
}

TEST_F(SerialInterruptTest, WithoutEndOfInterruptTheNextByteWaits) {
  ASSERT_TRUE(call(kInstallCom1, 0).ok());
  line.send("AB");
  ASSERT_TRUE(m.service_interrupts().ok());
  EXPECT_EQ(call(kReceived).ax, 1);
  EXPECT_EQ(m.pic_state().isr, 0x10);
}

TEST_F(SerialInterruptTest, MaskedOrUntakenVectorsRunNoHandler) {
  ASSERT_TRUE(call(kInstallCom1, 1).ok());
  ASSERT_TRUE(call(kRemoveCom1).ok());
  // Vector 0Ch serves IRQ 4, whose mask bit is 10h.
  EXPECT_EQ(m.vector(0x0C), m.default_vector(0x0C));
  EXPECT_EQ(m.pic_state().imr & 0x10, 0x10);

  ASSERT_TRUE(call(kInstallCom1, 1).ok());
  // IRQ 4 stays unmasked here, so the interrupt is delivered but lands in the default handler.
  m.set_vector(0x0C, m.default_vector(0x0C));
  line.send("A");
  ASSERT_TRUE(m.service_interrupts().ok());
  EXPECT_EQ(call(kReceived).ax, 0);
  EXPECT_EQ(m.pic_state().isr, 0) << "the BIOS acknowledged the stray interrupt";
}

TEST_F(SerialInterruptTest, RunawayHandlerIsReported) {
  ASSERT_TRUE(call(kInstallCom1, 1).ok());
  // The handler jumps to itself and never returns, so only the instruction budget can end it.
  m.set_vector(0x0C, FarPtr{seg, at(kJumpToSelf)});
  m.set_instruction_budget(1000);
  line.send("A");
  const CallResult r = m.service_interrupts();
  EXPECT_EQ(r.status, Status::budget_exceeded);
  EXPECT_EQ(r.message, "IRQ 4 handler: instruction budget of 1000 exceeded at " + where(kJumpToSelf));
}

}  // namespace
}  // namespace machine

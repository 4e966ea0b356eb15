// The serial-port class of SERIAL.EXE on the emulated PC, called through the programs' thunks
// against the UART model: line set-up, refusals, interrupt receive into the ring buffer, polled
// transfer with handshake and time-out, status words.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/tests/driver_fixture.h"

namespace {

using namespace drvclient;

// Bit 15 stays clear in the error statuses expected below (0x0800 to 0x4000), so a refusal cannot
// be mistaken for a character that came with a line error.
constexpr uint16_t kRefused = 0x8000;
// sp_configure reports failure as a signed -1, unlike the byte calls, which answer with kRefused.
constexpr int kFailed = -1;
// A lower bound in emulated instructions, not in time, so the time-out test does not depend on the
// speed of the host.
constexpr int kPollLimit = 0xF000;

// Gives each test a fresh machine with the driver loaded and opened but no port configured. Tests
// act through the sp_ thunks or raw drv calls and then check the UART, the interrupt controller,
// the vectors and the driver's own record block, which `info` points to.
class Serial : public testing::Test {
 protected:
  void SetUp() override { info = sp_open(d); }
  void TearDown() override {
    for (int fd : fds) close(fd);
  }

  int configure(int port, int baud, int parity, int data, int stop, int handshake = 0,
                int interrupt = 0, int size = 0) {
    return sp_configure(d, port, baud, parity, data, stop, handshake, interrupt, size);
  }
  // Words are two bytes apart. Word 1 is the receive buffer size, words 2 to 7 are the record of
  // port 0 and words 8 to 13 that of port 1, so info_word(7) and info_word(13) are the two
  // interrupt modes.
  uint16_t info_word(int i) { return m.read16({info.seg, uint16_t(info.off + 2 * i)}); }

  // The far end of port `port`: bytes written here arrive at the UART.
  int attach(int port) {
    // The machine gets sv[0] and the test keeps sv[1]. Just the test's end is made non-blocking,
    // because received() reads until nothing is left. Both ends go into `fds` for TearDown. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fcntl(sv[1], F_SETFL, O_NONBLOCK);
    fds.push_back(sv[0]);
    fds.push_back(sv[1]);
    m.attach_uart(port, sv[0]);
    return sv[1];
  }
  // The ASSERT also catches a short write, which would otherwise look like characters lost by the
  // driver. It leaves this helper, not the calling test.
  void send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  std::string received(int fd) {
    std::string s;
    char c;
    while (read(fd, &c, 1) == 1) s += c;
    return s;
  }

  // Reads the ring buffer dry: (character, status) pairs.
  std::vector<std::pair<int, uint16_t>> drain() {
    std::vector<std::pair<int, uint16_t>> out;
    // The bound lies above the largest ring of 512 entries, so a full ring is read completely,
    // while a driver that never reports empty cannot hang the test.
    for (int i = 0; i < 1000; ++i) {
      uint8_t c = 0;
      const uint16_t status = sp_read_buffered(d, c);
      if (status == kRefused) break;
      out.emplace_back(c, status);
    }
    // The raw call shows that the driver itself stores the 0.
    m.write8(byte, 0xA5);
    // Far pointers are passed offset first, then segment. The 0xA5 written before makes the stored
    // 0 visible.
    EXPECT_EQ(drv.call(SpSlot::read_buffered, {byte.off, byte.seg}).ax, kRefused);
    EXPECT_EQ(m.read8(byte), 0) << "an empty buffer stores 0";
    return out;
  }
  // For tests that care about the status alone; the character is dropped.
  uint16_t read_byte(int port) {
    uint8_t c = 0;
    return sp_read_byte(d, port, c);
  }

  // The order of these members matters: the driver is bound to `m`, `d` refers to the client
  // inside `drv`, and `byte` is taken from the memory of `m`, so `m` has to be built first and
  // destroyed last.
  machine::Machine m;
  drivers_test::BoundDriver drv{m, "SERIAL.EXE", DriverClass::SP};
  Drivers& d = drv.client();
  FarPtr info;
  FarPtr byte = drivers_test::scratch(m, 2);
  std::vector<int> fds;
};

TEST_F(Serial, OpenTouchesNoHardware) {
  EXPECT_EQ(info.seg, drv.segment());
  EXPECT_EQ(info_word(0), 3);
  // Both port records are still zero after opening; configuring is what fills them.
  for (int i = 2; i < 14; ++i) EXPECT_EQ(info_word(i), 0) << "word " << i;
  EXPECT_EQ(m.uart_state(0).mcr, 0);
  EXPECT_EQ(m.uart_state(0).lcr, 0);
}

TEST_F(Serial, ConfigureProgramsDivisorAndLineControl) {
  // The divisor is 115200 divided by the line speed: baud index 7 gives 0x0C = 12, which is 9600,
  // and index 0 gives 0x417 = 1047, which is 110. In the line control byte the low two bits are
  // the word length, 0x04 the second stop bit and 0x18 the parity: 8 data bits with parity 3 make
  // 0x03 + 0x18 = 0x1B.
  struct Case {
    int baud, parity, data, stop;
    uint16_t divisor;
    uint8_t lcr;
    // Differs from `parity` for the argument 7, which is accepted and recorded as 3, with the same
    // line control bits as 3.
    int parity_stored;
  };
  for (const Case& c : {Case{7, 3, 8, 1, 0x0C, 0x1B, 3}, Case{0, 0, 7, 2, 0x417, 0x06, 0},
                        Case{4, 1, 8, 2, 0x60, 0x0F, 1}, Case{2, 7, 7, 1, 0x180, 0x1A, 3},
                        Case{5, 0, 8, 1, 0x30, 0x03, 0}}) {
    // The handshake value 0x0102 has bits in both bytes, so a record that kept just one of them
    // would fail below.
    ASSERT_EQ(configure(1, c.baud, c.parity, c.data, c.stop, 0x0102), 0) << c.baud;
    EXPECT_EQ(m.uart_state(1).divisor, c.divisor);
    EXPECT_EQ(m.uart_state(1).lcr, c.lcr);
    // port 1 record: baud, parity, stop bits, data bits, handshake, interrupt mode
    const uint16_t want[6] = {uint16_t(c.baud), uint16_t(c.parity_stored), uint16_t(c.stop),
                              uint16_t(c.data), 0x0102, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(info_word(8 + i), want[i]) << "record word " << i;
  }
  EXPECT_EQ(m.uart_state(0).lcr, 0) << "port 0 untouched";
}

TEST_F(Serial, ConfigureRefusesBadValues) {
  // Each row spoils one argument and keeps the others acceptable, so the refusal can come from
  // that argument alone.
  struct Case {
    const char* what;
    int port, baud, parity, data, stop;
  };
  for (const Case& c : {Case{"port 2", 2, 7, 0, 8, 1}, Case{"port -1", -1, 7, 0, 8, 1},
                        Case{"baud 8", 0, 8, 0, 8, 1}, Case{"baud -1", 0, -1, 0, 8, 1},
                        Case{"parity 2", 0, 7, 2, 8, 1}, Case{"parity 6", 0, 7, 6, 8, 1},
                        Case{"6 data bits", 0, 7, 0, 6, 1}, Case{"9 data bits", 0, 7, 0, 9, 1},
                        Case{"0 stop bits", 0, 7, 0, 8, 0}, Case{"3 stop bits", 0, 7, 0, 8, 3}}) {
    EXPECT_EQ(configure(c.port, c.baud, c.parity, c.data, c.stop), kFailed) << c.what;
  }
}

TEST_F(Serial, ConfigureRefusesAPortWithoutAdapter) {
  // Word 0040:0002 holds the second adapter's port address. It is cleared after SetUp has opened
  // the driver, so the refusal shows that the address is not settled at opening.
  m.write16({0x40, 0x02}, 0);  // the BIOS found no second adapter
  EXPECT_EQ(configure(1, 7, 0, 8, 1), kFailed);
  EXPECT_EQ(sp_write_byte(d, 1, 'x'), kRefused);
  EXPECT_EQ(sp_line_status(d, 1), 0);
}

TEST_F(Serial, InterruptModeTakesTheVectorAndOpensTheLine) {
  // Vector 0x0C belongs to IRQ 4 of the first port, whose mask bit is 0x10; the second port has
  // IRQ 3, vector 0x0B and mask bit 0x08.
  const FarPtr old_vector = m.vector(0x0C);
  // Handshake 0x100 raises RTS without making transfers wait for a line.
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0x100, 1, 0), 0);
  EXPECT_EQ(m.vector(0x0C).seg, drv.segment());
  EXPECT_EQ(m.uart_state(0).ier, 0x01);
  EXPECT_EQ(m.uart_state(0).mcr, 0x0B) << "DTR, OUT2 and the handshake's RTS";
  // A clear mask bit lets the interrupt through, so after stopping the same bit must be set again.
  EXPECT_EQ(m.pic_state().imr & 0x10, 0);
  EXPECT_EQ(info_word(7), 1) << "port 0 record: interrupt mode";

  // stopping keeps the vector but silences the port
  sp_stop_interrupts(d, 0);
  EXPECT_EQ(m.vector(0x0C).seg, drv.segment());
  EXPECT_EQ(m.uart_state(0).ier, 0);
  EXPECT_EQ(m.uart_state(0).mcr, 0);
  EXPECT_NE(m.pic_state().imr & 0x10, 0);
  EXPECT_EQ(info_word(7), 0);

  sp_close(d);
  EXPECT_EQ(m.vector(0x0C), old_vector);
}

TEST_F(Serial, CloseGivesBackEveryVectorTaken) {
  const FarPtr old0 = m.vector(0x0C), old1 = m.vector(0x0B);
  ASSERT_EQ(configure(1, 7, 0, 8, 1, 0, 1), 0);
  // Port 1 has to give up interrupt receive before port 0 can have it, but its vector must still
  // be remembered for the close.
  ASSERT_EQ(configure(1, 7, 0, 8, 1, 0, 0), 0);  // polled again: the vector stays taken
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0, 1), 0);
  EXPECT_EQ(m.vector(0x0B).seg, drv.segment());
  sp_close(d);
  EXPECT_EQ(m.vector(0x0C), old0);
  EXPECT_EQ(m.vector(0x0B), old1);
  EXPECT_EQ(m.uart_state(0).ier, 0);
  EXPECT_EQ(m.uart_state(0).mcr, 0);
  // 0x18 is the mask bits of both ports, 0x10 and 0x08.
  EXPECT_EQ(m.pic_state().imr & 0x18, 0x18);
}

TEST_F(Serial, AnyNonZeroInterruptArgumentTakesTheVectorButOnlyBitZeroReceives) {
  const FarPtr old0 = m.vector(0x0C), old1 = m.vector(0x0B);
  // Taking the vector depends on the argument being non-zero, receiving on its bit 0. With 2 the
  // vector changes hands while the record, the UART and the mask stay as for polling.
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0, 2), 0);
  EXPECT_EQ(m.vector(0x0C).seg, drv.segment());
  EXPECT_EQ(info_word(7), 0) << "interrupt mode 2 and 1 = 0";
  EXPECT_EQ(m.uart_state(0).ier, 0);
  EXPECT_NE(m.pic_state().imr & 0x10, 0);

  // port 0 polls, so port 1 may receive by interrupt; stopping port 0 leaves port 1 alone
  ASSERT_EQ(configure(1, 7, 0, 8, 1, 0, 1), 0);
  sp_stop_interrupts(d, 0);
  EXPECT_EQ(m.uart_state(1).ier, 0x01);
  EXPECT_EQ(m.pic_state().imr & 0x08, 0);
  EXPECT_EQ(info_word(13), 1);

  // Two vectors are held here although one port receives, and both must come back.
  sp_close(d);
  EXPECT_EQ(m.vector(0x0C), old0);
  EXPECT_EQ(m.vector(0x0B), old1);
}

TEST_F(Serial, BufferSizeOfInterruptMode) {
  // Sizes of 0, below 0 or above 512 fall back to 512, while 100 and 512 are taken as asked. The
  // port is configured again each time without being stopped in between.
  for (auto [asked, size] : {std::pair{0, 512}, {1000, 512}, {100, 100}, {-5, 512}, {512, 512}}) {
    ASSERT_EQ(configure(0, 7, 0, 8, 1, 0, 1, asked), 0);
    EXPECT_EQ(info_word(1), size) << "asked " << asked;
  }
}

TEST_F(Serial, OnlyOnePortReceivesByInterrupt) {
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0, 1), 0);
  // The refused call must not disturb port 0, which the polled read below still finds
  // interrupt-driven.
  EXPECT_EQ(configure(1, 7, 0, 8, 1, 0, 1), kFailed);
  EXPECT_EQ(configure(1, 7, 0, 8, 1, 0, 0), 0) << "polled is still possible";
  EXPECT_EQ(read_byte(0), kRefused) << "port 0 is interrupt-driven";
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0, 0), 0);  // port 0 polled again frees the role
  EXPECT_EQ(configure(1, 7, 0, 8, 1, 0, 1), 0);
}

TEST_F(Serial, InterruptReceiveOverflowReplacesTheOldest) {
  const int far_end = attach(0);
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0, 1, 0), 0);
  std::string bytes;
  // One character more than the ring holds. The period of 251 does not divide 256 or 512, so
  // entries shifted by such a distance would not match by chance.
  for (int i = 0; i < 513; ++i) bytes += char(i % 251);
  send(far_end, bytes);
  // The interrupts are serviced between sending and draining, so that the characters are in the
  // ring before it is read.
  ASSERT_TRUE(m.service_interrupts().ok());
  const auto got = drain();
  ASSERT_EQ(got.size(), 512u);
  EXPECT_EQ(got[0], std::make_pair(1, uint16_t(0x1000))) << "second character, overrun status";
  // Entry i holds byte i + 1, because byte 0 was lost. The cast through uint8_t keeps values above
  // 127 positive where char is signed.
  for (size_t i = 1; i < got.size(); ++i)
    ASSERT_EQ(got[i], std::make_pair(int(uint8_t(bytes[i + 1])), uint16_t(0))) << i;
}

TEST_F(Serial, OverflowMarkMovesWithTheOldestEntry) {
  const int far_end = attach(0);
  // A ring of four entries, so six characters overflow it twice.
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0, 1, 4), 0);
  send(far_end, "abcdef");
  ASSERT_TRUE(m.service_interrupts().ok());
  // e replaced a (b marked), f replaced the marked b (c marked)
  const std::vector<std::pair<int, uint16_t>> want = {{'c', 0x1000}, {'d', 0}, {'e', 0}, {'f', 0}};
  EXPECT_EQ(drain(), want);
  // Once drained, the ring carries no mark over: the next character has status 0.
  send(far_end, "g");
  ASSERT_TRUE(m.service_interrupts().ok());
  EXPECT_EQ(drain(), (std::vector<std::pair<int, uint16_t>>{{'g', 0}}));
}

TEST_F(Serial, LineErrorsAreRemappedIntoTheStatus) {
  const int far_end = attach(0);
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0, 1), 0);
  // The UART's error bits are not simply shifted: overrun 0x02 becomes 0x1000, but parity 0x04
  // becomes 0x0800. The last case sets parity and framing together, 0x0800 + 0x2000 = 0x2800.
  struct Case {
    uint8_t lsr;
    uint16_t status;
  };
  for (const Case& c : {Case{0x02, 0x1000}, Case{0x04, 0x0800}, Case{0x08, 0x2000},
                        Case{0x10, 0x4000}, Case{0x0C, 0x2800}}) {
    // The error is signalled before the character is sent, so that it belongs to that character.
    m.signal_uart_line_error(0, c.lsr);
    send(far_end, "z");
    ASSERT_TRUE(m.service_interrupts().ok());
    EXPECT_EQ(drain(), (std::vector<std::pair<int, uint16_t>>{{'z', c.status}})) << int(c.lsr);
  }
}

TEST_F(Serial, PolledReadStoresTheByteAndItsErrors) {
  const int far_end = attach(1);
  ASSERT_EQ(configure(1, 7, 0, 8, 1, 0x100), 0);
  uint8_t c = 0x55;
  EXPECT_EQ(sp_read_byte(d, 1, c), kRefused) << "nothing came";
  EXPECT_EQ(c, 0x55) << "a refusal leaves the byte alone";
  m.write8(byte, 0x55);  // and so does the driver itself
  EXPECT_EQ(drv.call(SpSlot::read_byte, {1, byte.off, byte.seg}).ax, kRefused) << "nothing came";
  EXPECT_EQ(m.read8(byte), 0x55);
  // OUT2, 0x08, is absent here, unlike in interrupt mode, since this port is polled.
  EXPECT_EQ(m.uart_state(1).mcr, 0x03) << "DTR and the handshake's RTS";

  send(far_end, "K");
  EXPECT_EQ(sp_read_byte(d, 1, c), 0);
  EXPECT_EQ(c, 'K');

  m.signal_uart_line_error(1, 0x04);
  send(far_end, "P");
  EXPECT_EQ(sp_read_byte(d, 1, c), 0x0800);
  EXPECT_EQ(c, 'P');
}

TEST_F(Serial, PolledReadWaitsForDsrWhenAsked) {
  const int far_end = attach(0);
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0x01), 0);
  m.set_uart_modem_lines(0, 0x10);  // CTS only
  // The character is already on its way, so the missing DSR is what holds the read back.
  send(far_end, "D");
  uint8_t c = 0;
  const uint64_t before = m.instructions_executed();
  EXPECT_EQ(sp_read_byte(d, 0, c), kRefused);
  EXPECT_GE(m.instructions_executed() - before, uint64_t(kPollLimit)) << "it polled before giving up";
  EXPECT_EQ(c, 0);
  m.set_uart_modem_lines(0, 0x30);
  // The refused read did not consume the character: it is delivered as soon as DSR is up.
  EXPECT_EQ(sp_read_byte(d, 0, c), 0);
  EXPECT_EQ(c, 'D');
}

TEST_F(Serial, PolledWriteWaitsForTheHandshakeLines) {
  const int far_end = attach(0);
  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0x03), 0);  // wait for DSR and CTS
  m.set_uart_modem_lines(0, 0x20);               // DSR only
  // CTS is missing, so the character is given up, not kept for later: the far end sees just "B"
  // afterwards.
  EXPECT_EQ(sp_write_byte(d, 0, 'A'), kRefused);
  EXPECT_EQ(received(far_end), "");
  EXPECT_EQ(m.uart_state(0).mcr & 0x03, 0x03) << "DTR and RTS raised";
  m.set_uart_modem_lines(0, 0x30);
  EXPECT_EQ(sp_write_byte(d, 0, 'B'), 0);
  EXPECT_EQ(received(far_end), "B");

  ASSERT_EQ(configure(0, 7, 0, 8, 1, 0), 0);  // no handshake: lines do not matter
  m.set_uart_modem_lines(0, 0);
  EXPECT_EQ(sp_write_byte(d, 0, 'C'), 0);
  EXPECT_EQ(received(far_end), "C");
}

TEST_F(Serial, LineStatusWord) {
  const int far_end = attach(0);
  ASSERT_EQ(configure(0, 7, 0, 8, 1), 0);
  m.set_uart_modem_lines(0, 0x30);
  // DSR counts 0x40, CTS 0x20 and the two empty flags together 0x0C. Below, losing DSR leaves
  // 0x2C, the waiting character adds 0x01 and the framing error 0x2000, which makes 0x202D.
  EXPECT_EQ(sp_line_status(d, 0), 0x006C) << "holding register and transmitter empty, CTS, DSR";
  m.set_uart_modem_lines(0, 0x10);
  m.signal_uart_line_error(0, 0x08);
  send(far_end, "x");
  EXPECT_EQ(sp_line_status(d, 0), 0x202D);
  EXPECT_EQ(sp_line_status(d, 2), 0);
}

TEST_F(Serial, PortsNeverConfiguredAreRefused) {
  // Refusal has two forms: the byte calls return kRefused, the line status returns 0. Port numbers
  // out of range are answered like ports that were never configured.
  EXPECT_EQ(read_byte(0), kRefused);
  EXPECT_EQ(sp_write_byte(d, 1, 'x'), kRefused);
  EXPECT_EQ(sp_line_status(d, 0), 0);
  EXPECT_EQ(read_byte(5), kRefused);
  EXPECT_EQ(sp_write_byte(d, -1, 'x'), kRefused);
  sp_stop_interrupts(d, 7);  // does nothing, and does not fail
}

}  // namespace

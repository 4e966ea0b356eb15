/*
 * Checks both halves of the serial settings: command text to SerialMode, and SerialMode to termios
 * bits. The parsing cases go through split_command_line, so they also cover settings that are
 * spread over several words. The refused texts are handed over as a single word.
 */
#include "dos/serial_mode.h"

#include <gtest/gtest.h>

#include "dos/command.h"

namespace dos {
namespace {

// The rows mix upper and lower case, long and short speeds, and blanks around commas. An omitted
// field must keep its default while a later one still counts, as in "1200,,8".
TEST(SerialMode, ParsesDosForms) {
  const struct {
    const char* line;
    int port, baud;
    char parity;
    int data, stop;
  } cases[] = {
      {"MODE COM1:9600,N,8,1,P", 1, 9600, 'N', 8, 1},
      {"mode COM2:2400,n,8,2,p", 2, 2400, 'N', 8, 2},
      {"mode COM1:600 ,e,7,1,-", 1, 600, 'E', 7, 1},  // KTPHOTO's "600 " speed text
      {"MODE com1:96,O,7,1", 1, 9600, 'O', 7, 1},
      {"MODE COM1 19200,S,8,1", 1, 19200, 'S', 8, 1},
      {"MODE COM1: 4800, m, 5, 1.5", 1, 4800, 'M', 5, 2},
      {"MODE COM1:1200", 1, 1200, 'E', 7, 1},  // DOS's defaults
      {"MODE COM1:1200,,8", 1, 1200, 'E', 8, 1},
      {"MODE COM2:110", 2, 110, 'E', 7, 2},     // two stop bits at 110 baud
      {"MODE COM1:11,N,8,1", 1, 110, 'N', 8, 1},
  };
  for (const auto& c : cases) {
    auto words = split_command_line(c.line);
    // parse_serial_mode expects the words after MODE, so the command word itself is dropped.
    words.erase(words.begin());
    const auto m = parse_serial_mode(words);
    ASSERT_TRUE(m) << c.line;
    EXPECT_EQ(m->port, c.port) << c.line;
    EXPECT_EQ(m->baud, c.baud) << c.line;
    EXPECT_EQ(m->parity, c.parity) << c.line;
    EXPECT_EQ(m->data_bits, c.data) << c.line;
    EXPECT_EQ(m->stop_bits, c.stop) << c.line;
  }
}

// One fault per text: "COM" is too short, "COM1" and "COM1:" have an empty speed field, and the
// extra "X" makes six fields.
TEST(SerialMode, RefusesWhatDosRefuses) {
  for (const char* text : {"COM1:9601,N,8,1", "COM3:9600", "LPT1:9600", "COM1:9600,X", "COM1:9600,NN",
                           "COM1:9600,N,9", "COM1:9600,N,4", "COM1:9600,N,8,3", "COM1:9600,N,8,1,Q",
                           "COM1:9600,N,8,1,P,X", "COM1", "COM1:", "COM"}) {
    EXPECT_FALSE(parse_serial_mode({text})) << text;
  }
}

TEST(SerialMode, TermiosFrame) {
  const struct {
    SerialMode mode;
    tcflag_t bits;  // CSIZE, parity and stop bits expected
    speed_t speed;
  } cases[] = {
      {{1, 9600, 'N', 8, 1}, CS8, B9600},
      {{1, 2400, 'E', 7, 1}, CS7 | PARENB, B2400},
      {{1, 600, 'O', 7, 2}, CS7 | PARENB | PARODD | CSTOPB, B600},
      {{1, 19200, 'M', 5, 1}, CS5 | PARENB | PARODD | CMSPAR, B19200},
      {{1, 110, 'S', 6, 2}, CS6 | PARENB | CMSPAR | CSTOPB, B110},
  };
  for (const auto& c : cases) {
    termios t{};
    // Starts from flags that must be gone afterwards; with an all-zero termios a missing clear
    // would pass unnoticed.
    t.c_cflag = CRTSCTS | PARENB | CSTOPB;
    t.c_oflag = OPOST | ONLCR;
    t.c_iflag = ICRNL | IXON;
    t.c_lflag = ECHO | ICANON;
    set_serial_line(t, c.mode);
    // The mask leaves out the other control flags, so an equal result also proves that stale
    // parity and stop bits were removed.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.bits) << c.mode.baud;
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CRTSCTS), CLOCAL | CREAD);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
  }
}

}  // namespace
}  // namespace dos

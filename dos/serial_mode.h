// DOS's MODE settings of a serial port and their termios form.
//
// "COM1:9600,N,8,1,P", "COM1 9600,N,8,1", "COM1:600 ,e,7,1,-" and "COM1:96,e" are all accepted:
// the words after MODE form one list "COMn[:]baud[,parity[,data[,stop[,retry]]]]". Speeds 110 to
// 19200 (or DOS's two-digit short forms 11, 15, 30, 60, 12, 24, 48, 96, 19); parity N, E, O, M, S;
// 5 to 8 data bits; 1, 1.5 or 2 stop bits; retry P, E, B, R, N or "-" (accepted and ignored: a host
// line has no printer retry). Omitted values take DOS's defaults: even parity, 7 data bits, one stop
// bit (two at 110 baud).
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <vector>

namespace dos {

struct SerialMode {
  int port = 1;        // COM1 or COM2
  int baud = 9600;
  char parity = 'E';   // N, E, O, M (mark) or S (space)
  int data_bits = 7;
  int stop_bits = 1;   // 1 or 2 (1.5 is set as 2)
};

// Parses the words that follow MODE; nullopt when DOS would refuse them.
std::optional<SerialMode> parse_serial_mode(const std::vector<std::string>& words);

// Makes `t` a raw line (bytes pass unchanged, no echo, no flow control) with the mode's speed,
// parity and frame.
void set_serial_line(termios& t, const SerialMode& mode);

}  // namespace dos

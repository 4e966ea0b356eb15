/*
 * Turns the words after MODE into a SerialMode, and a SerialMode into termios settings.
 * parse_serial_mode takes the port off the front, then checks up to five comma-separated fields
 * and gives up at the first bad one. set_serial_line changes only the termios it is handed;
 * applying that to a device is left to the caller. Both search kSpeeds, one by text and the other
 * by baud number.
 */
#include "dos/serial_mode.h"

#include <string_view>

#include "dos/command_parts.h"

namespace dos {
namespace {

// The result has at least one part, so f[0] exists even for an empty list; "1200,,8" gives "1200",
// "" and "8".
std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = s.find(',', start);
    parts.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

struct Speed {
  const char* full;
  const char* brief;
  int baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{"110", "11", 110, B110},       {"150", "15", 150, B150},
                             {"300", "30", 300, B300},       {"600", "60", 600, B600},
                             {"1200", "12", 1200, B1200},    {"2400", "24", 2400, B2400},
                             {"4800", "48", 4800, B4800},    {"9600", "96", 9600, B9600},
                             {"19200", "19", 19200, B19200}};

}  // namespace

std::optional<SerialMode> parse_serial_mode(const std::vector<std::string>& words) {
  std::string joined;
  // Joining without a separator drops the blanks between words: "COM1" and "9600" become
  // "COM19600", whose fourth character is still the port.
  for (const std::string& w : words) joined += w;
  const std::string text = detail::upper(joined);  // DOS takes the settings in any case
  SerialMode m;
  if (text.size() < 4 || !text.starts_with("COM") || (text[3] != '1' && text[3] != '2'))
    return std::nullopt;
  m.port = text[3] - '0';
  std::string rest = text.substr(4);
  if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
  const std::vector<std::string> f = split_commas(rest);
  if (f.size() > 5) return std::nullopt;

  const Speed* speed = nullptr;
  for (const Speed& s : kSpeeds)
    if (f[0] == s.full || f[0] == s.brief) speed = &s;
  if (!speed) return std::nullopt;
  m.baud = speed->baud;
  // Set before the stop field is read, so a given value wins: "11" alone means 2 stop bits,
  // "11,N,8,1" means 1.
  m.stop_bits = m.baud == 110 ? 2 : 1;

  if (f.size() > 1 && !f[1].empty()) {
    const char p = f[1][0];
    if (f[1].size() != 1 || std::string_view("NEOMS").find(p) == std::string_view::npos) return std::nullopt;
    m.parity = p;
  }
  if (f.size() > 2 && !f[2].empty()) {
    if (f[2].size() != 1 || f[2][0] < '5' || f[2][0] > '8') return std::nullopt;
    m.data_bits = f[2][0] - '0';
  }
  if (f.size() > 3 && !f[3].empty()) {
    if (f[3] == "1")
      m.stop_bits = 1;
    else if (f[3] == "2" || f[3] == "1.5")
      m.stop_bits = 2;
    else
      return std::nullopt;
  }
  if (f.size() > 4 && !f[4].empty()) {
    if (f[4].size() != 1 || std::string_view("-PEBRN").find(f[4][0]) == std::string_view::npos)
      return std::nullopt;
  }
  return m;
}

void set_serial_line(termios& t, const SerialMode& mode) {
  cfmakeraw(&t);
  // The steps below only add bits, so old frame bits must go first; cfmakeraw leaves CSTOPB and
  // CRTSCTS as they were.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // Other values fall back to 8, which keeps the index into sizes within 0 to 3.
  const int bits = mode.data_bits >= 5 && mode.data_bits <= 8 ? mode.data_bits : 8;
  t.c_cflag |= sizes[bits - 5] | CLOCAL | CREAD;
  switch (mode.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;  // N
  }
  if (mode.stop_bits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(IXON | IXOFF);
  // Stays in force when the baud is not in the table.
  speed_t code = B9600;
  for (const Speed& s : kSpeeds)
    if (s.baud == mode.baud) code = s.code;
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
}

}  // namespace dos

// The interpreter itself: COPY, MODE, and the dispatch to the archivers and outside programs.
#include "dos/command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/command_parts.h"
#include "dos/console.h"
#include "dos/output_file.h"
#include "dos/path.h"
#include "dos/serial_mode.h"

namespace dos {

namespace detail {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

std::string tool_arg(const std::string& host_path) {
  return host_path.starts_with("-") ? "./" + host_path : host_path;
}

std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void report_path_error(const std::string& dos_name, int error) {
  if (error == ENXIO)
    con_err_printf("Invalid drive - %s\n", dos_name.c_str());
  else
    con_err_printf("File not found - %s\n", dos_name.c_str());
}

}  // namespace detail

namespace {

using namespace detail;

// A device write that makes no progress for this long fails, so a port nobody reads cannot hang
// the program.
constexpr int kDeviceTimeoutMs = 30000;

// "/B", "/v": a switch is a slash and one letter, so that a host path such as /tmp/x stays a name.
bool is_switch(const std::string& word) {
  return word.size() == 2 && word[0] == '/' && std::isalpha(static_cast<unsigned char>(word[1]));
}

// The built-in command a name stands for: upper case, without ".EXE" / ".COM".
std::string command_key(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return {};
  std::string key = upper(name);
  if (key.size() > 4 && (key.ends_with(".EXE") || key.ends_with(".COM"))) key.resize(key.size() - 4);
  return key;
}

// ---------------------------------------------------------------------------------------------
// COPY

// LPT1, LPT2, COM1, COM2 with or without the colon, any case: the device's name, else empty.
std::string device_name(const std::string& word) {
  std::string u = upper(word);
  if (u.ends_with(":")) u.pop_back();
  for (const char* dev : {"LPT1", "LPT2", "COM1", "COM2"})
    if (u == dev) return u;
  return {};
}

// Serial and printer lines take bytes as they are: no output processing, no echo, while the
// speed, parity and frame that MODE set stay.
void make_raw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  const tcflag_t frame = t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  cfmakeraw(&t);
  t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB)) | frame | CLOCAL | CREAD;
  tcsetattr(fd, TCSANOW, &t);
}

bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      const int r = poll(&p, 1, kDeviceTimeoutMs);
      if (r > 0 || (r < 0 && errno == EINTR)) continue;
      if (r == 0) errno = ETIMEDOUT;
    }
    return false;
  }
  return true;
}

// Opens the host path behind a device: a regular file is appended to, as paper accumulates in a
// printer; a FIFO or terminal is opened without waiting for the other end.
int open_device(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || S_ISREG(st.st_mode))
    return ::open(host.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  const int fd = ::open(host.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && isatty(fd)) make_raw(fd);
  return fd;
}

int copy_command(const std::vector<std::string>& words) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (is_switch(w)) {
      const char s = static_cast<char>(std::toupper(static_cast<unsigned char>(w[1])));
      if (s != 'B' && s != 'V' && s != 'Y') {
        con_err_printf("Invalid switch - %s\n", w.c_str());
        return kCommandError;
      }
    } else {
      names.push_back(w);
    }
  }
  if (names.empty()) {
    con_err_printf("Required parameter missing\n");
    return kCommandError;
  }
  if (names.size() > 2) {
    con_err_printf("Too many parameters - %s\n", names[2].c_str());
    return kCommandError;
  }
  const HostPath src = resolve_existing(names[0]);
  if (!src || is_directory(src.path)) {
    report_path_error(names[0], src ? ENOENT : src.error);
    return kCommandError;
  }
  const std::string dst_name = names.size() > 1 ? names[1] : ".";
  const std::string device = device_name(dst_name);

  std::string dst_host;
  if (!device.empty()) {
    const std::string var = "ZAVR_" + device;
    const char* mapped = std::getenv(var.c_str());
    if (!mapped || !*mapped) {
      con_err_printf("Device %s is not connected (set %s)\n", device.c_str(), var.c_str());
      return kCommandError;
    }
    dst_host = mapped;
  } else {
    const HostPath existing = resolve_existing(dst_name);
    const HostPath dst = existing && is_directory(existing.path)
                             ? HostPath{join(existing.path, base_name(src.path))}
                             : resolve_create(dst_name);
    if (!dst) {
      report_path_error(dst_name, dst.error);
      return kCommandError;
    }
    dst_host = dst.path;
  }
  // Truncating the source, or appending it to itself, would lose it.
  struct stat a, b;
  if (stat(src.path.c_str(), &a) == 0 && stat(dst_host.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    con_err_printf("File cannot be copied onto itself\n");
    return kCommandError;
  }

  const int in = ::open(src.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    report_path_error(names[0], ENOENT);
    return kCommandError;
  }
  // A file named as the destination is replaced only by a whole copy (a device node so named is
  // written in place); a DOS device is opened as its mapping says.
  OutputFile file = device.empty() ? OutputFile::open_host(dst_host) : OutputFile();
  const int out = device.empty() ? (file ? fileno(file.get()) : -1) : open_device(dst_host);
  if (out < 0) {
    con_err_printf("Cannot open %s: %s\n", device.empty() ? dst_name.c_str() : device.c_str(),
                   device.empty() ? file.why().c_str() : std::strerror(errno));
    ::close(in);
    return kCommandError;
  }
  bool ok = true;
  char buf[16384];
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (!write_all(out, buf, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  int error = errno;
  ::close(in);
  if (device.empty()) {
    // A partly copied file never takes the destination's place.
    if (ok && !file.commit()) {
      ok = false;
      error = file.error();
    }
  } else if (::close(out) != 0 && ok) {
    ok = false;
  }
  if (!ok) {
    if (device.empty()) {
      con_err_printf("Write error - %s: %s\n", dst_name.c_str(), std::strerror(error));
    } else {
      con_err_printf("Write fault error writing device %s: %s\n", device.c_str(), std::strerror(error));
    }
    return kCommandError;
  }
  return kCommandOk;
}

// ---------------------------------------------------------------------------------------------
// MODE COMn:baud[,parity[,data[,stop[,retry]]]]

int mode_command(const std::vector<std::string>& words) {
  if (words.size() < 2) {
    con_err_printf("Required parameter missing\n");
    return kCommandError;
  }
  const std::vector<std::string> args(words.begin() + 1, words.end());
  const auto mode = parse_serial_mode(args);
  if (!mode) {
    std::string text;
    for (const std::string& a : args) text += a;
    con_err_printf("Invalid parameter - %s\n", text.c_str());
    return kCommandError;
  }
  const std::string device = "COM" + std::to_string(mode->port);
  const char* host = std::getenv(("ZAVR_" + device).c_str());
  struct stat st;
  // Nothing to set unless the port stands for a terminal device.
  if (!host || !*host || stat(host, &st) != 0 || !S_ISCHR(st.st_mode)) return kCommandOk;
  const int fd = ::open(host, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    con_err_printf("Cannot open %s: %s\n", device.c_str(), std::strerror(errno));
    return kCommandError;
  }
  int rc = kCommandOk;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    set_serial_line(t, *mode);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
      con_err_printf("Cannot set %s: %s\n", device.c_str(), std::strerror(errno));
      rc = kCommandError;
    }
  }
  ::close(fd);
  return rc;
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !blank(line[j])) ++j;
    if (j > i) words.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

int run_command(const std::vector<std::string>& words) {
  if (words.empty()) return kCommandOk;
  const std::string key = command_key(words[0]);
  if (key == "COPY") return copy_command(words);
  if (key == "MODE") return mode_command(words);
  if (key == "PKZIP") return pkzip_command(words);
  if (key == "PKUNZIP") return pkunzip_command(words);
  if (key == "PKARC") return pkarc_command(words);
  if (key == "PKXARC") return pkxarc_command(words);
  std::vector<std::string> args = words;
  // A program named in DOS form (drive or backslashes) is found through the DOS name rules.
  if (words[0].find_first_of("\\:") != std::string::npos) {
    const HostPath p = resolve_existing(words[0]);
    if (!p) {
      con_err_printf("Bad command or file name - %s\n", words[0].c_str());
      return kCommandNotFound;
    }
    args[0] = p.path.find('/') == std::string::npos ? "./" + p.path : p.path;
  }
  return run_program(args, SpawnOptions{});
}

int run_command_line(std::string_view line) { return run_command(split_command_line(line)); }

}  // namespace dos

#include "dos/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dos/codepage.h"
#include "dos/samefile.h"

namespace dos {

namespace detail {

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

bool is_directory(const std::string& host_path) {
  struct stat st;
  return stat(host_path.empty() ? "." : host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace detail

namespace {

using detail::is_directory;
using detail::join;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// <dir of the executable>/../share/zavr
std::string installation_data_dir() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "share/zavr";
  std::string exe(buf.data(), static_cast<std::size_t>(n));
  const auto slash = exe.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
  return dir + "/../share/zavr";
}

// The entry of `dir` that is `name` ignoring case: the exact spelling when it exists, else the
// first match in byte order. Empty when there is none.
std::string find_entry(const std::string& dir, std::string_view name) {
  struct stat st;
  if (lstat(join(dir, name).c_str(), &st) == 0) return std::string(name);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string_view entry = e->d_name;
    if (same_name_ignoring_case(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  closedir(d);
  return best;
}

// Whether `s` is well-formed UTF-8 (ASCII included).
bool is_utf8(std::string_view s) {
  char32_t c = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = detail::decode_utf8(s, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// A name typed inside a program arrives in code page 866, one from the command line in UTF-8;
// Linux file names are UTF-8, so a component that is not UTF-8 is read as cp866.
std::string host_spelling(std::string_view part) {
  return is_utf8(part) ? std::string(part) : cp866_to_utf8(part);
}

struct ParsedName {
  std::string base;                     // host directory the components start from ("" = cwd)
  std::vector<std::string> components;  // "." dropped
  bool trailing_separator = false;
  int error = 0;
};

ParsedName parse(std::string_view name) {
  ParsedName p;
  if (name.empty()) {
    p.error = EINVAL;
    return p;
  }
  std::string_view rest = name;
  bool rooted_on_drive = false;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    const auto root = drive_root(rest[0]);
    if (!root) {
      p.error = ENXIO;
      return p;
    }
    p.base = *root;
    rooted_on_drive = true;
    rest.remove_prefix(2);
  } else if (rest[0] == '/') {
    p.base = "/";
  } else if (rest[0] == '\\') {
    const auto root = drive_root();
    if (!root) {
      p.error = ENXIO;
      return p;
    }
    p.base = *root;
    rooted_on_drive = true;
  }
  p.trailing_separator = !rest.empty() && is_separator(rest.back());
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    std::size_t j = i;
    while (j < rest.size() && !is_separator(rest[j])) ++j;
    if (j > i) {
      const std::string_view part = rest.substr(i, j - i);
      if (part == ".." && rooted_on_drive) {
        // On a drive, ".." takes the previous component back, and at the drive's root stays there, as
        // on DOS: no name climbs out of its drive's directory.
        if (!p.components.empty()) p.components.pop_back();
      } else if (part != ".") {
        p.components.push_back(host_spelling(part));
      }
    }
    i = j;
  }
  return p;
}

// Walks the first `count` components from the base, matching each ignoring case; each must be a
// directory.
int walk(const ParsedName& p, std::size_t count, std::string& path) {
  path = p.base;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string& part = p.components[k];
    std::string entry = part == ".." ? part : find_entry(path, part);
    if (entry.empty()) return ENOENT;
    path = join(path, entry);
    if (!is_directory(path)) return ENOTDIR;
  }
  return 0;
}

HostPath resolve(std::string_view dos_name, bool create) {
  HostPath r;
  const ParsedName p = parse(dos_name);
  if (p.error) {
    r.error = p.error;
    return r;
  }
  // A bare root, "..", or a name ending in a separator names a directory.
  const bool names_directory =
      p.components.empty() || p.trailing_separator || p.components.back() == "..";
  if (names_directory) {
    r.error = walk(p, p.components.size(), r.path);
    if (r.error == 0 && r.path.empty()) r.path.push_back('.');  // not = ".": GCC 12 warns wrongly (-Wrestrict)
    if (r.error == 0 && create) r.error = EISDIR;
    return r;
  }
  r.error = walk(p, p.components.size() - 1, r.path);
  if (r.error) return r;
  const std::string& last = p.components.back();
  std::string entry = find_entry(r.path, last);
  if (entry.empty()) {
    if (!create) {
      r.error = ENOENT;
      return r;
    }
    entry = last;
  }
  r.path = join(r.path, entry);
  return r;
}

}  // namespace

std::optional<std::string> drive_root(char letter) {
  const char drive = letter == 0 ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (drive < 'A' || drive > 'Z') return std::nullopt;
  const std::string var = std::string("ZAVR_DRIVE_") + drive;
  std::string mapped = env_or_empty(var.c_str());
  if (!mapped.empty()) return mapped;
  if (drive != 'C') return std::nullopt;
  mapped = env_or_empty("ZAVR_ROOT");
  if (!mapped.empty()) return mapped;
  return installation_data_dir();
}

HostPath resolve_existing(std::string_view dos_name) { return resolve(dos_name, false); }

HostPath resolve_create(std::string_view dos_name) { return resolve(dos_name, true); }

std::string describe_error(std::string_view dos_name, int error) {
  if (error == ENXIO) {
    char drive = 'C';
    if (dos_name.size() >= 2 && dos_name[1] == ':')
      drive = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_name[0])));
    return std::string("drive ") + drive + ": is not mapped (set ZAVR_DRIVE_" + drive + ")";
  }
  if (error == EISDIR) return "a directory, not a file";
  if (error == ESPIPE) return "not a regular file (a device or a pipe)";
  if (error == EFBIG) return "larger than such a file can be";
  return std::strerror(error);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    owned_ = other.owned_;
    f_ = other.release();
  }
  return *this;
}

File::~File() { close(); }

std::FILE* File::release() {
  std::FILE* f = f_;
  f_ = nullptr;
  return f;
}

File File::borrow(std::FILE* f) {
  File file(f);
  file.owned_ = false;
  return file;
}

bool File::close() {
  if (!f_) return true;
  const bool ok = owned_ ? std::fclose(f_) == 0 : std::fflush(f_) == 0 && !std::ferror(f_);
  f_ = nullptr;
  return ok;
}

namespace detail {

std::FILE* open_host(const std::string& host_path, const char* mode) {
  if (mode[0] != 'r') return std::fopen(host_path.c_str(), mode);
  // Opened without waiting, so that a FIFO cannot block the program, and refused unless it is a
  // regular file: a program's own files are never directories, pipes or devices.
  const int fd = ::open(host_path.c_str(), (std::strchr(mode, '+') ? O_RDWR : O_RDONLY) |
                                               O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (!S_ISREG(st.st_mode))
    error = ESPIPE;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  std::FILE* f = error ? nullptr : fdopen(fd, mode);
  if (f) note_run_file(host_path, FileId{st.st_dev, st.st_ino});
  if (!f) {
    if (!error) error = errno;
    ::close(fd);
    errno = error;
  }
  return f;
}

}  // namespace detail

std::FILE* fopen_dos(std::string_view dos_name, const char* mode) {
  const bool existing = mode[0] == 'r';
  const HostPath p = existing ? resolve_existing(dos_name) : resolve_create(dos_name);
  if (!p) {
    errno = p.error;
    return nullptr;
  }
  return detail::open_host(p.path, mode);
}

File open_file(std::string_view dos_name, const char* mode) { return File(fopen_dos(dos_name, mode)); }

std::optional<std::string> read_file(std::string_view dos_name, std::size_t max_bytes) {
  File file = open_file(dos_name, "rb");
  if (!file) return std::nullopt;
  struct stat st;
  if (fstat(fileno(file.get()), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    errno = EFBIG;
    return std::nullopt;
  }
  std::string bytes;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    if (n > max_bytes - bytes.size()) {  // grew while being read
      errno = EFBIG;
      return std::nullopt;
    }
    bytes.append(chunk, n);
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

}  // namespace dos

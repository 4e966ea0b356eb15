// DOS file names on a Linux file system.
//
// A DOS name may carry a drive letter and backslashes ("C:\ZAVR\EXE4\VFONT.FTN", "\ZAVRDRV.SYS",
// "..\X.PLT", "board.plt"); "/" separates components as well. Every component is looked up
// case-insensitively (ASCII letters), so a typed BOARD.PLT opens board.plt. A file that is created
// keeps the spelling of an existing file that matches case-insensitively, else the name as given.
//
//   "\NAME"      relative to the root of the current drive (C:)
//   "X:\NAME"    relative to the root of drive X; "X:NAME" likewise (each drive's current
//                directory is its root)
//   "NAME"       relative to the process's current directory
//   "/abs/name"  an absolute host path (names typed on a Linux command line)
//
// Drive roots: env ZAVR_DRIVE_<letter> (e.g. ZAVR_DRIVE_D=/mnt/d); C: defaults to the system root,
// which is env ZAVR_ROOT, else the installation's data directory <dir of the executable>/../share/zavr.
// A drive without a mapping is an error (errno ENXIO).
//
// A component that is UTF-8 (a name from the command line) is used as it stands; one that is not
// (a name typed inside a program, in code page 866) is converted to UTF-8, the spelling of Linux
// file names. Case is ignored for ASCII letters only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The host directory that is the root of drive `letter` ('A'..'Z', any case; 0 = the current
// drive C:). Empty when the drive is not mapped.
std::optional<std::string> drive_root(char letter = 0);

// Result of resolving a DOS name: the host path, or an errno value describing the failure.
struct HostPath {
  std::string path;  // valid when error == 0
  int error = 0;     // ENOENT, ENOTDIR, ENXIO (unmapped drive), EINVAL (empty name), ...
  explicit operator bool() const { return error == 0; }
};

// The host path of an existing file or directory.
HostPath resolve_existing(std::string_view dos_name);

// The host path at which to create (or replace) a file: every directory component must exist;
// the last component takes the spelling of an existing case-insensitive match, else stays as given.
HostPath resolve_create(std::string_view dos_name);

// A short English description of a resolution failure for messages ("drive Q: is not mapped").
std::string describe_error(std::string_view dos_name, int error);

// An owned C stream; closes on destruction.
class File {
 public:
  File() = default;
  explicit File(std::FILE* f) : f_(f) {}
  File(File&& other) noexcept : owned_(other.owned_), f_(other.release()) {}
  // A stream its owner closes (an output_file.h output): close() only flushes it.
  static File borrow(std::FILE* f);
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  std::FILE* get() const { return f_; }
  explicit operator bool() const { return f_ != nullptr; }
  std::FILE* release();
  // Closes now; false when the close (the final flush) failed, errno kept.
  bool close();

 private:
  bool owned_ = true;
  std::FILE* f_ = nullptr;
};

// fopen of a DOS name. Modes as for fopen; a mode starting with 'r' resolves an existing file,
// 'w' and 'a' resolve for creation ("r+" an existing one). A file opened for reading must be a
// regular file (errno EISDIR for a directory, ESPIPE for a device or pipe; a FIFO is never waited
// for); files opened for writing may be devices (a tape written to a port). Always binary on Linux; for text files
// with CR LF line ends use textfile.h. On failure the File is empty and errno says why.
File open_file(std::string_view dos_name, const char* mode);

// The same for C-style callers: a plain FILE* (nullptr with errno set) that the caller fcloses.
std::FILE* fopen_dos(std::string_view dos_name, const char* mode);

// The largest file a program reads whole as its own: a driver image (an MZ load module is at most
// 1 MB). Configuration, slide, font and table files are far smaller and each reader gives its own
// limit, so that a link to /dev/zero or a huge file is refused instead of filling the memory.
inline constexpr std::size_t kOwnFileLimit = std::size_t{1} << 20;

// The whole file with that DOS name, as bytes; nullopt when it cannot be opened or read (errno says
// why: ENOENT when it does not exist, EFBIG when it holds more than max_bytes).
std::optional<std::string> read_file(std::string_view dos_name, std::size_t max_bytes);

// The largest \ZAVRDRV.SYS: a few dozen lines of at most 159 characters, with ample room.
inline constexpr std::size_t kDriverSystemFileLimit = 64 * 1024;

namespace detail {

// Host-path pieces the command interpreter shares.
// `dir` + "/" + `name`, without a doubled "/"; an empty `dir` gives `name`.
std::string join(const std::string& dir, std::string_view name);
// Whether `host_path` is an existing directory ("" is the current one).
bool is_directory(const std::string& host_path);
// fopen of a host path with fopen_dos's rules for reading.
std::FILE* open_host(const std::string& host_path, const char* mode);

}  // namespace detail

}  // namespace dos

// Output files that replace the old file only when they are whole.
//
// A regular file (or a name that reaches none yet) is written to a new temporary in the same
// directory, ".NAME.zavr-PID-XXXXXX", created exclusively with the old file's permissions (0666
// less the umask for a new one). commit() flushes it, syncs it to the disk and renames it over the
// name; until then the old file stays exactly as it was, so a run that fails, is abandoned or is
// killed never leaves a mix. A name that is a symbolic link replaces the file the link reaches.
// A device, FIFO or socket (a printer port, /dev/null, a serial line) is written directly: never
// truncated, renamed or removed. A FIFO that no process reads is refused at once.
//
// An output that is a file this run has read, or its own log (samefile.h), is refused before
// anything is created, and again at commit. Opening an output removes the temporaries and scratch
// folders that runs no longer alive left in its directory.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "dos/samefile.h"

namespace dos {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { abandon(); }

  // Opens the output named by a DOS name (path.h rules). Check is_open(); why() says what failed.
  static OutputFile open(std::string_view dos_name);
  // The same for a host path, for the Linux-side tools.
  static OutputFile open_host(const std::string& host_path);
  // An output that replaces, on purpose, a file this run has read (a configuration saved after it
  // was edited).
  static OutputFile rewrite(std::string_view dos_name);
  // An output that adds to a file this run reads: the temporary starts as a copy of the old file
  // (without a Ctrl-Z end mark) and writes go to its end.
  static OutputFile update(std::string_view dos_name);

  bool is_open() const { return file_ != nullptr; }
  explicit operator bool() const { return is_open(); }
  std::FILE* get() const { return file_; }
  // Whether the output is written in place (a device, FIFO or socket).
  bool direct() const { return direct_; }
  // The host path the output replaces.
  const std::string& path() const { return final_; }
  // The host path being written: the temporary, or the device itself. Another program may write the
  // output there (a post-filter) before commit().
  const std::string& written_path() const { return direct_ ? final_ : temporary_; }

  // Makes what was written the file under its name. False when it could not be written whole; the
  // old file is then unchanged and why() says what failed.
  bool commit();
  // Drops what was written: the temporary is removed (a device is only closed).
  void abandon();

  int error() const { return error_; }  // errno value of the failure
  // A short English reason for messages ("No space left on device", "no process reads it").
  std::string why() const;
  // ": " and the reason when the output was refused by the rules above (a FIFO nobody reads, a file
  // of the run), else empty: programs add it to their own "cannot open" message.
  std::string own_refusal() const { return why_.empty() ? std::string() : ": " + why_; }

 private:
  static OutputFile fail(int error, std::string why = {});
  static OutputFile open_own(const std::string& host_path);
  bool fail_commit(int error);

  std::FILE* file_ = nullptr;
  std::string final_;     // the name replaced
  std::string temporary_; // empty when written directly
  bool direct_ = false;
  std::optional<FileId> updated_;  // the run file an update may replace
  int error_ = 0;
  std::string why_;       // set when errno's text would not say it
};

// The directory entry name of a temporary or scratch folder beside `base` for this process
// (".base.zavr-PID-XXXXXX", with `base` shortened to keep within the longest file name); the
// X's are for mkstemp/mkdtemp.
std::string temporary_template(std::string_view base);
// Removes the temporaries and scratch folders that runs no longer alive left in a host directory.
void remove_stale_temporaries(const std::string& host_dir);

}  // namespace dos

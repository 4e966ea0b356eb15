// A program's report log (KTPHOTO.LOG, KTSERV.LOG, KTSORT.LOG, KTARC.LOG): a cp866 text file with
// CR LF line ends, created anew when opened. The program flushes it before every key wait and every
// message that sends the user to it, so the file never stops mid-line while the screen points at it.
// A write that fails is remembered: the program reports it and ends with status 1 instead of losing
// its messages silently.
// One run at a time holds a log (an advisory lock): a second run in the same directory is refused
// instead of mixing its lines into the first one's. The old log is emptied only once the lock is held
// and the log is known to be none of the run's other files.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/samefile.h"
#include "dos/textfile.h"

namespace dos {

class ReportLog {
 public:
  // Creates (empties) the DOS-named file; false when it cannot be created (errno kept), when another
  // run holds it (EWOULDBLOCK), or when it is a file this run has read or one of `run_files` (DOS
  // names the run is still to read or write; EBUSY).
  bool open(std::string_view dos_name, const std::vector<std::string>& run_files = {});
  bool is_open() const { return file_.is_open(); }
  // ": " and the reason when open refused the log by the rules above (": another run is using it"),
  // else empty: programs add it to their own "cannot open" message.
  std::string own_refusal() const;

  void write(std::string_view cp866);
  // A message as one line: `cp866` and a line end, unless it ends in one already.
  void write_line(std::string_view cp866);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Pushes what is buffered to the file; false when that (or an earlier write) failed.
  bool flush();
  // Whether anything has been written since open.
  bool holds_something() const { return written_; }
  // Whether a write or flush has failed since open.
  bool failed() const { return failed_; }
  // Flushes and closes; false when anything failed.
  bool close();
  // Prints on the console what was written since open (its first kEchoBytes, then a line naming the
  // log): a program whose log holds only its messages shows them at a failed end, after its screen.
  void echo_to_console(std::string_view dos_name) const;
  static constexpr std::size_t kEchoBytes = 4000;

 private:
  File stream_;    // holds the lock while the log is open
  TextFile file_;  // writes through stream_
  int error_ = 0;  // why open failed
  std::optional<FileId> id_;  // noted as a file of the run while open
  std::string echo_;  // the start of what was written, for echo_to_console
  bool echo_cut_ = false;
  bool written_ = false;
  bool failed_ = false;
};

}  // namespace dos

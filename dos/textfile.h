// Text files as DOS programs read and write them.
//
// Content is cp866 bytes. Writing turns every "\n" into CR LF. Reading turns CR LF and a lone LF
// into "\n" (a lone CR stays), and a Ctrl-Z byte (0x1A) ends the file as DOS's text mode does.
// Appending removes one Ctrl-Z end mark at the end of the file first, so new lines take its place.
// Positions (tell/seek) are byte offsets in the file, so a remembered line start can be sought.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "dos/path.h"

namespace dos {

enum class TextMode {
  read,         // existing file
  write,        // created anew (an existing file is replaced)
  append,       // created when missing; writes go to the end
  read_append,  // like append, and readable from any position
};

enum class LineStatus {
  ok,        // a line was read; its "\n" (or the end of the file) was consumed
  end,       // nothing left to read
  too_long,  // the line holds the first max_chars characters; the rest is still unread
  error,     // a read error (errno kept)
};

class TextFile {
 public:
  TextFile() = default;
  // Opens a DOS name (path.h rules). Check is_open(); on failure errno says why.
  static TextFile open(std::string_view dos_name, TextMode mode);
  // Text through a stream already open (an output_file.h output, a report log).
  static TextFile over(File f) { return TextFile(std::move(f)); }

  bool is_open() const { return static_cast<bool>(file_); }
  explicit operator bool() const { return is_open(); }

  // Next character with line ends translated, or EOF at the end (or at a Ctrl-Z).
  int get_char();
  // Reads one line into `line` (without its "\n"). A line longer than max_chars stops after
  // max_chars characters with too_long; the caller then reads the rest as a new line or
  // calls skip_line().
  LineStatus read_line(std::string& line, std::size_t max_chars);
  // Consumes the rest of the current line including its "\n".
  void skip_line();

  // Write cp866 text; "\n" becomes CR LF. False when the write failed (errno kept).
  bool write(std::string_view cp866);
  int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int vprintf(const char* format, std::va_list args);

  long tell();
  bool seek(long offset);
  // Pushes buffered writes to the file; false when that or an earlier write failed.
  bool flush();
  // Flushes and closes; false when any write or the close failed. The destructor closes too.
  bool close();

 private:
  enum class Op { none, read, write };
  explicit TextFile(File f) : file_(std::move(f)) {}
  // A C stream needs a seek between reading and writing.
  void switch_to(Op op);

  File file_;
  int pending_ = -1;      // a character read ahead by read_line, or -1
  Op last_op_ = Op::none;
  bool at_end_ = false;   // a Ctrl-Z was read
  bool failed_ = false;   // a write failed
};

}  // namespace dos

/*
 * Translates between cp866 text with "\n" line ends and DOS files with CR LF, over one C stream
 * opened in binary mode. Reading goes through get_char, on which read_line and skip_line are
 * built; output goes through write, which printf and vprintf share. The two sides meet in
 * switch_to, which puts a seek between them. pending_ and at_end_ hold reading state until seek
 * resets them, while failed_ stays set once a write or flush fails.
 */
#include "dos/textfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/format.h"

namespace dos {
namespace {

constexpr int kCtrlZ = 0x1A;

// Drops one Ctrl-Z end mark at the very end of an existing file.
bool drop_end_mark(const std::string& path) {
  struct stat st;
  // Nothing to drop counts as success, so a missing file can still be created by the append that
  // follows.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return true;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool marked = std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) == kCtrlZ;
  std::fclose(f);
  return !marked || truncate(path.c_str(), st.st_size - 1) == 0;
}

}  // namespace

TextFile TextFile::open(std::string_view dos_name, TextMode mode) {
  const HostPath p = mode == TextMode::read ? resolve_existing(dos_name) : resolve_create(dos_name);
  if (!p) {
    errno = p.error;
    return TextFile();
  }
  const char* fmode = "rb";
  switch (mode) {
    case TextMode::read: fmode = "rb"; break;
    case TextMode::write: fmode = "wb"; break;
    case TextMode::append: fmode = "ab"; break;
    case TextMode::read_append: fmode = "a+b"; break;
  }
  // Must come before the stream is opened: append writes go to the end of the file, behind the
  // mark.
  if ((mode == TextMode::append || mode == TextMode::read_append) && !drop_end_mark(p.path))
    return TextFile();
  return TextFile(File(detail::open_host(p.path, fmode)));
}

void TextFile::switch_to(Op op) {
  if (last_op_ != op && last_op_ != Op::none) std::fseek(file_.get(), 0, SEEK_CUR);
  last_op_ = op;
}

int TextFile::get_char() {
  if (!file_ || at_end_) return EOF;
  if (pending_ >= 0) return std::exchange(pending_, -1);
  switch_to(Op::read);
  std::FILE* f = file_.get();
  const int c = std::getc(f);
  // Later calls return EOF as well until seek clears at_end_, even if more bytes follow.
  if (c == kCtrlZ) {
    at_end_ = true;
    return EOF;
  }
  if (c != '\r') return c;
  const int next = std::getc(f);
  if (next == '\n') return '\n';
  // The byte after a lone CR goes back and is examined afresh, so CR CR LF reads as '\r' and then
  // '\n'.
  if (next != EOF) std::ungetc(next, f);
  return '\r';
}

LineStatus TextFile::read_line(std::string& line, std::size_t max_chars) {
  line.clear();
  bool any = false;
  for (;;) {
    const int c = get_char();
    if (c == EOF) {
      if (file_ && std::ferror(file_.get())) return LineStatus::error;
      // A last line without a line end is still ok; the next call returns end.
      return any ? LineStatus::ok : LineStatus::end;
    }
    any = true;
    if (c == '\n') return LineStatus::ok;
    // Tested after '\n', so a line of exactly max_chars is not too long.
    if (line.size() == max_chars) {
      pending_ = c;
      return LineStatus::too_long;
    }
    line += static_cast<char>(c);
  }
}

void TextFile::skip_line() {
  for (int c = get_char(); c != EOF && c != '\n'; c = get_char()) {
  }
}

bool TextFile::write(std::string_view cp866) {
  if (!file_) {
    errno = EBADF;
    return false;
  }
  switch_to(Op::write);
  std::FILE* f = file_.get();
  std::size_t start = 0;
  // Text ending in "\n" brings start up to size(); that last round writes nothing and leaves.
  while (start <= cp866.size()) {
    const std::size_t nl = cp866.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? cp866.size() : nl;
    if (end > start && std::fwrite(cp866.data() + start, 1, end - start, f) != end - start) failed_ = true;
    if (nl == std::string_view::npos) break;
    if (std::fwrite("\r\n", 1, 2, f) != 2) failed_ = true;
    start = nl + 1;
  }
  return !failed_;
}

int TextFile::vprintf(const char* format, std::va_list args) {
  std::string text;
  if (!vformat(text, format, args) || !write(text)) return -1;
  return static_cast<int>(text.size());
}

int TextFile::printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = vprintf(format, args);
  va_end(args);
  return n;
}

long TextFile::tell() {
  if (!file_) return -1;
  const long pos = std::ftell(file_.get());
  // The character in pending_ has left the stream but not reached the caller: reading "abcdefgh"
  // with a limit of 3 puts the stream at 4, and tell gives 3.
  return pos < 0 || pending_ < 0 ? pos : pos - 1;
}

bool TextFile::seek(long offset) {
  if (!file_ || std::fseek(file_.get(), offset, SEEK_SET) != 0) return false;
  pending_ = -1;
  at_end_ = false;
  // The seek just made already separates reading from writing.
  last_op_ = Op::none;
  return true;
}

bool TextFile::flush() {
  if (!file_) return false;
  if (std::fflush(file_.get()) != 0) failed_ = true;
  return !failed_;
}

bool TextFile::close() {
  if (!file_) return !failed_;
  const bool closed = file_.close();
  return closed && !failed_;
}

}  // namespace dos

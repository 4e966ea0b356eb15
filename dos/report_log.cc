/*
 * Keeps a program's report log in a file and holds its opening bytes in memory for the console.
 * Opening resolves the DOS name, then locks, checks and empties the file through one descriptor,
 * so the file checked is the file written. Text then passes through write(), which also fills the
 * echo and records failures that stay set until the next open.
 */
#include "dos/report_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "dos/console.h"
#include "dos/format.h"
#include "dos/samefile.h"

namespace dos {

namespace {

// Opens the log without emptying it, locks it, checks it is none of the run's files, and only then
// empties it. 0 or the errno value of the refusal.
int open_locked(std::string_view dos_name, const std::vector<std::string>& run_files, File& stream,
                std::optional<FileId>& noted) {
  const HostPath p = resolve_create(dos_name);
  if (!p) return p.error;
  // No O_TRUNC here: a log that turns out to be locked or an input must keep its content.
  // O_NONBLOCK makes a FIFO without a reader fail with ENXIO instead of waiting.
  const int fd = ::open(p.path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat st {};
  int error = fstat(fd, &st) != 0 ? errno : 0;
  const FileId id{st.st_dev, st.st_ino};
  if (!error && S_ISDIR(st.st_mode)) error = EISDIR;
  if (!error && S_ISREG(st.st_mode)) {
    // The file exists by now, so a name in run_files that reaches a log just created matches too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
      error = errno;
    else if (is_run_file(id) ||
             std::any_of(run_files.begin(), run_files.end(), [&](const std::string& f) { return file_id(f) == id; }))
      error = EBUSY;
    else if (ftruncate(fd, 0) != 0)
      error = errno;
  }
  // Later writes must wait on a slow pipe or device rather than fail with EAGAIN.
  if (!error && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
  std::FILE* f = error ? nullptr : fdopen(fd, "wb");
  if (!f) {
    if (!error) error = errno;
    ::close(fd);
    return error;
  }
  if (S_ISREG(st.st_mode)) {
    note_run_file(p.path, id);
    noted = id;
  }
  stream = File(f);
  return 0;
}

}  // namespace

bool ReportLog::open(std::string_view dos_name, const std::vector<std::string>& run_files) {
  // Must come first: reopening the same log would otherwise meet its own lock or its own noted
  // identity.
  close();
  written_ = false;
  failed_ = false;
  echo_.clear();
  echo_cut_ = false;
  error_ = open_locked(dos_name, run_files, stream_, id_);
  if (error_ == 0) file_ = TextFile::over(File::borrow(stream_.get()));
  errno = error_;
  return error_ == 0;
}

std::string ReportLog::own_refusal() const {
  switch (error_) {
    case EWOULDBLOCK: return ": another run is using it";
    case EBUSY: return ": it is one of the files of this run";
    case ENXIO: return ": no process reads it";
    default: return {};
  }
}

void ReportLog::write(std::string_view cp866) {
  if (!file_.is_open() || cp866.empty()) return;
  written_ = true;
  if (!file_.write(cp866)) failed_ = true;
  // echo_ never exceeds kEchoBytes, so this cannot wrap. With 17 bytes held, a 4000-byte text adds
  // 3983 and sets echo_cut_.
  const std::size_t room = kEchoBytes - echo_.size();
  echo_.append(cp866.substr(0, room));
  if (cp866.size() > room) echo_cut_ = true;
}

void ReportLog::echo_to_console(std::string_view dos_name) const {
  if (echo_.empty()) return;
  con_write(echo_);
  if (!echo_.ends_with('\n')) con_write("\n");
  if (echo_cut_) con_printf("(more in %.*s)\n", static_cast<int>(dos_name.size()), dos_name.data());
}

void ReportLog::write_line(std::string_view cp866) {
  write(cp866);
  if (!cp866.ends_with('\n')) write("\n");
}

void ReportLog::printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text;
  const bool ok = vformat(text, format, args);
  va_end(args);
  if (ok) write(text);
}

bool ReportLog::flush() {
  if (!file_.is_open()) return !failed_;
  if (!file_.flush()) failed_ = true;
  return !failed_;
}

bool ReportLog::close() {
  // file_ only borrows the stream, so it flushes first; closing stream_ then ends the lock.
  if (file_.is_open() && !file_.close()) failed_ = true;
  if (stream_ && !stream_.close()) failed_ = true;
  if (id_) forget_run_file(*std::exchange(id_, std::nullopt));
  return !failed_;
}

}  // namespace dos

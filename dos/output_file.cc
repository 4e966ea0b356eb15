/*
 * Writes an output file under a temporary name beside its target and renames it over the target at
 * commit(), so the old contents stay readable until the new ones are complete. The opening calls
 * end in open_host(), which writes straight to an existing target that is no regular file, such as
 * a device or a FIFO. Files registered as belonging to the run are refused at opening and again at
 * commit, except the one being rewritten or updated. A failed commit or abandon() drops the
 * temporary and leaves the target alone.
 */
#include "dos/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "dos/path.h"
#include "dos/samefile.h"

namespace dos {
namespace {

constexpr std::string_view kMark = ".zavr-";
constexpr std::size_t kRandomChars = 6;

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process that made a temporary or scratch folder, from its name; 0 when the name is not one.
pid_t maker_of(std::string_view name) {
  // For ".a.txt.zavr-123-AbCdEf" the rest is "123-AbCdEf": the dash is at 3, six characters follow
  // it, and the result is 123. Searching from the end keeps a base name that itself contains the
  // mark from confusing the split.
  const std::size_t mark = name.rfind(kMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos) return 0;
  std::string_view rest = name.substr(mark + kMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != kRandomChars) return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dash)) {
    // The bound is tested before multiplying, so the largest result is 999999999, which fits a
    // 32-bit pid_t.
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Signal 0 only asks whether the process exists. EPERM means it does, under another user, so only
// ESRCH counts as gone.
bool alive(pid_t pid) { return pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH; }

// The mask can only be read by setting it, hence the second call that puts it back. A mask of 022
// gives 0644.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Copies an existing file into `out`, without a Ctrl-Z end mark at its end.
bool copy_without_end_mark(const std::string& from, std::FILE* out) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  // A missing file counts as an empty one, so updating a file that does not exist yet starts a new
  // one.
  if (!in) return errno == ENOENT;
  std::string bytes;
  char buffer[8192];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  const bool ok = !std::ferror(in);
  std::fclose(in);
  if (!bytes.empty() && bytes.back() == 0x1A) bytes.pop_back();
  return ok && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

}  // namespace

// The base is cut so that the whole name fits NAME_MAX. With NAME_MAX 255 and pid 1234 the tail
// takes 17 characters, leaving 237 for the base after the dot. The layout must stay in step with
// maker_of(), which reads the pid back.
std::string temporary_template(std::string_view base) {
  const std::string tail = std::string(kMark) + std::to_string(getpid()) + "-" + std::string(kRandomChars, 'X');
  const std::size_t room = NAME_MAX - 1 - tail.size();
  std::string name = ".";  // appended piece by piece: GCC 12 warns falsely (-Wrestrict) of a chain of +
  name.append(base.substr(0, room)).append(tail);
  return name;
}

void remove_stale_temporaries(const std::string& host_dir) {
  DIR* dir = opendir(host_dir.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const pid_t pid = maker_of(e->d_name);
    // This process counts as alive, so its own outputs still being written are kept.
    if (pid == 0 || alive(pid)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(host_dir) / e->d_name, ignored);
  }
  closedir(dir);
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // Whatever this object was still writing is dropped uncommitted before it takes over the
    // other's file.
    abandon();
    file_ = std::exchange(other.file_, nullptr);
    final_ = std::move(other.final_);
    temporary_ = std::move(other.temporary_);
    direct_ = other.direct_;
    updated_ = other.updated_;
    error_ = other.error_;
    why_ = std::move(other.why_);
  }
  return *this;
}

// The result holds no open file. The error is kept in the object and also left in errno for
// callers that look there.
OutputFile OutputFile::fail(int error, std::string why) {
  OutputFile out;
  out.error_ = error;
  out.why_ = std::move(why);
  errno = error;
  return out;
}

std::string OutputFile::why() const { return !why_.empty() ? why_ : std::strerror(error_); }

OutputFile OutputFile::open(std::string_view dos_name) {
  const HostPath p = resolve_create(dos_name);
  if (!p) return fail(p.error);
  return open_host(p.path);
}

OutputFile OutputFile::open_host(const std::string& host_path) {
  if (host_path.empty()) return fail(EINVAL);
  OutputFile out;
  struct stat st {};
  const bool exists = stat(host_path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // Without waiting: a FIFO that nobody reads is refused now instead of holding the run.
    const int fd = ::open(host_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENXIO ? fail(ENXIO, "no process reads it") : fail(errno);
    // Non-blocking mode was for the opening alone; with it left on, a write to a full pipe would
    // fail instead of waiting for the reader.
    std::FILE* f = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
      const int error = errno;
      ::close(fd);
      return fail(error);
    }
    out.file_ = f;
    out.final_ = host_path;
    out.direct_ = true;
    return out;
  }
  if (exists && is_run_file(FileId{st.st_dev, st.st_ino})) return fail(EBUSY, "it is one of the files of this run");
  // A file its owner made read-only stays so, as writing it in place would have been refused.
  if (exists && access(host_path.c_str(), W_OK) != 0) return fail(errno);
  // Through a symbolic link the file it reaches is replaced, in its own directory.
  std::string target = host_path;
  if (exists) {
    if (char* real = realpath(host_path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const std::string dir = directory_of(target);
  remove_stale_temporaries(dir);
  // The temporary shares the target's directory because rename() cannot cross file systems. For
  // the root the directory part is empty, which avoids a double slash.
  std::string temporary = (dir == "/" ? "" : dir) + "/" + temporary_template(base_of(target));
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(errno);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  int error = 0;
  // mkstemp() creates the file as 0600, so the replaced file's permissions, or the usual ones for
  // a new file, are set here.
  if (fchmod(fd, exists ? st.st_mode & 07777 : new_file_mode()) != 0) error = errno;
  // An ordinary user may not give a file away; EPERM is accepted and the new file then belongs to
  // whoever runs the program.
  if (exists && !error && fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) error = errno;
  std::FILE* f = error ? nullptr : fdopen(fd, "wb");
  if (!f) {
    if (!error) error = errno;
    ::close(fd);
    // `out` does not hold the temporary yet, so its abandon() could not remove it.
    unlink(temporary.c_str());
    return fail(error);
  }
  out.file_ = f;
  out.final_ = target;
  out.temporary_ = temporary;
  return out;
}

// The file the run reads may be replaced by this output only.
OutputFile OutputFile::open_own(const std::string& host_path) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return open_host(host_path);
  const FileId id{st.st_dev, st.st_ino};
  const bool noted = is_run_file(id);
  // Lifts the refusal in open_host() for this one call; the note is put back afterwards even when
  // the opening failed.
  forget_run_file(id);
  OutputFile out = open_host(host_path);
  if (noted) note_run_file(host_path, id);
  // Lets commit() recognise the file it is allowed to replace.
  out.updated_ = id;
  return out;
}

OutputFile OutputFile::rewrite(std::string_view dos_name) {
  const HostPath p = resolve_create(dos_name);
  if (!p) return fail(p.error);
  return open_own(p.path);
}

OutputFile OutputFile::update(std::string_view dos_name) {
  const HostPath p = resolve_create(dos_name);
  if (!p) return fail(p.error);
  OutputFile out = open_own(p.path);
  // The old contents go in first, so what the caller writes lands after them. final_ still names
  // the old file, since nothing is renamed before commit().
  if (out && !out.direct_ && !copy_without_end_mark(out.final_, out.file_)) {
    // Saved first, because closing and unlinking in abandon() may change errno.
    const int error = errno;
    out.abandon();
    return fail(error);
  }
  return out;
}

bool OutputFile::fail_commit(int error) {
  abandon();
  error_ = error;
  errno = error;
  return false;
}

bool OutputFile::commit() {
  if (!file_) return false;
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  // A write that failed earlier shows in ferror() while errno may be 0 by now; EIO then stands in
  // for it.
  if (!written) return fail_commit(errno ? errno : EIO);
  if (direct_) {
    // The pointer is cleared before closing, so that abandon() cannot close the stream a second
    // time.
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    if (!closed) return fail_commit(errno);
    return true;
  }
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (fsync(fileno(file_)) != 0) return fail_commit(errno);
  // An input read after the output was opened may have been this very name.
  struct stat st {};
  if (stat(final_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && FileId{st.st_dev, st.st_ino} != updated_ &&
      is_run_file(FileId{st.st_dev, st.st_ino})) {
    const bool refused = fail_commit(EBUSY);
    why_ = "it is one of the files of this run";
    return refused;
  }
  // Taken while the stream is still open; the rename keeps the same inode, so the id holds for the
  // final name.
  const std::optional<FileId> written_id = file_id(file_);
  if (std::fclose(std::exchange(file_, nullptr)) != 0) return fail_commit(errno);
  if (rename(temporary_.c_str(), final_.c_str()) != 0) return fail_commit(errno);
  temporary_.clear();
  // An updated file stays a file of the run.
  if (updated_ && written_id) note_run_file(final_, *written_id);
  // The new name made lasting too, so that a crash cannot bring the old file back.
  const int dir = ::open(directory_of(final_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so a failure to open or sync the directory does not
  // fail the commit.
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

// Can be called repeatedly, as both members are emptied on the way. A direct output has no
// temporary: it is only closed, and what it already received stays written.
void OutputFile::abandon() {
  if (file_) std::fclose(std::exchange(file_, nullptr));
  if (!temporary_.empty()) unlink(std::exchange(temporary_, {}).c_str());
}

}  // namespace dos

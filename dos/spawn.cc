// Outside programs: started without a shell, waited for, their output passed on.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/codepage.h"
#include "dos/command.h"
#include "dos/command_parts.h"
#include "dos/console.h"

extern char** environ;

namespace dos {
namespace {

// Passes captured UTF-8 output to the console in cp866, holding back a sequence cut by a read.
class OutputForwarder {
 public:
  explicit OutputForwarder(ConStream stream) : stream_(stream) {}
  // Converts only whole sequences and keeps at most three bytes in carry_ for the next call.
  void feed(const char* data, std::size_t n) {
    carry_.append(data, n);
    std::size_t complete = carry_.size();
    // Back up over a trailing sequence whose continuation bytes have not arrived yet.
    for (std::size_t k = 1; k <= 3 && k <= carry_.size(); ++k) {
      const auto b = static_cast<unsigned char>(carry_[carry_.size() - k]);
      if ((b & 0xC0) == 0x80) continue;
      // The lead byte gives the sequence's length. With E2 82 at the end, k is 2 and need is 3, so
      // both bytes wait; once the third arrives, nothing is held back.
      const std::size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
      if (need > k) complete = carry_.size() - k;
      break;
    }
    con_write(stream_, utf8_to_cp866(std::string_view(carry_).substr(0, complete)));
    carry_.erase(0, complete);
  }
  // No more bytes will come, so an unfinished sequence is converted as it stands.
  void finish() {
    con_write(stream_, utf8_to_cp866(carry_));
    carry_.clear();
  }

 private:
  ConStream stream_;
  std::string carry_;
};

struct Pipe {
  int fd[2] = {-1, -1};
  // O_CLOEXEC keeps these descriptors out of the started program; the copies that dup2 makes on 1
  // and 2 stay open there.
  bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    // Lets the destructor run after an early close without closing the number twice.
    fd[i] = -1;
  }
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
};

// Both pipes are watched together, because a program blocked on a full error pipe would never
// finish its output pipe.
void forward_output(Pipe& out, Pipe& err) {
  OutputForwarder fwd_out(ConStream::out), fwd_err(ConStream::err);
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  OutputForwarder* fwd[2] = {&fwd_out, &fwd_err};
  int open_count = 2;
  char buf[4096];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up also leads to a read, so text still in the pipe is taken before read returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        fwd[i]->feed(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll ignores a negative descriptor; the Pipe still owns and closes the real one.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  fwd_out.finish();
  fwd_err.finish();
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kCommandNotRun;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program ended by signal 9 gives 137, as shells report it.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kCommandNotRun;
}

}  // namespace

// Blocks until the program ends. args must hold at least the program name.
int detail::run_program(const std::vector<std::string>& args, const SpawnOptions& opt) {
  std::vector<char*> argv;
  // The pointers borrow from args, so args must stay unchanged until the spawn calls are done.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const bool capture = console_redirected();
  Pipe out, err;
  if (capture && (!out.open() || !err.open())) {
    con_err_printf("Cannot start %s: %s\n", args[0].c_str(), std::strerror(errno));
    return kCommandNotRun;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (opt.null_stdin) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  }
  // Runs in the new process, so our own current directory stays put.
  if (!opt.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, opt.cwd.c_str());

  con_flush();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  std::string lowered;
  // A name not found as typed is tried once more in lower case, unless it holds a slash. lowered
  // is declared outside the condition because argv[0] points into it.
  if (rc == ENOENT && args[0].find('/') == std::string::npos && (lowered = lower(args[0])) != args[0]) {
    argv[0] = lowered.data();
    rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (rc == ENOENT) {
      con_err_printf("Bad command or file name - %s\n", args[0].c_str());
      return kCommandNotFound;
    }
    con_err_printf("Cannot start %s: %s\n", args[0].c_str(), std::strerror(rc));
    return kCommandNotRun;
  }
  if (capture) {
    // While we hold a write end, the pipes never report their end and forward_output would not
    // return.
    out.close_end(1);
    err.close_end(1);
    forward_output(out, err);
  }
  return wait_for(pid);
}

}  // namespace dos

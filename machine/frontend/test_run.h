// Test support: runs a program with given standard input and extra environment, and collects its
// standard output, standard error and exit status (128 + n when killed by signal n). Standard output
// is a file, or with run_program_on_terminal a pseudo-terminal (standard input stays a file).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Input and output pass through temporary files, not pipes, so a child that writes much cannot
// block while the parent waits; the files are read back and deleted once it has ended.
extern char** environ;

namespace frontend {

struct RunResult {
  // Stays -1 when fork or waitpid fails; 126 means the child could not open its files, 127 that
  // execv failed.
  int status = -1;
  std::string out, err;
};

// A program as found on PATH (the first executable of that name); empty when it is not installed.
inline std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

namespace detail {

// `terminal`: the two ends of a pseudo-terminal (-1 for a file): the program writes to the second,
// what it wrote is read from the first as it comes, so that it never waits on a full terminal.
inline RunResult run_program(const std::vector<std::string>& args, const std::string& input,
                             const std::vector<std::string>& env, const int (&terminal)[2]) {
  namespace fs = std::filesystem;
  const std::string base =
      (fs::temp_directory_path() / ("zavr-run-" + std::to_string(getpid()))).string();
  const std::string in_path = base + ".in", out_path = base + ".out", err_path = base + ".err";
  std::ofstream(in_path, std::ios::binary) << input;
  RunResult result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out =
        terminal[1] >= 0 ? terminal[1] : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  std::string from_terminal;
  for (;;) {
    const pid_t w = pid > 0 ? waitpid(pid, &status, terminal[0] >= 0 ? WNOHANG : 0) : -1;
    if (w < 0 && errno == EINTR) continue;
    if (w == pid) result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (terminal[0] >= 0) {
      // The terminal hands on the last bytes a moment after the program has ended.
      pollfd p{terminal[0], POLLIN, 0};
      char buf[4096];
      ssize_t n = 0;
      while (poll(&p, 1, w == 0 ? 20 : 50) > 0 && (p.revents & POLLIN) && (n = read(terminal[0], buf, sizeof buf)) > 0)
        from_terminal.append(buf, static_cast<size_t>(n));
    }
    if (w != 0) break;  // ended, or no child to wait for
  }
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  result.out = terminal[0] >= 0 ? from_terminal : slurp(out_path);
  result.err = slurp(err_path);
  for (const std::string& p : {in_path, out_path, err_path}) fs::remove(p);
  return result;
}

}  // namespace detail

inline RunResult run_program(const std::vector<std::string>& args, const std::string& input,
                             const std::vector<std::string>& env) {
  return detail::run_program(args, input, env, {-1, -1});
}

// Standard output on a pseudo-terminal, which passes the bytes on as they are (no CR before LF).
inline RunResult run_program_on_terminal(const std::vector<std::string>& args, const std::string& input,
                                         const std::vector<std::string>& env) {
  RunResult failed;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return failed;
  const int slave = grantpt(master) == 0 && unlockpt(master) == 0 ? ::open(ptsname(master), O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) {
    ::close(master);
    return failed;
  }
  termios t{};
  tcgetattr(slave, &t);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &t);
  RunResult r = detail::run_program(args, input, env, {master, slave});
  ::close(slave);
  ::close(master);
  return r;
}

}  // namespace frontend

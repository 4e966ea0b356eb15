// Test support: runs a program with given standard input and extra environment, and collects its
// standard output, standard error and exit status (128 + n when killed by signal n).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

inline RunResult run_program(const std::vector<std::string>& args, const std::string& input,
                             const std::vector<std::string>& env) {
  namespace fs = std::filesystem;
  // The pid keeps concurrent test processes apart, but calls within one process reuse the names
  // and must not overlap.
  const std::string base =
      (fs::temp_directory_path() / ("zavr-run-" + std::to_string(getpid()))).string();
  const std::string in_path = base + ".in", out_path = base + ".out", err_path = base + ".err";
  // The temporary stream closes at the end of this statement, so the input is on file before the
  // fork.
  std::ofstream(in_path, std::ios::binary) << input;
  RunResult result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // putenv keeps the pointer, so each "NAME=value" string must live until execv.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // No PATH search is done: args[0] must be a path.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid)
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  for (const std::string& p : {in_path, out_path, err_path}) fs::remove(p);
  return result;
}

}  // namespace frontend

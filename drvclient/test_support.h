// Test fixtures of the driver client: a scratch drive C: (env ZAVR_ROOT) holding ZAVRDRV.SYS and
// driver files, the recording test driver (testdata/testdrv.asm) with patches, its call log, a
// console captured in memory, and a child process for the paths that end the program.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "drvclient/loader.h"
#include "machine/machine.h"

namespace drvclient_test {

using drvclient::DriverClass;
using drvclient::FarPtr;

// Offsets inside the test driver's image.
constexpr size_t kFailMask = 96;  // bit 0 sp_open, 1 gs_open, 2 ts_open, 3 gi_open give null;
                                  // bit 4 makes gs_draw_pixel run away
constexpr uint16_t kLogLen = 98, kLogPtr = 102, kOptCopyPtr = 106, kSumX = 108, kSumY = 110,
                   kRestoreSum = 112, kCursorRow = 114, kCursorCol = 116, kGsWidth = 164;

inline std::vector<uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The test driver's bytes with patches applied at image offsets.
struct TestDriver {
  std::vector<uint8_t> bytes = read_file(ZAVR_TEST_DRIVER);

  size_t image_start() const { return size_t(bytes.at(8) | (bytes.at(9) << 8)) * 16; }
  TestDriver& word(size_t image_offset, uint16_t v) {
    bytes.at(image_start() + image_offset) = uint8_t(v);
    bytes.at(image_start() + image_offset + 1) = uint8_t(v >> 8);
    return *this;
  }
  TestDriver& fail(uint16_t mask) { return word(kFailMask, mask); }
  // Class header slots: 0 SP, 1 GS, 2 TS, 3 GI.
  TestDriver& code(int slot, const char* two_letters) {
    bytes.at(image_start() + slot * 24 + 4) = uint8_t(two_letters[0]);
    bytes.at(image_start() + slot * 24 + 5) = uint8_t(two_letters[1]);
    return *this;
  }
  TestDriver& entry_count(int slot, uint16_t n) { return word(slot * 24 + 6, n); }
};

// A scratch drive C: for one test, also the current directory while it lives.
class Drive {
 public:
  Drive() : cwd_(std::filesystem::current_path()) {
    char tmpl[] = "/tmp/drvclient_XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("ZAVR_ROOT", root_.c_str(), 1);
    std::filesystem::current_path(root_);
  }
  ~Drive() {
    std::filesystem::current_path(cwd_);
    unsetenv("ZAVR_ROOT");
    std::filesystem::remove_all(root_);
  }
  // Writes a file under the root; "\n" in text becomes CR LF when crlf is set.
  void put(const std::string& name, const std::string& text, bool crlf = true) {
    std::string out;
    for (char c : text) {
      if (c == '\n' && crlf) out += '\r';
      out += c;
    }
    std::ofstream(root_ / name, std::ios::binary) << out;
  }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(root_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path cwd_;
  std::filesystem::path root_;
};

// Console output kept in memory; a key always waits nowhere; the process end is a test failure.
struct CapturedIo {
  std::string out;
  int keys_read = 0;
  bool key_ready = false;

  drvclient::ClientIo io() {
    drvclient::ClientIo io;
    io.write = [this](std::string_view s) { out.append(s); };
    io.bell = [this] { out += '\a'; };
    io.read_key = [this] { return ++keys_read, 13; };
    io.key_waiting = [this] { return key_ready; };
    io.exit = [this](int status) {
      ADD_FAILURE() << "program ended with " << status << " after:\n" << out;
      std::fflush(stdout);
      _exit(99);
    };
    return io;
  }
};

// One logged call of the test driver.
struct Call {
  int id;        // class index * 32 + slot
  uint16_t seq;  // order over every loaded copy
  std::array<uint16_t, 7> a;
  bool operator==(const Call&) const = default;
};
constexpr int id(DriverClass c, int slot) { return static_cast<int>(c) * 32 + slot; }

inline std::vector<Call> call_log(const machine::Machine& m, uint16_t image_seg) {
  std::vector<Call> calls;
  const uint16_t n = m.read16({image_seg, kLogLen}), log = m.read16({image_seg, kLogPtr});
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t at = uint16_t(log + 32 * i);
    Call c{m.read16({image_seg, at}), m.read16({image_seg, uint16_t(at + 2)}), {}};
    for (int k = 0; k < 7; ++k) c.a[k] = m.read16({image_seg, uint16_t(at + 4 + 2 * k)});
    calls.push_back(c);
  }
  return calls;
}

inline void clear_log(machine::Machine& m, uint16_t image_seg) {
  m.write16({image_seg, kLogLen}, 0);
}

// NUL-terminated text in the machine's memory.
inline std::string text_at(const machine::Machine& m, FarPtr p) {
  std::string s;
  for (uint8_t c; (c = m.read8({p.seg, uint16_t(p.off + s.size())})) != 0;) s += char(c);
  return s;
}

struct ChildResult {
  std::string out;  // everything the child wrote to standard output
  int status = -1;  // its exit status
};

// Runs body in a child process with standard output captured and standard input empty.
inline ChildResult run_child(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    std::freopen("/dev/null", "r", stdin);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  ChildResult r;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Console for a child: standard output, Enter for every key, the exit hook given.
inline drvclient::ClientIo child_io(std::function<void(int)> on_exit = nullptr) {
  drvclient::ClientIo io;
  io.write = [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); };
  io.bell = [] { std::fputc('\a', stdout); };
  io.read_key = [] { return 13; };
  io.key_waiting = [] { return false; };
  io.exit = [on_exit](int status) {
    if (on_exit) on_exit(status);
    std::fflush(stdout);
    _exit(status);
  };
  return io;
}

}  // namespace drvclient_test

#include "dos/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace dos {
namespace {

// Standard output on `fd` while the test rings; what reached it is read back from `read_fd`.
std::string bells_on(int fd, int read_fd, int rings) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  for (int i = 0; i < rings; ++i) con_bell();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string got;
  char buf[64];
  // A terminal hands the bytes on a moment later.
  for (pollfd p{read_fd, POLLIN, 0}; poll(&p, 1, 200) > 0;) {
    const ssize_t n = read(read_fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST(Bell, ABelByteOnATerminalOnlyOncePerRing) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  EXPECT_EQ(bells_on(slave, master, 2), "\a\a");
  close(slave);
  close(master);

  const std::string path = ::testing::TempDir() + "zavr-bell-" + std::to_string(getpid());
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  const int reader = open(path.c_str(), O_RDONLY);
  EXPECT_EQ(bells_on(file, reader, 2), "");  // a file wants text, not control bytes
  close(reader);
  close(file);
  unlink(path.c_str());
}

TEST(Bell, AFrontEndThatHasTheTerminalRingsItInstead) {
  int rung = 0;
  const BellRinger before = set_bell_ringer([&] { ++rung; });
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(bells_on(fds[1], fds[0], 1), "");
  EXPECT_EQ(rung, 1);
  set_bell_ringer(before);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace dos

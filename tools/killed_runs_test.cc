// Every program that writes a large output, killed with SIGKILL at several moments of its run: the output
// is the old file or the whole new one, never a mix, and the next run removes what the killed ones left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dos/testing_tempdir.h"
#include "machine/frontend/test_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class KilledRuns : public dos::testing::TempDirTest {
 protected:
  // Runs the program to its end, or kills it after `after`; returns how long it ran.
  Clock::duration run(const std::vector<std::string>& args, std::optional<Clock::duration> after = {}) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      setenv("ZAVR_ROOT", ZAVR_DATA_DIR, 1);
      setenv("ZAVR_NO_TITLE_WAIT", "1", 1);
      setenv("ZAVR_HEADLESS", "1", 1);
      setenv("SOURCE_DATE_EPOCH", "0", 1);  // the Gerber files' creation date, the same in every run
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (after) {
      std::this_thread::sleep_for(*after);
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!after) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << " " << status;
    }
    return Clock::now() - start;
  }
};

TEST_F(KilledRuns, LeaveTheOldOutputOrTheWholeNewOne) {
  const std::string bin = ZAVR_BIN_DIR;
  ASSERT_EQ(frontend::run_program({bin + "/zavr-samples", "--lines", "3", "BIG.PLT"}, "", {}).status, 0);
  const struct {
    std::vector<std::string> args;
    std::string output;  // the file to look at
  } cases[] = {
      {{bin + "/pipe", "BIG"}, "BIG.KIR"},
      {{bin + "/ktsort", "-s", "SORT-C", "-n", "2000000", "BIG.PLT", "OUT.PLT"}, "OUT.PLT"},
      {{bin + "/ktserv", "-ro", "90", "BIG.PLT", "OUT.PLT"}, "OUT.PLT"},
      {{bin + "/ktphoto", "-r", "-s", "1", "-p", "KPA-1200", "BIG.PLT", "OUT.PLO"}, "OUT.PLO"},
      {{bin + "/zavr-view", "BIG.PLT", "-o", "OUT.PNG", "--dpi", "20"}, "OUT.PNG"},
      {{bin + "/zavr-gerber", "BIG.PLT", "-o", "G"}, "G/TOP.gbr"},
  };
  const std::string old = "the output of an earlier run";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    fs::remove(c.output);
    const Clock::duration whole = run(c.args);
    const std::string made = read_file(c.output);
    ASSERT_GT(made.size(), old.size());
    for (const int percent : {10, 40, 70, 95}) {
      write_file(c.output, old);
      run(c.args, whole * percent / 100);
      const std::string now = read_file(c.output);
      EXPECT_TRUE(now == old || now == made) << percent << " %: " << now.size() << " bytes";
    }
    run(c.args);  // and a later run takes away the temporaries of the killed ones
    EXPECT_EQ(read_file(c.output), made);
    const fs::path dir = fs::path(c.output).parent_path().empty() ? "." : fs::path(c.output).parent_path();
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".zavr-"), std::string::npos) << e.path();
  }
}

}  // namespace

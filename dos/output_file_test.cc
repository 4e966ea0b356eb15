/*
 * Exercises output files and report logs on a real directory, judging each case by the names,
 * bytes and permissions left there. Most cases open an output, write through its stdio stream,
 * then commit or drop it and look at the directory again. Opening a file with open_file in read
 * mode records it as a file of the run, and later opens and commits are checked against that
 * record. Steps that would spoil the test process itself (a file size limit, a change of user, a
 * kill) run in a forked child, and the parent judges them by its wait status.
 */
#include "dos/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/path.h"
#include "dos/report_log.h"
#include "dos/samefile.h"
#include "dos/testing_tempdir.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

// The tests use relative names while names() lists dir_, so both must be the same directory.
class OutputFileTest : public testing::TempDirTest {
 protected:
  // Every name in the directory, temporaries included.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir_)) all.push_back(e.path().filename().string());
    // Directory order is unspecified, so the list is sorted. A dot sorts before letters, which
    // puts a hidden temporary first.
    std::sort(all.begin(), all.end());
    return all;
  }
  static bool put(OutputFile& out, const std::string& bytes) {
    // True means only that stdio took the bytes. Some may still sit in its buffer, so a write
    // error can first show at the commit.
    return std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
  }
  static mode_t mode_of(const std::string& path) {
    struct stat st {};
    // lstat, not stat, so that a symbolic link is reported as a link and not as the file it
    // reaches.
    lstat(path.c_str(), &st);
    return st.st_mode;
  }
  // The pid of a process that has ended.
  static pid_t dead_pid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    // The child must be reaped: until then it is a zombie and its pid still exists.
    waitpid(pid, nullptr, 0);
    return pid;
  }
};

TEST_F(OutputFileTest, TheOldFileStaysUntilTheCommit) {
  write_file("OUT.PLT", "old");
  chmod("OUT.PLT", 0640);
  OutputFile out = OutputFile::open("out.plt");  // the existing spelling is replaced
  ASSERT_TRUE(out) << out.why();
  EXPECT_FALSE(out.direct());
  ASSERT_TRUE(put(out, "new bytes"));
  // Moves the bytes out of the stdio buffer, so that the old content read next is not explained by
  // bytes that were never written.
  std::fflush(out.get());
  EXPECT_EQ(read_file("OUT.PLT"), "old");
  // The temporary beside it is hidden and names its maker.
  const std::vector<std::string> during = names();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_TRUE(during[0].starts_with(".OUT.PLT.zavr-" + std::to_string(getpid()) + "-")) << during[0];
  ASSERT_TRUE(out.commit()) << out.why();
  EXPECT_EQ(read_file("OUT.PLT"), "new bytes");
  // The mask drops the file type bits. 0640 is the old file's mode, which the new file has to take
  // over.
  EXPECT_EQ(mode_of("OUT.PLT") & 07777, 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"OUT.PLT"});
}

TEST_F(OutputFileTest, ANewFileGetsTheUmasksPermissions) {
  const mode_t mask = umask(027);
  OutputFile out = OutputFile::open("NEW.PLT");
  ASSERT_TRUE(out);
  ASSERT_TRUE(put(out, "x"));
  ASSERT_TRUE(out.commit());
  umask(mask);
  // 0666 without the bits of 027 is 0640: the group loses write, others lose everything.
  EXPECT_EQ(mode_of("NEW.PLT") & 07777, 0640u);
}

TEST_F(OutputFileTest, AbandonedOrFailedOutputsLeaveEverythingAsItWas) {
  write_file("OUT.PLT", "old");
  {
    OutputFile out = OutputFile::open("OUT.PLT");
    ASSERT_TRUE(put(out, "half"));
    out.abandon();
    OutputFile none = OutputFile::open("NONE.PLT");
    ASSERT_TRUE(put(none, "half"));
  }  // dropped without a commit
  EXPECT_EQ(names(), std::vector<std::string>{"OUT.PLT"});
  EXPECT_EQ(read_file("OUT.PLT"), "old");
  // A write that fails (the file size limit) fails the commit; only the temporary goes.
  const pid_t child = fork();
  // The limit is set in a child because a lowered hard limit cannot be raised again without
  // privilege.
  if (child == 0) {
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG
    // instead.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile out = OutputFile::open("OUT.PLT");
    const bool wrote = out && put(out, std::string(5000, 'n'));
    // The 5000 bytes pass the limit of 1000, so the write comes up short and the commit must still
    // report EFBIG. _exit runs no destructors, so the temporary can only have been removed by the
    // failed commit itself.
    _exit(!wrote && !out.commit() && out.error() == EFBIG ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(names(), std::vector<std::string>{"OUT.PLT"});
  EXPECT_EQ(read_file("OUT.PLT"), "old");
}

TEST_F(OutputFileTest, RefusedNamesCreateNothing) {
  write_file("IN.PLT", "input");
  ASSERT_EQ(symlink("IN.PLT", "LINK.PLT"), 0);
  // The handle closes at the end of this statement, but the record of the file's device and inode
  // stays.
  ASSERT_TRUE(open_file("IN.PLT", "rb"));  // read by this run
  fs::create_directory("DIR");
  // The link is given in another case and reaches a recorded file. "DIR" has no trailing
  // separator, so path.cc resolves it without an error and the refusal has to come later. "NODIR"
  // fails in walk() and the empty name in parse().
  const struct {
    const char* name;
    int error;
  } cases[] = {{"IN.PLT", EBUSY}, {".\\link.plt", EBUSY}, {"DIR", EISDIR}, {"NODIR\\X.PLT", ENOENT}, {"", EINVAL}};
  for (const auto& c : cases) {
    const OutputFile out = OutputFile::open(c.name);
    EXPECT_FALSE(out) << c.name;
    EXPECT_EQ(out.error(), c.error) << c.name;
  }
  EXPECT_EQ(OutputFile::open("IN.PLT").why(), "it is one of the files of this run");
  EXPECT_EQ(names(), (std::vector<std::string>{"DIR", "IN.PLT", "LINK.PLT"}));
  EXPECT_EQ(read_file("IN.PLT"), "input");
}

TEST_F(OutputFileTest, AReadOnlyFileIsNotReplacedThoughItsDirectoryIsWritable) {
  // The child's other user must be able to pass through dir_. The subdirectory is open to
  // everyone, so a rename there would succeed and only the file's own mode 0444 can be the reason
  // to refuse.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory("OPEN");
  fs::permissions("OPEN", fs::perms::all);
  write_file("OPEN/RO.PLT", "kept");
  chmod("OPEN/RO.PLT", 0444);
  const pid_t child = fork();
  // The group is changed before the user, since after setuid the process may no longer change its
  // group. Exit status 2 tells a failed change from a failed check.
  if (child == 0) {
    // Someone other than root, for whom the permission bits count.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const OutputFile out = OutputFile::open("OPEN/RO.PLT");
    _exit(!out && out.error() == EACCES ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file("OPEN/RO.PLT"), "kept");
  EXPECT_EQ(names_in("OPEN"), std::vector<std::string>{"RO.PLT"});
}

TEST_F(OutputFileTest, AnInputReadAfterTheOpenIsNotReplacedAtTheCommit) {
  write_file("A.PLT", "input");
  OutputFile out = OutputFile::open("A.PLT");
  ASSERT_TRUE(out);
  // The read comes after the open, so only a second check at the commit can find it. The other
  // spelling resolves to the same file.
  ASSERT_TRUE(open_file("a.plt", "rb"));
  ASSERT_TRUE(put(out, "output"));
  EXPECT_FALSE(out.commit());
  EXPECT_EQ(out.why(), "it is one of the files of this run");
  EXPECT_EQ(read_file("A.PLT"), "input");
  EXPECT_EQ(names(), std::vector<std::string>{"A.PLT"});
}

TEST_F(OutputFileTest, ThroughALinkTheFileItReachesIsReplaced) {
  fs::create_directory("REAL");
  write_file("REAL/T.PLT", "old");
  ASSERT_EQ(symlink("REAL/T.PLT", "T.PLT"), 0);
  OutputFile out = OutputFile::open("T.PLT");
  ASSERT_TRUE(put(out, "new"));
  ASSERT_TRUE(out.commit());
  // The link itself survives; a rename over the name as given would have turned it into a regular
  // file.
  EXPECT_TRUE(S_ISLNK(mode_of("T.PLT")));
  EXPECT_EQ(read_file("REAL/T.PLT"), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{"REAL", "T.PLT"}));
}

TEST_F(OutputFileTest, ALongNameKeepsItsTemporaryWithinTheLongestName) {
  // Unshortened, the temporary's name would have 1 + 250 + 6 + 7 = 264 characters before the pid's
  // digits, above the usual limit of 255.
  const std::string name(250, 'L');
  OutputFile out = OutputFile::open(name);
  ASSERT_TRUE(out) << out.why();
  ASSERT_TRUE(put(out, "x"));
  ASSERT_TRUE(out.commit()) << out.why();
  EXPECT_EQ(read_file(name), "x");
}

TEST_F(OutputFileTest, DevicesAreWrittenInPlaceAndNeverReplaced) {
  // A copy of /dev/full made here, and /dev/null: neither is truncated, renamed or removed, whether the
  // write fails or not.
  ASSERT_EQ(mknod("FULL", S_IFCHR | 0666, makedev(1, 7)), 0) << "mknod needs root";
  struct Case {
    const char* name;
    bool commits;
  };
  for (const Case& c : {Case{"FULL", false}, Case{"/dev/null", true}}) {
    struct stat before {};
    ASSERT_EQ(stat(c.name, &before), 0);
    OutputFile out = OutputFile::open(c.name);
    ASSERT_TRUE(out) << c.name << out.why();
    EXPECT_TRUE(out.direct());
    // The result is ignored because it differs by device. On FULL every write fails with ENOSPC,
    // and the commit must report that even when the failure came earlier.
    put(out, std::string(100000, 'x'));
    EXPECT_EQ(out.commit(), c.commits) << c.name;
    struct stat after {};
    ASSERT_EQ(stat(c.name, &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << c.name;
    // The same device number and inode show that the node is still the old one, not a new one
    // under its name.
    EXPECT_EQ(after.st_rdev, before.st_rdev) << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
  }
  EXPECT_EQ(names(), std::vector<std::string>{"FULL"});
}

TEST_F(OutputFileTest, AFifoIsWrittenOnlyWhenSomebodyReadsIt) {
  ASSERT_EQ(mkfifo("PIPE", 0600), 0);
  const OutputFile refused = OutputFile::open("PIPE");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), ENXIO);
  EXPECT_EQ(refused.why(), "no process reads it");
  // Without O_NONBLOCK this open would wait for a writer and the test would hang.
  const int reader = ::open("PIPE", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OutputFile out = OutputFile::open("PIPE");
  ASSERT_TRUE(out) << out.why();
  ASSERT_TRUE(put(out, "through"));
  ASSERT_TRUE(out.commit());
  char got[16] = {};
  // The 7 bytes wait in the pipe while the reader stays open. The zeroed array ends the string
  // after them.
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(mode_of("PIPE")));
}

TEST_F(OutputFileTest, StaleTemporariesOfEndedRunsAreRemoved) {
  const std::string dead = std::to_string(dead_pid());
  // The parent process is alive and is not this one, so its temporary must be kept.
  const std::string live = std::to_string(getppid());
  write_file(".OUT.PLT.zavr-" + dead + "-a1B2c3", "stale");
  write_file(".unpack.zavr-" + dead + "-zzzzzz/X.CMP", "scratch");
  write_file(".OUT.PLT.zavr-" + live + "-a1B2c3", "another run's");
  write_file(".OUT.PLT.zavr-" + dead + "-short", "not a temporary");  // five characters after the pid
  write_file("OUT.PLT.zavr-" + dead + "-a1B2c3", "not hidden");
  OutputFile out = OutputFile::open("NEW.PLT");
  ASSERT_TRUE(out);
  // The sweep happens in open(). Abandoning removes this output's own temporary, so only the names
  // that had to be kept remain.
  out.abandon();
  std::vector<std::string> kept = {".OUT.PLT.zavr-" + dead + "-short", ".OUT.PLT.zavr-" + live + "-a1B2c3",
                                   "OUT.PLT.zavr-" + dead + "-a1B2c3"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(), kept);
}

TEST_F(OutputFileTest, AnUpdateStartsFromTheOldFileItsRunReads) {
  write_file("TABLE.TXT", "one\r\n\x1a");
  ASSERT_TRUE(open_file("TABLE.TXT", "rb"));
  OutputFile out = OutputFile::update("TABLE.TXT");
  ASSERT_TRUE(out) << out.why();
  ASSERT_TRUE(put(out, "two\r\n"));
  EXPECT_EQ(read_file("TABLE.TXT"), "one\r\n\x1a");
  ASSERT_TRUE(out.commit());
  // The copy keeps "one\r\n" and drops the Ctrl-Z, so the new row follows directly. A Ctrl-Z left
  // in the middle would end the text there for a DOS reader.
  EXPECT_EQ(read_file("TABLE.TXT"), "one\r\ntwo\r\n");
  // Still a file of the run for every other output.
  EXPECT_EQ(OutputFile::open("TABLE.TXT").error(), EBUSY);
  // A table that is not there yet starts empty.
  OutputFile fresh = OutputFile::update("NEW.TXT");
  ASSERT_TRUE(put(fresh, "a"));
  ASSERT_TRUE(fresh.commit());
  EXPECT_EQ(read_file("NEW.TXT"), "a");
}

// A child writes 16 MB over an old file and is killed at several moments of the write (and once after
// it); the name holds the old or the new file whole, and the next output removes what the child left.
TEST_F(OutputFileTest, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
  // Old and new content use different letters and sizes, so a mix of the two cannot pass for
  // either.
  const std::string old_bytes(3000, 'o');
  const std::string chunk(64 * 1024, 'n');
  constexpr int kChunks = 256;
  // The child sends one byte before each chunk and one after the commit, so kChunks + 1 = 257
  // bytes mean the commit has returned. The pipe holds them all without blocking the child, so the
  // earlier kills land only roughly at the chunk counted.
  for (const int kill_after : {0, 1, 64, 200, 255, kChunks + 1}) {
    write_file("BIG.PLT", old_bytes);
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(progress[0]);
      OutputFile out = OutputFile::open("BIG.PLT");
      for (int i = 0; i < kChunks && out; ++i) {
        if (write(progress[1], "c", 1) != 1 || !put(out, chunk)) _exit(2);
      }
      const bool committed = out.commit();
      if (write(progress[1], "d", 1) != 1) _exit(2);
      // Keeps the child alive until the signal, so that an end by any other way is an error the
      // parent can see.
      pause();
      _exit(committed ? 0 : 1);
    }
    // With its own write end closed, the parent's read returns 0 if the child ends early, where it
    // would otherwise wait forever.
    close(progress[1]);
    char c = 0;
    for (int seen = 0; seen < kill_after && read(progress[0], &c, 1) == 1; ++seen) {
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(progress[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << kill_after;
    const std::string now = read_file("BIG.PLT");
    const bool whole_new = now.size() == chunk.size() * kChunks && now.find('o') == std::string::npos;
    EXPECT_TRUE(now == old_bytes || whole_new) << kill_after << ": " << now.size() << " bytes";
    if (kill_after > kChunks) {
      EXPECT_TRUE(whole_new);
    }
    // The child has been reaped by now, so its pid counts as ended and this open may remove its
    // temporary.
    OutputFile next = OutputFile::open("OTHER.PLT");
    next.abandon();
    EXPECT_EQ(names(), std::vector<std::string>{"BIG.PLT"}) << kill_after;
  }
}

class ReportLogLockTest : public testing::TempDirTest {};

TEST_F(ReportLogLockTest, OneRunAtATimeHoldsALog) {
  // Both logs live in one process, so the hold on the file must tell two opens apart, not just two
  // processes.
  ReportLog first, second;
  ASSERT_TRUE(first.open("RUN.LOG"));
  first.write("first run\n");
  // Puts the text in the file before the second open, so that an emptying by the refused log would
  // show.
  ASSERT_TRUE(first.flush());
  EXPECT_FALSE(second.open("run.log"));
  EXPECT_EQ(second.own_refusal(), ": another run is using it");
  EXPECT_EQ(read_file("RUN.LOG"), "first run\r\n");  // not emptied by the refused run
  ASSERT_TRUE(first.close());
  EXPECT_TRUE(second.open("RUN.LOG"));
  // Once the first log is closed the file can be taken again, and a successful open starts it
  // empty.
  EXPECT_EQ(read_file("RUN.LOG"), "");
}

TEST_F(ReportLogLockTest, ALogThatIsAnotherFileOfTheRunIsRefusedUntouched) {
  write_file("READ.PLT", "read");
  write_file("NAMED.PLT", "named");
  ASSERT_TRUE(open_file("READ.PLT", "rb"));
  // The first log was read by the run. The second was never opened: it is known only from the list
  // passed in, in another spelling and after a name that does not exist.
  const struct {
    const char* log;
    std::vector<std::string> run_files;
  } cases[] = {{"READ.PLT", {}}, {"named.plt", {"X.PLT", "NAMED.PLT"}}};
  for (const auto& c : cases) {
    ReportLog log;
    EXPECT_FALSE(log.open(c.log, c.run_files)) << c.log;
    EXPECT_EQ(log.own_refusal(), ": it is one of the files of this run") << c.log;
  }
  EXPECT_EQ(read_file("READ.PLT"), "read");
  EXPECT_EQ(read_file("NAMED.PLT"), "named");
  // The log itself is then a file of the run: no output may replace it.
  ReportLog log;
  ASSERT_TRUE(log.open("OWN.LOG"));
  EXPECT_EQ(OutputFile::open("own.log").error(), EBUSY);
}

}  // namespace
}  // namespace dos

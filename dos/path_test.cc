/*
 * Resolves DOS names against real files and checks the host path, the errno or the content that
 * results. The tests lay out files with the fixture's write_file, map drives to directories under
 * dir_ through set_env, and use dir_ as the current directory for relative names. Unqualified
 * read_file is the fixture's helper for a host path; it hides dos::read_file, which resolves a DOS
 * name and takes a size limit.
 */
#include "dos/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/testing_tempdir.h"
#include "dos/textfile.h"

namespace dos {
namespace {

class PathTest : public testing::TempDirTest {};

TEST_F(PathTest, ExistingNamesAreFoundIgnoringCase) {
  write_file("board.plt", "p");
  write_file("Sub/Deep.TXT", "d");
  const struct {
    const char* dos_name;
    const char* host;
  } cases[] = {
      {"BOARD.PLT", "board.plt"},
      {"board.plt", "board.plt"},
      {"sub\\deep.txt", "Sub/Deep.TXT"},
      {"SUB/DEEP.TXT", "Sub/Deep.TXT"},
      {".\\Board.Plt", "board.plt"},
      {"SUB\\..\\BOARD.PLT", "Sub/../board.plt"},
      {"sub\\", "Sub"},
  };
  for (const auto& c : cases) {
    const HostPath p = resolve_existing(c.dos_name);
    EXPECT_EQ(p.error, 0) << c.dos_name;
    EXPECT_EQ(p.path, c.host) << c.dos_name;
  }
}

TEST_F(PathTest, ExactSpellingWinsOverOtherCaseMatches) {
  write_file("a.txt", "lower");
  write_file("A.TXT", "upper");
  EXPECT_EQ(resolve_existing("a.txt").path, "a.txt");
  EXPECT_EQ(resolve_existing("A.TXT").path, "A.TXT");
  // No entry is spelled a.TXT, so both files match; A (0x41) sorts before a (0x61), whatever order
  // readdir returns them in.
  EXPECT_EQ(resolve_existing("a.TXT").path, "A.TXT");  // first in byte order
}

TEST_F(PathTest, ResolutionFailuresCarryErrno) {
  write_file("board.plt", "p");
  const struct {
    const char* dos_name;
    bool create;
    int error;
  } cases[] = {
      {"MISSING.PLT", false, ENOENT}, {"NODIR\\X.PLT", true, ENOENT}, {"BOARD.PLT\\X", false, ENOTDIR},
      {"", false, EINVAL},            {"SUB\\", true, ENOENT},
  };
  for (const auto& c : cases) {
    const HostPath p = c.create ? resolve_create(c.dos_name) : resolve_existing(c.dos_name);
    EXPECT_EQ(p.error, c.error) << c.dos_name;
  }
  // The dot is dropped in parsing, which leaves no components: the current directory resolves, and
  // creating a file in its place is refused.
  EXPECT_EQ(resolve_create(".").error, EISDIR);
}

// "ПЛАТА\плата.plt" typed in a program (cp866) and given on a command line (UTF-8) name the same
// Linux file, whose name is UTF-8.
TEST_F(PathTest, CodePage866NamesMeetTheirUtf8Spelling) {
  write_file("\xD0\x9F\xD0\x9B\xD0\x90\xD0\xA2\xD0\x90/\xD0\xBF\xD0\xBB\xD0\xB0\xD1\x82\xD0\xB0.plt", "p");
  const char* host = "\xD0\x9F\xD0\x9B\xD0\x90\xD0\xA2\xD0\x90/\xD0\xBF\xD0\xBB\xD0\xB0\xD1\x82\xD0\xB0.plt";
  // 0x8F cannot begin a UTF-8 sequence, so the component is converted from cp866 before the
  // lookup. The Cyrillic letters already have the case of the name on disk; only the ASCII
  // extension differs.
  EXPECT_EQ(resolve_existing("\x8F\x8B\x80\x92\x80\\\xAF\xAB\xA0\xE2\xA0.PLT").path, host);
  EXPECT_EQ(resolve_existing(host).path, host);
  EXPECT_EQ(resolve_create("\x8F\x8B\x80\x92\x80\\\xAC\xA0\xE1\xAA\xA0.PLO").path,
            "\xD0\x9F\xD0\x9B\xD0\x90\xD0\xA2\xD0\x90/\xD0\xBC\xD0\xB0\xD1\x81\xD0\xBA\xD0\xB0.PLO");
  // "рАА" and "эпА" read like an overlong sequence and a surrogate, neither of them UTF-8.
  EXPECT_EQ(resolve_create("\xE0\x80\x80.PLT").path, "\xD1\x80\xD0\x90\xD0\x90.PLT");
  EXPECT_EQ(resolve_create("\xED\xAF\x80.PLT").path, "\xD1\x8D\xD0\xBF\xD0\x90.PLT");
}

TEST_F(PathTest, CreatedFileKeepsExistingSpelling) {
  write_file("Report.LOG", "old");
  write_file("Dir/keep.me", "");
  EXPECT_EQ(resolve_create("REPORT.log").path, "Report.LOG");
  EXPECT_EQ(resolve_create("dir\\NEW.TXT").path, "Dir/NEW.TXT");
  {
    // Mode w resolves for creation, which finds Report.LOG and truncates it rather than adding a
    // second file that differs only in case.
    File f = open_file("REPORT.LOG", "w");
    ASSERT_TRUE(f);
    std::fputs("new", f.get());
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(read_file("Report.LOG"), "new");
  EXPECT_FALSE(exists("REPORT.LOG"));
}

TEST_F(PathTest, BackslashNamesStartAtTheSystemRoot) {
  // A C: mapping takes precedence over ZAVR_ROOT, so one inherited from the environment would hide
  // the root set below.
  set_env("ZAVR_DRIVE_C", std::nullopt);
  set_env("ZAVR_ROOT", (dir_ / "root").string());
  write_file("root/zavrdrv.sys", "sys");
  write_file("root/Zavr/EXE4/vfont.ftn", "font");
  EXPECT_EQ(read_file(resolve_existing("\\ZAVRDRV.SYS").path), "sys");
  EXPECT_EQ(read_file(resolve_existing("C:\\ZAVR\\EXE4\\VFONT.FTN").path), "font");
  EXPECT_EQ(read_file(resolve_existing("c:zavrdrv.sys").path), "sys");
  EXPECT_EQ(*drive_root('c'), (dir_ / "root").string());
}

TEST_F(PathTest, DriveLettersMapThroughTheEnvironment) {
  set_env("ZAVR_DRIVE_D", (dir_ / "d").string());
  set_env("ZAVR_DRIVE_C", (dir_ / "c").string());
  // Set as a decoy: \Y.PLT must come from ZAVR_DRIVE_C, and nothing is created under this root.
  set_env("ZAVR_ROOT", (dir_ / "root").string());
  write_file("d/x.plt", "on d");
  write_file("c/y.plt", "on c");
  EXPECT_EQ(read_file(resolve_existing("d:\\X.PLT").path), "on d");
  EXPECT_EQ(read_file(resolve_existing("D:x.plt").path), "on d");
  EXPECT_EQ(read_file(resolve_existing("\\Y.PLT").path), "on c");  // the current drive is C:
}

TEST_F(PathTest, UnmappedDriveIsAClearError) {
  set_env("ZAVR_DRIVE_Q", std::nullopt);
  EXPECT_FALSE(drive_root('Q'));
  EXPECT_EQ(resolve_existing("Q:\\X.PLT").error, ENXIO);
  EXPECT_EQ(resolve_create("q:X.PLT").error, ENXIO);
  errno = 0;
  EXPECT_FALSE(open_file("Q:\\X.PLT", "rb"));
  EXPECT_EQ(errno, ENXIO);
  EXPECT_EQ(describe_error("q:\\x.plt", ENXIO), "drive Q: is not mapped (set ZAVR_DRIVE_Q)");
}

TEST_F(PathTest, DefaultRootIsTheInstallationDataDirectory) {
  set_env("ZAVR_ROOT", std::nullopt);
  set_env("ZAVR_DRIVE_C", std::nullopt);
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // readlink adds no terminating zero, hence the explicit length. Only the text of the path is
  // compared, so the data directory need not exist.
  std::string dir(exe, static_cast<std::size_t>(n));
  dir.resize(dir.rfind('/'));
  EXPECT_EQ(*drive_root(), dir + "/../share/zavr");
}

TEST_F(PathTest, AbsoluteHostPathsStayAbsolute) {
  write_file("Plots/board.plt", "p");
  const std::string host = (dir_ / "Plots" / "board.plt").string();
  EXPECT_EQ(resolve_existing((dir_ / "plots" / "BOARD.PLT").string()).path, host);
}

TEST_F(PathTest, FopenDosReadsAndAppends) {
  write_file("Log.txt", "a");
  std::FILE* f = fopen_dos("LOG.TXT", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("b", f);
  std::fclose(f);
  EXPECT_EQ(read_file("Log.txt"), "ab");
  errno = 0;
  EXPECT_EQ(fopen_dos("NONE.TXT", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(PathTest, DotDotStaysOnItsDrive) {
  set_env("ZAVR_DRIVE_C", std::nullopt);
  set_env("ZAVR_ROOT", (dir_ / "root").string());
  set_env("ZAVR_DRIVE_D", (dir_ / "d").string());
  write_file("root/DRIVERS/V7VGA.EXE", "v7");
  write_file("root/OUTSIDE.EXE", "root's own");
  // This file lies beside root, where a ".." that climbed out of the drive would land; its content
  // tells the two apart.
  write_file("OUTSIDE.EXE", "outside the drive");
  write_file("d/X.PLT", "on d");
  const struct {
    const char* dos_name;
    const char* content;
  } cases[] = {
      {"\\..\\OUTSIDE.EXE", "root's own"},            // at the root ".." stays at the root
      {"\\..\\..\\..\\OUTSIDE.EXE", "root's own"},
      {"\\DRIVERS\\..\\OUTSIDE.EXE", "root's own"},  // one level up, still on the drive
      {"C:\\DRIVERS\\..\\..\\OUTSIDE.EXE", "root's own"},
      {"D:..\\X.PLT", "on d"},
      {"\\DRIVERS\\..\\DRIVERS\\V7VGA.EXE", "v7"},
  };
  // In C:\DRIVERS\..\..\OUTSIDE.EXE the first ".." removes DRIVERS and the second finds no
  // component left to remove, so the name ends as root/OUTSIDE.EXE.
  for (const auto& c : cases) {
    const HostPath p = resolve_existing(c.dos_name);
    ASSERT_EQ(p.error, 0) << c.dos_name;
    EXPECT_EQ(read_file(p.path), c.content) << c.dos_name;
  }
  EXPECT_EQ(resolve_create("\\..\\NEW.TXT").path, (dir_ / "root" / "NEW.TXT").string());
  EXPECT_EQ(resolve_existing("\\..").path, (dir_ / "root").string());
  // Names relative to the current directory are not on a drive: ".." is the host's parent.
  EXPECT_EQ(resolve_existing("root\\..\\OUTSIDE.EXE").path, "root/../OUTSIDE.EXE");
}

TEST_F(PathTest, OnlyRegularFilesAreOpenedForReading) {
  ASSERT_EQ(mkfifo("PIPE.PLT", 0600), 0);  // opened for reading, a FIFO would wait for a writer
  std::filesystem::create_directory("DIR.PLT");
  const struct {
    const char* dos_name;
    int error;
  } cases[] = {{"PIPE.PLT", ESPIPE}, {"DIR.PLT", EISDIR}, {"/dev/null", ESPIPE}};
  for (const auto& c : cases) {
    // Both modes start with r and so go through the regular-file check; r+b on a directory already
    // fails in open itself with EISDIR.
    for (const char* mode : {"rb", "r+b"}) {
      errno = 0;
      EXPECT_FALSE(open_file(c.dos_name, mode)) << c.dos_name << " " << mode;
      EXPECT_EQ(errno, c.error) << c.dos_name << " " << mode;
    }
    EXPECT_FALSE(TextFile::open(c.dos_name, TextMode::read).is_open()) << c.dos_name;
    EXPECT_FALSE(dos::read_file(c.dos_name, 100)) << c.dos_name;
  }
  EXPECT_EQ(describe_error("PIPE.PLT", ESPIPE), "not a regular file (a device or a pipe)");
  EXPECT_EQ(describe_error("DIR.PLT", EISDIR), "a directory, not a file");
  // A device stays a place to write to (a tape sent to a port).
  EXPECT_TRUE(open_file("/dev/null", "wb"));
}

TEST_F(PathTest, WholeFileReadsHaveALimit) {
  write_file("SMALL.CFP", std::string(100, 'x'));
  // The limit is inclusive: 100 bytes pass a limit of 100, while with 99 the size from fstat
  // already exceeds it.
  EXPECT_EQ(dos::read_file("SMALL.CFP", 100), std::string(100, 'x'));
  errno = 0;
  EXPECT_FALSE(dos::read_file("SMALL.CFP", 99));
  EXPECT_EQ(errno, EFBIG);
  // A huge sparse file is refused before anything is read.
  write_file("HUGE.EXE", "");
  // 1 << 30 bytes is 1024 times kOwnFileLimit (1 << 20), so the size alone causes the refusal.
  ASSERT_EQ(truncate("HUGE.EXE", off_t{1} << 30), 0);
  errno = 0;
  EXPECT_FALSE(dos::read_file("HUGE.EXE", kOwnFileLimit));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(describe_error("HUGE.EXE", EFBIG), "larger than such a file can be");
}

}  // namespace
}  // namespace dos

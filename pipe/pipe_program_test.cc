// Runs the pipe program itself in a scratch directory: names, messages on stdout (UTF-8), exit
// statuses and the width table found through ZAVRDRV.SYS; and the installed samples cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos/testing_tempdir.h"
#include "machine/frontend/test_run.h"
#include "pipe/kir.h"
#include "plot/plot_testing.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Version 4, one layer TOP on pen 2; then one LINE.
const Bytes kPlot = {0x4E, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x27, 0x40, 0x1F,
                     0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 'T',  'O',  'P',  0x00,
                     0x00, 0x00, 0x02, 0x01, 0xA8, 0x80, 0x00, 0x0A, 0x64, 0x00, 0x9C, 0xFF,
                     0x30, 0x75, 0xD0, 0x8A};
const std::string kListing =
    "\tИмя слоя        Номер карандаша для рисования\n"
    "\tTOP       \t2\n";

// The drive root (root/) and the current directory of the runs (work/) in a fresh folder.
class PipeProgram : public dos::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    root_ = dir_ / "root";
    work_ = dir_ / "work";
    fs::create_directories(root_);
    fs::create_directories(work_);
    fs::current_path(work_);
  }

  void put(const fs::path& p, const Bytes& b) { write_file(p, std::string(b.begin(), b.end())); }
  static Bytes get(const fs::path& p) {
    const std::string s = read_file(p);
    return Bytes(s.begin(), s.end());
  }

  // Runs pipe with the given arguments in work/; returns the status and keeps what it printed,
  // on either stream, in stdout_.
  int pipe(std::vector<std::string> args) {
    args.insert(args.begin(), PIPE_PROGRAM);
    const frontend::RunResult r = frontend::run_program(args, "", {"ZAVR_ROOT=" + root_.string()});
    stdout_ = r.out + r.err;
    return r.status;
  }

  fs::path root_, work_;
  std::string stdout_;
};

TEST_F(PipeProgram, UsageUnlessExactlyOneArgument) {
  const std::vector<std::string> arg_lists[] = {{}, {"A", "B"}};
  for (const std::vector<std::string>& args : arg_lists) {
    EXPECT_EQ(pipe(args), 1) << args.size() << " arguments";
    EXPECT_EQ(stdout_, "V4.50 Usage: pipe File<.plt>\n");
  }
}

TEST_F(PipeProgram, NamesFollowTheArgument) {
  struct Case {
    const char* arg;
    const char* stored;  // the input as it lies on disk
    const char* kir;
  };
  const Case cases[] = {
      {"BOARD", "board.plt", "BOARD.KIR"},
      {"BOARD.OLD", "BOARD.OLD", "BOARD.KIR"},
      {"A.B.C", "A.B.C", "A.KIR"},
  };
  for (const Case& c : cases) {
    put(work_ / c.stored, kPlot);
    EXPECT_EQ(pipe({c.arg}), 0) << c.arg;
    EXPECT_EQ(stdout_, kListing) << c.arg;
    EXPECT_EQ(get(work_ / c.kir), kPlot) << c.arg;
    fs::remove(work_ / c.kir);
  }
}

TEST_F(PipeProgram, RefusalsAndTheirMessages) {
  put(work_ / "SAME.KIR", kPlot);
  struct Case {
    const char* arg;
    const char* said;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQR", "File name too long [ABCDEFGHIJKLMNOPQR]\n"},
      {"BOARD.PLOTS", "File name too long [BOARD.PLOTS]\n"},
      {"MISSING", "Can't open PLT-File [MISSING.PLT]\n"},
      {"SAME.KIR", "Input and output are the same file [SAME.KIR]\n"},
      {"NODIR\\X", "Can't open PLT-File [NODIR\\X.PLT]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pipe({c.arg}), 1) << c.arg;
    EXPECT_EQ(stdout_, c.said) << c.arg;
  }
  EXPECT_EQ(get(work_ / "SAME.KIR"), kPlot);  // never truncated
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 1);
}

TEST_F(PipeProgram, APlotCutShortIsRefusedWithWhereItEnds) {
  // KINDS.PLT: a 20-byte header, then the layers ONE, TWO and THREE on pens 1, 2 and 3.
  const std::string kinds = read_file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / "KINDS.PLT");
  const std::string lines[] = {"\tONE       \t1\n", "\tTWO       \t2\n", "\tTHREE     \t3\n"};
  const std::string old_kir = "the KIR of an earlier run";
  for (const plot::testing::Cut& c : plot::testing::cuts_inside(kinds)) {
    write_file(work_ / "CUT.PLT", kinds.substr(0, c.length));
    write_file(work_ / "CUT.KIR", old_kir);
    // The layer listing as far as the file holds whole entries, then where it ends.
    std::string said;
    if (c.length >= 20) said = "\tИмя слоя        Номер карандаша для рисования\n";
    for (std::size_t i = 0; i < 3; ++i)
      if (c.length >= 28 + 8 * i) said += lines[i];
    EXPECT_EQ(pipe({"CUT"}), 1) << c.length;
    EXPECT_EQ(stdout_, said + "Input File " + plot::testing::cut_text(c) + "\n") << c.length;
    EXPECT_EQ(read_file(work_ / "CUT.KIR"), old_kir) << c.length;  // replaced only by a whole KIR
  }
}

// Every cut of every sample, converted in the process: refused, with where it ends as the last words.
TEST(KirCuts, EveryCutOfEverySampleIsRefusedWhereItEnds) {
  const strokefont::GlyphTable glyphs = strokefont::builtin_glyphs();
  const strokefont::WidthTable widths{};
  std::size_t cuts = 0;
  for (const char* name : {"BOARD.PLT", "KINDS.PLT", "TEXTS.PLT", "POLYGONS.PLT"}) {
    std::ifstream file(fs::path(ZAVR_DATA_DIR) / "SAMPLES" / name, std::ios::binary);
    const std::string sample{std::istreambuf_iterator<char>(file), {}};
    for (const plot::testing::Cut& c : plot::testing::cuts_inside(sample)) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(sample.data());
      plot::ByteSource in(std::span<const uint8_t>(bytes, c.length));
      std::vector<uint8_t> kir;
      std::string last;
      int status = 0;
      {
        plot::ByteSink out(kir);
        status = kir::convert(in, out, kir::Fonts{glyphs, widths}, [&](std::string_view s) { last = s; });
      }
      EXPECT_EQ(status, 1) << name << " " << c.length;
      EXPECT_EQ(last, "Input File " + plot::testing::cut_text(c) + "\n") << name << " " << c.length;
      ++cuts;
    }
  }
  EXPECT_GT(cuts, 5000u);  // the samples were there: they are cut at more than 5,000 places inside
}

TEST_F(PipeProgram, LargeFileIsCopiedAcrossBufferBoundaries) {
  // 300 000 bytes of records of 4, 8, 12 and 16 bytes with a type word 0 after every seventh:
  // the KIR is the same bytes without the zero words.
  const Bytes records[] = {
      {0xA9, 0x80, 0x00, 0x03},
      {0xA1, 0x80, 0x07, 0x00, 0xE8, 0x03, 0x18, 0xFC},
      {0xA8, 0x80, 0x00, 0x0A, 0x64, 0x00, 0x9C, 0xFF, 0x30, 0x75, 0xD0, 0x8A},
      {0x7A, 0x80, 0x01, 0x08, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x55, 0xAA, 0x00, 0x00, 0x5A, 0x00},
      {0xA3, 0x80, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x80, 0x80, 0x00, 0x00},
  };
  Bytes plt = kPlot, kir = kPlot;
  for (std::size_t i = 0; plt.size() < 300000; ++i) {
    const Bytes& r = records[i % 5];
    plt.insert(plt.end(), r.begin(), r.end());
    kir.insert(kir.end(), r.begin(), r.end());
    if (i % 7 == 6) plt.insert(plt.end(), {0x00, 0x00});
  }
  put(work_ / "BIG.PLT", plt);
  EXPECT_EQ(pipe({"BIG"}), 0);
  EXPECT_EQ(stdout_, kListing);
  const Bytes got = get(work_ / "BIG.KIR");
  ASSERT_EQ(got.size(), kir.size());
  EXPECT_TRUE(got == kir);
}

// pipe killed at several moments of a large conversion: BIG.KIR is the old file or the whole new
// one, never a mix, and a later run removes what the killed ones left.
TEST_F(PipeProgram, AKilledRunLeavesTheOldOrTheWholeNewKirFile) {
  Bytes plt = kPlot;
  const Bytes line = {0xA8, 0x80, 0x00, 0x0A, 0x64, 0x00, 0x9C, 0xFF, 0x30, 0x75, 0xD0, 0x8A};
  while (plt.size() < 8'000'000) plt.insert(plt.end(), line.begin(), line.end());
  put(work_ / "BIG.PLT", plt);  // no texts and no zero words: the KIR file is the same bytes
  const std::string old = "the old KIR file";
  for (const int delay_ms : {0, 5, 30, 100, 300}) {
    write_file(work_ / "BIG.KIR", old);
    const pid_t child = fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 1);
      setenv("ZAVR_ROOT", root_.c_str(), 1);
      execl(PIPE_PROGRAM, PIPE_PROGRAM, "BIG", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(static_cast<useconds_t>(delay_ms) * 1000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const Bytes now = get(work_ / "BIG.KIR");
    EXPECT_TRUE(now == Bytes(old.begin(), old.end()) || now == plt) << delay_ms << " ms: " << now.size() << " bytes";
  }
  EXPECT_EQ(pipe({"BIG"}), 0);
  EXPECT_TRUE(get(work_ / "BIG.KIR") == plt);
  EXPECT_EQ(names_in(work_), (std::vector<std::string>{"BIG.KIR", "BIG.PLT"}));
}

TEST_F(PipeProgram, UnknownTypeWordStopsWithStatusOne) {
  Bytes plt = kPlot;
  plt.insert(plt.end(), {0x34, 0x12, 0x00, 0x00});
  put(work_ / "BAD.PLT", plt);
  EXPECT_EQ(pipe({"BAD"}), 1);
  EXPECT_EQ(stdout_, kListing + "Данный тип примитива в программе неопределен TIP[X1234]\n");
  EXPECT_FALSE(fs::exists(work_ / "BAD.KIR"));  // no KIR file but a whole one
}

TEST_F(PipeProgram, AnOldKirFileOrDeviceSurvivesARunThatDoesNotEndWell) {
  Bytes bad = kPlot;
  bad.insert(bad.end(), {0x34, 0x12, 0x00, 0x00});
  const std::string old = "an old KIR file";
  put(work_ / "BAD.PLT", bad);
  write_file(work_ / "BAD.KIR", old);
  EXPECT_EQ(pipe({"BAD"}), 1);  // failed
  EXPECT_EQ(read_file(work_ / "BAD.KIR"), old);
  put(work_ / "T.PLT", kPlot);
  write_file(work_ / "T.KIR", old);
  write_file(root_ / "ZAVRDRV.SYS", "EXE4 \\EXE4\\\r\n");
  fs::create_directories(root_ / "EXE4" / "VFONT.FTN");
  EXPECT_EQ(pipe({"T"}), 1);  // refused
  EXPECT_EQ(read_file(work_ / "T.KIR"), old);
  fs::remove(root_ / "ZAVRDRV.SYS");
  // A device that refuses every write, and /dev/null through a link, stay what they are.
  put(work_ / "FULL.PLT", kPlot);
  make_device((work_ / "FULL.KIR").string());
  EXPECT_EQ(pipe({"FULL"}), 1);
  EXPECT_TRUE(stdout_.ends_with("ERROR !!!\n")) << stdout_;
  EXPECT_TRUE(is_device((work_ / "FULL.KIR").string()));
  fs::copy_file(work_ / "BAD.PLT", work_ / "NULL.PLT");
  fs::create_symlink("/dev/null", work_ / "NULL.KIR");
  EXPECT_EQ(pipe({"NULL"}), 1);
  EXPECT_TRUE(fs::is_symlink(work_ / "NULL.KIR"));
  EXPECT_TRUE(is_device("/dev/null", 1, 3));
  EXPECT_EQ(names_in(work_), (std::vector<std::string>{"BAD.KIR", "BAD.PLT", "FULL.KIR", "FULL.PLT", "NULL.KIR",
                                                       "NULL.PLT", "T.KIR", "T.PLT"}));
}

TEST_F(PipeProgram, StrokeWidthComesFromHWTblOnly) {
  // "R" at (0, 0), height 40, J = 34; its strokes all carry the width byte at offset 3.
  Bytes plt = kPlot;
  plt.insert(plt.end(), {0xA2, 0x80, 0, 0, 0, 0, 0, 0, 0, 40, 0, 34, 'R', 0, 0, 0});
  put(work_ / "T.PLT", plt);

  EXPECT_EQ(pipe({"T"}), 0);  // no ZAVRDRV.SYS: the empty table, width 0
  const Bytes plain = get(work_ / "T.KIR");
  ASSERT_GT(plain.size(), kPlot.size() + 12);
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 40), kPlot);
  EXPECT_EQ(plain[40], 0xA8);
  EXPECT_EQ(plain[43], 0);

  write_file(root_ / "ZAVRDRV.SYS", "EXE4 \\EXE4\\\r\n");
  write_file(root_ / "EXE4" / "H_W.TBL", "\"30 4\"\r\n\"50 9\"\r\n");
  EXPECT_EQ(pipe({"T"}), 0);
  const Bytes wide = get(work_ / "T.KIR");
  ASSERT_EQ(wide.size(), plain.size());
  EXPECT_EQ(wide[43], 9);
  Bytes expected = plain;
  for (std::size_t i = 40; i + 12 <= expected.size();) {
    // Records and continuations alternate by their first word; only records carry a width.
    if (expected[i] == 0xA8 && expected[i + 1] == 0x80) {
      expected[i + 3] = 9;
      i += 12;
    } else {
      i += 8;
    }
  }
  EXPECT_EQ(wide, expected);
}

TEST_F(PipeProgram, AFontFileThatIsThereButCannotBeUsedStopsTheRun) {
  put(work_ / "T.PLT", kPlot);
  write_file(root_ / "ZAVRDRV.SYS", "EXE4 \\EXE4\\\r\n");
  fs::create_directories(root_ / "EXE4" / "VFONT.FTN");  // a directory where the font should be
  EXPECT_EQ(pipe({"T"}), 1);
  EXPECT_EQ(stdout_, "Can't read font file [\\EXE4\\VFONT.FTN]: a directory, not a file\n");
  EXPECT_FALSE(fs::exists(work_ / "T.KIR"));
}

}  // namespace

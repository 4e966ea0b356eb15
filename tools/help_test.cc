// Every tool of ours, program or script: -h and --help print its usage on standard output and end
// with 0; an unknown switch prints the usage on standard error and ends with the tool's usage status.
// Neither does anything else (no file named like the switch, no program started).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/testing_tempdir.h"
#include "machine/frontend/test_run.h"

namespace {

namespace fs = std::filesystem;

class OwnTools : public dos::testing::TempDirTest {};

TEST_F(OwnTools, AnswerHelpAndRefuseAnUnknownSwitchWithTheirUsage) {
  const std::string bin = ZAVR_BIN_DIR, src = ZAVR_SOURCE_DIR;
  const struct {
    std::string path;
    std::string usage;
    int refused;  // the status of a usage error
  } tools[] = {
      {bin + "/zavr-fontsheet", "usage: zavr-fontsheet OUT.PNG\n", 1},
      {bin + "/zavr-tapefontsheet", "usage: zavr-tapefontsheet OUT.PNG\n", 1},
      // Its other statuses are the DOS program's.
      {bin + "/zavr-dos", "usage: zavr-dos [--utf8] FILE.EXE [arguments]\n", 125},
      {bin + "/zavr-view",
       "usage: zavr-view BOARD.PLT|TAPE.PLO [-o BOARD.PNG|BOARD.SVG] [--layer NAME] [--dpi N] [--tape MODEL]\n"
       "       [--slide SLD] [--unit UM] [--travel]\n",
       1},
      {bin + "/zavr-gerber",
       "usage: zavr-gerber BOARD.PLT|TAPE.PLO [-o DIR] [-s SCALE] [-l NAME=ROLE]... [-m MAPFILE] [-d DRILL]\n"
       "       [--tape MODEL] [--slide SLD] [--unit UM]\n",
       1},
      {bin + "/zavr-import", "usage: zavr-import FILES... -o BOARD.PLT [-s SLIDE.SLD] [--unit UM]\n", 1},
      {bin + "/zavr-samples",
       "usage: zavr-samples DIR\n       zavr-samples --lines MB FILE\n       zavr-samples --texts MB FILE\n"
       "       zavr-samples --kinds MB FILE\n       zavr-samples --all MB FILE\n"
       "       zavr-samples --random MB FILE\n       zavr-samples --grid MB FILE\n"
       "       zavr-samples --board realistic|fills|random RECORDS FILE\n",
       2},
      {src + "/tools/demo", "usage: tools/demo [BUILD]\n", 1},
      {src + "/tools/bench-ktserv", "usage: tools/bench-ktserv BUILD\n", 1},
      {src + "/tools/bench-ktsort", "usage: tools/bench-ktsort BUILD\n", 1},
      {src + "/tools/bench-pipe", "usage: tools/bench-pipe BUILD\n", 1},
      {src + "/tools/output-digests", "usage: tools/output-digests [--write] BIN DATA\n", 1},
      {src + "/tools/bench-preview", "usage: tools/bench-preview BUILD\n", 1},
      {src + "/tools/bench-view-memory", "usage: tools/bench-view-memory BUILD\n", 1},
      {src + "/tools/bench-gerber", "usage: tools/bench-gerber BUILD\n", 1},
      {src + "/tools/check-gerber-fixtures", "usage: tools/check-gerber-fixtures DIR\n", 1},
      {src + "/tools/make-gerber-fixtures", "usage: tools/make-gerber-fixtures [OUTDIR]\n", 1},
      {src + "/tools/run-benchmarks", "usage: tools/run-benchmarks BUILD\n", 1},
      {src + "/tools/run-fuzzers", "usage: tools/run-fuzzers BUILD SECONDS [JOBS]\n", 1},
      {src + "/tools/install-deps", "usage: tools/install-deps\n", 1},
      {src + "/packaging/install-test", "usage: packaging/install-test BUILD_DIR CMAKE\n", 1},
  };
  for (const auto& t : tools) {
    if (!fs::exists(t.path)) {
      // A program of a module this build leaves out; the scripts are always there.
      EXPECT_TRUE(t.path.starts_with(bin)) << t.path << " is not there";
      continue;
    }
    for (const char* help : {"-h", "--help"}) {
      const frontend::RunResult r = frontend::run_program({t.path, help}, "", {});
      EXPECT_EQ(r.status, 0) << t.path << " " << help;
      EXPECT_EQ(r.out, t.usage) << t.path << " " << help;
      EXPECT_EQ(r.err, "") << t.path << " " << help;
    }
    const frontend::RunResult r = frontend::run_program({t.path, "-x"}, "", {});
    EXPECT_EQ(r.status, t.refused) << t.path;
    EXPECT_EQ(r.out, "") << t.path;
    EXPECT_EQ(r.err, t.usage) << t.path;
    EXPECT_TRUE(fs::is_empty(dir_)) << t.path << " left a file";
  }
}

}  // namespace

// The КПА-1200 through the program: the lettered header from the DOS clock, and the preview's native arcs
// in the snapshot of a headless run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "dos/codepage.h"
#include "dos/testing_tempdir.h"
#include "ktphoto/tape/lettering.h"
#include "machine/frontend/test_png.h"
#include "machine/frontend/test_run.h"
#include "plot/plot.h"
#include "plot/plot_testing.h"

namespace ktphoto {
namespace {

namespace fs = std::filesystem;
using namespace dos::literals;

// A КПА-1200 configuration at 10 µm per DBU and per step; parameters k = 0..16 as given.
std::string kpa_cfp(std::vector<int> params) {
  std::string s;
  for (int i = 0; i < 12; ++i) s += i == 2 ? "1\r\n" : "0\r\n";
  s += "10\r\n10\r\n";
  for (int v : params) s += std::to_string(v) + "\r\n";
  return s + "NO";
}

using plot::testing::one_layer_plot;

class KpaProgram : public dos::testing::TempDirTest {
 protected:
  frontend::RunResult ktphoto(std::vector<std::string> env) {
    env.push_back("ZAVR_HEADLESS=1");
    env.push_back("ZAVR_NO_TITLE_WAIT=1");
    env.push_back("ZAVR_ROOT=" + std::string(ZAVR_DATA_DIR));
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    frontend::RunResult r = frontend::run_program({KTPHOTO_PROGRAM, "-r", "-s", "1", "ONE.PLT", "one.plo"}, "", env);
    fs::current_path(previous);
    return r;
  }
};

TEST_F(KpaProgram, TheHeaderCarriesTheDateOfTheDosClock) {
  // tape_header (k = 13) on.
  write_file(dir_ / "KTPHOTO.CFP", kpa_cfp({16, 32, 100, 500, -100, 16, 0, 2, 0, 0, 25, 0, 0, 1, 0, 0, 0}));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_line(14, 100, 200, 300, 200)}, 1000, 1000));
  const frontend::RunResult r = ktphoto({"ZAVR_FAKE_TIME=1992-12-21 11:24:16"});
  EXPECT_EQ(r.status, 0) << r.err;

  PhotoConfig config;
  config.input_unit_text = "10";
  set_units_from_texts(config);
  config.param(Param::field_shift_x) = 500;
  config.param(Param::field_shift_y) = -100;
  Slide slide = builtin_slide();
  struct : tape::ReportLog {
    void write(std::string_view) override {}
  } log;
  tape::TapeState state(config, slide, log);
  state.output_name = "one.plo";
  std::string expected = tape::punch_header(state, "КПА 1200"_cp866, dos::DosDateTime{1992, 12, 21, 11, 24, 16, 0, 1});
  expected += std::string(40, '\0');
  // CR Щ100 LF, CR Щ3020 :100 Э200 LF CR Щ :300 Э200 LF, CR Щ20 :0 Э0 LF, CR , LF
  expected +=
      "\x02\x05\x1D\x0D\x0D\x08"
      "\x02\x05\x10\x0D\x19\x0D\x0E\x1D\x0D\x0D\x16\x19\x0D\x0D\x08\x02\x05\x0E\x10\x0D\x0D\x16\x19\x0D\x0D\x08"
      "\x02\x05\x19\x0D\x0E\x0D\x16\x0D\x08"
      "\x02\x14\x08";
  EXPECT_EQ(read_file(dir_ / "one.plo"), expected);
  EXPECT_EQ(read_file(dir_ / "KTPHOTO.LOG"), "");
}

// An arc from 5 to 85 degrees: the machine draws it from 5 to 85, where the chords of the other machines
// would run from 0 to 80. The preview shows the arc the tape has.
TEST_F(KpaProgram, ThePreviewDrawsTheNativeArc) {
  fs::create_directories(dir_ / "snap");
  // view_conversion (k = 15) on.
  write_file(dir_ / "KTPHOTO.CFP", kpa_cfp({16, 32, 100, 0, 0, 16, 0, 2, 0, 0, 25, 0, 0, 0, 0, 1, 0}));
  write_file(dir_ / "ONE.PLT", one_layer_plot({plot::make_arc(10, 1000, 1000, 900, 5, 85)}, 2000, 2000));
  const frontend::RunResult r = ktphoto({"ZAVR_BOARD=video7", "ZAVR_SNAPSHOT_DIR=" + (dir_ / "snap").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const picture::Image img = frontend::read_png((dir_ / "snap" / "screen-0001.png").string());
  ASSERT_EQ(img.width, 1024);
  ASSERT_EQ(img.height, 768);

  // Scale min(1023 / 2000, 747 / 2000) = 0.3735: the centre at (373, 373 + 20), radius 336 pixels.
  constexpr uint32_t kDrawn = 0x00FF00;
  const double cx = 373, cy = 393, radius = 336;
  int near_start = 0, near_end = 0, before_start = 0, past_end = 0;
  for (int line = 0; line < img.height; ++line) {
    for (int x = 0; x < img.width; ++x) {
      if (img.at(x, line) != kDrawn) continue;
      const double dx = x - cx, dy = (767 - line) - cy;
      if (std::abs(std::hypot(dx, dy) - radius) > 4) continue;
      const double a = std::atan2(dy, dx) * 180 / std::numbers::pi;
      if (a < 4)
        ++before_start;
      else if (a < 7)
        ++near_start;
      else if (a > 86)
        ++past_end;
      else if (a > 82)
        ++near_end;
    }
  }
  EXPECT_EQ(before_start, 0);
  EXPECT_EQ(past_end, 0);
  EXPECT_GT(near_start, 5);
  EXPECT_GT(near_end, 10);
}

}  // namespace
}  // namespace ktphoto

// zavr-gerber's regions and circles read by gerbv, a Gerber viewer written elsewhere: on a board of
// polygons with overlapping cut-outs, cut-outs and round holes across the outer contour, round holes
// inside, a contour that crosses itself, and circles drawn from every start angle, gerbv's picture is
// the exposure KTPHOTO's crossing weights give, at every pixel further than a pixel and a half from an
// edge; every region contour is simple. Skipped when gerbv is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>

#include "dos/format.h"
#include "dos/testing_tempdir.h"
#include "gerber/region_testing.h"
#include "gerber/run.h"
#include "machine/frontend/test_run.h"
#include "plot/plot.h"
#include "view/png_testing.h"

namespace gerber {
namespace {

constexpr double kPixelsPerMm = 10;  // 254 dpi
constexpr double kMmPerDbu = 0.025;

struct P {
  double x, y;  // DBU
};
using Ring = std::vector<P>;

// A polygon as the plot has it: the outer contour, cut-outs and round holes.
struct Poly {
  std::vector<Ring> contours;
  struct Hole {
    double x, y, r;
  };
  std::vector<Hole> holes;
};

double signed_area(const Ring& c) {
  double a = 0;
  for (size_t i = 0; i < c.size(); ++i) a += c[i].x * c[(i + 1) % c.size()].y - c[(i + 1) % c.size()].x * c[i].y;
  return a;
}

// The winding number of a closed ring around a point.
int winding(const Ring& c, P p) {
  int w = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const P a = c[i], b = c[(i + 1) % c.size()];
    const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    if (a.y <= p.y && b.y > p.y && side > 0) ++w;
    if (a.y > p.y && b.y <= p.y && side < 0) --w;
  }
  return w;
}

// KTPHOTO's rule: every contour weighs by its own sense (a contour without area counts as clockwise), the
// outer contour adds, cut-outs and round holes subtract; exposed where the count is above zero.
bool exposed(const Poly& poly, P p) {
  int count = 0;
  for (size_t k = 0; k < poly.contours.size(); ++k) {
    const int sense = signed_area(poly.contours[k]) > 0 ? 1 : -1;
    count += (k == 0 ? 1 : -1) * sense * winding(poly.contours[k], p);
  }
  for (const Poly::Hole& h : poly.holes) count -= std::hypot(p.x - h.x, p.y - h.y) < h.r;
  return count > 0;
}

double segment_distance(P p, P a, P b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double edge_distance(const Poly& poly, P p) {
  double d = INFINITY;
  for (const Ring& c : poly.contours)
    for (size_t i = 0; i < c.size(); ++i) d = std::min(d, segment_distance(p, c[i], c[(i + 1) % c.size()]));
  for (const Poly::Hole& h : poly.holes) d = std::min(d, std::abs(std::hypot(p.x - h.x, p.y - h.y) - h.r));
  return d;
}

struct Ring16 {
  double x, y, r, width;  // a drawn circle
};

class GerbvRegions : public dos::testing::TempDirTest {
 protected:
  void SetUp() override {
    gerbv_ = frontend::find_on_path("gerbv");
    if (gerbv_.empty()) GTEST_SKIP() << "gerbv is not installed";
    TempDirTest::SetUp();
    set_env("ZAVR_ROOT", (dir_ / "root").string());
  }
  std::string gerbv_;
};

TEST_F(GerbvRegions, GerbvSeesTheExposureOfTheCrossingWeights) {
  const Ring box_a{{200, 200}, {1800, 200}, {1800, 1400}, {200, 1400}};
  const std::vector<Poly> polys = {
      {{box_a,
        {{400, 400}, {1000, 400}, {1000, 1000}, {400, 1000}},    // overlapping cut-outs,
        {{700, 1300}, {1300, 1300}, {1300, 700}, {700, 700}},    // one each way round
        {{1600, 600}, {2000, 600}, {2000, 900}, {1600, 900}}},   // across the outer edge
       {{200, 1100, 150}, {1500, 1200, 100}, {600, 1250, 80}, {1300, 400, 100}, {1420, 400, 100}}},
      {{{{2200, 200}, {3000, 1000}, {3000, 200}, {2200, 1000}}}, {}},  // crosses itself
      {{{{2200, 1200}, {3000, 1200}, {3000, 1800}, {2200, 1800}},
        {{3200, 1200}, {3800, 1200}, {3800, 1800}, {3200, 1800}}},  // a cut-out wholly outside
       {{2600, 1500, 120}}},
  };
  std::vector<Ring16> circles;
  for (int angle = 0; angle < 360; angle += 10)
    circles.push_back({300.0 + 400 * (angle / 10 % 9), 2050.0 + 250 * (angle / 90), 80, 12});

  std::vector<uint8_t> bytes;
  {
    plot::ByteSink sink(bytes);
    plot::PltHeader h;
    h.xmax = 4000;
    h.ymax = 3000;
    h.layer_count = 1;
    const plot::PltLayer layers[] = {plot::PltLayer::make("TOP", 1, 1)};
    plot::write_header(sink, h, layers);
    for (const Poly& p : polys) {
      plot::PolyBuilder b;
      for (size_t k = 0; k < p.contours.size(); ++k) {
        if (k > 0) b.contour_break();
        for (const P& v : p.contours[k]) b.vertex(int16_t(v.x), int16_t(v.y));
      }
      for (const Poly::Hole& o : p.holes) b.circle(int16_t(o.x), int16_t(o.y), int16_t(o.r));
      plot::write_record(sink, b.finish());
    }
    for (size_t i = 0; i < circles.size(); ++i) {
      const Ring16& c = circles[i];
      const auto angle = static_cast<int16_t>(10 * i);  // equal angles: the whole circle from there
      plot::write_record(sink, plot::make_arc(uint8_t(c.width), int16_t(c.x), int16_t(c.y), int16_t(c.r), angle, angle));
    }
  }
  write_file("REGIONS.PLT", std::string(bytes.begin(), bytes.end()));
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(run_zavr_gerber({"REGIONS.PLT", "-o", "out"}), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("POLY at (2200, 200): a contour crosses or touches itself"), std::string::npos) << err;

  const std::string file = read_file("out/TOP.gbr");
  EXPECT_NE(file.find("G02"), std::string::npos) << "round holes that touch nothing keep their arcs";
  for (const testing::Contour& c : testing::region_contours(file)) EXPECT_EQ(testing::contour_fault(c), "");

  const int width = int(4000 * kMmPerDbu * kPixelsPerMm), height = int(3000 * kMmPerDbu * kPixelsPerMm);
  const frontend::RunResult r = frontend::run_program(
      {gerbv_, "-x", "png", dos::format("--dpi=%g", kPixelsPerMm * 25.4), "-B", "0", "--origin=0x0",
       dos::format("--window_inch=%.6fx%.6f", width / kPixelsPerMm / 25.4, height / kPixelsPerMm / 25.4),
       "--foreground=#ffffffff", "--background=#000000", "-o", "gerbv.png", "out/TOP.gbr"},
      "", {});
  ASSERT_EQ(r.status, 0) << r.err;
  static const std::regex notice(R"(Unknown RS-274X extension found %T[FAOD]%)");
  std::stringstream said(r.err + r.out);
  for (std::string line; std::getline(said, line);)
    if (line.find_first_not_of(" \t\r") != std::string::npos) {
      EXPECT_TRUE(std::regex_search(line, notice)) << line;
    }

  const picture::Image img = view::testing::decode_png(read_file("gerbv.png"));
  ASSERT_EQ(img.width, width);
  ASSERT_EQ(img.height, height);
  const double margin = 1.5 / kPixelsPerMm / kMmPerDbu;  // DBU
  long compared = 0, wrong = 0;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const P at{(col + 0.5) / kPixelsPerMm / kMmPerDbu, (height - row - 0.5) / kPixelsPerMm / kMmPerDbu};
      bool want = false, near_edge = false;
      for (const Poly& p : polys) {
        want = want || exposed(p, at);
        near_edge = near_edge || edge_distance(p, at) < margin;
      }
      for (const Ring16& c : circles) {
        const double off = std::abs(std::hypot(at.x - c.x, at.y - c.y) - c.r);
        want = want || off < c.width / 2;
        near_edge = near_edge || std::abs(off - c.width / 2) < margin;
      }
      if (near_edge) continue;
      ++compared;
      const size_t i = 3 * (size_t(row) * width + col);
      const bool got = std::max({img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]}) >= 0x80;
      if (got != want && ++wrong <= 10) {
        ADD_FAILURE() << "pixel " << col << ", " << row << ": gerbv " << got;
      }
    }
  EXPECT_EQ(wrong, 0) << "of " << compared;
  EXPECT_GT(compared, width * height / 2);
}

// What a board maker needs of the sample board: a profile, masks of Negative polarity, its DRILL layer's
// holes in a plated file (a hole of 0.8 mm under each of the 26 pads of D1, R1, R2, C1 and XS1, one of
// 0.4 mm under the via; never a hole the size of a pad) and the four mounting holes of 3.2 mm, which no
// copper surrounds, in a non-plated one; a job file; gerbv reads every file with nothing to say beyond
// its X2 notices.
TEST_F(GerbvRegions, TheSampleBoardsSetIsWhatABoardMakerNeeds) {
  std::filesystem::copy_file(std::filesystem::path(SAMPLES_DIR) / "BOARD.PLT", "BOARD.PLT");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(run_zavr_gerber({"BOARD.PLT", "-o", "out"}), 0);
  const std::string mapping = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(mapping, "TOP\tCopper,L1,Top\tTOP.gbr\nBOTTOM\tCopper,L2,Bot\tBOTTOM.gbr\nSILK\tLegend,Top\tSILK.gbr\n"
                     "BORDER\tProfile,NP\tBORDER.gbr\nМАСКА\tSoldermask,Top\tМАСКА.gbr\n"
                     "DRILL\tDrill\tBOARD-PTH.drl, BOARD-NPTH.drl\n");
  EXPECT_NE(read_file("out/BORDER.gbr").find("%TF.FileFunction,Profile,NP*%"), std::string::npos);
  EXPECT_NE(read_file("out/МАСКА.gbr").find("%TF.FilePolarity,Negative*%"), std::string::npos);
  const auto holes = [](const std::string& drill) {
    long n = 0;
    for (size_t at = drill.find("\nX"); at != std::string::npos; at = drill.find("\nX", at + 1)) ++n;
    return n;
  };
  const std::string pth = read_file("out/BOARD-PTH.drl");
  EXPECT_NE(pth.find("\nT1C0.800\nT2C0.400\n%\n"), std::string::npos) << pth;
  EXPECT_EQ(holes(pth), 27);
  const std::string npth = read_file("out/BOARD-NPTH.drl");
  EXPECT_NE(npth.find("\nT1C3.200\n%\n"), std::string::npos) << npth;
  EXPECT_EQ(holes(npth), 4);
  EXPECT_TRUE(exists("out/BOARD.gbrjob"));
  EXPECT_EQ(err.find("has no hole"), std::string::npos) << err;
  static const std::regex notice(R"(Unknown RS-274X extension found %T[FAOD]%)");
  for (const auto& e : std::filesystem::directory_iterator("out")) {
    if (e.path().extension() == ".gbrjob") continue;
    const frontend::RunResult r = frontend::run_program(
        {gerbv_, "-x", "png", "--dpi=50", "-o", "gerbv.png", e.path().string()}, "", {});
    EXPECT_EQ(r.status, 0) << e.path();
    std::stringstream said(r.err + r.out);
    for (std::string line; std::getline(said, line);)
      if (line.find_first_not_of(" \t\r") != std::string::npos) {
        EXPECT_TRUE(std::regex_search(line, notice)) << e.path() << ": " << line;
      }
  }
}

}  // namespace
}  // namespace gerber

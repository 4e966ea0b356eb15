// zavr-samples into a folder it has to create, and the contours of every sample polygon.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/testing_tempdir.h"
#include "machine/frontend/test_run.h"
#include "plot/plot.h"

namespace {

namespace fs = std::filesystem;

// Twice the signed area of each contour of a POLY entry list (positive: counter-clockwise, Y up).
std::vector<long long> contour_areas(const std::vector<uint8_t>& area) {
  std::vector<long long> areas;
  std::vector<std::pair<int, int>> points;
  const auto close = [&] {
    long long sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const auto [x1, y1] = points[i];
      const auto [x2, y2] = points[(i + 1) % points.size()];
      sum += static_cast<long long>(x1) * y2 - static_cast<long long>(x2) * y1;
    }
    if (!points.empty()) areas.push_back(sum);
    points.clear();
  };
  for (size_t i = 0; i + 4 <= area.size(); i += 4) {
    const auto word = [&](size_t at) { return static_cast<uint16_t>(area[at] | area[at + 1] << 8); };
    const uint16_t x = word(i), y = word(i + 2);
    if (y == 0 && (x == plot::kContourBreak || x == plot::kPolyEnd)) {
      close();
    } else if (y == 0 && x == plot::kCircleMark) {
      close();
      i += 8;  // the centre and the radius
    } else {
      points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
  }
  return areas;
}

class Samples : public dos::testing::TempDirTest {};

TEST_F(Samples, AreWrittenIntoANewFolderWithEveryContourClockwise) {
  const fs::path dir = dir_ / "new" / "SAMPLES";
  const frontend::RunResult r = frontend::run_program({ZAVR_SAMPLES_PROGRAM, dir.string()}, "", {});
  ASSERT_EQ(r.status, 0) << r.err;
  int contours = 0;
  for (const char* name : {"BOARD.PLT", "KINDS.PLT", "TEXTS.PLT", "POLYGONS.PLT", "EDGECASES.PLT"}) {
    std::FILE* f = std::fopen((dir / name).c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    plot::ByteSource in(f);
    plot::Reader reader(in);
    plot::PltHeader h;
    std::vector<plot::PltLayer> layers;
    ASSERT_TRUE(reader.read_header(h, layers).ok()) << name;
    plot::Record rec;
    while (reader.next(rec).ok()) {
      if (rec.kind != plot::Kind::Poly) continue;
      for (long long a : contour_areas(rec.area)) {
        EXPECT_LT(a, 0) << name << ": a contour runs counter-clockwise";
        ++contours;
      }
    }
    std::fclose(f);
  }
  // The pour and its three cut-outs, the kinds' triangle, and the ten contours of POLYGONS.PLT.
  EXPECT_EQ(contours, 15);
}

// A sample whose file is a device refusing every write, or a FIFO nobody reads, fails the run; that
// name stays what it was and every other sample is written whole.
TEST_F(Samples, AFileThatCannotBeWrittenStaysWhatItWas) {
  make_device("KINDS.PLT");
  ASSERT_EQ(mkfifo("TEXTS.PLT", 0600), 0);
  write_file("POLYGONS.PLT", "old");
  const frontend::RunResult r = frontend::run_program({ZAVR_SAMPLES_PROGRAM, dir_.string()}, "", {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zavr-samples: cannot write " + (dir_ / "KINDS.PLT").string() + "\n" +
                       "zavr-samples: cannot create " + (dir_ / "TEXTS.PLT").string() + ": no process reads it\n");
  EXPECT_TRUE(is_device("KINDS.PLT"));
  EXPECT_TRUE(fs::is_fifo("TEXTS.PLT"));
  EXPECT_EQ(read_file("POLYGONS.PLT").substr(0, 2), "\x4e\x80");  // a plot now
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"BOARD.PLT", "EDGECASES.PLT", "KINDS.PLT", "POLYGONS.PLT", "TEXTS.PLT"}));
}

}  // namespace

// KTSERV's preview drawn through the host's knowledge of the suite's own display drivers against the same
// preview under ZAVR_EMULATE_ONLY=1: on every display driver, for the sample plots and a generated board,
// the picture at the end's key wait is the same pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drvclient/canvas_testing.h"
#include "ktserv/preview.h"

namespace ktserv::test {
namespace {

namespace fs = std::filesystem;
using drvclient::testing::BoardScreen;
using drvclient::testing::Display;

// The picture the preview of `plot` leaves when it waits for the key at its end.
std::vector<uint8_t> preview_picture(const fs::path& plot, Display display, bool emulate_only) {
  std::ifstream f(plot, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
  plot::PlotModel model;
  EXPECT_TRUE(plot::LoadPlot(bytes, model).ok()) << plot;
  BoardScreen screen(ZAVR_DATA_DIR, display, emulate_only);
  std::vector<uint8_t> picture;
  Preview preview(screen.canvas, strokefont::builtin_glyphs(), nullptr, [&] { picture = screen.picture(); });
  std::vector<uint8_t> out;
  plot::ByteSink sink(out);
  preview.begin(model);
  EXPECT_TRUE(plot::WritePlot(model, sink, false, &preview));
  preview.end();
  return picture;
}

class PreviewPaths : public ::testing::TestWithParam<Display> {};

TEST_P(PreviewPaths, SamplesAndAGeneratedBoardGiveTheSamePicture) {
  const fs::path board = fs::temp_directory_path() / ("zavr_ktserv_paths_" + std::to_string(getpid()) + ".PLT");
  const std::string make = std::string(ZAVR_SAMPLES_PROGRAM) + " --board random 1500 " + board.string() + " > /dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const fs::path samples = fs::path(ZAVR_DATA_DIR) / "SAMPLES";
  for (const fs::path& plot : {samples / "BOARD.PLT", samples / "KINDS.PLT", samples / "POLYGONS.PLT",
                               samples / "TEXTS.PLT", board}) {
    const std::vector<uint8_t> known = preview_picture(plot, GetParam(), false);
    ASSERT_FALSE(known.empty()) << plot << ": no key wait";
    EXPECT_TRUE(known == preview_picture(plot, GetParam(), true)) << plot;
  }
  fs::remove(board);
}

INSTANTIATE_TEST_SUITE_P(Drivers, PreviewPaths,
                         ::testing::Values(Display::v7vga, Display::acer1024, Display::acer800, Display::clipper),
                         [](const ::testing::TestParamInfo<Display>& p) {
                           const std::string file = drvclient::testing::display_file(p.param);
                           return file.substr(0, file.find('.'));
                         });

}  // namespace
}  // namespace ktserv::test

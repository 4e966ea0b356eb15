// The drawing on small boards at 254 dpi, ten pixels to the millimetre: pixel (px, py) has its centre at
// x = (px + 0.5) / 10 mm, y = height - (py + 0.5) / 10 mm. Every probed pixel lies wholly inside or
// wholly outside a shape, so that the edges' antialiasing does not matter.
#include "view/view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/png_testing.h"

namespace view {
namespace {

using artwork::Point;

// Computed by hand from the hue rule: layer 0 at 30 degrees (red full, green 1 - 0.7 * 0.5, blue 0.3),
// layer 1 at 167.508 degrees (red 0.3, green full, blue 1 - 0.7 * (1 - 0.7918)).
constexpr uint32_t kFirst = 0xFFA64D;
constexpr uint32_t kSecond = 0x4DFFDA;
constexpr double kDpi = 254;

artwork::Board board_of(artwork::Layer layer, double width = 10, double height = 10) {
  artwork::Board b;
  b.width = width;
  b.height = height;
  b.layers.push_back(std::move(layer));
  return b;
}

struct Probe {
  Point at;  // millimetres
  bool drawn;
  const char* where;
};

// The colour of the pixel whose centre is nearest to a point in millimetres.
uint32_t colour_at(const picture::Image& img, double height, Point p) {
  const int px = static_cast<int>(std::floor(p.x * 10)), py = static_cast<int>(std::floor((height - p.y) * 10));
  return img.at(px, py);
}

void expect_probes(const artwork::Board& board, const std::vector<Probe>& probes, uint32_t colour = kFirst) {
  std::string error;
  const std::optional<picture::Image> img = draw_image(board, all_layers(board), kDpi, &error);
  ASSERT_TRUE(img) << error;
  ASSERT_EQ(img->width, static_cast<int>(std::lround(board.width * 10)));
  ASSERT_EQ(img->height, static_cast<int>(std::lround(board.height * 10)));
  for (const Probe& p : probes)
    EXPECT_EQ(colour_at(*img, board.height, p.at), p.drawn ? colour : kBackground)
        << p.where << " (" << p.at.x << ", " << p.at.y << ")";
}

TEST(LayerColour, FirstLayersByHandAndEveryColourBrightAndDistinct) {
  EXPECT_EQ(layer_colour(0), kFirst);
  EXPECT_EQ(layer_colour(1), kSecond);
  for (size_t i = 0; i < 16; ++i) {
    const uint32_t c = layer_colour(i);
    EXPECT_EQ(std::max({c >> 16, c >> 8 & 0xFF, c & 0xFF}), 0xFFu) << i;
    for (size_t k = 0; k < i; ++k) EXPECT_NE(layer_colour(k), c) << k << " and " << i;
  }
}

TEST(Drawing, StrokesHaveRoundEndsOfTheirWidth) {
  artwork::Layer l;
  l.strokes.push_back({{2, 5}, {8, 5}, 2});  // from x 1 to 9 with its caps, y 4 to 6
  l.strokes.push_back({{5, 8.5}, {5, 8.5}, 1});  // a stroke of no length is a dot
  l.strokes.push_back({{5.05, 1}, {5.05, 3}, 0.01});  // a tenth of a pixel: drawn one pixel wide
  expect_probes(board_of(l), {{{1.25, 5.05}, true, "inside the left cap"},
                              {{1.25, 5.85}, false, "in the corner a square end would fill"},
                              {{0.85, 5.05}, false, "beyond the cap"},
                              {{5.05, 5.85}, true, "along the stroke, inside its width"},
                              {{5.05, 6.25}, false, "beside the stroke"},
                              {{8.75, 4.15}, false, "the right cap's corner"},
                              {{8.75, 4.95}, true, "inside the right cap"},
                              {{5.05, 8.45}, true, "the dot"},
                              {{5.05, 9.15}, false, "beyond the dot"},
                              {{5.05, 2.05}, true, "the hairline"},
                              {{5.15, 2.05}, false, "beside the hairline"}});
}

TEST(Drawing, FlashesAreSquaresOrDiscsOfTheirAperture) {
  artwork::Layer l;
  l.flashes.push_back({{3, 3}, 8, artwork::Shape::square, 4, 2, ktphoto::kPad});  // x 1..5, y 2..4
  l.flashes.push_back({{7, 7}, 10, artwork::Shape::round, 4, 4, ktphoto::kPad});  // radius 2
  l.flashes.push_back({{5, 3}, 6, artwork::Shape::round, 1.6, 1.6, ktphoto::kPad});  // over the square's edge
  expect_probes(board_of(l), {{{1.15, 3.85}, true, "the square's top left corner"},
                              {{4.85, 2.15}, true, "the square's bottom right corner"},
                              {{0.85, 3.05}, false, "left of the square"},
                              {{3.05, 4.15}, false, "above the square"},
                              {{7.05, 8.85}, true, "the disc's top"},
                              {{8.55, 8.55}, false, "where the disc's box has a corner"},
                              {{5.35, 7.05}, true, "the disc's left"},
                              {{4.65, 3.05}, true, "where a disc and the square overlap"},
                              {{5.55, 3.05}, true, "the disc beyond the square"}});
}

TEST(Drawing, ARegionKeepsItsCutOutsAndHolesOpenAndAnIslandInACutOutIsDrawn) {
  artwork::Layer l;
  artwork::Region r;
  r.contours.push_back({{1, 1}, {9, 1}, {9, 9}, {1, 9}});
  r.contours.push_back({{2, 2}, {4.5, 2}, {4.5, 4.5}, {2, 4.5}});  // the same way round as the outline
  r.holes.push_back({{6.5, 6.5}, 1.5});
  l.regions.push_back(r);
  l.regions.push_back({{{{3, 3}, {3, 3.6}, {3.6, 3.6}, {3.6, 3}}}, {}});  // an island in the cut-out, clockwise
  expect_probes(board_of(l), {{{1.15, 8.85}, true, "inside the outline"},
                              {{0.55, 0.55}, false, "outside the outline"},
                              {{2.35, 2.35}, false, "in the cut-out"},
                              {{3.35, 3.35}, true, "the island"},
                              {{6.55, 6.55}, false, "the hole's centre"},
                              {{7.75, 6.55}, false, "inside the hole's edge"},
                              {{5.05, 5.05}, true, "between the cut-out and the hole"}});
}

TEST(Drawing, ArcsRunCounterClockwiseFromStartToEnd) {
  const double r = 3, d = r / std::sqrt(2.0);
  const struct {
    double start, end;
    bool first, second, third, fourth;  // drawn at 45, 135, 225, 315 degrees
  } cases[] = {
      {0, 90, true, false, false, false},
      {90, 180, false, true, false, false},
      {270, 450, true, false, false, true},  // across 0 degrees
      {0, 360, true, true, true, true},      // the full circle
  };
  for (const auto& c : cases) {
    artwork::Layer l;
    l.arcs.push_back({{5, 5}, r, c.start, c.end, 0.6});
    SCOPED_TRACE(::testing::Message() << c.start << " to " << c.end);
    expect_probes(board_of(l), {{{5 + d, 5 + d}, c.first, "45"},
                                {{5 - d, 5 + d}, c.second, "135"},
                                {{5 - d, 5 - d}, c.third, "225"},
                                {{5 + d, 5 - d}, c.fourth, "315"},
                                {{5.05, 5.05}, false, "the centre"}});
  }
}

TEST(Drawing, YIsUpAndTheWindowIsCoveredExactly) {
  artwork::Layer l;
  l.regions.push_back({{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {}});  // the lower left millimetre
  const artwork::Board b = board_of(l, 20, 5);
  std::string error;
  const std::optional<picture::Image> img = draw_image(b, all_layers(b), kDpi, &error);
  ASSERT_TRUE(img) << error;
  ASSERT_EQ(img->width, 200);
  ASSERT_EQ(img->height, 50);
  EXPECT_EQ(img->at(0, 49), kFirst);  // the bottom line's first pixel
  EXPECT_EQ(img->at(9, 40), kFirst);
  EXPECT_EQ(img->at(10, 40), kBackground);
  EXPECT_EQ(img->at(9, 39), kBackground);
  EXPECT_EQ(img->at(0, 0), kBackground);
}

TEST(Drawing, OnlyTheChosenLayersInTheirOwnColoursTheLaterOnTop) {
  artwork::Layer a, b;
  a.regions.push_back({{{{0, 0}, {6, 0}, {6, 10}, {0, 10}}}, {}});
  b.regions.push_back({{{{4, 0}, {10, 0}, {10, 10}, {4, 10}}}, {}});
  artwork::Board board = board_of(a);
  board.layers.push_back(b);
  std::string error;
  const std::optional<picture::Image> both = draw_image(board, {0, 1}, kDpi, &error);
  const std::optional<picture::Image> second = draw_image(board, {1}, kDpi, &error);
  ASSERT_TRUE(both && second) << error;
  EXPECT_EQ(both->at(20, 50), kFirst);
  EXPECT_EQ(both->at(50, 50), kSecond);
  EXPECT_EQ(both->at(80, 50), kSecond);
  EXPECT_EQ(second->at(20, 50), kBackground);
  EXPECT_EQ(second->at(50, 50), kSecond);
}

// A picture of 1000 rows is drawn in bands side by side: a region and strokes across them show no seam,
// and a stroke just beyond a band's last row still lays its edge into it.
TEST(Drawing, ATallPictureDrawnInBandsHasNoSeams) {
  artwork::Layer l;
  l.regions.push_back({{{{0, 0}, {4, 0}, {4, 100}, {0, 100}}}, {}});
  l.strokes.push_back({{7, 0.5}, {7, 99.5}, 1});
  for (int i = 1; i < 40; ++i) l.strokes.push_back({{5.5, i * 2.5 + 0.01}, {5.5, i * 2.5 + 0.01}, 0.1});
  const artwork::Board b = board_of(l, 10, 100);
  std::string error;
  const std::optional<picture::Image> img = draw_image(b, {0}, kDpi, &error);
  ASSERT_TRUE(img) << error;
  ASSERT_EQ(img->height, 1000);
  int wrong = 0;
  for (int y = 0; y < 1000; ++y) {
    wrong += img->at(20, y) != kFirst;
    wrong += (y >= 10 && y < 990 && img->at(70, y) != kFirst);
  }
  EXPECT_EQ(wrong, 0);
  // The dots are alike wherever the band edges fall.
  std::vector<uint32_t> first;
  for (int y = 0; y < 4; ++y) first.push_back(img->at(55, 1000 - 25 - 2 + y));
  for (int i = 2; i < 40; ++i)
    for (int y = 0; y < 4; ++y) EXPECT_EQ(img->at(55, 1000 - 25 * i - 2 + y), first[y]) << i << " " << y;
}

TEST(PixelSize, TheWindowInInchesTimesTheResolutionRounded) {
  std::string error;
  artwork::Board b = board_of({}, 400, 250);
  const std::optional<PixelSize> s = pixel_size(b, 300, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->width, 4724);   // 4724.41
  EXPECT_EQ(s->height, 2953);  // 2952.76
  const std::optional<PixelSize> tiny = pixel_size(board_of({}, 0.01, 0.01), 300, &error);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->width, 1);
  EXPECT_EQ(tiny->height, 1);

  EXPECT_FALSE(pixel_size(b, 3000, &error));  // 47244 pixels wide
  EXPECT_EQ(error,
            "at 3000 dpi the picture would be 47244 x 29528 pixels, more than it can be "
            "(at most 32767 each way and 250 million in all)");
  EXPECT_FALSE(pixel_size(board_of({}, 0, 10), 300, &error));
  EXPECT_EQ(error, "the plot window is empty");
  EXPECT_FALSE(svg_file(board_of({}, 10, -1), {0}, &error));
  EXPECT_EQ(error, "the plot window is empty");
}

TEST(Files, ThePngHoldsThePictureAndTheSvgIsInMillimetres) {
  artwork::Layer l;
  l.strokes.push_back({{2, 5}, {8, 5}, 2});
  const artwork::Board b = board_of(l, 10, 8);
  std::string error;
  const std::optional<std::string> png = png_file(b, {0}, kDpi, &error);
  const std::optional<picture::Image> img = draw_image(b, {0}, kDpi, &error);
  ASSERT_TRUE(png && img) << error;
  const picture::Image back = testing::decode_png(*png);
  EXPECT_EQ(back.width, 100);
  EXPECT_EQ(back.height, 80);
  EXPECT_TRUE(back.rgb == img->rgb);

  const std::optional<std::string> svg = svg_file(b, {0}, &error);
  ASSERT_TRUE(svg) << error;
  EXPECT_NE(svg->find("width=\"10mm\" height=\"8mm\" viewBox=\"0 0 10 8\""), std::string::npos) << *svg;
  EXPECT_NE(svg->find("stroke-width:2;stroke-linecap:round"), std::string::npos) << *svg;
}

}  // namespace
}  // namespace view

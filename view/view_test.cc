// The drawing on small boards at 254 dpi, ten pixels to the millimetre: pixel (px, py) has its centre at
// x = (px + 0.5) / 10 mm, y = height - (py + 0.5) / 10 mm. Every probed pixel lies wholly inside or
// wholly outside a shape, so that the edges' antialiasing does not matter.
#include "view/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "dos/testing_tempdir.h"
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

// An edge through a pixel: a box's edge or corner takes the share of the pixel it covers, an edge along
// an axis the same, and a disc's, an arc's, a cap's or a slanting edge the share across the edge at the
// pixel's centre (a pixel of centre d from the middle of a line h either side: the part of
// [d - 1/2, d + 1/2] within h, in pixels). Each case one item and a pixel, its share in 255ths.
TEST(Drawing, AnEdgeThroughAPixelTakesTheShareItCovers) {
  const auto box = [](double x0, double y0, double x1, double y1) {
    return artwork::Region{{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, {}};
  };
  const struct {
    const char* what;
    artwork::Layer layer;
    Point at;
    int share;
  } cases[] = {
      {"a box's left edge a quarter into the pixel", {.regions = {box(1.025, 1, 5, 5)}}, {1.05, 3.05}, 191},
      {"a box's corner half into the pixel each way", {.regions = {box(1.05, 1.05, 5, 5)}}, {1.05, 1.05}, 64},
      {"a square flash's right edge", {.flashes = {{{3, 3}, 8, artwork::Shape::square, 1.95, 2, ktphoto::kPad}}},
       {3.95, 3.05}, 191},
      {"a round flash's edge", {.flashes = {{{5.05, 5.05}, 6, artwork::Shape::round, 0.65, 0.65, ktphoto::kPad}}},
       {5.35, 5.05}, 191},
      {"a stroke's side along the X axis", {.strokes = {{{2, 5}, {8, 5}, 0.25}}}, {5.05, 5.15}, 64},
      {"the cap of a stroke along the Y axis", {.strokes = {{{5.05, 2}, {5.05, 8}, 0.25}}}, {5.05, 8.15}, 64},
      {"a slanting stroke's side", {.strokes = {{{2, 2}, {8, 8}, 0.232843}}}, {5.05, 5.25}, 64},
      {"an arc's outer side", {.arcs = {{{5.05, 5.05}, 0.3, 270, 450, 0.15}}}, {5.45, 5.05}, 64},
      {"beyond the arc's ends", {.arcs = {{{5.05, 5.05}, 0.3, 270, 450, 0.15}}}, {4.65, 5.05}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const std::optional<picture::Image> img = draw_image(board_of(c.layer), {0}, kDpi, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(colour_at(*img, 10, c.at), c.share == 0 ? kBackground : shown_colour({kFirst, c.share}));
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

// Two layers of no known kind, each laid at 180 / 255 on what is under it; the first alone is opaque.
TEST(Drawing, OnlyTheChosenLayersTranslucentTheLaterOnTop) {
  artwork::Layer a, b;
  a.regions.push_back({{{{0, 0}, {6, 0}, {6, 10}, {0, 10}}}, {}});
  b.regions.push_back({{{{4, 0}, {10, 0}, {10, 10}, {4, 10}}}, {}});
  artwork::Board board = board_of(a);
  board.layers.push_back(b);
  std::string error;
  const std::optional<picture::Image> both = draw_image(board, {1, 0}, kDpi, &error);
  const std::optional<picture::Image> second = draw_image(board, {1}, kDpi, &error);
  ASSERT_TRUE(both && second) << error;
  // round((c * 180 + under * 75) / 255) a channel: 0xFFA64D over 0x101418, 0x4DFFDA over that and over
  // the background.
  EXPECT_EQ(both->at(20, 50), 0xB97B3Du);
  EXPECT_EQ(both->at(50, 50), 0x6DD8ACu);
  EXPECT_EQ(both->at(80, 50), 0x3BBAA1u);
  EXPECT_EQ(shown_colour({kFirst, 180}), 0xB97B3Du);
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

class SampleBoards : public dos::testing::TempDirTest {
 protected:
  artwork::Board sample(const std::string& name) {
    std::filesystem::copy_file(std::filesystem::path(SAMPLES_DIR) / name, name);
    std::string error;
    std::optional<artwork::Board> b = artwork::load_board(name, 1.0, &error);
    EXPECT_TRUE(b) << error;
    return b ? std::move(*b) : artwork::Board{};
  }
};

// One band for the whole picture against bands of 7 and 64 rows on 1, 3 and 8 threads: the sample
// boards, a crowd of overlapping items of every kind at odd places and sizes, and a region whose
// round hole sticks out of its contours into rows where the contours are not (even-odd fills what
// sticks out).
TEST_F(SampleBoards, APixelsColourDependsNeitherOnTheBandsNorOnTheThreads) {
  std::vector<std::pair<std::string, artwork::Board>> boards;
  for (const char* name : {"BOARD.PLT", "POLYGONS.PLT", "TEXTS.PLT", "KINDS.PLT"})
    boards.emplace_back(name, sample(name));
  artwork::Layer crowd;
  uint32_t seed = 1;
  const auto next = [&seed](double range) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8 & 0xFFFF) / 65536.0 * range;
  };
  for (int i = 0; i < 3000; ++i) {
    const Point at{next(10), next(10)};
    switch (i % 5) {
      case 0: crowd.strokes.push_back({at, {next(10), next(10)}, 0.05 + next(0.6)}); break;
      case 1: {
        const double start = next(360);
        crowd.arcs.push_back({at, next(2), start, start + next(360), 0.05 + next(0.3)});
        break;
      }
      case 2: crowd.flashes.push_back({at, 1, artwork::Shape::square, next(1), next(1), ktphoto::kPad}); break;
      case 3: crowd.flashes.push_back({at, 2, artwork::Shape::round, next(1), 0, ktphoto::kPad}); break;
      default:
        crowd.regions.push_back({{{at, {at.x + next(2), at.y}, {at.x + next(2), at.y + next(2)}}}, {{at, next(0.5)}}});
    }
  }
  boards.emplace_back("a crowd", board_of(crowd));
  artwork::Layer l;
  l.regions.push_back({{{{2, 2}, {8, 2}, {8, 8}, {2, 8}}}, {{{5, 8.5}, 1.2}}});
  boards.emplace_back("a hole out of its region", board_of(l));
  for (const auto& [name, board] : boards) {
    SCOPED_TRACE(name);
    const double dpi = board.width > 100 ? 127 : kDpi;
    std::string error;
    const std::optional<picture::Image> whole =
        draw_image(board, board_feed(board), all_layers(board), dpi, &error, {.threads = 1, .band_rows = 1 << 20});
    ASSERT_TRUE(whole) << error;
    for (int rows : {7, 64})
      for (int threads : {1, 3, 8}) {
        const std::optional<picture::Image> banded = draw_image(board, board_feed(board), all_layers(board), dpi,
                                                                &error, {.threads = threads, .band_rows = rows});
        ASSERT_TRUE(banded) << error;
        ASSERT_EQ(banded->rgb.size(), whole->rgb.size());
        size_t differ = 0;
        for (size_t i = 0; i < whole->rgb.size(); i += 3)
          differ += !std::equal(&whole->rgb[i], &whole->rgb[i] + 3, &banded->rgb[i]);
        EXPECT_EQ(differ, 0u) << rows << " rows a band, " << threads << " threads";
      }
  }
  std::string error;
  const std::optional<picture::Image> hole = draw_image(boards.back().second, {0}, kDpi, &error);
  ASSERT_TRUE(hole) << error;
  EXPECT_EQ(colour_at(*hole, 10, {5.05, 9.35}), kFirst);  // what sticks out, in rows of its own
  EXPECT_EQ(colour_at(*hole, 10, {5.05, 7.55}), kBackground);  // the hole inside the region
}

// The sample board's TOP copper lies over BOTTOM's ground pour: wherever TOP is drawn, the board's
// picture is not what it is without TOP, and it is red rather than the pour's blue.
TEST_F(SampleBoards, TheTopCopperShowsOverTheBottom) {
  const artwork::Board b = sample("BOARD.PLT");
  ASSERT_EQ(b.layers.size(), 6u);
  ASSERT_EQ(b.layers[0].name, "TOP");
  ASSERT_EQ(b.layers[1].name, "BOTTOM");
  std::string error;
  const std::optional<picture::Image> all = draw_image(b, {0, 1, 2, 3, 4, 5}, 127, &error);
  const std::optional<picture::Image> without = draw_image(b, {1, 2, 3, 4, 5}, 127, &error);
  const std::optional<picture::Image> top = draw_image(b, {0}, 127, &error);
  ASSERT_TRUE(all && without && top) << error;
  long drawn = 0, changed = 0, red = 0;
  for (int y = 0; y < top->height; ++y)
    for (int x = 0; x < top->width; ++x) {
      if (top->at(x, y) != layer_look(b, 0).colour) continue;  // wholly inside TOP
      ++drawn;
      changed += all->at(x, y) != without->at(x, y);
      red += (all->at(x, y) >> 16) > (all->at(x, y) & 0xFF);
    }
  ASSERT_GT(drawn, 1000);
  EXPECT_EQ(changed, drawn);
  EXPECT_GE(red, drawn * 9 / 10) << red << " of " << drawn;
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
  // Y turned down: the stroke at y 5 of 8 mm is 3 mm from the top.
  EXPECT_NE(svg->find("<path fill=\"none\" stroke=\"#ffa64d\" stroke-width=\"2\" d=\"M 2 3 L 8 3\"/>"),
            std::string::npos)
      << *svg;
}

// Each kind of item as the SVG has it, in millimetres from the window's top left corner (8 mm high).
TEST(Files, TheSvgDrawsEveryKindOfItem) {
  artwork::Layer l;
  l.strokes.push_back({{1, 1}, {2, 1}, 0.5});
  l.strokes.push_back({{2, 1}, {2, 2}, 0.5});  // goes on from where the first ended
  l.strokes.push_back({{3, 1}, {3.25, 1}, 0.5});
  l.arcs.push_back({{5, 4}, 1, 90, 450, 0.2});  // whole: two halves, from 90 degrees
  l.arcs.push_back({{5, 4}, 2, 0, 270, 0.2});   // three quarters: the large arc
  l.flashes.push_back({{3, 5}, 8, artwork::Shape::square, 1, 0.5, ktphoto::kPad});
  l.flashes.push_back({{1, 6}, 10, artwork::Shape::round, 0.8, 0.8, ktphoto::kPad});
  l.regions.push_back({{{{6, 1}, {9, 1}, {9, 3}}}, {{{8, 2}, 0.5}}});
  const artwork::Board b = board_of(l, 10, 8);
  std::string error;
  const std::optional<std::string> svg = svg_file(b, {0}, &error);
  ASSERT_TRUE(svg) << error;
  for (const char* part : {
           "<g id=\"layer1\" inkscape:groupmode=\"layer\" inkscape:label=\"layer 1\" opacity=\"1.000\" "
           "fill=\"#ffa64d\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n",
           "<path fill-rule=\"evenodd\" d=\"M 6 7 L 9 7 L 9 5 Z M 8.5 6 A 0.5 0.5 0 0 0 7.5 6 "
           "A 0.5 0.5 0 0 0 8.5 6 Z\"/>\n",
           "<rect x=\"2.5\" y=\"2.75\" width=\"1\" height=\"0.5\"/>\n",
           "<circle cx=\"1\" cy=\"2\" r=\"0.4\"/>\n",
           "<path fill=\"none\" stroke=\"#ffa64d\" stroke-width=\"0.5\" d=\"M 1 7 L 2 7 L 2 6 M 3 7 L 3.25 7\"/>\n",
           "<path fill=\"none\" stroke=\"#ffa64d\" stroke-width=\"0.2\" d=\"M 5 3 A 1 1 0 0 0 5 5 A 1 1 0 0 0 5 3 "
           "M 7 4 A 2 2 0 1 0 5 6\"/>\n",
           "</g>\n</svg>\n"})
    EXPECT_NE(svg->find(part), std::string::npos) << part << "\n" << *svg;
}

}  // namespace
}  // namespace view

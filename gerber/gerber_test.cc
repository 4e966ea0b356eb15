#include "gerber/gerber.h"

#include <gtest/gtest.h>

#include "gerber/region_testing.h"

namespace gerber {
namespace {

using artwork::Point;

constexpr const char* kHead =
    "%TF.GenerationSoftware,ZAVR,zavr-gerber,1.0.0*%\n"
    "%TF.FileFunction,Copper,L1,Top*%\n"
    "%TF.FilePolarity,Positive*%\n"
    "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG75*\nG01*\n";

artwork::Layer top() {
  artwork::Layer l;
  l.name = "COMP";
  return l;
}

TEST(GerberLayer, AStrokeIsARoundApertureDrawnFromItsStart) {
  artwork::Layer l = top();
  l.strokes.push_back({{0, 0}, {1, 0.5}, 0.25});
  l.strokes.push_back({{1, 0.5}, {2.000001, -3}, 0.25});  // the same aperture: no second D code
  EXPECT_EQ(layer_file(l, "1.0.0"), std::string(kHead) +
                                        "%ADD10C,0.250000*%\n"
                                        "D10*\n"
                                        "X0Y0D02*\nX1000000Y500000D01*\n"
                                        "X1000000Y500000D02*\nX2000001Y-3000000D01*\n"
                                        "M02*\n");
}

TEST(GerberLayer, FlashesUseTheApertureOfTheirShapeAndSize) {
  artwork::Layer l = top();
  const artwork::Flash round{{1, 2}, 5, artwork::Shape::round, 1.4, 1.4, ktphoto::kPad};
  const artwork::Flash square{{3, 4}, 6, artwork::Shape::square, 1.4, 1.2, ktphoto::kPadDrill};
  const artwork::Flash drill{{5, 6}, 7, artwork::Shape::round, 0.8, 0.8, ktphoto::kDrill};  // the drill file's
  l.flashes = {round, square, drill, round};
  EXPECT_EQ(layer_file(l, "1.0.0"), std::string(kHead) +
                                        "%ADD10C,1.400000*%\n"
                                        "%ADD11R,1.400000X1.200000*%\n"
                                        "D10*\nX1000000Y2000000D03*\n"
                                        "D11*\nX3000000Y4000000D03*\n"
                                        "D10*\nX1000000Y2000000D03*\n"
                                        "M02*\n");
}

TEST(GerberLayer, ArcsAreNativeCounterClockwiseAndAFullCircleIsTwoHalfArcs) {
  artwork::Layer l = top();
  l.arcs.push_back({{10, 10}, 2, 90, 180, 0.25});  // from (10, 12) to (8, 10) around (10, 10)
  l.arcs.push_back({{0, 0}, 1.5, 0, 360, 0.25});   // a full circle
  EXPECT_EQ(layer_file(l, "1.0.0"), std::string(kHead) +
                                        "%ADD10C,0.250000*%\n"
                                        "D10*\n"
                                        "X10000000Y12000000D02*\nG03X8000000Y10000000I0J-2000000D01*\nG01*\n"
                                        "X1500000Y0D02*\nG03X-1500000Y0I-1500000J0D01*\n"
                                        "G03X1500000Y0I1500000J0D01*\nG01*\n"
                                        "M02*\n");
}

TEST(GerberLayer, AFilledRectangleIsARegion) {
  artwork::Layer l = top();
  l.regions.push_back({{{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}, {}});
  // A file of regions alone defines one aperture all the same.
  EXPECT_EQ(layer_file(l, "1.0.0"), std::string(kHead) +
                                        "%ADD10C,0.100000*%\n"
                                        "G36*\nX0Y0D02*\n"
                                        "X2000000Y0D01*\nX2000000Y1000000D01*\nX0Y1000000D01*\nX0Y0D01*\n"
                                        "G37*\nM02*\n");
}

// Twice the area of a contour in square nanometres, and whether a point is inside it.
long double twice_area(const testing::Contour& c) {
  long double a = 0;
  for (size_t i = 0; i + 1 < c.size(); ++i) a += (long double)c[i][0] * c[i + 1][1] - (long double)c[i + 1][0] * c[i][1];
  return a;
}
bool inside(const testing::Contour& c, double x, double y) {
  bool in = false;
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const double x1 = c[i][0] / 1e6, y1 = c[i][1] / 1e6, x2 = c[i + 1][0] / 1e6, y2 = c[i + 1][1] / 1e6;
    if ((y1 > y) != (y2 > y) && x < (x2 - x1) * (y - y1) / (y2 - y1) + x1) in = !in;
  }
  return in;
}

// Regions with holes are pieces without holes that together cover the region and nothing more: simple
// contours, the standard's form, whatever the holes.
TEST(GerberLayer, RegionsWithHolesAreWrittenAsSimpleContoursWithoutHoles) {
  using artwork::Circle;
  const auto box = [](double x0, double y0, double x1, double y1) {
    return std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  const double pi = 3.14159265358979;
  const struct {
    const char* what;
    artwork::Region region;
    double area;  // mm²
    std::vector<Point> lit, dark;
  } cases[] = {
      {"a square hole and a round one", {{box(0, 0, 10, 10), box(2, 2, 4, 4)}, {{{7, 7}, 1}}}, 96 - pi,
       {{1, 1}, {3, 1}, {3, 5}, {7, 5.5}, {7, 8.5}}, {{3, 3}, {7, 7}}},
      // Holes side by side and one above the other: a cut through the first passes the second.
      {"holes in a row and a column", {{box(0, 0, 20, 10), box(2, 2, 4, 4), box(3, 6, 5, 8), box(8, 2, 9, 8)}, {}},
       200 - 4 - 4 - 6, {{3, 5}, {6, 5}, {10, 5}}, {{3, 3}, {4, 7}, {8.5, 5}}},
      {"round holes at one X", {{box(0, 0, 10, 10)}, {{{5, 2}, 1}, {{5, 5}, 1}, {{5, 8}, 1}}}, 100 - 3 * pi,
       {{5, 3.5}, {5, 6.5}, {2, 5}}, {{5, 2}, {5, 5}, {5, 8}}},
      {"no hole, many corners", {{{{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}}, {}}, 12, {{1, 1}}, {{2, 3}}},
  };
  // The check itself: a bow tie and a contour that touches itself at a corner fail it.
  EXPECT_NE(testing::contour_fault({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}), "");
  EXPECT_NE(testing::contour_fault({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}, {0, 0}}), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    artwork::Layer l = top();
    l.regions.push_back(c.region);
    const std::vector<testing::Contour> contours = testing::region_contours(layer_file(l, "1.0.0"));
    long double area = 0;
    for (const testing::Contour& k : contours) {
      EXPECT_EQ(testing::contour_fault(k), "");
      EXPECT_GT(twice_area(k), 0) << "every piece runs counter-clockwise";
      area += twice_area(k) / 2e12L;
    }
    EXPECT_NEAR(double(area), c.area, 0.01);
    const auto pieces_at = [&](Point p) {
      int n = 0;
      for (const testing::Contour& k : contours) n += inside(k, p.x, p.y);
      return n;
    };
    for (const Point& p : c.lit) EXPECT_EQ(pieces_at(p), 1) << p.x << ", " << p.y;
    for (const Point& p : c.dark) EXPECT_EQ(pieces_at(p), 0) << p.x << ", " << p.y;
  }
}

TEST(GerberLayer, FileFunctionFromTheLayerName) {
  const struct {
    const char* name;
    const char* function;
  } cases[] = {{"COMP", "Copper,L1,Top"},  {"TOP", "Copper,L1,Top"},    {"SOLDER", "Copper,L2,Bot"},
               {"BOTTOM", "Copper,L2,Bot"}, {"SILK", "Legend,Top"},      {"MASKBOT", "Soldermask,Bot"},
               {"MASK", "Soldermask,Top"},  {"BORDER", "Other,BORDER"}, {"A,B*%", "Other,A_B__"},
               {"\x8C\x80\x91\x8A\x80", "Soldermask,Top"}, {"\x8C\x80\x90\x8A", "Legend,Top"}};  // МАСКА, МАРК
  for (const auto& c : cases) {
    artwork::Layer l;
    l.name = c.name;
    EXPECT_EQ(file_function(l), c.function) << c.name;
  }
}

TEST(GerberNames, LayerFileNamesAreNeverPaths) {
  EXPECT_EQ(layer_file_name("TOP", 1), "TOP");
  EXPECT_EQ(layer_file_name("../X", 2), "___X");
  EXPECT_EQ(layer_file_name("A B/C", 3), "A_B_C");
  EXPECT_EQ(layer_file_name("", 4), "LAYER4");
  EXPECT_EQ(layer_file_name("\x8C\x80\x91\x8A\x80", 5), "МАСКА");  // cp866
}

TEST(Excellon, ToolsInOrderOfFirstUseThenTheirHolesAndSlots) {
  artwork::Board board;
  artwork::Layer drill;
  drill.name = "DRILL";
  drill.flashes.push_back({{1, 2}, 7, artwork::Shape::round, 0.8, 0.8, ktphoto::kDrill});
  drill.arcs.push_back({{3, 4}, 0.5, 0, 360, 0.1});  // a circle: a hole of its diameter
  drill.strokes.push_back({{5, 5}, {6, 5}, 0.8});    // a routed slot
  artwork::Layer copper = top();
  copper.flashes.push_back({{1, 2}, 5, artwork::Shape::round, 0.8, 0.8, ktphoto::kPadDrill});  // drilled once
  copper.flashes.push_back({{9, 9}, 5, artwork::Shape::round, 1.4, 1.4, ktphoto::kPad});      // no hole
  board.layers = {drill, copper};
  const Drills d = collect_drills(board);
  EXPECT_EQ(drill_file(d),
            "M48\n; zavr-gerber\nMETRIC\nT1C0.800\nT2C1.000\n%\nG90\nG05\n"
            "T1\nX1.000Y2.000\nX5.000Y5.000G85X6.000Y5.000\n"
            "T2\nX3.000Y4.000\n"
            "M30\n");
  EXPECT_FALSE(has_gerber(drill));
  EXPECT_TRUE(has_gerber(copper));
}

}  // namespace
}  // namespace gerber

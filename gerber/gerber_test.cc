/*
 * Builds small boards in memory and compares the text made from them, byte for byte, with what a
 * Gerber or Excellon file must hold. Layer tests go through layer_file with shared attributes and
 * a shared expected header, so each one spells out only the body. Regions with holes are checked
 * by geometry instead: their contours are read back from the file and tested for simplicity,
 * direction, area and coverage. The remaining tests follow layer names to roles, function
 * attributes and file names, and holes from drill and copper layers through collect_drills to the
 * two drill files and the notes.
 */
#include "gerber/gerber.h"

#include <gtest/gtest.h>

#include "dos/codepage.h"
#include "gerber/region_testing.h"

namespace gerber {
namespace {

using artwork::Point;

// The header layer_file must write for kTop; its version, date, job and function have to change
// together with kTop. G75 and G01 are modal and stand here once, so the bodies below begin in line
// mode.
constexpr const char* kHead =
    "%TF.GenerationSoftware,ZAVR,zavr-gerber,1.0.0*%\n"
    "%TF.CreationDate,2027-01-04T16:55:52+00:00*%\n"
    "%TF.SameCoordinates,BOARD*%\n"
    "%TF.Part,Single*%\n"
    "%TF.FileFunction,Copper,L1,Top*%\n"
    "%TF.FilePolarity,Positive*%\n"
    "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG75*\nG01*\n";

// Filled by position: function, negative, software version, creation date, job. A field put
// between these in FileAttributes would shift the values.
const FileAttributes kTop{"Copper,L1,Top", false, "1.0.0", "2027-01-04T16:55:52+00:00", "BOARD"};

// The name matters only where roles are worked out: COMP is read as top copper. layer_file takes
// the function from the attributes it is given.
artwork::Layer top() {
  artwork::Layer l;
  l.name = "COMP";
  return l;
}

TEST(GerberLayer, AStrokeIsARoundApertureDrawnFromItsStart) {
  artwork::Layer l = top();
  // Millimetres become whole nanometres, so 0.5 is written as 500000 and 2.000001 keeps its last
  // digit as 2000001. The second stroke starts where the first ended and still gets its own D02
  // move.
  l.strokes.push_back({{0, 0}, {1, 0.5}, 0.25});
  l.strokes.push_back({{1, 0.5}, {2.000001, -3}, 0.25});  // the same aperture: no second D code
  EXPECT_EQ(layer_file(l, kTop), std::string(kHead) +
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
  // The drill flash must leave no trace, neither an aperture nor a D code. The repeated round
  // flash finds D10 already defined, but has to select it again because D11 was current.
  l.flashes = {round, square, drill, round};
  EXPECT_EQ(layer_file(l, kTop), std::string(kHead) +
                                        // each aperture defined where it is first used
                                        "%ADD10C,1.400000*%\n"
                                        "D10*\nX1000000Y2000000D03*\n"
                                        "%ADD11R,1.400000X1.200000*%\n"
                                        "D11*\nX3000000Y4000000D03*\n"
                                        "D10*\nX1000000Y2000000D03*\n"
                                        "M02*\n");
}

TEST(GerberLayer, ArcsAreNativeCounterClockwiseAndAFullCircleIsTwoHalfArcs) {
  artwork::Layer l = top();
  l.arcs.push_back({{10, 10}, 2, 90, 180, 0.25});  // from (10, 12) to (8, 10) around (10, 10)
  // Split at (-1.5, 0), so that each half has a start and an end that differ.
  l.arcs.push_back({{0, 0}, 1.5, 0, 360, 0.25});   // a full circle
  EXPECT_EQ(layer_file(l, kTop), std::string(kHead) +
                                        "%ADD10C,0.250000*%\n"
                                        "D10*\n"
                                        "X10000000Y12000000D02*\nG03X8000000Y10000000I0J-2000000D01*\nG01*\n"
                                        "X1500000Y0D02*\nG03X-1500000Y0I-1500000J0D01*\n"
                                        "G03X1500000Y0I1500000J0D01*\nG01*\n"
                                        "M02*\n");
}

TEST(GerberLayer, AFilledRectangleIsARegion) {
  artwork::Layer l = top();
  // The outline is given open, with four corners; the writer closes it by drawing back to the
  // first point, the last X0Y0D01.
  l.regions.push_back({{{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}, {}});
  // A file of regions alone defines one aperture all the same.
  EXPECT_EQ(layer_file(l, kTop), std::string(kHead) +
                                        "%ADD10C,0.100000*%\n"
                                        "G36*\nX0Y0D02*\n"
                                        "X2000000Y0D01*\nX2000000Y1000000D01*\nX0Y1000000D01*\nX0Y0D01*\n"
                                        "G37*\nM02*\n");
}

// Twice the area of a contour in square nanometres, and whether a point is inside it.
long double twice_area(const testing::Contour& c) {
  // The shoelace sum, positive for a counter-clockwise contour. The contour repeats its first
  // point at the end, so the pairs need no wrap-around; i + 1 < size also copes with an empty one.
  long double a = 0;
  for (size_t i = 0; i + 1 < c.size(); ++i) a += (long double)c[i][0] * c[i + 1][1] - (long double)c[i + 1][0] * c[i][1];
  return a;
}
bool inside(const testing::Contour& c, double x, double y) {
  bool in = false;
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const double x1 = c[i][0] / 1e6, y1 = c[i][1] / 1e6, x2 = c[i + 1][0] / 1e6, y2 = c[i + 1][1] / 1e6;
    // Counts the edges crossed by a ray running to the right. Comparing both ends with the same
    // strict > counts a shared corner once and skips horizontal edges, which would otherwise
    // divide by zero.
    if ((y1 > y) != (y2 > y) && x < (x2 - x1) * (y - y1) / (y2 - y1) + x1) in = !in;
  }
  return in;
}

// Regions with holes are pieces without holes that together cover the region and nothing more: simple
// contours, the standard's form, whatever the holes. A round hole keeps its arcs, a half in each piece
// beside the cut through its centre, where no other cut must cross it.
TEST(GerberLayer, RegionsWithHolesAreWrittenAsSimpleContoursWithoutHoles) {
  using artwork::Circle;
  // Runs counter-clockwise for outlines and holes alike, so the cases don't hand the writer holes
  // that are already reversed.
  const auto box = [](double x0, double y0, double x1, double y1) {
    return std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  const double pi = 3.14159265358979;
  // In a region the first contour is the outline and later ones are holes, with round holes in a
  // list of their own. The areas follow by hand: the first case is 100 less 2 x 2 less pi, hence
  // 96 - pi.
  const struct {
    const char* what;
    artwork::Region region;
    double area;  // mm²
    std::vector<Point> lit, dark;
    size_t arcs;  // half circles of round holes
  } cases[] = {
      {"a square hole and a round one", {{box(0, 0, 10, 10), box(2, 2, 4, 4)}, {{{7, 7}, 1}}}, 96 - pi,
       {{1, 1}, {3, 1}, {3, 5}, {7, 5.5}, {7, 8.5}}, {{3, 3}, {7, 7}, {6.2, 7}, {7.8, 7}}, 2},
      // Holes side by side and one above the other: a cut through the first passes the second.
      {"holes in a row and a column", {{box(0, 0, 20, 10), box(2, 2, 4, 4), box(3, 6, 5, 8), box(8, 2, 9, 8)}, {}},
       200 - 4 - 4 - 6, {{3, 5}, {6, 5}, {10, 5}}, {{3, 3}, {4, 7}, {8.5, 5}}, 0},
      {"round holes at one X", {{box(0, 0, 10, 10)}, {{{5, 2}, 1}, {{5, 5}, 1}, {{5, 8}, 1}}}, 100 - 3 * pi,
       {{5, 3.5}, {5, 6.5}, {2, 5}}, {{5, 2}, {5, 5}, {5, 8}}, 6},
      // The second one's cut would cross the first: it is a polygon.
      {"round holes side by side", {{box(0, 0, 10, 10)}, {{{3, 3}, 1}, {{3.5, 7}, 1}}}, 100 - 2 * pi,
       {{3, 5}, {1, 1}}, {{3, 3}, {3.5, 7}, {2.2, 3}, {4.3, 7}}, 2},
      // Only a cut through the round hole could reach the square one: the round one is a polygon.
      {"a hole beside a round one", {{box(0, 0, 10, 10), box(6, 0.5, 7, 1)}, {{{5, 5}, 3}}}, 99.5 - 9 * pi,
       {{1, 1}, {6.5, 1.5}}, {{5, 5}, {6.5, 0.7}}, 0},
      {"no hole, many corners", {{{{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}}, {}}, 12, {{1, 1}}, {{2, 3}}, 0},
  };
  // The check itself: a bow tie and a contour that touches itself at a corner fail it.
  EXPECT_NE(testing::contour_fault({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}), "");
  EXPECT_NE(testing::contour_fault({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}, {0, 0}}), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    artwork::Layer l = top();
    l.regions.push_back(c.region);
    const std::string file = layer_file(l, kTop);
    size_t arcs = 0;
    // Pieces run counter-clockwise, so they pass round a hole clockwise and its kept arcs appear
    // as G02. A round hole gives two of them, one written as a polygon none.
    for (size_t at = file.find("G02"); at != std::string::npos; at = file.find("G02", at + 1)) ++arcs;
    EXPECT_EQ(arcs, c.arcs);
    const std::vector<testing::Contour> contours = testing::region_contours(file);
    long double area = 0;
    for (const testing::Contour& k : contours) {
      EXPECT_EQ(testing::contour_fault(k), "");
      EXPECT_GT(twice_area(k), 0) << "every piece runs counter-clockwise";
      // A square millimetre is 1e12 square nanometres, and the sum is twice the area, hence 2e12.
      area += twice_area(k) / 2e12L;
    }
    EXPECT_NEAR(double(area), c.area, 0.01);
    // Counting pieces rather than asking for any hit tells an overlap (2) from a gap (0). A point
    // on a vertical cut, as (7, 5.5) is on the one through the round hole at (7, 7), counts only
    // for the piece on its right, because inside compares x strictly.
    const auto pieces_at = [&](Point p) {
      int n = 0;
      for (const testing::Contour& k : contours) n += inside(k, p.x, p.y);
      return n;
    };
    for (const Point& p : c.lit) EXPECT_EQ(pieces_at(p), 1) << p.x << ", " << p.y;
    for (const Point& p : c.dark) EXPECT_EQ(pieces_at(p), 0) << p.x << ", " << p.y;
  }
}

TEST(GerberLayer, AMaskIsNegativeAndAFileWithoutDateHasNone) {
  artwork::Layer l = top();
  l.flashes.push_back({{1, 2}, 5, artwork::Shape::round, 1.4, 1.4, ktphoto::kPad});
  // Negative changes only the FilePolarity attribute; the image is still drawn dark with LPD. An
  // empty date or job drops its whole line.
  EXPECT_EQ(layer_file(l, {"Soldermask,Top", true, "2.0", "", ""}),
            "%TF.GenerationSoftware,ZAVR,zavr-gerber,2.0*%\n%TF.Part,Single*%\n%TF.FileFunction,Soldermask,Top*%\n"
            "%TF.FilePolarity,Negative*%\n%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG75*\nG01*\n"
            "%ADD10C,1.400000*%\nD10*\nX1000000Y2000000D03*\nM02*\n");
}

TEST(Layers, FunctionsFromTheCommonNamesInAnyCase) {
  using dos::literals::operator""_cp866;
  // Each name is tried alone on a board, so bottom copper is L1 too. Comma, asterisk and percent
  // sign delimit Gerber attributes, so an unknown name has them replaced. A drill layer has an
  // empty function.
  const struct {
    const char* name;
    const char* function;
  } cases[] = {
      {"COMP", "Copper,L1,Top"},        {"top", "Copper,L1,Top"},         {"ВЕРХ"_cp866, "Copper,L1,Top"},
      {"SOLDER", "Copper,L1,Bot"},      {"BOTTOM", "Copper,L1,Bot"},      {"низ"_cp866, "Copper,L1,Bot"},
      {"STOP", "Soldermask,Top"},       {"TSTOP", "Soldermask,Top"},      {"BSTOP", "Soldermask,Bot"},
      {"MASKBOT", "Soldermask,Bot"},    {"SOLDERMASK", "Soldermask,Top"}, {"маска"_cp866, "Soldermask,Top"},
      {"TOPSLK", "Legend,Top"},         {"BOTSLK", "Legend,Bot"},         {"SILK", "Legend,Top"},
      {"МАРКИРОВКА"_cp866, "Legend,Top"}, {"PASTE_BOT", "Paste,Bot"},     {"BORDER", "Profile,NP"},
      {"OUTLINE", "Profile,NP"},        {"Edge", "Profile,NP"},           {"KONTUR", "Profile,NP"},
      {"КОНТУР"_cp866, "Profile,NP"},   {"A,B*%", "Other,A_B__"},         {"", "Other,layer"},
      {"DRILL", ""},                    {"СВЕРЛОВКА"_cp866, ""},
  };
  for (const auto& c : cases) {
    artwork::Board b;
    b.layers.resize(1);
    b.layers[0].name = c.name;
    EXPECT_EQ(file_functions(b, layer_roles(b, {}))[0], c.function) << c.name;
  }
}

TEST(Layers, CopperIsNumberedDownTheStackAndTheUserMappingWins) {
  artwork::Board b;
  for (const char* name : {"BOTTOM", "SILK", "GND", "TOP", "L3", "X"}) b.layers.emplace_back().name = name;
  Mapping m;
  std::string error;
  ASSERT_TRUE(m.add("x=copper-inner", &error)) << error;
  // Covers a comment, a blank line and a CRLF ending. Both mappings are in lower case and must
  // still match the layers SILK and X.
  ASSERT_TRUE(m.read("# board layers\n\nsilk=silk-bottom\r\n", "MAP", &error)) << error;
  // Results are in board order, numbers in stack order: TOP is 1, the inner layers GND, L3 and X
  // take 2 to 4 as they come, and BOTTOM is last at 5.
  EXPECT_EQ(file_functions(b, layer_roles(b, m)),
            (std::vector<std::string>{"Copper,L5,Bot", "Legend,Bot", "Copper,L2,Inr", "Copper,L1,Top",
                                      "Copper,L3,Inr", "Copper,L4,Inr"}));
  // A second top layer lies inside.
  b.layers[1].name = "COMP";
  // COMP now stands before TOP in the board and takes L1, so TOP becomes an inner layer.
  const std::vector<std::string> two_tops = file_functions(b, layer_roles(b, {}));
  EXPECT_EQ(two_tops[1], "Copper,L1,Top");
  EXPECT_EQ(two_tops[3], "Copper,L2,Inr");
  const struct {
    const char* entry;
    const char* error;
  } bad[] = {{"TOP", "a layer mapping is NAME=ROLE, not \"TOP\""}, {"=drill", "a layer mapping is NAME=ROLE, not \"=drill\""},
             {"TOP=copper", "\"copper\" is no layer role"}};
  for (const auto& c : bad) {
    EXPECT_FALSE(m.add(c.entry, &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_FALSE(m.read("TOP=copper-top\nBOT=bottom\n", "MAP", &error));
  // Lines are counted from 1, and the good first line doesn't hide the bad second.
  EXPECT_EQ(error, "MAP line 2: \"bottom\" is no layer role");
}

TEST(GerberNames, LayerFileNamesAreNeverPaths) {
  EXPECT_EQ(layer_file_name("TOP", 1), "TOP");
  // Two dots and a slash become one underscore each. The index shows up only for an empty name.
  EXPECT_EQ(layer_file_name("../X", 2), "___X");
  EXPECT_EQ(layer_file_name("A B/C", 3), "A_B_C");
  EXPECT_EQ(layer_file_name("", 4), "LAYER4");
  EXPECT_EQ(layer_file_name("\x8C\x80\x91\x8A\x80", 5), "МАСКА");  // cp866
}

TEST(Excellon, HolesFromTheDrillLayerAndDrillAperturesPlatedUnderCopperPads) {
  artwork::Board board;
  artwork::Layer drill;
  drill.name = "DRILL";
  drill.flashes.push_back({{1, 2}, 7, artwork::Shape::round, 0.8, 0.8, ktphoto::kDrill});
  // The hole's diameter is twice the radius, 1.0 mm; the pen width of 0.1 plays no part.
  drill.arcs.push_back({{3, 4}, 0.5, 0, 360, 0.1});       // a circle: a hole of its diameter
  drill.arcs.push_back({{3, 4}, 0.5, 0, 90, 0.1});        // an arc: the drawing's
  drill.strokes.push_back({{5, 5}, {6, 5}, 0.8, true});   // a routed slot
  drill.strokes.push_back({{5, 6}, {6, 6}, 0.025, true}); // no width: left out
  drill.strokes.push_back({{5, 7}, {6, 7}, 0.2, false});  // a text's stroke: the drawing's
  artwork::Layer copper = top();
  copper.flashes.push_back({{1, 2}, 5, artwork::Shape::round, 2.0, 2.0, ktphoto::kPadDrill});  // drilled 0.8
  copper.flashes.push_back({{9, 9}, 5, artwork::Shape::round, 1.4, 1.4, ktphoto::kPadDrill});  // no hole
  // A drill flash is not a pad, so lying on copper doesn't plate its own hole: it ends up in the
  // non-plated file.
  copper.flashes.push_back({{7, 7}, 6, artwork::Shape::round, 0.6, 0.6, ktphoto::kDrill});     // a hole
  copper.flashes.push_back({{6, 5}, 5, artwork::Shape::round, 1.4, 1.4, ktphoto::kPad});       // under a slot end
  // The layers are copied, so changing copper further down leaves the board as it is. Their order
  // also sets the order of holes, and with it the tool numbers.
  board.layers = {drill, copper};
  const std::vector<Role> roles = layer_roles(board, {});
  const Drills d = collect_drills(board, roles, std::nullopt);
  const FileAttributes a{"", false, "1.0.0", "2027-01-04T16:55:52+00:00", "BOARD"};
  constexpr const char* kHeader =
      "M48\n; #@! TF.GenerationSoftware,ZAVR,zavr-gerber,1.0.0\n; #@! TF.CreationDate,2027-01-04T16:55:52+00:00\n"
      "; #@! TF.SameCoordinates,BOARD\n; #@! TF.Part,Single\n";
  constexpr const char* kFormat = "; #@! TF.FilePolarity,Positive\n; FORMAT={-:-/ absolute / metric / decimal}\n"
                                  "; FILE_FORMAT=3:3\nMETRIC\n";
  // The hole and the slot are both 0.8 mm wide and share T1. Numbering starts afresh in each file,
  // so T1 is 1.0 mm in the non-plated one.
  EXPECT_EQ(drill_file(d, true, 2, a), std::string(kHeader) + "; #@! TF.FileFunction,Plated,1,2,PTH\n" + kFormat +
                                           "T1C0.800\n%\nG90\nG05\nT1\nX1.000Y2.000\nX5.000Y5.000G85X6.000Y5.000\nM30\n");
  EXPECT_EQ(drill_file(d, false, 4, a), std::string(kHeader) + "; #@! TF.FileFunction,NonPlated,1,4,NPTH\n" + kFormat +
                                            "T1C1.000\nT2C0.600\n%\nG90\nG05\nT1\nX3.000Y4.000\nT2\nX7.000Y7.000\nM30\n");
  // Only the text's stroke is left: the slot went to the drill file, and the narrow line is merely
  // counted in the notes.
  EXPECT_EQ(d.drawing.strokes.size(), 1u);
  EXPECT_EQ(d.drawing.arcs.size(), 1u);
  EXPECT_EQ(d.notes, (std::vector<std::string>{
                         "drill layer DRILL: 1 lines narrower than 0.050 mm make no slots; left out\n",
                         "drill layer DRILL: texts, rectangles, outlines, arcs and areas go to the drill drawing, not "
                         "to the drill files\n",
                         "a pad with drill at (9.000, 9.000) mm has no hole (give its drill with -d)\n"}));
  // With a drill for such pads, the pad gets it, plated.
  const Drills given = collect_drills(board, roles, 0.9);
  // Holes of 0.8, 1.0 and 0.6 mm, then the one given to the pad at (9, 9). The pad at (1, 2)
  // already has a hole and gets no second one.
  ASSERT_EQ(given.holes.size(), 4u);
  EXPECT_EQ(given.holes[3].at(), (Point{9, 9}));
  EXPECT_EQ(given.diameter(given.holes[3]), 0.9);
  EXPECT_TRUE(given.holes[3].plated);
  EXPECT_TRUE(has_gerber(copper));
  copper.strokes.clear();
  copper.flashes = {copper.flashes[2]};
  EXPECT_FALSE(has_gerber(copper));  // drill flashes alone
}

}  // namespace
}  // namespace gerber

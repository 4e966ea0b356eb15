#include "gerber/gerber.h"

#include <gtest/gtest.h>

namespace gerber {
namespace {

using artwork::Point;

constexpr const char* kHead =
    "%TF.GenerationSoftware,ZAVR,zavr-gerber,1.0.0*%\n"
    "%TF.FileFunction,Copper,L1,Top*%\n"
    "%TF.FilePolarity,Positive*%\n"
    "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG75*\n";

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

}  // namespace
}  // namespace gerber

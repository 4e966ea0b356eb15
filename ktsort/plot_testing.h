// Test support: plot file bytes written out by hand, field by field (plot/plot_testing.h), as strings
// to be put together, so that the expected files of KTSORT's tests do not come from the writer they check.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "plot/plot_testing.h"

namespace ktsort::testing {

using plot::testing::Build;

inline std::string words(std::initializer_list<int> vs) { return Build().w(vs).str(); }
inline std::string w(int v) { return words({v}); }

inline std::string header(int xmin, int ymin, int xmax, int ymax, int layers) {
  return Build().header(xmin, ymin, xmax, ymax, layers).str();
}
inline std::string layer(const char* name, int pen, int number) { return Build().layer(name, pen, number).str(); }
inline std::string pen(int p) { return Build().pen(p).str(); }
inline std::string line(int x1, int y1, int x2, int y2, int width = 10, int type = 0x80A8) {
  return Build().line(width, x1, y1, x2, y2, type).str();
}
inline std::string rect(int x1, int y1, int x2, int y2) { return line(x1, y1, x2, y2, 5, 0x80A6); }
inline std::string circ(int x, int y, int r) { return Build().arc(0x80A4, 3, {x, y, r, 0, 0, 0}).str(); }
inline std::string arcp(int x, int y, int x2, int y2, int x3, int y3) {
  return Build().arc(0x80A5, 3, {x, y, x2, y2, x3, y3}).str();
}
inline std::string flash(int x, int y, int aperture = 7, int type = 0x80A1) {
  return Build().flash(aperture, x, y, type).str();
}
inline std::string text(int x, int y, std::string_view area) { return Build().text(x, y, area).str(); }
inline std::string poly(std::initializer_list<int> xy) { return Build().poly(xy).str(); }

}  // namespace ktsort::testing

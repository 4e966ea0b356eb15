// Test support: the contours of the regions of a Gerber file as zavr-gerber writes them (one D02, then
// straight D01 edges and clockwise G02 arcs, between G36 and G37; an arc comes as 64 chords), and a check
// that a contour is what the standard allows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace gerber::testing {

using Vertex = std::array<long long, 2>;  // nanometres
using Contour = std::vector<Vertex>;

inline std::vector<Contour> region_contours(const std::string& file) {
  std::vector<Contour> out;
  std::stringstream lines(file);
  bool in_region = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "G36*") in_region = true;
    else if (line == "G37*") in_region = false;
    else if (in_region && line == "G01*") continue;
    else if (in_region && line.starts_with("G02")) {
      long long x = 0, y = 0, i = 0, j = 0;
      if (std::sscanf(line.c_str(), "G02X%lldY%lldI%lldJ%lldD01*", &x, &y, &i, &j) != 4 || out.empty()) {
        ADD_FAILURE() << "an arc that is not whole or starts nowhere: " << line;
        continue;
      }
      const Vertex from = out.back().back();
      const double cx = double(from[0] + i), cy = double(from[1] + j);
      const double a0 = std::atan2(double(from[1]) - cy, double(from[0]) - cx);
      double a1 = std::atan2(double(y) - cy, double(x) - cx);
      if (a1 >= a0) a1 -= 2 * std::numbers::pi;  // clockwise
      const double r = std::hypot(double(i), double(j));
      for (int k = 1; k < 64; ++k) {
        const double a = a0 + (a1 - a0) * k / 64;
        out.back().push_back({std::llround(cx + r * std::cos(a)), std::llround(cy + r * std::sin(a))});
      }
      out.back().push_back({x, y});
    } else if (in_region) {
      long long x = 0, y = 0;
      int d = 0;
      if (std::sscanf(line.c_str(), "X%lldY%lldD%d*", &x, &y, &d) != 3 || (d != 1 && d != 2)) {
        ADD_FAILURE() << "a region statement that is no straight edge: " << line;
        continue;
      }
      if (d == 2) out.emplace_back();
      if (out.empty()) ADD_FAILURE() << "a region draws before its first move";
      else out.back().push_back({x, y});
    }
  }
  return out;
}

// Empty when the contour is closed, has no edge of length 0, and no two of its edges meet but at the
// corner they share (nor do two neighbours run back along each other); else what is wrong.
inline std::string contour_fault(const Contour& c) {
  if (c.size() < 4 || c.front() != c.back()) return "not closed";
  const size_t n = c.size() - 1;
  const auto sub = [](Vertex a, Vertex b) { return Vertex{a[0] - b[0], a[1] - b[1]}; };
  const auto cross = [](Vertex a, Vertex b) {
    const long long v = a[0] * b[1] - a[1] * b[0];
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  };
  const auto on = [](Vertex p, Vertex a, Vertex b) {  // p on segment ab, given collinear
    return std::min(a[0], b[0]) <= p[0] && p[0] <= std::max(a[0], b[0]) && std::min(a[1], b[1]) <= p[1] &&
           p[1] <= std::max(a[1], b[1]);
  };
  const auto meet = [&](Vertex a, Vertex b, Vertex p, Vertex q) {
    const int d1 = cross(sub(b, a), sub(p, a)), d2 = cross(sub(b, a), sub(q, a));
    const int d3 = cross(sub(q, p), sub(a, p)), d4 = cross(sub(q, p), sub(b, p));
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && on(p, a, b)) || (d2 == 0 && on(q, a, b)) || (d3 == 0 && on(a, p, q)) ||
           (d4 == 0 && on(b, p, q));
  };
  const auto at = [&](size_t i) {
    return "edge " + std::to_string(i) + " (" + std::to_string(c[i][0]) + ", " + std::to_string(c[i][1]) + ")";
  };
  for (size_t i = 0; i < n; ++i) {
    if (c[i] == c[i + 1]) return at(i) + " has no length";
    const size_t next = (i + 1) % n;
    const Vertex d = sub(c[i + 1], c[i]), e = sub(c[next + 1], c[next]);
    if (cross(d, e) == 0 && d[0] * e[0] + d[1] * e[1] < 0) return at(i) + " runs back along the next";
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours across the start
      if (meet(c[i], c[i + 1], c[j], c[j + 1])) return at(i) + " meets " + at(j);
    }
  }
  return "";
}

}  // namespace gerber::testing

// Test support: plot file bytes written out by hand, field by field (little-endian words), so that the
// expected files of KTSORT's tests do not come from the writer they check.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ktsort::testing {

inline std::string w(int v) {
  const auto u = static_cast<uint16_t>(v);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}
inline std::string b(int v) { return std::string(1, static_cast<char>(v)); }
inline std::string words(std::initializer_list<int> vs) {
  std::string s;
  for (int v : vs) s += w(v);
  return s;
}

// Header (magic, version 4, extents, reserved 2 and 1, layer count, reserved 0) and layer entries.
inline std::string header(int xmin, int ymin, int xmax, int ymax, int layers) {
  return words({0x804E, 4, xmin, ymin, xmax, ymax, 2, 1, layers, 0});
}
inline std::string layer(std::string_view name, int pen, int number) {
  std::string s(name.substr(0, 6));
  s.resize(6, '\0');
  return s + b(pen) + b(number);
}

inline std::string pen(int p) { return w(0x80A9) + b(0) + b(p); }
inline std::string line(int x1, int y1, int x2, int y2, int width = 10, int type = 0x80A8) {
  return w(type) + b(0) + b(width) + words({x1, y1, x2, y2});
}
inline std::string rect(int x1, int y1, int x2, int y2) { return w(0x80A6) + b(0) + b(5) + words({x1, y1, x2, y2}); }
inline std::string circ(int x, int y, int r) { return w(0x80A4) + b(0) + b(3) + words({x, y, r, 0, 0, 0}); }
inline std::string arcp(int x, int y, int x2, int y2, int x3, int y3) {
  return w(0x80A5) + b(0) + b(3) + words({x, y, x2, y2, x3, y3});
}
inline std::string flash(int x, int y, int aperture = 7, int type = 0x80A1) {
  return w(type) + b(aperture) + b(0) + words({x, y});
}
// TEXT with its string area as given (characters, NUL and padding).
inline std::string text(int x, int y, std::string_view area) {
  return w(0x80A2) + w(0) + words({x, y}) + b(0) + w(40) + b(34) + std::string(area);
}
// POLY with vertices and its end entry.
inline std::string poly(std::initializer_list<int> xy) {
  std::string s = w(0x80A3) + w(0);
  for (int v : xy) s += w(v);
  return s + words({0x8080, 0});
}

}  // namespace ktsort::testing

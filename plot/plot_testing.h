// Test support: plot file bytes written out by hand (words little-endian, bytes as they stand), the
// bytes of a model as WritePlot writes them, and a one-layer plot file of given records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "plot/model.h"

namespace plot::testing {

using Bytes = std::vector<uint8_t>;

struct Build {
  Bytes b;
  Build& w(std::initializer_list<int> words) {
    for (int v : words) {
      b.push_back(static_cast<uint8_t>(v & 0xFF));
      b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return *this;
  }
  Build& by(std::initializer_list<int> bytes) {
    for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Header with extents and a layer count; the reserved words 7, 8, 9 show they are carried.
  Build& header(int xmin, int ymin, int xmax, int ymax, int layers = 0) {
    return w({0x804E, 4, xmin, ymin, xmax, ymax, 7, 8, layers, 9});
  }
  Build& layer(const char* name, int pen, int number) {
    int i = 0;
    for (; i < 6 && name[i] != 0; ++i) b.push_back(static_cast<uint8_t>(name[i]));
    for (; i < 6; ++i) b.push_back(0);
    return by({pen, number});
  }
  Build& pen(int p) { return w({0x80A9}).by({0, p}); }
  Build& line(int width, int x1, int y1, int x2, int y2, int type = 0x80A8, int reserved = 0) {
    return w({type}).by({reserved, width}).w({x1, y1, x2, y2});
  }
  Build& flash(int aperture, int x, int y, int type = 0x80A1) {
    return w({type}).by({aperture, 0x5A}).w({x, y});
  }
  // ARC / ARCP / CIRC: reserved 0, width, six words.
  Build& arc(int type, int width, std::initializer_list<int> six) { return w({type}).by({0, width}).w(six); }
  // TEXT at (x, y), height 40, orientation 34, with its string area as given (characters, NUL, padding).
  Build& text(int x, int y, std::string_view area) {
    w({0x80A2, 0, x, y}).by({0}).w({40}).by({34});
    b.insert(b.end(), area.begin(), area.end());
    return *this;
  }
  // POLY with its vertices and the end entry.
  Build& poly(std::initializer_list<int> xy) { return w({0x80A3, 0}).w(xy).w({0x8080, 0}); }
  std::string str() const { return std::string(b.begin(), b.end()); }
};

inline Bytes written(const PlotModel& m, bool replace_extents = false) {
  Bytes out;
  ByteSink sink(out);
  WritePlot(m, sink, replace_extents);
  return out;
}

// A plot file of one layer, TOP on pen 1 (layer byte 21h), with the window (0, 0)-(xmax, ymax) and
// these records.
inline std::string one_layer_plot(const std::vector<Record>& records, int16_t xmax = 1000, int16_t ymax = 1000) {
  Bytes bytes;
  {
    ByteSink sink(bytes);
    PltHeader h;
    h.xmax = xmax, h.ymax = ymax;
    const std::vector<PltLayer> layers = {PltLayer::make("TOP", 1, 0x21)};
    h.layer_count = 1;
    write_header(sink, h, layers);
    for (const Record& r : records) write_record(sink, r);
  }
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace plot::testing

// Test support: plot file bytes written out by hand (words little-endian, bytes as they stand), the
// bytes of a model as WritePlot writes them, a one-layer plot file of given records, and every length
// at which a whole plot is cut inside its header, its layer table or a record.
#pragma once

#include <cstdint>
#include <cstdio>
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

// One length at which a whole plot is cut short: the reader's code, the start of the layer entry or
// record it falls into, and the record's type word (a record cut after its first byte has that byte
// for its type).
struct Cut {
  std::size_t length;
  ReadCode code;
  uint64_t offset;
  uint16_t type;
};
inline std::vector<Cut> cuts_inside(const std::string& file) {
  std::vector<Cut> cuts;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  ByteSource src(std::span<const uint8_t>(bytes, file.size()));
  Reader reader(src);
  PltHeader h;
  std::vector<PltLayer> layers;
  if (!reader.read_header(h, layers).ok()) return cuts;
  for (std::size_t n = 0; n < kHeaderSize; ++n) cuts.push_back({n, ReadCode::ShortHeader, 0, 0});
  for (std::size_t i = 0; i < layers.size(); ++i)
    for (std::size_t k = 0; k < kLayerSize; ++k)
      cuts.push_back({kHeaderSize + kLayerSize * i + k, ReadCode::ShortLayerTable, kHeaderSize + kLayerSize * i, 0});
  Record r;
  for (uint64_t start = src.offset(); reader.next(r).ok(); start = src.offset()) {
    for (uint64_t n = start + 1; n < src.offset(); ++n)
      cuts.push_back({n, ReadCode::TruncatedRecord, start, n == start + 1 ? static_cast<uint16_t>(r.type & 0xFF) : r.type});
  }
  return cuts;
}

// What the programs say after a cut file's name, written out by hand.
inline std::string cut_text(const Cut& c) {
  char text[96];
  if (c.code == ReadCode::ShortHeader)
    std::snprintf(text, sizeof text, "ends inside its header, after %zu of its 20 bytes", c.length);
  else if (c.code == ReadCode::ShortLayerTable)
    std::snprintf(text, sizeof text, "ends inside its layer table, in the entry at byte %llu",
                  static_cast<unsigned long long>(c.offset));
  else
    std::snprintf(text, sizeof text, "ends inside the record TIP[X%x] at byte %llu", unsigned{c.type},
                  static_cast<unsigned long long>(c.offset));
  return text;
}

}  // namespace plot::testing

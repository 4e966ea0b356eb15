// zavr-samples: writes the sample plot files of the installation.
//
//   zavr-samples DIR               BOARD.PLT (the demo board), KINDS.PLT (every record kind),
//                                  TEXTS.PLT (every justification and orientation),
//                                  POLYGONS.PLT (polygons with cut-outs and circles) and
//                                  EDGECASES.PLT (what the programs must warn of) into DIR
//   zavr-samples --lines MB FILE   a text-free plot of at least MB megabytes (for timing pipe)
//   zavr-samples --texts MB FILE   a plot of at least MB megabytes of short TEXT records
//   zavr-samples --kinds MB FILE   every kind but TEXT in turn, both LINE and FLASH codes, all 16 pens,
//                                  POLY entry lists of every entry kind and now and then a type word 0
//   zavr-samples --all MB FILE     every kind KTSERV holds (no type word 0), short TEXT records among them
//   zavr-samples --random MB FILE  LINE records of pen 1 with ends at random over the field (for KTSORT)
//   zavr-samples --grid MB FILE    LINE records of pen 1 of no length on the points of a grid of 30-unit
//                                  steps in a scattered order, so that nearly every choice of an ordering
//                                  is among equally near points
//   zavr-samples --board KIND RECORDS FILE
//                                  a generated board of RECORDS records for timing the previews:
//                                  "realistic" (small tracks, pads, fills and texts), "fills" (POLY
//                                  and FREC only) or "random" (every kind, sizes at random)
// The bulk forms print "RECORDS TEXTS" (the counts written) on stdout, --board the records. -h or --help
// prints the usage; a usage error ends with 2.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dos/codepage.h"
#include "dos/output_file.h"
#include "plot/plot.h"

namespace {

using namespace dos::literals;
using plot::PltLayer;
using plot::PolyBuilder;
using plot::Record;

// Justification 8 x H + V: H 3 centred, 4 starts at, 5 ends at; V 1 top, 2 foot, 3 half height.
constexpr uint8_t kJustifications[] = {25, 26, 27, 33, 34, 35, 41, 42, 43};
constexpr uint8_t kStartFoot = 34;
constexpr uint8_t kCentreHalf = 27;

struct Plot {
  plot::PltHeader header;
  std::vector<PltLayer> layers;
  std::vector<Record> records;

  void add(Record r) { records.push_back(std::move(r)); }
};

// Has `fill` write the plot into `path`, which it replaces only when whole; false, with a message, when
// the file cannot be created or written or `fill` could not write a record.
bool write_file(const std::string& path, const std::function<bool(plot::ByteSink&)>& fill) {
  dos::OutputFile f = dos::OutputFile::open_host(path);
  if (!f) {
    std::fprintf(stderr, "zavr-samples: cannot create %s: %s\n", path.c_str(), f.why().c_str());
    return false;
  }
  bool ok;
  {
    plot::ByteSink sink(f.get());
    ok = fill(sink);
    ok = sink.flush() && ok;
  }
  ok = ok && f.commit();
  if (!ok) std::fprintf(stderr, "zavr-samples: cannot write %s\n", path.c_str());
  return ok;
}

bool write_plot(const std::string& path, Plot p) {
  p.header.layer_count = static_cast<uint16_t>(p.layers.size());
  return write_file(path, [&p](plot::ByteSink& sink) {
    plot::write_header(sink, p.header, p.layers);
    bool ok = true;
    for (const Record& r : p.records) ok = plot::write_record(sink, r) && ok;
    return ok;
  });
}

plot::PltHeader extents(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
  plot::PltHeader h;
  h.version = 4;
  h.xmin = xmin;
  h.ymin = ymin;
  h.xmax = xmax;
  h.ymax = ymax;
  h.reserved1 = 2;
  h.reserved2 = 1;
  return h;
}

int16_t w16(int v) { return static_cast<int16_t>(v); }

using Points = std::vector<std::pair<int, int>>;

// A closed contour of a polygon, written clockwise (Y up) as the format has its contours, whichever
// way the points are listed: the shoelace sum is negative for a clockwise run.
PolyBuilder& contour(PolyBuilder& b, Points points) {
  long long twice_area = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& [x1, y1] = points[i];
    const auto& [x2, y2] = points[(i + 1) % points.size()];
    twice_area += static_cast<long long>(x1) * y2 - static_cast<long long>(x2) * y1;
  }
  if (twice_area > 0) std::reverse(points.begin() + 1, points.end());  // the same first vertex
  for (const auto& [x, y] : points) b.vertex(w16(x), w16(y));
  return b;
}

// ---- The demo board ---------------------------------------------------------------------------
// A controller board: a 14-pin DIP, two resistors, a capacitor and a 6-pin connector, tracks on both
// sides, a ground pour with cut-outs on the bottom, silk-screen, solder mask and the drilled holes.
// Apertures are those of the built-in slide (sizes in DBU): the through-hole pads flash pad-with-drill
// apertures, the DRILL layer holds the holes (flashed with pad apertures of the hole's size, the
// mounting holes as circles), and every mask opening is larger than the pad under it.

constexpr int kPitch = 254;
constexpr int kRowSpan = 762;          // between the DIP rows
constexpr uint8_t kRoundPad = 26;      // pad-with-drill, round 56
constexpr uint8_t kSquarePad = 27;     // pad-with-drill, square 56
constexpr uint8_t kViaPad = 28;        // pad-with-drill, round 64
constexpr uint8_t kPinHole = 7;        // round 32
constexpr uint8_t kViaHole = 4;        // round 16
constexpr uint8_t kRoundMask = 12;     // round 64, over a round 56 pad
constexpr uint8_t kSquareMask = 14;    // round 80, over a square 56 pad (its diagonal is 79)
constexpr int16_t kMountingHole = 64;  // the radius of a mounting hole

struct Pads {
  std::vector<std::pair<int, int>> dip, r1, r2, c1, xs1;
};

Pads board_pads() {
  Pads p;
  for (int i = 0; i < 7; ++i) p.dip.push_back({4000 + i * kPitch, 4000});
  for (int i = 6; i >= 0; --i) p.dip.push_back({4000 + i * kPitch, 4000 + kRowSpan});
  p.r1 = {{7500, 6000}, {7500 + 4 * kPitch, 6000}};
  p.r2 = {{7500, 3000}, {7500 + 4 * kPitch, 3000}};
  p.c1 = {{10500, 4500}, {10500, 4500 + 2 * kPitch}};
  for (int i = 0; i < 6; ++i) p.xs1.push_back({14200, 3000 + i * kPitch});
  return p;
}

void flash_all(Plot& b, const std::vector<std::pair<int, int>>& pads, uint8_t first, uint8_t rest) {
  for (std::size_t i = 0; i < pads.size(); ++i)
    b.add(plot::make_flash(i == 0 ? first : rest, w16(pads[i].first), w16(pads[i].second)));
}

// A track through the given points.
void track(Plot& b, uint8_t width, std::initializer_list<std::pair<int, int>> pts) {
  const std::pair<int, int>* prev = nullptr;
  for (const auto& p : pts) {
    if (prev) b.add(plot::make_line(width, w16(prev->first), w16(prev->second), w16(p.first), w16(p.second)));
    prev = &p;
  }
}

Plot demo_board() {
  Plot b;
  b.header = extents(0, 0, 16000, 10000);
  b.layers = {PltLayer::make("TOP", 1, 0x01), PltLayer::make("BOTTOM", 2, 0x02),
              PltLayer::make("SILK", 3, 0x10), PltLayer::make("BORDER", 4, 0x20),
              PltLayer::make("МАСКА"_cp866, 5, 0x30), PltLayer::make("DRILL", 6, 0x40)};
  const Pads p = board_pads();
  const std::pair<int, int> holes[] = {{500, 500}, {15500, 500}, {15500, 9500}, {500, 9500}};

  // Board outline with rounded corners and mounting holes.
  b.add(plot::make_pen(4));
  b.add(plot::make_line(20, 500, 0, 15500, 0));
  b.add(plot::make_arc(20, 15500, 500, 500, 270, 360));
  b.add(plot::make_line(20, 16000, 500, 16000, 9500));
  b.add(plot::make_arc(20, 15500, 9500, 500, 0, 90));
  b.add(plot::make_line(20, 15500, 10000, 500, 10000));
  b.add(plot::make_arc(20, 500, 9500, 500, 90, 180));
  b.add(plot::make_line(20, 0, 9500, 0, 500));
  b.add(plot::make_arc(20, 500, 500, 500, 180, 270));
  for (const auto& h : holes) b.add(plot::make_circ(10, w16(h.first), w16(h.second), 160));

  // Top side: pads, then signal tracks (25), a clock track (40) and the supply rail (80).
  b.add(plot::make_pen(1));
  flash_all(b, p.dip, kSquarePad, kRoundPad);
  flash_all(b, p.r1, kRoundPad, kRoundPad);
  flash_all(b, p.r2, kRoundPad, kRoundPad);
  flash_all(b, p.c1, kSquarePad, kRoundPad);
  flash_all(b, p.xs1, kSquarePad, kRoundPad);
  b.add(plot::make_frec(12000, 7000, 12300, 7150));  // SMD test pads
  b.add(plot::make_frec(12500, 7000, 12800, 7150));
  track(b, 25, {p.dip[1], {4254, 3500}, {7300, 3500}, {7500, 3300}, p.r2[0]});
  track(b, 25, {p.dip[12], {4508, 5200}, {7300, 5200}, {7500, 5400}, p.r1[0]});
  track(b, 40, {p.r1[1], {9500, 6000}, {10500, 5008}, p.c1[1]});
  track(b, 25, {p.r2[1], {13000, 3000}, {13200, 3254}, p.xs1[1]});
  track(b, 80, {p.xs1[5], {13500, 4270}, {13500, 8000}, {4000, 8000}, {4000, 4762}});
  b.add(plot::make_arcp(25, 12000, 4500, 12000, 4000, 12500, 4500));  // a swept corner
  track(b, 25, {p.c1[0], {10500, 4000}, {12000, 4000}});
  track(b, 25, {{12500, 4500}, {12500, 3508}, p.xs1[2]});
  b.add(plot::make_flash(kViaPad, 9000, 7000));
  track(b, 25, {p.dip[6], {5524, 3300}, {9000, 3300}});

  // Bottom side: the ground pour with cut-outs around the parts and the mounting holes, and the
  // ground tracks from the pads into it.
  b.add(plot::make_pen(2));
  PolyBuilder pour;
  contour(pour, {{300, 1000}, {15700, 1000}, {15700, 9000}, {300, 9000}});
  contour(pour.contour_break(), {{3700, 3700}, {5850, 3700}, {5850, 5050}, {3700, 5050}});
  contour(pour.contour_break(), {{7250, 2750}, {8750, 2750}, {8750, 6250}, {7250, 6250}});
  contour(pour.contour_break(), {{13900, 2700}, {14500, 2700}, {14500, 4570}, {13900, 4570}});
  pour.circle(10500, 4627, 400).circle(9000, 7000, 200);
  b.add(pour.finish());
  flash_all(b, p.dip, kSquarePad, kRoundPad);
  flash_all(b, p.xs1, kSquarePad, kRoundPad);
  b.add(plot::make_flash(kViaPad, 9000, 7000));
  track(b, 40, {p.dip[6], {5524, 3300}, {5524, 3000}});
  track(b, 40, {p.xs1[0], {14200, 2500}});
  track(b, 25, {{9000, 7000}, {11000, 7000}, {11000, 8200}});

  // Silk screen: outlines, pin-1 marks, the DIP notch and the reference texts.
  b.add(plot::make_pen(3));
  b.add(plot::make_rect(12, 3800, 4150, 5724, 4612));
  b.add(plot::make_arc(12, 3800, 4381, 100, 270, 90));
  b.add(plot::make_circ(8, 3850, 3800, 30));
  b.add(plot::make_rect(12, 7400, 5880, 8616, 6120));
  b.add(plot::make_rect(12, 7400, 2880, 8616, 3120));
  b.add(plot::make_circ(12, 10500, 4627, 300));
  b.add(plot::make_rect(12, 14050, 2850, 14350, 4420));
  b.add(plot::make_text("D1", 4762, 5000, 0, 120, kStartFoot));
  b.add(plot::make_text("К155ЛА3"_cp866, 4762, 4381, 0, 80, kCentreHalf));
  b.add(plot::make_text("R1", 8008, 6250, 0, 100, 26));
  b.add(plot::make_text("R2", 8008, 2750, 0, 100, 25));
  b.add(plot::make_text("C1", 10900, 4627, 1, 100, 26));
  b.add(plot::make_text("XS1", 14600, 3635, 1, 120, 25));
  b.add(plot::make_text("+5В"_cp866, 13600, 8100, 0, 80, 34));
  b.add(plot::make_text("ПЛАТА УПРАВЛЕНИЯ  ZAVR-1"_cp866, 8000, 9300, 0, 160, 27));
  b.add(plot::make_text("ВЕРСИЯ 2'"_cp866, 8000, 1300, 0, 100, 27));  // with an overline

  // Solder mask openings over the pads of both sides; the via stays covered.
  b.add(plot::make_pen(5));
  flash_all(b, p.dip, kSquareMask, kRoundMask);
  flash_all(b, p.r1, kRoundMask, kRoundMask);
  flash_all(b, p.r2, kRoundMask, kRoundMask);
  flash_all(b, p.c1, kSquareMask, kRoundMask);
  flash_all(b, p.xs1, kSquareMask, kRoundMask);

  // The holes: one under every through-hole pad and the via, and the four mounting holes.
  b.add(plot::make_pen(6));
  for (const auto* pads : {&p.dip, &p.r1, &p.r2, &p.c1, &p.xs1}) flash_all(b, *pads, kPinHole, kPinHole);
  b.add(plot::make_flash(kViaHole, 9000, 7000));
  for (const auto& h : holes) b.add(plot::make_circ(0, w16(h.first), w16(h.second), kMountingHole));
  return b;
}

// ---- Every record kind --------------------------------------------------------------------------

Plot all_kinds() {
  Plot k;
  k.header = extents(-1000, -1000, 6000, 4000);
  k.layers = {PltLayer::make("ONE", 1, 1), PltLayer::make("TWO", 2, 2), PltLayer::make("THREE", 3, 3)};
  k.add(plot::make_pen(1));
  k.add(plot::make_line(10, -1000, -1000, 6000, -1000));
  k.add(plot::make_line(20, -1000, -900, 6000, -900, plot::kTypeLineAlt));
  k.add(plot::make_pen(2));
  k.add(plot::make_rect(15, 0, 0, 1000, 800));
  k.add(plot::make_frec(1200, 0, 2000, 800));
  k.add(plot::make_arc(10, 3000, 400, 400, 0, 180));
  k.add(plot::make_circ(10, 4200, 400, 300));
  k.add(plot::make_arcp(10, 5400, 400, 5800, 400, 5400, 800));
  k.add(plot::make_pen(3));
  k.add(plot::make_flash(1, 0, 2000));
  k.add(plot::make_flash(2, 500, 2000, plot::kTypeFlashAlt));
  k.add(plot::make_text("ABC", 1000, 2000, 0, 100, kStartFoot));
  k.add(plot::make_text("ABCD", 1000, 2500, 0, 100, kStartFoot));
  k.add(plot::make_text("Щит"_cp866, 3000, 2000, 0, 100, kStartFoot));
  PolyBuilder triangle;
  k.add(contour(triangle, {{4000, 2000}, {5000, 2000}, {4500, 3000}}).finish());
  k.add(plot::make_pen(1));
  k.add(plot::make_line(5, 6000, 4000, -1000, 4000));
  return k;
}

// ---- Texts of every justification and orientation -------------------------------------------------

Plot all_texts() {
  Plot t;
  t.header = extents(0, 0, 14000, 12800);
  t.layers = {PltLayer::make("TEXT", 1, 1), PltLayer::make("ТЕКСТ"_cp866, 2, 2),
              PltLayer::make("MARK", 3, 3)};
  const char* latin = "Ab1";
  const char* cyrillic = "Жук"_cp866;
  for (int o = 0; o < 8; ++o) {
    for (int j = 0; j < 9; ++j) {
      const int x = 800 + j * 1500, y = 800 + o * 1400;
      const bool cyr = (o + j) % 2 == 1;
      t.add(plot::make_pen(3));  // a cross at the reference point
      t.add(plot::make_line(2, w16(x - 100), w16(y), w16(x + 100), w16(y)));
      t.add(plot::make_line(2, w16(x), w16(y - 100), w16(x), w16(y + 100)));
      t.add(plot::make_pen(cyr ? 2 : 1));
      t.add(plot::make_text(cyr ? cyrillic : latin, w16(x), w16(y), static_cast<uint8_t>(o),
                            static_cast<int16_t>(120 + 10 * j), kJustifications[j]));
    }
  }
  t.add(plot::make_pen(1));
  t.add(plot::make_text("OVERLINE'", 300, 12000, 0, 120, kStartFoot));
  t.add(plot::make_text("СБРОСЪ"_cp866, 2500, 12000, 0, 120, kStartFoot));  // hard sign: overline
  t.add(plot::make_text("\xB0\xB1\xB2", 4500, 12000, 0, 120, kStartFoot));  // basic Cyrillic code
  t.add(plot::make_text("0123456789 !?.,-+=()", 6000, 12000, 0, 120, kStartFoot));
  return t;
}

// ---- Polygons ---------------------------------------------------------------------------------

Plot polygons() {
  Plot g;
  g.header = extents(0, 0, 20000, 12000);
  g.layers = {PltLayer::make("GND", 1, 1), PltLayer::make("PWR", 2, 2), PltLayer::make("SHIELD", 3, 4)};
  g.add(plot::make_pen(1));
  // A square with a square hole.
  PolyBuilder holed;
  contour(holed, {{1000, 1000}, {5000, 1000}, {5000, 5000}, {1000, 5000}}).contour_break();
  g.add(contour(holed, {{2000, 2000}, {4000, 2000}, {4000, 4000}, {2000, 4000}}).finish());
  // A pour with round holes.
  PolyBuilder pour;
  contour(pour, {{6000, 1000}, {11000, 1000}, {11000, 5000}, {6000, 5000}});
  g.add(pour.circle(7000, 2000, 300).circle(8500, 3000, 500).circle(10000, 4000, 300).finish());
  g.add(plot::make_pen(2));
  // An L shape with a triangular hole and a round island.
  PolyBuilder l_shape;
  contour(l_shape, {{12000, 1000}, {19000, 1000}, {19000, 3000}, {14000, 3000}, {14000, 8000}, {12000, 8000}});
  contour(l_shape.contour_break(), {{12500, 1500}, {13500, 1500}, {12500, 2500}});
  g.add(l_shape.circle(13000, 6000, 400, 0x55AA).finish(1));
  // A concave star.
  PolyBuilder star;
  g.add(contour(star, {{8000, 7000}, {8600, 8400}, {10000, 8400}, {8900, 9300}, {9400, 10800}, {8000, 9900},
                       {6600, 10800}, {7100, 9300}, {6000, 8400}, {7400, 8400}})
            .finish());
  g.add(plot::make_pen(3));
  // Several contours in one polygon.
  PolyBuilder grid;
  for (int i = 0; i < 4; ++i) {
    if (i) grid.contour_break();
    const int x = 12000 + i * 1800;
    contour(grid, {{x, 9000}, {x + 1500, 9000}, {x + 1500, 11500}, {x, 11500}});
  }
  g.add(grid.finish());
  return g;
}

// ---- Edge cases -------------------------------------------------------------------------------
// What a plot may hold and the programs must warn of or leave out: records before the first PEN
// (pen 1 for KTSERV and KTPHOTO, left out by KTSORT), a flash of aperture 255 (no slide holds it) and
// a POLY of a circle only, with no outer contour.

Plot edge_cases() {
  Plot e;
  e.header = extents(0, 0, 8000, 4000);
  e.layers = {PltLayer::make("ONE", 1, 1), PltLayer::make("TWO", 2, 2)};
  e.add(plot::make_line(10, 0, 0, 8000, 0));
  e.add(plot::make_line(20, 0, 100, 8000, 100, plot::kTypeLineAlt));
  e.add(plot::make_pen(2));
  e.add(plot::make_flash(255, 1000, 2000, plot::kTypeFlashAlt));
  e.add(PolyBuilder().circle(5000, 2000, 1500).finish());
  return e;
}

// ---- Bulk plots for timing -----------------------------------------------------------------------

enum class Bulk { lines, texts, kinds, all, random, grid };

// The record `i` of a bulk plot of every kind: the fixed kinds in turn with TEXT and POLY between them,
// a PEN record every 61 records (pens 1..16 in turn) and, for pipe, a type word 0 every 997.
Record mixed_record(uint64_t i, int16_t x, int16_t y, bool texts, const Record& poly, const Record& label) {
  if (i % 61 == 0) return plot::make_pen(static_cast<uint8_t>(i / 61 % 16 + 1));
  if (!texts && i % 997 == 0) return Record{};  // EMPTY, type word 0
  const auto width = static_cast<uint8_t>(i % 7 + 1);
  switch (i % 13) {
    case 0: return plot::make_line(width, x, y, y, x);
    case 1: return plot::make_line(width, x, y, w16(x / 3), y, plot::kTypeLineAlt);
    case 2: return plot::make_rect(width, x, y, w16(x / 2), w16(y / 2));
    case 3: return plot::make_frec(w16(y / 2), w16(x / 2), y, x);
    case 4: return plot::make_arc(width, x, y, 300, 10, 350);
    case 5: return plot::make_circ(width, x, y, 150);
    case 6: return plot::make_arcp(width, x, y, w16(x / 2), y, x, w16(y / 2));
    case 7: return plot::make_flash(width, x, y);
    case 8: return plot::make_flash(width, y, x, plot::kTypeFlashAlt);
    case 9: {
      if (i % 5 != 0) return plot::make_line(width, y, y, x, x);
      Record r = poly;  // moved along, so no two lists are the same bytes
      for (std::size_t k = 0; k + 4 < r.area.size(); k += 4) {
        if ((r.area[k] | r.area[k + 1] << 8) >= 0x807E) {
          k += 8 * ((r.area[k] | r.area[k + 1] << 8) == plot::kCircleMark);  // a circle's entries stay
          continue;
        }
        r.area[k] = static_cast<uint8_t>(r.area[k] + i % 64);
      }
      return r;
    }
    case 10:
      if (texts) {
        Record r = label;
        r.x = x;
        r.y = y;
        return r;
      }
      return plot::make_line(width, y, x, x, y);
    default: return plot::make_line(width, x, x, y, y);
  }
}

bool write_bulk(const std::string& path, long megabytes, Bulk form) {
  return write_file(path, [megabytes, form](plot::ByteSink& sink) {
    const uint64_t target = static_cast<uint64_t>(megabytes) * 1000000;
    const std::vector<PltLayer> layers = {PltLayer::make("TOP", 1, 1), PltLayer::make("BOTTOM", 2, 2)};
    plot::PltHeader h = extents(-30000, -30000, 30000, 30000);
    h.layer_count = 2;
    plot::write_header(sink, h, layers);
    uint64_t size = plot::kHeaderSize + layers.size() * plot::kLayerSize;
    const Record pen2 = plot::make_pen(2);
    PolyBuilder triangle;
    const Record poly = contour(triangle, {{0, 0}, {500, 0}, {500, 500}}).circle(250, 250, 100).finish();
    PolyBuilder holed;
    contour(holed, {{0, 0}, {900, 0}, {900, 900}, {0, 900}}).contour_break();
    const Record holed_poly = contour(holed, {{300, 300}, {600, 300}, {450, 600}}).circle(200, 700, 80).finish(1);
    const Record labels[] = {plot::make_text("R12", 0, 0, 0, 80, kStartFoot),
                             plot::make_text("D7", 0, 0, 1, 100, 27),
                             plot::make_text("XS10", 0, 0, 4, 60, 41)};
    bool ok = true;
    uint64_t count = 0, text_count = 0;
    uint64_t state = 88172645463325252u;  // xorshift64 for --random
    const auto field = [&state] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return w16(static_cast<int>(state % 60001) - 30000);
    };
    for (uint64_t i = 0; size < target; ++i) {
      const int16_t x = w16(static_cast<int>(i * 37 % 60000) - 30000);
      const int16_t y = w16(static_cast<int>(i * 91 % 60000) - 30000);
      Record r;
      switch (form) {
        case Bulk::texts:
          r = labels[i % 3];
          r.x = x;
          r.y = y;
          break;
        case Bulk::lines:
          switch (i % 8) {
            case 0: r = plot::make_flash(10, x, y); break;
            case 1: r = plot::make_arc(10, x, y, 200, 0, 90); break;
            case 2: r = plot::make_rect(5, x, y, w16(x / 2), w16(y / 2)); break;
            case 3: r = i % 4096 == 3 ? poly : pen2; break;
            default: r = plot::make_line(25, x, y, y, x); break;
          }
          break;
        case Bulk::kinds:
        case Bulk::all:
          // Small coordinates near the points of the POLY lists keep every moved vertex in the field.
          r = mixed_record(i, w16(x / 2), w16(y / 2), form == Bulk::all, holed_poly, labels[i % 3]);
          break;
        case Bulk::random:
        case Bulk::grid:
          if (i == 0) {
            r = plot::make_pen(1);
          } else if (form == Bulk::random) {
            const int16_t x1 = field(), y1 = field(), x2 = field(), y2 = field();
            r = plot::make_line(10, x1, y1, x2, y2);
          } else {
            // The points of a 2000 x 2000 grid in a scattered order, each a LINE of no length.
            const uint64_t k = i * 1299709 % (2000 * 2000);
            const int gx = static_cast<int>(k % 2000) * 30 - 30000;
            const int gy = static_cast<int>(k / 2000) * 30 - 30000;
            r = plot::make_line(10, w16(gx), w16(gy), w16(gx), w16(gy));
          }
          break;
      }
      ok = plot::write_record(sink, r) && ok;
      size += plot::record_size(r);
      ++count;
      text_count += r.kind == plot::Kind::Text;
    }
    std::printf("%llu %llu\n", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(text_count));
    return ok;
  });
}

// ---- Generated boards for timing the previews --------------------------------------------------

enum class BoardKind { realistic, fills, random };

// Records of one kind of board, from a fixed seed (the same board every time).
class BoardGenerator {
 public:
  BoardGenerator(BoardKind kind) : kind_(kind) {}
  // The board's extents: a 300 x 200 mm board at 25 um, or a larger field for the random one.
  int width() const { return kind_ == BoardKind::random ? 20000 : 12000; }
  int height() const { return kind_ == BoardKind::random ? 14000 : 8000; }

  Record next() {
    switch (kind_) {
      case BoardKind::realistic: return realistic();
      case BoardKind::fills: return pick(0, 1) ? frec(100, 1500) : poly(200, 2000);
      case BoardKind::random: return any();
    }
    return plot::make_pen(1);
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  int16_t x() { return w16(pick(0, width())); }
  int16_t y() { return w16(pick(0, height())); }
  int16_t inside_x(int v) { return w16(std::clamp(v, 0, width())); }
  int16_t inside_y(int v) { return w16(std::clamp(v, 0, height())); }

  Record frec(int lo, int hi) {
    const int16_t x0 = x(), y0 = y();
    return plot::make_frec(x0, y0, inside_x(x0 + pick(lo, hi)), inside_y(y0 + pick(lo, hi)));
  }
  // A triangle or quadrangle about a point, one in eight with a circle in it.
  Record poly(int lo, int hi) {
    const int cx = x(), cy = y(), r = pick(lo, hi) / 2;
    Points points;
    const int corners = pick(3, 4);
    for (int i = 0; i < corners; ++i) {
      const double a = (i * 360.0 / corners + pick(-20, 20)) * M_PI / 180.0;
      points.emplace_back(inside_x(cx + int(r * std::cos(a))), inside_y(cy + int(r * std::sin(a))));
    }
    PolyBuilder b;
    contour(b, points);
    if (pick(0, 7) == 0) b.circle(w16(cx), w16(cy), w16(r / 4));
    return b.finish();
  }
  Record text() {
    static constexpr const char* kLabels[] = {"R12", "C7", "D3", "XS10", "U1", "VT4"};
    return plot::make_text(kLabels[pick(0, 5)], x(), y(), uint8_t(pick(0, 3)), w16(pick(50, 100)),
                           kJustifications[pick(0, 8)]);
  }
  // Tracks along the axes and the diagonals, pads, small fills, rings and texts.
  Record realistic() {
    static constexpr uint8_t kWidths[] = {8, 10, 12, 16, 20, 25};
    static constexpr uint8_t kPads[] = {kRoundPad, kSquarePad, kViaPad, kPinHole, kViaHole};
    const int k = pick(0, 99);
    if (k < 55) {
      static constexpr int kDirections[][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
      const auto& d = kDirections[pick(0, 3)];
      const int16_t x0 = x(), y0 = y();
      const int length = pick(50, 1500);
      return plot::make_line(kWidths[pick(0, 5)], x0, y0, inside_x(x0 + d[0] * length),
                             inside_y(y0 + d[1] * length));
    }
    if (k < 80) return plot::make_flash(kPads[pick(0, 4)], x(), y());
    if (k < 88) return text();
    if (k < 95) return frec(40, 400);
    if (k < 98) return plot::make_circ(kWidths[pick(0, 2)], x(), y(), w16(pick(30, 200)));
    return poly(200, 1500);
  }
  // Every kind, large ones among them.
  Record any() {
    const auto size = [&] { return pick(0, 3) == 0 ? pick(1000, 4000) : pick(20, 1000); };
    const int16_t x0 = x(), y0 = y();
    const auto width = [&] { return uint8_t(pick(5, 80)); };
    switch (pick(0, 9)) {
      case 0: return plot::make_line(width(), x0, y0, inside_x(x0 + pick(-1, 1) * size()), inside_y(y0 + size()));
      case 1: return plot::make_rect(width(), x0, y0, inside_x(x0 + size()), inside_y(y0 + size()));
      case 2: return frec(20, pick(0, 3) == 0 ? 4000 : 1000);
      case 3: return plot::make_arc(width(), x0, y0, w16(size() / 2), w16(pick(0, 359)), w16(pick(0, 359)));
      case 4: return plot::make_circ(width(), x0, y0, w16(size() / 2));
      case 5: {
        const int r = size() / 2;
        return plot::make_arcp(width(), x0, y0, inside_x(x0 + r), y0, x0, inside_y(y0 + r));
      }
      case 6: return plot::make_flash(uint8_t(pick(1, 40)), x0, y0);
      case 7: return text();
      case 8: return poly(200, pick(0, 3) == 0 ? 4000 : 1500);
      default: return plot::make_pen(uint8_t(pick(1, 2)));
    }
  }

  BoardKind kind_;
  std::mt19937 rng_{20270104};
};

bool write_board(const std::string& path, BoardKind kind, long records) {
  return write_file(path, [kind, records](plot::ByteSink& sink) {
    BoardGenerator g(kind);
    const std::vector<PltLayer> layers = {PltLayer::make("TOP", 1, 1), PltLayer::make("BOTTOM", 2, 2)};
    plot::PltHeader h = extents(0, 0, w16(g.width()), w16(g.height()));
    h.layer_count = 2;
    plot::write_header(sink, h, layers);
    bool ok = true;
    for (long i = 0; i < records; ++i) ok = plot::write_record(sink, g.next()) && ok;
    std::printf("%ld\n", records);
    return ok;
  });
}

constexpr const char* kUsage =
    "usage: zavr-samples DIR\n"
    "       zavr-samples --lines MB FILE\n"
    "       zavr-samples --texts MB FILE\n"
    "       zavr-samples --kinds MB FILE\n"
    "       zavr-samples --all MB FILE\n"
    "       zavr-samples --random MB FILE\n"
    "       zavr-samples --grid MB FILE\n"
    "       zavr-samples --board realistic|fills|random RECORDS FILE\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 4 && std::strncmp(argv[1], "--", 2) == 0) {
    const std::pair<const char*, Bulk> forms[] = {
        {"--lines", Bulk::lines}, {"--texts", Bulk::texts}, {"--kinds", Bulk::kinds},
        {"--all", Bulk::all},     {"--random", Bulk::random}, {"--grid", Bulk::grid}};
    const auto form = std::find_if(std::begin(forms), std::end(forms),
                                   [&](const auto& f) { return std::strcmp(argv[1], f.first) == 0; });
    char* end = nullptr;
    const long mb = std::strtol(argv[2], &end, 10);
    if (form == std::end(forms) || *end != '\0' || mb <= 0 || mb > 100000) return usage();
    return write_bulk(argv[3], mb, form->second) ? 0 : 1;
  }
  if (argc == 5 && std::strcmp(argv[1], "--board") == 0) {
    const std::string kind = argv[2];
    char* end = nullptr;
    const long records = std::strtol(argv[3], &end, 10);
    if (*end != '\0' || records <= 0 || records > 10000000) return usage();
    if (kind == "realistic") return write_board(argv[4], BoardKind::realistic, records) ? 0 : 1;
    if (kind == "fills") return write_board(argv[4], BoardKind::fills, records) ? 0 : 1;
    if (kind == "random") return write_board(argv[4], BoardKind::random, records) ? 0 : 1;
    return usage();
  }
  if (argc != 2 || argv[1][0] == '-') return usage();
  const std::string dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);  // an existing folder is fine
  if (error) {
    std::fprintf(stderr, "zavr-samples: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }
  bool ok = write_plot(dir + "/BOARD.PLT", demo_board());
  ok = write_plot(dir + "/KINDS.PLT", all_kinds()) && ok;
  ok = write_plot(dir + "/TEXTS.PLT", all_texts()) && ok;
  ok = write_plot(dir + "/POLYGONS.PLT", polygons()) && ok;
  ok = write_plot(dir + "/EDGECASES.PLT", edge_cases()) && ok;
  return ok ? 0 : 1;
}

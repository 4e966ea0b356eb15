#include "gerber/gerber.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <numbers>
#include <tuple>

#include "artwork/area.h"
#include "dos/codepage.h"
#include "dos/format.h"

namespace gerber {

using artwork::Point;

namespace {

// Nanometres of a millimetre value, for the 4.6 format.
long long nm(double mm) { return std::llround(mm * 1e6); }

std::string xy(Point p) { return dos::format("X%lldY%lld", nm(p.x), nm(p.y)); }

// Apertures in order of first use: strokes by diameter, flashes by shape and size.
struct ApertureKey {
  char shape;  // 'C' or 'R'
  long long x, y;
  auto operator<=>(const ApertureKey&) const = default;
};

class ApertureTable {
 public:
  int code(ApertureKey k) {
    const auto [it, added] = codes_.emplace(k, 10 + static_cast<int>(codes_.size()));
    if (added) order_.push_back(k);
    return it->second;
  }
  bool empty() const { return order_.empty(); }
  std::string definitions() const {
    std::string out;
    for (const ApertureKey& k : order_) {
      const int d = codes_.at(k);
      if (k.shape == 'C')
        out += dos::format("%%ADD%dC,%.6f*%%\n", d, double(k.x) / 1e6);
      else
        out += dos::format("%%ADD%dR,%.6fX%.6f*%%\n", d, double(k.x) / 1e6, double(k.y) / 1e6);
    }
    return out;
  }

 private:
  std::map<ApertureKey, int> codes_;
  std::vector<ApertureKey> order_;
};

ApertureKey round_aperture(double diameter) { return {'C', nm(diameter), 0}; }
ApertureKey flash_aperture(const artwork::Flash& f) {
  if (f.shape == artwork::Shape::round) return round_aperture(f.size_x);
  return {'R', nm(f.size_x), nm(f.size_y)};
}

bool drill_only(const artwork::Flash& f) { return f.kind == ktphoto::kDrill; }

// A line on the drill layer narrower than this (a line of width 0 is drawn one DBU wide) is no slot.
constexpr double kNarrowestSlot = 0.05;  // mm

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

constexpr double kCircleTolerance = 0.001;  // mm: a round hole of a region is a polygon this close to it

Path nm_path(const std::vector<Point>& c) {
  Path p;
  p.reserve(c.size());
  for (const Point& v : c) p.push_back({nm(v.x), nm(v.y)});
  return p;
}

// A triangle or quadrilateral that turns the same way at every corner is simple as it stands.
bool plainly_simple(const Path& p) {
  if (p.size() < 3 || p.size() > 4) return false;
  int sense = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const IntPoint& a = p[i];
    const IntPoint& b = p[(i + 1) % p.size()];
    const IntPoint& c = p[(i + 2) % p.size()];
    const double cross = double(b.X - a.X) * double(c.Y - b.Y) - double(b.Y - a.Y) * double(c.X - b.X);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s == 0 || (sense != 0 && s != sense)) return false;
    sense = s;
  }
  return true;
}

// A region as contours the standard allows: simple, none touching itself or another, with no holes. A
// region with holes is cut into strips by vertical lines through its holes, so that no strip holds a
// hole whole; its pieces meet along the cuts. Round holes are polygons. Everything is taken through
// Clipper in nanometres, so that rounding to the file's grid cannot make a contour touch itself.
Paths simple_pieces(const artwork::Region& r) {
  Paths paths;
  for (const auto& c : r.contours) paths.push_back(nm_path(c));
  for (const artwork::Circle& h : r.holes) paths.push_back(nm_path(artwork::circle_contour(h, kCircleTolerance)));
  if (paths.size() == 1 && plainly_simple(paths[0])) return paths;
  // Cuts: vertical lines through every hole, as few as the holes allow: the holes that span a little
  // of the nearest hole end share one cut. A hole a nanometre wide has no inside to cut through.
  std::vector<std::pair<ClipperLib::cInt, ClipperLib::cInt>> spans;  // each hole's X extent, its end first
  for (size_t k = 1; k < paths.size(); ++k) {
    const auto [lo, hi] = std::minmax_element(paths[k].begin(), paths[k].end(),
                                              [](const IntPoint& a, const IntPoint& b) { return a.X < b.X; });
    if (hi->X - lo->X > 1) spans.push_back({hi->X, lo->X});
  }
  std::sort(spans.begin(), spans.end());
  std::vector<ClipperLib::cInt> cuts;
  for (size_t i = 0; i < spans.size();) {
    const ClipperLib::cInt end = spans[i].first;
    ClipperLib::cInt start = spans[i].second;
    for (; i < spans.size() && spans[i].second < end - 1; ++i) start = std::max(start, spans[i].second);
    cuts.push_back(start + (end - start) / 2);
  }
  ClipperLib::IntRect box{paths[0][0].X, paths[0][0].Y, paths[0][0].X, paths[0][0].Y};
  for (const IntPoint& v : paths[0]) {
    box.left = std::min(box.left, v.X), box.right = std::max(box.right, v.X);
    box.bottom = std::min(box.bottom, v.Y), box.top = std::max(box.top, v.Y);
  }
  ClipperLib::cInt left = box.left - 1;
  cuts.push_back(box.right + 1);
  Paths pieces;
  for (const ClipperLib::cInt right : cuts) {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    clipper.AddPath({{left, box.bottom - 1}, {right, box.bottom - 1}, {right, box.top + 1}, {left, box.top + 1}},
                    ClipperLib::ptClip, true);
    Paths strip;
    clipper.Execute(ClipperLib::ctIntersection, strip, ClipperLib::pftEvenOdd, ClipperLib::pftNonZero);
    // Only a hole too narrow to be cut could come out as a hole: it is left filled.
    for (Path& p : strip)
      if (ClipperLib::Orientation(p)) pieces.push_back(std::move(p));
    left = right;
  }
  return pieces;
}

std::string xy(const IntPoint& p) { return dos::format("X%lldY%lld", static_cast<long long>(p.X), static_cast<long long>(p.Y)); }

// Each piece its own region statement, so that no reader joins two pieces' contours.
std::string region(const artwork::Region& r) {
  std::string out;
  for (const Path& p : simple_pieces(r)) {
    out += "G36*\n" + xy(p[0]) + "D02*\n";
    for (size_t i = 1; i <= p.size(); ++i) out += xy(p[i % p.size()]) + "D01*\n";
    out += "G37*\n";
  }
  return out;
}

// Counter-clockwise; a full circle as two half arcs, since a single arc that ends where it starts is
// read as nothing by some readers.
std::string arc_statements(const artwork::Arc& a) {
  const auto arc_to = [&](double from, double to) {
    const Point s = a.at(from), e = a.at(to);
    return "G03" + xy(e) + dos::format("I%lldJ%lldD01*\n", nm(a.centre.x - s.x), nm(a.centre.y - s.y));
  };
  std::string out = xy(a.at(a.start)) + "D02*\n";
  out += a.full() ? arc_to(a.start, a.start + 180) + arc_to(a.start + 180, a.start + 360) : arc_to(a.start, a.end);
  return out + "G01*\n";
}

}  // namespace

bool has_gerber(const artwork::Layer& layer) {
  return !layer.strokes.empty() || !layer.arcs.empty() || !layer.regions.empty() ||
         std::any_of(layer.flashes.begin(), layer.flashes.end(), [](const auto& f) { return !drill_only(f); });
}

std::string layer_file(const artwork::Layer& layer, const FileAttributes& attributes) {
  ApertureTable apertures;
  std::string body;
  int current = -1;
  const auto select = [&](ApertureKey k) {
    const int d = apertures.code(k);
    if (d != current) body += dos::format("D%d*\n", d);
    current = d;
  };
  for (const artwork::Region& r : layer.regions) body += region(r);
  for (const artwork::Stroke& s : layer.strokes) {
    select(round_aperture(s.width));
    body += xy(s.a) + "D02*\n" + xy(s.b) + "D01*\n";
  }
  for (const artwork::Arc& a : layer.arcs) {
    select(round_aperture(a.width));
    body += arc_statements(a);
  }
  for (const artwork::Flash& f : layer.flashes) {
    if (drill_only(f)) continue;
    select(flash_aperture(f));
    body += xy(f.at) + "D03*\n";
  }
  std::string out;
  out += "%TF.GenerationSoftware,ZAVR,zavr-gerber," + attributes.software_version + "*%\n";
  if (!attributes.creation_date.empty()) out += "%TF.CreationDate," + attributes.creation_date + "*%\n";
  if (!attributes.job.empty()) out += "%TF.SameCoordinates," + attributes.job + "*%\n";
  out += "%TF.Part,Single*%\n";
  out += "%TF.FileFunction," + attributes.function + "*%\n";
  out += std::string("%TF.FilePolarity,") + (attributes.negative ? "Negative" : "Positive") + "*%\n";
  out += "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG75*\nG01*\n";
  // A file of regions alone still defines an aperture: readers take a file without any for RS-274D.
  if (apertures.empty()) apertures.code(round_aperture(0.1));
  out += apertures.definitions();
  return out + body + "M02*\n";
}

Drills collect_drills(const artwork::Board& board, const std::vector<Role>& roles, std::optional<double> pad_drill) {
  Drills d;
  // Places in nanometres: of copper pads, and of holes with their diameters.
  using Place = std::pair<long long, long long>;
  const auto place = [](Point p) { return Place{nm(p.x), nm(p.y)}; };
  std::set<Place> pads, drilled;
  std::set<std::tuple<long long, long long, long long>> seen;
  const auto hole = [&](Point at, double diameter) {
    if (seen.emplace(nm(at.x), nm(at.y), nm(diameter)).second) d.holes.push_back({at, diameter});
    drilled.insert(place(at));
  };
  for (size_t i = 0; i < board.layers.size(); ++i) {
    const artwork::Layer& l = board.layers[i];
    if (roles[i].function == Function::copper)
      for (const artwork::Flash& f : l.flashes)
        if (f.kind != ktphoto::kDrill) pads.insert(place(f.at));
    if (roles[i].function != Function::drill) {
      for (const artwork::Flash& f : l.flashes)
        if (f.kind == ktphoto::kDrill) hole(f.at, f.size_x);
      continue;
    }
    const std::string name = dos::cp866_to_utf8(l.name);
    for (const artwork::Flash& f : l.flashes) hole(f.at, f.size_x);
    size_t too_narrow = 0;
    for (const artwork::Stroke& s : l.strokes) {
      if (!s.line) d.drawing.strokes.push_back(s);
      else if (s.width < kNarrowestSlot) ++too_narrow;
      else d.slots.push_back({s.a, s.b, s.width});
    }
    for (const artwork::Arc& a : l.arcs) {
      if (a.full()) hole(a.centre, 2 * a.radius);
      else d.drawing.arcs.push_back(a);
    }
    d.drawing.regions = l.regions;
    if (too_narrow > 0)
      d.notes.push_back(dos::format("drill layer %s: %zu lines narrower than %.3f mm make no slots; left out\n",
                                    name.c_str(), too_narrow, kNarrowestSlot));
    if (!d.drawing.empty())
      d.notes.push_back(dos::format("drill layer %s: texts, rectangles, outlines, arcs and areas go to the drill "
                                    "drawing, not to the drill files\n", name.c_str()));
  }
  // Pads with drill on copper where no hole is.
  std::vector<Point> undrilled;
  std::set<Place> listed;
  for (size_t i = 0; i < board.layers.size(); ++i) {
    if (roles[i].function != Function::copper) continue;
    for (const artwork::Flash& f : board.layers[i].flashes)
      if (f.kind == ktphoto::kPadDrill && !drilled.count(place(f.at)) && listed.insert(place(f.at)).second)
        undrilled.push_back(f.at);
  }
  for (const Point& p : undrilled) {
    if (pad_drill) hole(p, *pad_drill);
    else d.notes.push_back(dos::format("a pad with drill at (%.3f, %.3f) mm has no hole (give its drill with -d)\n", p.x, p.y));
  }
  for (Hole& h : d.holes) h.plated = pads.count(place(h.at)) > 0;
  for (Slot& s : d.slots) s.plated = pads.count(place(s.from)) > 0 || pads.count(place(s.to)) > 0;
  return d;
}

std::string drill_file(const Drills& drills, bool plated, int copper_layers, const FileAttributes& attributes) {
  // Tools by diameter in order of first use, and each tool's holes and slots, in one pass.
  std::map<long long, size_t> tools;
  std::vector<double> diameters;
  std::vector<std::vector<const Hole*>> holes;
  std::vector<std::vector<const Slot*>> slots;
  const auto tool = [&](double diameter) {
    const auto [it, added] = tools.emplace(std::llround(diameter * 1000), diameters.size());
    if (added) diameters.push_back(diameter), holes.emplace_back(), slots.emplace_back();
    return it->second;
  };
  for (const Hole& h : drills.holes)
    if (h.plated == plated) holes[tool(h.diameter)].push_back(&h);
  for (const Slot& s : drills.slots)
    if (s.plated == plated) slots[tool(s.diameter)].push_back(&s);
  const std::string layers = dos::format("1,%d", std::max(copper_layers, 2));
  std::string out = "M48\n";
  out += "; #@! TF.GenerationSoftware,ZAVR,zavr-gerber," + attributes.software_version + "\n";
  if (!attributes.creation_date.empty()) out += "; #@! TF.CreationDate," + attributes.creation_date + "\n";
  if (!attributes.job.empty()) out += "; #@! TF.SameCoordinates," + attributes.job + "\n";
  out += "; #@! TF.Part,Single\n";
  out += plated ? "; #@! TF.FileFunction,Plated," + layers + ",PTH\n" : "; #@! TF.FileFunction,NonPlated," + layers + ",NPTH\n";
  out += "; #@! TF.FilePolarity,Positive\n";
  out += "; FORMAT={-:-/ absolute / metric / decimal}\n; FILE_FORMAT=3:3\nMETRIC\n";
  for (size_t i = 0; i < diameters.size(); ++i) out += dos::format("T%zuC%.3f\n", i + 1, diameters[i]);
  out += "%\nG90\nG05\n";
  const auto mm = [](Point p) { return dos::format("X%.3fY%.3f", p.x, p.y); };
  for (size_t t = 0; t < diameters.size(); ++t) {
    out += dos::format("T%zu\n", t + 1);
    for (const Hole* h : holes[t]) out += mm(h->at) + "\n";
    for (const Slot* s : slots[t]) out += mm(s->from) + "G85" + mm(s->to) + "\n";
  }
  return out + "M30\n";
}

std::string layer_file_name(const std::string& cp866_name, int index) {
  std::string out;
  for (char c : dos::cp866_to_utf8(cp866_name)) {
    const auto u = static_cast<unsigned char>(c);
    out += (std::isalnum(u) && u < 0x80) || c == '-' || c == '_' || u >= 0x80 ? c : '_';
  }
  return out.empty() ? dos::format("LAYER%d", index) : out;
}

}  // namespace gerber

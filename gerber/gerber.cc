/*
 * Turns board artwork into Gerber and Excellon text, held in strings, with no file access of its
 * own. For a layer, the drawing statements are built first, and each stroke, arc or flash asks the
 * aperture table for its D code on the way; the definitions, complete only then, are put in front.
 * Holes take a separate path: they are gathered from all layers with duplicates dropped, then
 * written tool by tool. Sizes and positions are compared as rounded integers, so tiny
 * floating-point differences don't create extra apertures, holes or tools.
 */
#include "gerber/gerber.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <tuple>

#include "dos/codepage.h"
#include "dos/format.h"

namespace gerber {

using artwork::Point;

namespace {

// Nanometres of a millimetre value, for the 4.6 format.
long long nm(double mm) { return std::llround(mm * 1e6); }

std::string xy(Point p) { return dos::format("X%lldY%lld", nm(p.x), nm(p.y)); }

// An attribute value holds no field separator or command delimiter.
std::string attribute_text(std::string_view cp866) {
  // Replacing after the conversion is sound because UTF-8 uses bytes of 0x80 and up for non-ASCII
  // characters, so the three ASCII marks can't match inside one.
  std::string out = dos::cp866_to_utf8(cp866);
  for (char& c : out)
    if (c == ',' || c == '*' || c == '%') c = '_';
  return out;
}

bool name_has(const std::string& upper, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (upper.find(w) != std::string::npos) return true;
  return false;
}

// Apertures in order of first use: strokes by diameter, flashes by shape and size.
struct ApertureKey {
  char shape;  // 'C' or 'R'
  long long x, y;
  auto operator<=>(const ApertureKey&) const = default;
};

class ApertureTable {
 public:
  // Returns the key's D code, adding the key if it is new. Codes start at 10, the lowest number
  // Gerber leaves for apertures, and the count is taken before the insertion: the first key gets
  // 10, the second 11, and a repeated key keeps its code.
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
  // The map finds a code by key but sorts its keys; the vector keeps the order of first use for
  // the definitions. Both must hold the same keys.
  std::map<ApertureKey, int> codes_;
  std::vector<ApertureKey> order_;
};

// The unused y stays 0, so that equal diameters compare equal.
ApertureKey round_aperture(double diameter) { return {'C', nm(diameter), 0}; }
// A round flash goes by size_x alone and shares its aperture with strokes of that width.
ApertureKey flash_aperture(const artwork::Flash& f) {
  if (f.shape == artwork::Shape::round) return round_aperture(f.size_x);
  return {'R', nm(f.size_x), nm(f.size_y)};
}

bool drill_only(const artwork::Flash& f) { return f.kind == ktphoto::kDrill; }

// Twice the signed area of a closed contour: positive when it runs counter-clockwise.
double signed_area2(const std::vector<Point>& c) {
  // For the corners (0,0), (2,0), (2,1), (0,1) the terms are 0, 2, 2 and 0: the sum 4 is twice the
  // area, and positive.
  double a = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const Point& p = c[i];
    const Point& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

double distance2(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// On a tie the earliest point wins. An empty list would also give 0, so callers must pass at least
// one point.
size_t nearest(const std::vector<Point>& points, Point to) {
  size_t best = 0;
  for (size_t i = 1; i < points.size(); ++i)
    if (distance2(points[i], to) < distance2(points[best], to)) best = i;
  return best;
}

// The statements of one region: the outer contour, and each cut-out and hole cut into it from the outer
// vertex nearest to it, entered at its own point nearest that vertex and run against the outer contour's
// sense, so that the cut-in crosses neither the hole nor (as a rule) another one.
std::string region(const artwork::Region& r) {
  // The region needs a first contour with at least one point; the code indexes both without a
  // check.
  const std::vector<Point>& outer = r.contours[0];
  const bool ccw = signed_area2(outer) > 0;
  // Cut-in statements, kept by the outer vertex they leave from. Each one ends back at that
  // vertex, so several can follow one another there and the outline then goes on undisturbed.
  std::vector<std::string> cut_ins(outer.size());
  for (size_t k = 1; k < r.contours.size(); ++k) {
    std::vector<Point> c = r.contours[k];
    if ((signed_area2(c) > 0) == ccw) std::reverse(c.begin(), c.end());
    // The vertex is chosen by the contour's first point after any reversal, and the entry point by
    // that vertex. The contour (2,2), (4,2), (4,4), (2,4) in a square from (0,0) to (10,10) is
    // reversed to start at (2,4), picks (0,0), and is entered at (2,2).
    const size_t v = nearest(outer, c[0]);
    const size_t j = nearest(c, outer[v]);
    std::string& s = cut_ins[v];
    // One step more than there are points, so the contour closes at its entry point before the way
    // back.
    for (size_t i = 0; i <= c.size(); ++i) s += xy(c[(j + i) % c.size()]) + "D01*\n";
    s += xy(outer[v]) + "D01*\n";
  }
  for (const artwork::Circle& h : r.holes) {
    const size_t v = nearest(outer, h.centre);
    const double dx = outer[v].x - h.centre.x, dy = outer[v].y - h.centre.y, d = std::sqrt(dx * dx + dy * dy);
    // The point of the circle on the line from its centre to the vertex. If the vertex is the
    // centre itself there is no direction and d is 0, so the rightmost point is taken and the
    // division avoided.
    const Point entry = d > 0 ? Point{h.centre.x + h.radius * dx / d, h.centre.y + h.radius * dy / d}
                              : Point{h.centre.x + h.radius, h.centre.y};
    std::string& s = cut_ins[v];
    s += xy(entry) + "D01*\n";
    // A full circle: clockwise inside a counter-clockwise outline.
    s += std::string(ccw ? "G02" : "G03") + xy(entry) +
         dos::format("I%lldJ%lldD01*\n", nm(h.centre.x - entry.x), nm(h.centre.y - entry.y));
    // The arc left circular mode on; without G01 the way back and the rest of the outline would be
    // read as arcs.
    s += "G01*\n" + xy(outer[v]) + "D01*\n";
  }
  std::string out = "G36*\n" + xy(outer[0]) + "D02*\nG01*\n";
  // Ends on vertex 0 to close the outline; the cut-ins of that vertex follow after the loop.
  for (size_t i = 1; i <= outer.size(); ++i) {
    const size_t v = i % outer.size();
    out += xy(outer[v]) + "D01*\n";
    if (v != 0) out += cut_ins[v];
  }
  return out + cut_ins[0] + "G37*\n";
}

std::string arc_statements(const artwork::Arc& a) {
  const Point s = a.at(a.start);
  // A full circle reuses the start point itself. Computing the end from its angle could round to a
  // neighbouring nanometre, and the statement would then describe a tiny arc.
  const Point e = a.full() ? s : a.at(a.end);
  return xy(s) + "D02*\nG03" + xy(e) + dos::format("I%lldJ%lldD01*\nG01*\n", nm(a.centre.x - s.x), nm(a.centre.y - s.y));
}

}  // namespace

std::string file_function(const artwork::Layer& layer) {
  std::string upper = layer.name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Latin names, and the Cyrillic МАРК(ИРОВКА) and МАСК(А) in code page 866.
  if (name_has(upper, {"SILK", "LEGEND", "\x8C\x80\x90\x8A"})) return name_has(upper, {"BOT", "SOLD"}) ? "Legend,Bot" : "Legend,Top";
  // Paste and mask words must be tried before the copper words: "TOPMASK" also contains TOP and
  // would otherwise become a copper layer.
  if (name_has(upper, {"PASTE"})) return name_has(upper, {"BOT", "SOLD"}) ? "Paste,Bot" : "Paste,Top";
  if (name_has(upper, {"MASK", "\x8C\x80\x91\x8A"})) return name_has(upper, {"BOT", "SOLD"}) ? "Soldermask,Bot" : "Soldermask,Top";
  if (name_has(upper, {"COMP", "TOP"})) return "Copper,L1,Top";
  if (name_has(upper, {"SOLD", "BOT"})) return "Copper,L2,Bot";
  // An empty name gives "Other,layer", as the attribute needs some text there.
  return "Other," + attribute_text(layer.name.empty() ? std::string("layer") : layer.name);
}

bool has_gerber(const artwork::Layer& layer) {
  if (layer.is_drill()) return false;
  return !layer.strokes.empty() || !layer.arcs.empty() || !layer.regions.empty() ||
         std::any_of(layer.flashes.begin(), layer.flashes.end(), [](const auto& f) { return !drill_only(f); });
}

std::string layer_file(const artwork::Layer& layer, const std::string& software_version) {
  ApertureTable apertures;
  std::string body;
  // No aperture has this number, so the first selection is written in any case; later ones only
  // when the code changes.
  int current = -1;
  const auto select = [&](ApertureKey k) {
    const int d = apertures.code(k);
    if (d != current) body += dos::format("D%d*\n", d);
    current = d;
  };
  // Regions are filled outlines and need no aperture selected.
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
    // Skipped before selecting, so a drill size doesn't enter the aperture table.
    if (drill_only(f)) continue;
    select(flash_aperture(f));
    body += xy(f.at) + "D03*\n";
  }
  std::string out;
  out += "%TF.GenerationSoftware,ZAVR,zavr-gerber," + software_version + "*%\n";
  out += "%TF.FileFunction," + file_function(layer) + "*%\n";
  out += "%TF.FilePolarity,Positive*%\n";
  out += "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG75*\n";
  // A file of regions alone still defines an aperture: readers take a file without any for RS-274D.
  if (apertures.empty()) apertures.code(round_aperture(0.1));
  // Must come after the body is built, since building it fills the table.
  out += apertures.definitions();
  return out + body + "M02*\n";
}

Drills collect_drills(const artwork::Board& board) {
  Drills d;
  // Keyed by position and diameter in whole nanometres. A pad-with-drill flash on two layers gives
  // one hole, while a second diameter at the same place gives another.
  std::map<std::tuple<long long, long long, long long>, bool> seen;
  const auto hole = [&](Point at, double diameter) {
    if (seen.emplace(std::tuple{nm(at.x), nm(at.y), nm(diameter)}, true).second) d.holes.push_back({at, diameter});
  };
  for (const artwork::Layer& l : board.layers) {
    if (l.is_drill()) {
      for (const artwork::Flash& f : l.flashes) hole(f.at, f.size_x);
      for (const artwork::Arc& a : l.arcs) {
        if (a.full())
          hole(a.centre, 2 * a.radius);
        else
          d.notes.push_back(dos::format("drill layer %s: an arc makes no hole; left out\n",
                                        dos::cp866_to_utf8(l.name).c_str()));
      }
      // Slots are not checked for duplicates, unlike holes.
      for (const artwork::Stroke& s : l.strokes) d.slots.push_back({s.a, s.b, s.width});
      if (!l.regions.empty())
        d.notes.push_back(dos::format("drill layer %s: %zu filled areas make no holes; left out\n",
                                      dos::cp866_to_utf8(l.name).c_str(), l.regions.size()));
      // On a drill layer each flash has already been taken as a hole, whatever its kind; the test
      // below is for the other layers.
      continue;
    }
    for (const artwork::Flash& f : l.flashes)
      if (f.kind == ktphoto::kDrill || f.kind == ktphoto::kPadDrill) hole(f.at, f.size_x);
  }
  return d;
}

std::string drill_file(const Drills& drills) {
  // Tools by diameter, in order of first use.
  std::map<long long, int> tools;
  std::vector<double> diameters;
  const auto tool = [&](double diameter) {
    const auto [it, added] = tools.emplace(std::llround(diameter * 1000), static_cast<int>(tools.size()) + 1);
    if (added) diameters.push_back(diameter);
    return it->second;
  };
  // Registers every tool up front, holes before slots. The calls further down then only look
  // numbers up, and the list of diameters doesn't grow while it is being looped over.
  for (const Hole& h : drills.holes) tool(h.diameter);
  for (const Slot& s : drills.slots) tool(s.diameter);
  std::string out = "M48\n; zavr-gerber\nMETRIC\n";
  for (size_t i = 0; i < diameters.size(); ++i) out += dos::format("T%zuC%.3f\n", i + 1, diameters[i]);
  out += "%\nG90\nG05\n";
  const auto mm = [](Point p) { return dos::format("X%.3fY%.3f", p.x, p.y); };
  // Goes through all holes and slots once per tool, so that each tool is loaded a single time.
  for (size_t t = 1; t <= diameters.size(); ++t) {
    out += dos::format("T%zu\n", t);
    for (const Hole& h : drills.holes)
      if (size_t(tool(h.diameter)) == t) out += mm(h.at) + "\n";
    for (const Slot& s : drills.slots)
      if (size_t(tool(s.diameter)) == t) out += mm(s.from) + "G85" + mm(s.to) + "\n";
  }
  return out + "M30\n";
}

std::string layer_file_name(const std::string& cp866_name, int index) {
  std::string out;
  for (char c : dos::cp866_to_utf8(cp866_name)) {
    // The cast matters: isalnum is undefined for a negative char. Bytes from 0x80 up are kept, so
    // UTF-8 characters stay whole. Different names can come out alike, as "A B" and "A/B" both
    // give "A_B"; the caller has to tell them apart.
    const auto u = static_cast<unsigned char>(c);
    out += (std::isalnum(u) && u < 0x80) || c == '-' || c == '_' || u >= 0x80 ? c : '_';
  }
  return out.empty() ? dos::format("LAYER%d", index) : out;
}

}  // namespace gerber

#include "gerber/gerber.h"

#include <clipper.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

#include "artwork/area.h"
#include "dos/codepage.h"
#include "dos/format.h"

namespace gerber {

using artwork::Point;

// Apertures in order of first use: strokes by diameter, flashes by shape and size.
struct ApertureKey {
  char shape;  // 'C' or 'R'
  long long x, y;
  auto operator<=>(const ApertureKey&) const = default;
};

// Defined where first used, which the format allows anywhere before the use.
class ApertureTable {
 public:
  // The aperture's D code; its definition is appended to `out` when it is new.
  int code(ApertureKey k, std::string& out) {
    const auto [it, added] = codes_.emplace(k, 10 + static_cast<int>(codes_.size()));
    if (added) {
      if (k.shape == 'C')
        out += dos::format("%%ADD%dC,%.6f*%%\n", it->second, double(k.x) / 1e6);
      else
        out += dos::format("%%ADD%dR,%.6fX%.6f*%%\n", it->second, double(k.x) / 1e6, double(k.y) / 1e6);
    }
    return it->second;
  }
  bool empty() const { return codes_.empty(); }

 private:
  std::map<ApertureKey, int> codes_;
};

namespace {

// Nanometres of a millimetre value, for the 4.6 format.
long long nm(double mm) { return std::llround(mm * 1e6); }

// "X<x>Y<y>" and the like, appended without printf: a plot of a million records makes many millions.
void put(std::string& out, char letter, long long v) {
  char digits[24];
  out += letter;
  out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}
void put_xy(std::string& out, long long x, long long y) { put(out, 'X', x), put(out, 'Y', y); }
void put_xy(std::string& out, Point p) { put_xy(out, nm(p.x), nm(p.y)); }
// "<letter><mm>" with three decimals, for the drill files.
void put_mm(std::string& out, char letter, double mm) {
  const long long um = std::llround(mm * 1000);
  const unsigned long long u = um < 0 ? 0ULL - static_cast<unsigned long long>(um) : static_cast<unsigned long long>(um);
  char digits[24];
  out += letter;
  if (um < 0) out += '-';
  out.append(digits, std::to_chars(digits, digits + sizeof digits, u / 1000).ptr);
  const unsigned frac = static_cast<unsigned>(u % 1000);
  out += '.';
  out += static_cast<char>('0' + frac / 100), out += static_cast<char>('0' + frac / 10 % 10), out += static_cast<char>('0' + frac % 10);
}

// The unused y stays 0, so that equal diameters compare equal.
ApertureKey round_aperture(double diameter) { return {'C', nm(diameter), 0}; }
// A round flash goes by size_x alone and shares its aperture with strokes of that width.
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

// A round hole that keeps its arcs: the cut through its centre halves it, and each half is an arc of the
// piece on its side.
struct Round {
  ClipperLib::cInt x, y, r;
};

struct Pieces {
  Paths paths;
  std::vector<Round> rounds;
};

// A region as contours the standard allows: simple, none touching itself or another, with no holes. A
// region with holes is cut into strips by vertical lines through its holes, so that no strip holds a
// hole whole; its pieces meet along the cuts. A round hole is cut through its centre, and no other cut
// may pass through it; a round hole that cannot be kept so (another round hole beside it, or a hole
// that only a cut through it could reach) is a polygon. Everything is taken through Clipper in
// nanometres, so that rounding to the file's grid cannot make a contour touch itself.
Pieces simple_pieces(const artwork::Region& r) {
  Pieces out;
  Paths paths;
  for (const auto& c : r.contours) paths.push_back(nm_path(c));
  const auto as_polygon = [&](const artwork::Circle& h) { paths.push_back(nm_path(artwork::circle_contour(h, kCircleTolerance))); };
  std::vector<const artwork::Circle*> round_of;  // the hole of each round
  for (const artwork::Circle& h : r.holes) {
    const Round c{nm(h.centre.x), nm(h.centre.y), nm(h.radius)};
    const bool clear = c.r > 0 && std::none_of(out.rounds.begin(), out.rounds.end(), [&](const Round& o) {
                         return o.x != c.x && std::abs(o.x - c.x) <= o.r + c.r + 1;
                       });
    if (clear) out.rounds.push_back(c), round_of.push_back(&h);
    else as_polygon(h);
  }
  if (paths.size() == 1 && out.rounds.empty() && artwork::plainly_simple(paths[0])) {
    out.paths = std::move(paths);
    return out;
  }
  // A cut at x would cross this round hole (a nanometre's margin).
  const auto crossed = [&](ClipperLib::cInt x) -> std::optional<size_t> {
    for (size_t k = 0; k < out.rounds.size(); ++k)
      if (x != out.rounds[k].x && std::abs(x - out.rounds[k].x) <= out.rounds[k].r + 1) return k;
    return std::nullopt;
  };
  std::vector<ClipperLib::cInt> cuts;
  for (bool settled = false; !settled;) {
    settled = true;
    cuts.clear();
    for (const Round& c : out.rounds) cuts.push_back(c.x);
    // The other holes by their X extents, the nearest end first; those that span a little of it share
    // one cut. A hole a nanometre wide has no inside to cut through.
    std::vector<std::pair<ClipperLib::cInt, ClipperLib::cInt>> spans;
    for (size_t k = 1; k < paths.size(); ++k) {
      const auto [lo, hi] = std::minmax_element(paths[k].begin(), paths[k].end(),
                                                [](const IntPoint& a, const IntPoint& b) { return a.X < b.X; });
      if (hi->X - lo->X > 1) spans.push_back({hi->X, lo->X});
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 0; i < spans.size() && settled; ++i) {
      const ClipperLib::cInt end = spans[i].first, lo = spans[i].second;
      if (std::any_of(cuts.begin(), cuts.end(), [&](ClipperLib::cInt x) { return lo < x && x < end; })) continue;
      ClipperLib::cInt start = lo;
      for (size_t j = i; j < spans.size() && spans[j].second < end - 1; ++j) start = std::max(start, spans[j].second);
      // The middle of what the group shares, or else the nearest place inside this hole clear of round ones.
      std::optional<ClipperLib::cInt> at;
      for (ClipperLib::cInt x : {start + (end - start) / 2, end - 1}) {
        while (x > lo) {
          const std::optional<size_t> k = crossed(x);
          if (!k) break;
          x = out.rounds[*k].x - out.rounds[*k].r - 2;
        }
        if (x > lo) {
          at = x;
          break;
        }
      }
      if (at) {
        cuts.push_back(*at);
        continue;
      }
      // No place: the round holes in the way become polygons, and the cuts are chosen again.
      for (size_t k = out.rounds.size(); k-- > 0;)
        if (out.rounds[k].x + out.rounds[k].r >= lo && out.rounds[k].x - out.rounds[k].r <= end) {
          as_polygon(*round_of[k]);
          out.rounds.erase(out.rounds.begin() + long(k));
          round_of.erase(round_of.begin() + long(k));
        }
      settled = false;
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  ClipperLib::IntRect box{paths[0][0].X, paths[0][0].Y, paths[0][0].X, paths[0][0].Y};
  for (const IntPoint& v : paths[0]) {
    box.left = std::min(box.left, v.X), box.right = std::max(box.right, v.X);
    box.bottom = std::min(box.bottom, v.Y), box.top = std::max(box.top, v.Y);
  }
  ClipperLib::cInt left = box.left - 1;
  cuts.push_back(box.right + 1);
  // Each strip takes the outer contour and the holes that reach into it.
  std::vector<std::pair<ClipperLib::cInt, ClipperLib::cInt>> reach;  // each path's X extent
  for (const Path& p : paths) {
    const auto [lo, hi] = std::minmax_element(p.begin(), p.end(), [](const IntPoint& a, const IntPoint& b) { return a.X < b.X; });
    reach.push_back({lo->X, hi->X});
  }
  for (const ClipperLib::cInt right : cuts) {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    for (size_t k = 0; k < paths.size(); ++k)
      if (k == 0 || (reach[k].first < right && reach[k].second > left)) clipper.AddPath(paths[k], ClipperLib::ptSubject, true);
    clipper.AddPath({{left, box.bottom - 1}, {right, box.bottom - 1}, {right, box.top + 1}, {left, box.top + 1}},
                    ClipperLib::ptClip, true);
    Paths strip;
    clipper.Execute(ClipperLib::ctIntersection, strip, ClipperLib::pftEvenOdd, ClipperLib::pftNonZero);
    // Only a hole too narrow to be cut could come out as a hole: it is left filled.
    for (Path& p : strip)
      if (ClipperLib::Orientation(p)) out.paths.push_back(std::move(p));
    left = right;
  }
  return out;
}

// Each piece its own region statement, so that no reader joins two pieces' contours. An edge along the
// cut through a round hole takes the hole's half on its side: counter-clockwise pieces run up their
// right edge and down their left one, and both halves are clockwise arcs.
void put_region(std::string& out, const artwork::Region& r) {
  const Pieces pieces = simple_pieces(r);
  std::vector<const Round*> on_edge;
  for (const Path& p : pieces.paths) {
    out += "G36*\n";
    put_xy(out, p[0].X, p[0].Y);
    out += "D02*\n";
    for (size_t i = 0; i < p.size(); ++i) {
      const IntPoint& a = p[i];
      const IntPoint& b = p[(i + 1) % p.size()];
      on_edge.clear();
      if (a.X == b.X)
        for (const Round& c : pieces.rounds)
          if (c.x == a.X && std::min(a.Y, b.Y) < c.y - c.r && c.y + c.r < std::max(a.Y, b.Y)) on_edge.push_back(&c);
      const bool up = b.Y > a.Y;
      std::sort(on_edge.begin(), on_edge.end(), [up](const Round* l, const Round* m) { return up ? l->y < m->y : l->y > m->y; });
      for (const Round* c : on_edge) {
        const ClipperLib::cInt from = up ? c->y - c->r : c->y + c->r, to = up ? c->y + c->r : c->y - c->r;
        put_xy(out, c->x, from);
        out += "D01*\nG02";
        put_xy(out, c->x, to);
        put(out, 'I', 0);
        put(out, 'J', up ? c->r : -c->r);
        out += "D01*\nG01*\n";
      }
      put_xy(out, b.X, b.Y);
      out += "D01*\n";
    }
    out += "G37*\n";
  }
}

// Counter-clockwise; a full circle as two half arcs, since a single arc that ends where it starts is
// read as nothing by some readers.
void put_arc(std::string& out, const artwork::Arc& a) {
  const auto arc_to = [&](double from, double to) {
    const Point s = a.at(from);
    out += "G03";
    put_xy(out, a.at(to));
    put(out, 'I', nm(a.centre.x - s.x));
    put(out, 'J', nm(a.centre.y - s.y));
    out += "D01*\n";
  };
  put_xy(out, a.at(a.start));
  out += "D02*\n";
  if (a.full()) {
    arc_to(a.start, a.start + 180);
    arc_to(a.start + 180, a.start + 360);
  } else {
    arc_to(a.start, a.end);
  }
  out += "G01*\n";
}

}  // namespace

namespace {
template <typename Drawing>  // a Layer or Items
bool draws(const Drawing& d) {
  return !d.strokes.empty() || !d.arcs.empty() || !d.regions.empty() ||
         std::any_of(d.flashes.begin(), d.flashes.end(), [](const auto& f) { return !drill_only(f); });
}
}  // namespace

bool has_gerber(const artwork::Layer& layer) { return draws(layer); }
bool has_gerber(const artwork::Items& items) { return draws(items); }

GerberWriter::GerberWriter(const FileAttributes& a, std::function<void(std::string_view)> sink)
    : sink_(std::move(sink)), apertures_(std::make_unique<ApertureTable>()) {
  out_ += "%TF.GenerationSoftware,ZAVR,zavr-gerber," + a.software_version + "*%\n";
  if (!a.creation_date.empty()) out_ += "%TF.CreationDate," + a.creation_date + "*%\n";
  if (!a.job.empty()) out_ += "%TF.SameCoordinates," + a.job + "*%\n";
  out_ += "%TF.Part,Single*%\n";
  out_ += "%TF.FileFunction," + a.function + "*%\n";
  out_ += std::string("%TF.FilePolarity,") + (a.negative ? "Negative" : "Positive") + "*%\n";
  out_ += "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG75*\nG01*\n";
}

GerberWriter::~GerberWriter() = default;

void GerberWriter::select(const ApertureKey& k) {
  const int d = apertures_->code(k, out_);
  if (d != current_) {
    out_ += 'D';
    out_ += std::to_string(d);
    out_ += "*\n";
  }
  current_ = d;
}

void GerberWriter::add(const artwork::Items& it) {
  for (const artwork::Region& r : it.regions) {
    // A file of regions alone still defines an aperture: readers take a file without any for RS-274D.
    if (apertures_->empty()) apertures_->code(round_aperture(0.1), out_);
    put_region(out_, r);
  }
  for (const artwork::Stroke& s : it.strokes) {
    select(round_aperture(s.width));
    put_xy(out_, s.a);
    out_ += "D02*\n";
    put_xy(out_, s.b);
    out_ += "D01*\n";
  }
  for (const artwork::Arc& a : it.arcs) {
    select(round_aperture(a.width));
    put_arc(out_, a);
  }
  for (const artwork::Flash& f : it.flashes) {
    if (drill_only(f)) continue;
    select(flash_aperture(f));
    put_xy(out_, f.at);
    out_ += "D03*\n";
  }
  if (out_.size() >= kChunk) {
    sink_(out_);
    out_.clear();
  }
}

void GerberWriter::finish() {
  if (apertures_->empty()) apertures_->code(round_aperture(0.1), out_);
  out_ += "M02*\n";
  sink_(out_);
  out_.clear();
}

std::string layer_file(const artwork::Layer& layer, const FileAttributes& attributes) {
  std::string out;
  GerberWriter w(attributes, [&out](std::string_view bytes) { out += bytes; });
  artwork::Items it{layer.strokes, layer.arcs, layer.flashes, layer.regions};
  w.add(it);
  w.finish();
  return out;
}

static_assert(sizeof(Hole) == 12 && sizeof(Slot) == 20, "holes and slots within twice their FLASH and LINE records");

namespace {
// Micrometres, kept within what 32 bits hold.
int32_t um(double mm) { return static_cast<int32_t>(std::llround(std::clamp(mm * 1000, -2e9, 2e9))); }
Place place(Point p) { return {um(p.x), um(p.y)}; }
}  // namespace

uint32_t DrillCollector::tool(Drills& d, double diameter) {
  const auto [it, added] = tools_.emplace(std::llround(diameter * 1000), static_cast<uint32_t>(d.diameters.size()));
  if (added) d.diameters.push_back(diameter);
  return it->second;
}

void DrillCollector::hole(Drills& d, Point at, double diameter) {
  Hole h;
  h.x = um(at.x), h.y = um(at.y), h.tool = tool(d, diameter) & 0x7FFFFFFF;
  d.holes.push_back(h);
}

void DrillCollector::add(const Role& role, const std::string& layer_name, const artwork::Items& it,
                         artwork::Items& drawing) {
  if (role.function == Function::copper)
    for (const artwork::Flash& f : it.flashes)
      if (f.kind != ktphoto::kDrill) {
        pads_.push_back(place(f.at));
        with_drill_.push_back(f.kind == ktphoto::kPadDrill);
      }
  if (role.function != Function::drill) {
    for (const artwork::Flash& f : it.flashes)
      if (f.kind == ktphoto::kDrill) hole(d_, f.at, f.size_x);
    return;
  }
  for (const artwork::Flash& f : it.flashes) hole(d_, f.at, f.size_x);
  for (const artwork::Stroke& s : it.strokes) {
    if (!s.line) {
      drawing.strokes.push_back(s);
    } else if (s.width < kNarrowestSlot) {
      ++narrow_[layer_name];
    } else {
      Slot slot;
      slot.x1 = um(s.a.x), slot.y1 = um(s.a.y), slot.x2 = um(s.b.x), slot.y2 = um(s.b.y);
      slot.tool = tool(d_, s.width) & 0x7FFFFFFF;
      d_.slots.push_back(slot);
    }
  }
  for (const artwork::Arc& a : it.arcs) {
    if (a.full()) hole(d_, a.centre, 2 * a.radius);
    else drawing.arcs.push_back(a);
  }
  drawing.regions.insert(drawing.regions.end(), it.regions.begin(), it.regions.end());
  if (!drawing.strokes.empty() || !drawing.arcs.empty() || !drawing.regions.empty()) drawn_.insert(layer_name);
}

Drills DrillCollector::finish(std::optional<double> pad_drill) {
  Drills d = std::move(d_);
  d_ = {};
  for (const auto& [name, count] : narrow_)
    d.notes.push_back(dos::format("drill layer %s: %zu lines narrower than %.3f mm make no slots; left out\n",
                                  name.c_str(), count, kNarrowestSlot));
  for (const std::string& name : drawn_)
    d.notes.push_back(dos::format("drill layer %s: texts, rectangles, outlines, arcs and areas go to the drill "
                                  "drawing, not to the drill files\n", name.c_str()));
  // The holes in order of place and tool (an index each, not a copy): for finding a place and for
  // telling a hole drilled twice.
  std::vector<uint32_t> order(d.holes.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto key = [&d](uint32_t i) { return std::tuple{d.holes[i].x, d.holes[i].y, uint32_t{d.holes[i].tool}, i}; };
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  const auto drilled = [&](Place at) {
    const auto it = std::lower_bound(order.begin(), order.end(), at, [&d](uint32_t i, Place p) {
      return Place{d.holes[i].x, d.holes[i].y} < p;
    });
    return it != order.end() && Place{d.holes[*it].x, d.holes[*it].y} == at;
  };
  // Pads with drill on copper where no hole is, each place once, in the order of the plot.
  std::vector<Place> listed;
  for (size_t i = 0; i < pads_.size(); ++i)
    if (with_drill_[i] && !drilled(pads_[i])) listed.push_back(pads_[i]);
  std::vector<Place> seen = listed;
  std::sort(seen.begin(), seen.end());
  std::vector<bool> told(seen.size());
  const size_t before = d.holes.size();
  for (const Place& at : listed) {
    const size_t k = size_t(std::lower_bound(seen.begin(), seen.end(), at) - seen.begin());
    if (told[k]) continue;
    told[k] = true;
    const Point p{at.first / 1000.0, at.second / 1000.0};
    if (pad_drill) {
      hole(d, p, *pad_drill);
    } else {
      d.notes.push_back(dos::format("a pad with drill at (%.3f, %.3f) mm has no hole (give its drill with -d)\n", p.x, p.y));
    }
  }
  // A hole at the same place with the same tool is drilled once: the first of them is kept. The pads'
  // holes added just now are at places of their own.
  std::vector<bool> again(d.holes.size());
  for (size_t k = 1; k < order.size(); ++k) {
    const Hole& a = d.holes[order[k - 1]];
    const Hole& b = d.holes[order[k]];
    again[order[k]] = a.x == b.x && a.y == b.y && a.tool == b.tool;
  }
  order = {};
  size_t kept = 0;
  for (size_t i = 0; i < d.holes.size(); ++i)
    if (i >= before || !again[i]) d.holes[kept++] = d.holes[i];
  d.holes.resize(kept);
  std::sort(pads_.begin(), pads_.end());
  const auto pad_at = [&](int32_t x, int32_t y) { return std::binary_search(pads_.begin(), pads_.end(), Place{x, y}); };
  for (Hole& h : d.holes) h.plated = pad_at(h.x, h.y);
  for (Slot& s : d.slots) s.plated = pad_at(s.x1, s.y1) || pad_at(s.x2, s.y2);
  return d;
}

Drills collect_drills(const artwork::Board& board, const std::vector<Role>& roles, std::optional<double> pad_drill) {
  DrillCollector c;
  artwork::Items drawing;
  for (size_t i = 0; i < board.layers.size(); ++i) {
    const artwork::Layer& l = board.layers[i];
    c.add(roles[i], dos::cp866_to_utf8(l.name), {l.strokes, l.arcs, l.flashes, l.regions}, drawing);
  }
  Drills d = c.finish(pad_drill);
  d.drawing.strokes = std::move(drawing.strokes);
  d.drawing.arcs = std::move(drawing.arcs);
  d.drawing.regions = std::move(drawing.regions);
  return d;
}

void write_drill_file(const Drills& drills, bool plated, int copper_layers, const FileAttributes& attributes,
                      const std::function<void(std::string_view)>& sink) {
  // The file's tools in order of first use, and each tool's holes and slots counted, then placed, in
  // one pass over them each.
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> number(drills.diameters.size(), kNone);  // the file's tool of each tool
  std::vector<uint32_t> diameter_of;                             // the tool of each of the file's tools
  std::vector<size_t> count;
  const auto use = [&](uint32_t t) {
    if (number[t] == kNone) number[t] = uint32_t(diameter_of.size()), diameter_of.push_back(t), count.push_back(0);
    ++count[number[t]];
  };
  for (const Hole& h : drills.holes)
    if (h.plated == plated) use(h.tool);
  for (const Slot& s : drills.slots)
    if (s.plated == plated) use(s.tool);
  std::vector<size_t> start(count.size() + 1, 0);
  for (size_t t = 0; t < count.size(); ++t) start[t + 1] = start[t] + count[t];
  // Entries below 2^31 are holes, the others slots.
  std::vector<uint32_t> placed(start.back());
  std::vector<size_t> next(start.begin(), start.end() - 1);
  for (uint32_t i = 0; i < drills.holes.size(); ++i)
    if (drills.holes[i].plated == plated) placed[next[number[drills.holes[i].tool]]++] = i;
  for (uint32_t i = 0; i < drills.slots.size(); ++i)
    if (drills.slots[i].plated == plated) placed[next[number[drills.slots[i].tool]]++] = i | 0x80000000u;

  const std::string layers = dos::format("1,%d", std::max(copper_layers, 2));
  std::string out = "M48\n";
  out += "; #@! TF.GenerationSoftware,ZAVR,zavr-gerber," + attributes.software_version + "\n";
  if (!attributes.creation_date.empty()) out += "; #@! TF.CreationDate," + attributes.creation_date + "\n";
  if (!attributes.job.empty()) out += "; #@! TF.SameCoordinates," + attributes.job + "\n";
  out += "; #@! TF.Part,Single\n";
  out += plated ? "; #@! TF.FileFunction,Plated," + layers + ",PTH\n" : "; #@! TF.FileFunction,NonPlated," + layers + ",NPTH\n";
  out += "; #@! TF.FilePolarity,Positive\n";
  out += "; FORMAT={-:-/ absolute / metric / decimal}\n; FILE_FORMAT=3:3\nMETRIC\n";
  for (size_t t = 0; t < diameter_of.size(); ++t) out += dos::format("T%zuC%.3f\n", t + 1, drills.diameters[diameter_of[t]]);
  out += "%\nG90\nG05\n";
  const auto at = [&out](int32_t x, int32_t y) { put_mm(out, 'X', x / 1000.0), put_mm(out, 'Y', y / 1000.0); };
  for (size_t t = 0; t < diameter_of.size(); ++t) {
    out += dos::format("T%zu\n", t + 1);
    for (size_t k = start[t]; k < start[t + 1]; ++k) {
      if (placed[k] & 0x80000000u) {
        const Slot& s = drills.slots[placed[k] & 0x7FFFFFFFu];
        at(s.x1, s.y1), out += "G85", at(s.x2, s.y2);
      } else {
        const Hole& h = drills.holes[placed[k]];
        at(h.x, h.y);
      }
      out += '\n';
      if (out.size() >= 64 * 1024) {
        sink(out);
        out.clear();
      }
    }
  }
  out += "M30\n";
  sink(out);
}

std::string drill_file(const Drills& drills, bool plated, int copper_layers, const FileAttributes& attributes) {
  std::string out;
  write_drill_file(drills, plated, copper_layers, attributes, [&out](std::string_view b) { out += b; });
  return out;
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

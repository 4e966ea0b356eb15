#include "gerberin/board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>

#include "dos/format.h"
#include "gerberin/outline.h"
#include "plot/plot.h"

namespace gerberin {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

namespace {

constexpr int kMaxWidth = 255;       // a LINE's or an arc's width byte
constexpr size_t kMaxEdges = 126;    // KTPHOTO gives up on a POLY at 127 edges
constexpr size_t kMaxCutOuts = 100;
constexpr size_t kMaxLevels = 97;    // band boundaries: these and the two sides of the box, at most 99

struct Box {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(Point p, double r = 0) {
    x0 = std::min(x0, p.x - r), y0 = std::min(y0, p.y - r);
    x1 = std::max(x1, p.x + r), y1 = std::max(y1, p.y + r);
  }
  void add_box(const Box& b) {
    if (b.empty()) return;
    add(Point{b.x0, b.y0}), add(Point{b.x1, b.y1});
  }
  bool empty() const { return x0 > x1; }
  bool meets(const Box& b) const { return !empty() && !b.empty() && x0 <= b.x1 && b.x0 <= x1 && y0 <= b.y1 && b.y0 <= y1; }
};

Box box_of(const Paths& ps) {
  Box b;
  for (const Path& p : ps)
    for (const IntPoint& q : p) b.add(Point{double(q.X) / kNmPerMm, double(q.Y) / kNmPerMm});
  return b;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

// The place of a file's layer in the plot: copper from the top down, then masks, paste, legends, the
// outline, the rest; the files without a function after them in the order given.
int layer_rank(const std::string& function) {
  const std::vector<std::string> f = split(function, ',');
  if (function.empty()) return 900;
  if (f[0] == "Copper" && f.size() > 1) return 100 + std::atoi(f[1].c_str() + (f[1][0] == 'L'));
  const bool bottom = function.find("Bot") != std::string::npos;
  if (f[0] == "Soldermask") return 400 + bottom;
  if (f[0] == "Paste") return 500 + bottom;
  if (f[0] == "Legend") return 600 + bottom;
  if (f[0] == "Profile") return 700;
  return 800;
}

struct Layer {
  const Input* input;
  std::string name;
  int rank;
};

// ---- The slide ----

struct Flashable {
  int16_t shape;  // kRound or kSquare
  int16_t x, y;   // DBU
  auto operator<=>(const Flashable&) const = default;
};

class Builder {
 public:
  Builder(const Options& options, double unit, Point origin) : options_(options), unit_(unit), origin_(origin) {
    tolerance_ = std::max(unit * 1000 / 4, 200.0);  // nanometres: a quarter of a DBU
    if (options.slide) {
      slide_ = *options.slide;
      ktphoto::sort_slide(slide_);  // the order KTPHOTO's look-ups rely on
    }
  }

  int16_t dbu(double mm) const { return int16_t(std::llround(mm * 1000 / unit_)); }
  int16_t x(double mm) const { return int16_t(std::llround((mm - origin_.x) * 1000 / unit_)); }
  int16_t y(double mm) const { return int16_t(std::llround((mm - origin_.y) * 1000 / unit_)); }
  int32_t length(double mm) const { return int32_t(std::llround(mm * 1000 / unit_)); }

  // ---- What a flash, a stroke and a hole need of the slide ----

  // The slide shape a flash of this aperture makes, if any: a circle, or a rectangle turned by quarter
  // turns only, neither with a hole.
  std::optional<Flashable> flashable(const Aperture& a, const Transform& t) const {
    if (a.hole > 0) return std::nullopt;
    const int32_t sx = length(a.x * t.scale), sy = length(a.y * t.scale);
    if (sx < 1 || sy < 1 || sx > INT16_MAX || sy > INT16_MAX) return std::nullopt;
    if (a.shape == Aperture::Shape::circle) return Flashable{ktphoto::kRound, int16_t(sx), int16_t(sx)};
    if (a.shape != Aperture::Shape::rectangle) return std::nullopt;
    const double q = std::fmod(std::abs(t.rotation), 180.0);
    if (q != 0 && q != 90) return std::nullopt;
    return q == 90 ? Flashable{ktphoto::kSquare, int16_t(sy), int16_t(sx)}
                   : Flashable{ktphoto::kSquare, int16_t(sx), int16_t(sy)};
  }

  void need_flash(Flashable f) { pads_.insert(f); }
  void need_line(int w) { lines_.insert(w); }
  void need_hole(int d) { holes_.insert(d); }

  // The slide with exactly what was asked for, when none was given: holes, pads, square masks for the
  // polygon fill, stroke widths, in this order while the 72 entries last.
  void make_slide(std::vector<std::string>& report) {
    if (options_.slide) return;
    slide_ = {};
    int n = 0;
    std::vector<std::string> left;
    const auto add = [&](int16_t shape, int16_t kind, int16_t sx, int16_t sy, const std::string& what) {
      if (n == ktphoto::kSlideEntries) {
        left.push_back(what);
        return;
      }
      ktphoto::ApertureEntry& e = slide_[n++];
      e.number = int16_t(n);
      e.size_x = sx, e.size_y = sy, e.shape = shape, e.kind = kind;
      e.spare1 = kind >= ktphoto::kPadDrill;
    };
    for (int d : holes_) add(ktphoto::kRound, ktphoto::kDrill, int16_t(d), int16_t(d), dos::format("drill %d DBU", d));
    // The fill masks before the pads: a pad that finds no room is drawn as a POLY, which needs them.
    if (fill_masks_ || holes_.size() + pads_.size() > size_t(ktphoto::kSlideEntries))
      // From a DBU up: KTPHOTO's fill needs a mask no wider than the narrowest band of a polygon, and a
      // sliver of a curve may be a DBU wide.
      for (int s = 1; s <= kMaxWidth * 4; s *= 2)
        add(ktphoto::kSquare, ktphoto::kLine, int16_t(s), int16_t(s), dos::format("square fill mask %d DBU", s));
    for (const Flashable& f : pads_)
      add(f.shape, ktphoto::kPad, f.x, f.y,
          dos::format("%s pad %dx%d DBU", f.shape == ktphoto::kRound ? "round" : "square", f.x, f.y));
    for (int w : lines_) add(ktphoto::kRound, ktphoto::kLine, int16_t(w), int16_t(w), dos::format("line %d DBU", w));
    for (const std::string& l : left) report.push_back("the slide has no room for the " + l);
  }

  // The slide entry a flash uses: with a given slide the nearest of the same shape; on the slide made, its
  // own (none when it found no room).
  std::optional<int> flash_entry(Flashable f) const {
    int best = -1;
    double best_error = INFINITY;
    for (int i = 0; i < ktphoto::kSlideEntries; ++i) {
      const ktphoto::ApertureEntry& e = slide_[i];
      if (e.empty() || (e.kind != ktphoto::kPad && e.kind != ktphoto::kPadDrill)) continue;
      if ((e.shape == ktphoto::kRound) != (f.shape == ktphoto::kRound)) continue;
      const int16_t ey = e.size_y > 0 ? e.size_y : e.size_x;
      const double error = std::max(std::abs(e.size_x - f.x), std::abs(ey - f.y));
      if (!options_.slide && error != 0) continue;
      if (error < best_error) best = i, best_error = error;
    }
    if (best < 0) return std::nullopt;
    return best;
  }

  std::optional<int> hole_entry(int d) const {
    int best = -1;
    int best_error = INT32_MAX;
    for (int i = 0; i < ktphoto::kSlideEntries; ++i) {
      const ktphoto::ApertureEntry& e = slide_[i];
      if (e.empty() || e.kind != ktphoto::kDrill || (!options_.slide && e.size_x != d)) continue;
      if (std::abs(e.size_x - d) < best_error) best = i, best_error = std::abs(e.size_x - d);
    }
    if (best < 0) return std::nullopt;
    return best;
  }

  const ktphoto::Slide& slide() const { return slide_; }

  // ---- Polygons ----

  // The records of an area (any orientation of the library's results), cut to fit.
  void polygons(const Paths& area, std::vector<plot::Record>& out) {
    ClipperLib::Clipper c;
    c.AddPaths(area, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    c.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    for (ClipperLib::PolyNode* outer = tree.GetFirst(); outer; outer = outer->GetNext()) {
      if (outer->IsHole()) continue;
      Paths piece{outer->Contour};
      for (ClipperLib::PolyNode* h : outer->Childs) piece.push_back(h->Contour);
      emit(piece, out, 0);
    }
  }

  int polys() const { return polys_; }
  int unsplit() const { return unsplit_; }

 private:
  // A contour in DBU, clockwise, without repeated points.
  std::vector<std::array<int16_t, 2>> contour(const Path& p, bool outer) const {
    Path dbu;
    for (const IntPoint& q : p) dbu.emplace_back(x(double(q.X) / kNmPerMm), y(double(q.Y) / kNmPerMm));
    // Rounding to whole DBU leaves spikes and steps of one DBU (a vertex a DBU off the line of its
    // neighbours); KTPHOTO's fill meets such a step with a band one DBU high, whose spans have no width.
    ClipperLib::CleanPolygon(dbu);
    std::vector<std::array<int16_t, 2>> v;
    for (const IntPoint& q : dbu) {
      const std::array<int16_t, 2> d{int16_t(q.X), int16_t(q.Y)};
      if (v.empty() || v.back() != d) v.push_back(d);
    }
    while (v.size() > 1 && v.front() == v.back()) v.pop_back();
    if (v.size() < 3) return {};
    // The library gives outer contours counter-clockwise and holes clockwise; KTPHOTO's fill takes both
    // clockwise.
    if (outer) std::reverse(v.begin(), v.end());
    // Starting from the leftmost vertex (the lowest of those), so that a contour is always written alike.
    std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
    return v;
  }

  // A band of KTPHOTO's fill whose middle scan line meets two edges at one point (a corner that turns back
  // there, or a sliver thinner than a DBU) gets a span of no width, for which no mask is found and the rest of
  // the polygon is left out. Returns where to cut (true: at that X, false: at that Y) so that the point lies
  // on a band boundary instead.
  static std::optional<std::pair<bool, int>> zero_span_level(const std::vector<std::vector<std::array<int16_t, 2>>>& cs) {
    int lo[2] = {INT16_MAX, INT16_MAX}, hi[2] = {INT16_MIN, INT16_MIN};
    for (const auto& v : cs[0])
      for (int k = 0; k < 2; ++k) lo[k] = std::min<int>(lo[k], v[k]), hi[k] = std::max<int>(hi[k], v[k]);
    // Scan lines along X advancing in Y on a box at least as wide as high, else along Y.
    const int u = hi[0] - lo[0] >= hi[1] - lo[1] ? 1 : 0, w = 1 - u;
    std::vector<int> bounds{lo[u], hi[u]};
    for (const auto& c : cs)
      for (size_t i = 0; i < c.size(); ++i)
        if (c[i][u] == c[(i + 1) % c.size()][u]) bounds.push_back(c[i][u]);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<long> at;
    for (size_t s = 0; s + 1 < bounds.size(); ++s) {
      const int d = bounds[s + 1] - bounds[s];
      if (d < 2) continue;
      const int mid = bounds[s] + d / 2;
      at.clear();
      for (const auto& c : cs)
        for (size_t i = 0; i < c.size(); ++i) {
          const auto& p = c[i];
          const auto& q = c[(i + 1) % c.size()];
          const auto& before = c[(i + c.size() - 1) % c.size()];
          // A corner on the line where the contour turns back.
          if (p[u] == mid && (before[u] < mid) == (q[u] < mid)) return std::pair{u == 0, mid};
          // Each crossing once: an edge holds its lower end, not its upper one.
          if (p[u] == q[u] || mid < std::min(p[u], q[u]) || mid >= std::max(p[u], q[u])) continue;
          at.push_back(long(p[w] + double(mid - p[u]) * (q[w] - p[w]) / (q[u] - p[u])));
        }
      std::sort(at.begin(), at.end());
      if (std::adjacent_find(at.begin(), at.end()) != at.end()) return std::pair{u == 0, mid};
    }
    return std::nullopt;
  }

  static bool fits(const std::vector<std::vector<std::array<int16_t, 2>>>& cs) {
    size_t edges = 0;
    std::set<int16_t> ys, xs;
    for (const auto& c : cs) {
      edges += c.size();
      for (size_t i = 0; i < c.size(); ++i) {
        const auto& a = c[i];
        const auto& b = c[(i + 1) % c.size()];
        if (a[1] == b[1]) ys.insert(a[1]);
        if (a[0] == b[0]) xs.insert(a[0]);
      }
    }
    return edges <= kMaxEdges && cs.size() <= kMaxCutOuts + 1 && ys.size() <= kMaxLevels && xs.size() <= kMaxLevels;
  }

  void emit(const Paths& piece, std::vector<plot::Record>& out, int depth) {
    std::vector<std::vector<std::array<int16_t, 2>>> cs;
    for (size_t k = 0; k < piece.size(); ++k) {
      auto c = contour(piece[k], k == 0);
      if (!c.empty()) cs.push_back(std::move(c));
      else if (k == 0) return;  // smaller than a DBU
    }
    const std::optional<std::pair<bool, int>> level = zero_span_level(cs);
    if ((fits(cs) && !level) || depth > 24) {
      if (depth > 24) ++unsplit_;
      plot::PolyBuilder b;
      for (size_t k = 0; k < cs.size(); ++k) {
        if (k > 0) b.contour_break();
        for (const auto& v : cs[k]) b.vertex(v[0], v[1]);
      }
      out.push_back(b.finish());
      ++polys_;
      return;
    }
    // Halves across the longer side (or at the level found), the cut on a whole DBU so that the halves meet
    // exactly.
    const Box b = box_of({piece[0]});
    bool across_x = b.x1 - b.x0 >= b.y1 - b.y0;
    double at = std::round(((across_x ? (b.x0 + b.x1) / 2 - origin_.x : (b.y0 + b.y1) / 2 - origin_.y)) * 1000 / unit_);
    if (level) across_x = level->first, at = level->second;
    const cInt cut = std::llround((at * unit_ / 1000 + (across_x ? origin_.x : origin_.y)) * kNmPerMm);
    const cInt big = cInt(1) << 50;
    const Path halves[2] = {
        across_x ? Path{{-big, -big}, {cut, -big}, {cut, big}, {-big, big}}
                 : Path{{-big, -big}, {big, -big}, {big, cut}, {-big, cut}},
        across_x ? Path{{cut, -big}, {big, -big}, {big, big}, {cut, big}}
                 : Path{{-big, cut}, {big, cut}, {big, big}, {-big, big}}};
    for (const Path& h : halves) {
      ClipperLib::Clipper c;
      c.AddPaths(piece, ClipperLib::ptSubject, true);
      c.AddPath(h, ClipperLib::ptClip, true);
      ClipperLib::PolyTree tree;
      c.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      for (ClipperLib::PolyNode* n = tree.GetFirst(); n; n = n->GetNext()) {
        if (n->IsHole()) continue;
        Paths sub{n->Contour};
        for (ClipperLib::PolyNode* hole : n->Childs) sub.push_back(hole->Contour);
        emit(sub, out, depth + 1);
      }
    }
  }

  const Options& options_;
  double unit_;
  Point origin_;
  double tolerance_;
  ktphoto::Slide slide_;
  std::set<Flashable> pads_;
  std::set<int> lines_, holes_;
  int polys_ = 0, unsplit_ = 0;
  bool fill_masks_ = false;

 public:
  double tolerance() const { return tolerance_; }
  void need_fill_masks() { fill_masks_ = true; }
  // With a given slide: the line aperture KTPHOTO takes for each stroke width.
  void report_lines(std::vector<std::string>& report) const {
    if (!options_.slide) return;
    for (int w : lines_) {
      const int16_t n = ktphoto::find_aperture(slide_, 0, int16_t(w));
      int16_t size = 0;
      for (int i = 0; i < ktphoto::kSlideEntries; ++i)
        if (!slide_[i].empty() && slide_[i].kind == ktphoto::kLine && slide_[i].number == n) size = slide_[i].size_x;
      report.push_back(dos::format("line %d DBU: aperture %d %d DBU, error %+d DBU (%+.4f mm)", w, n, size, size - w,
                                   (size - w) * unit_ / 1000));
    }
  }
};

// The boxes of a layer's clear objects on a grid over the board, to tell quickly whether a clear object
// after a given one meets its box.
class ClearIndex {
 public:
  explicit ClearIndex(const Box& board) : board_(board) {
    w_ = std::max(board.x1 - board.x0, 1e-9) / kCells, h_ = std::max(board.y1 - board.y0, 1e-9) / kCells;
  }
  void add(const Box& b, size_t index) {
    if (b.empty()) return;
    const auto [x0, y0, x1, y1] = cells(b);
    if (size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1) > kBig) {
      big_.push_back(index);
      return;
    }
    if (grid_.empty()) grid_.resize(kCells * kCells);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) grid_[size_t(y) * kCells + x].push_back(index);
  }
  bool meets_after(const std::vector<Box>& boxes, const Box& b, size_t index) const {
    if (b.empty()) return false;
    for (size_t j : big_)
      if (j > index && boxes[j].meets(b)) return true;
    if (grid_.empty()) return false;
    const auto [x0, y0, x1, y1] = cells(b);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (size_t j : grid_[size_t(y) * kCells + x])
          if (j > index && boxes[j].meets(b)) return true;
    return false;
  }

 private:
  static constexpr int kCells = 128;
  static constexpr size_t kBig = 256;  // an object over more cells is looked at every time
  std::array<int, 4> cells(const Box& b) const {
    const auto cx = [&](double x) { return int(std::clamp((x - board_.x0) / w_, 0.0, kCells - 1.0)); };
    const auto cy = [&](double y) { return int(std::clamp((y - board_.y0) / h_, 0.0, kCells - 1.0)); };
    return {cx(b.x0), cy(b.y0), cx(b.x1), cy(b.y1)};
  }
  Box board_;
  double w_ = 1, h_ = 1;
  std::vector<std::vector<size_t>> grid_;
  std::vector<size_t> big_;
};

// ---- Extents ----

Box object_box(const Image& image, const Object& o, std::map<int, Box>& aperture_boxes, double tolerance) {
  Box b;
  const auto aperture_box = [&]() {
    const Aperture& a = image.apertures[o.aperture];
    if (a.shape == Aperture::Shape::circle) {  // exactly, not by its chords
      Box c;
      c.add(Point{0, 0}, a.x * o.transform.scale / 2);
      return c;
    }
    if (!o.transform.identity()) return box_of(aperture_shape(image.apertures[o.aperture], o.transform, tolerance));
    auto it = aperture_boxes.find(o.aperture);
    if (it == aperture_boxes.end())
      it = aperture_boxes.emplace(o.aperture, box_of(aperture_shape(image.apertures[o.aperture], {}, tolerance))).first;
    return it->second;
  };
  const auto shifted = [](Box a, Point p) {
    if (!a.empty()) a.x0 += p.x, a.x1 += p.x, a.y0 += p.y, a.y1 += p.y;
    return a;
  };
  switch (o.kind) {
    case Object::Kind::flash: return shifted(aperture_box(), o.to);
    case Object::Kind::line: {
      const Box a = aperture_box();
      b.add_box(shifted(a, o.from));
      b.add_box(shifted(a, o.to));
      return b;
    }
    case Object::Kind::arc: {
      const double r = image.apertures[o.aperture].x * o.transform.scale / 2;
      for (const Point& p : arc_points(o.from, o.to, o.centre, o.ccw, tolerance)) b.add(p, r);
      return b;
    }
    case Object::Kind::region:
      for (const Contour& c : image.regions[o.region]) {
        b.add(c.start);
        Point at = c.start;
        for (const Segment& s : c.segments) {
          if (s.arc)
            for (const Point& p : arc_points(at, s.to, s.centre, s.ccw, tolerance)) b.add(p);
          b.add(s.to);
          at = s.to;
        }
      }
      return b;
  }
  return b;
}

// The round trip of an arc through ARCP: start, end, the centre; a whole circle through CIRC.
void arc_record(const Builder& bd, const Object& o, int width, std::vector<plot::Record>& out) {
  const uint8_t w = uint8_t(width);
  const double r = std::hypot(o.from.x - o.centre.x, o.from.y - o.centre.y);
  if (o.from == o.to) {
    out.push_back(plot::make_circ(w, bd.x(o.centre.x), bd.y(o.centre.y), int16_t(bd.length(r))));
    return;
  }
  // ARCP runs counter-clockwise from its start point: a clockwise arc is the same arc from its end.
  const Point s = o.ccw ? o.from : o.to, e = o.ccw ? o.to : o.from;
  out.push_back(plot::make_arcp(w, bd.x(o.centre.x), bd.y(o.centre.y), bd.x(s.x), bd.y(s.y), bd.x(e.x), bd.y(e.y)));
}

}  // namespace

std::string layer_name(const std::string& file_function, const std::string& file) {
  const std::vector<std::string> f = split(file_function, ',');
  const bool bottom = file_function.find("Bot") != std::string::npos;
  std::string name;
  if (!file_function.empty()) {
    if (f[0] == "Copper" && f.size() > 2) {
      name = f[2] == "Top" ? "TOP" : f[2] == "Bot" ? "BOTTOM" : "INNER" + f[1].substr(f[1].starts_with("L"));
    } else if (f[0] == "Soldermask") {
      name = bottom ? "MASKB" : "MASKT";
    } else if (f[0] == "Paste") {
      name = bottom ? "PASTEB" : "PASTET";
    } else if (f[0] == "Legend") {
      name = bottom ? "SILKB" : "SILKT";
    } else if (f[0] == "Profile") {
      name = "EDGE";
    } else if (f[0] == "Plated" || f[0] == "NonPlated") {
      name = "DRILL";
    } else if (f[0] == "Other" && f.size() > 1) {
      name = f[1];
    } else {
      name = f[0];
    }
  }
  if (name.empty()) {
    name = file.substr(file.find_last_of("/\\") + 1);
    name = name.substr(0, name.find_last_of('.'));
  }
  std::string out;
  for (char c : upper(name))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') out += c;
  if (out.empty()) return "LAYER";
  if (out.size() <= plot::kLayerNameSize) return out;
  // Too long: three letters of each of the first two words ("bottom.copper" is BOTCOP).
  std::vector<std::string> words(1);
  for (char c : upper(name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) words.back() += c;
    else if (!words.back().empty()) words.emplace_back();
  }
  if (words.back().empty()) words.pop_back();
  if (words.size() < 2) return out.substr(0, plot::kLayerNameSize);
  return words[0].substr(0, 3) + words[1].substr(0, 3);
}

std::optional<Imported> import_board(const std::vector<Input>& inputs, const Options& options, std::string* error) {
  Imported result;
  // Layers in their order, with names that differ.
  std::vector<Layer> layers;
  int drills = 0;
  // Names from file names leave out what every file's name begins with ("board-F_Cu.gbr" is F_CU).
  const auto base = [](const std::string& f) { return f.substr(f.find_last_of("/\\") + 1); };
  size_t common = inputs.size() > 1 ? base(inputs[0].file).size() : 0;
  for (const Input& in : inputs) {
    const std::string b = base(in.file), first = base(inputs[0].file);
    size_t k = 0;
    while (k < common && k < b.size() && b[k] == first[k]) ++k;
    common = k;
  }
  for (const Input& in : inputs) {
    if (const Image* img = std::get_if<Image>(&in.content)) {
      std::string own = base(in.file).substr(common);
      if (own.empty() || own[0] == '.') own = base(in.file);
      layers.push_back({&in, layer_name(img->file_function, own), layer_rank(img->file_function)});
    } else {
      ++drills;
      layers.push_back({&in, drills == 1 ? "DRILL" : "DRILL" + std::to_string(drills), 1000});
    }
  }
  std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.rank < b.rank; });
  std::set<std::string> names;
  for (Layer& l : layers) {
    const std::string first = l.name;
    for (int n = 2; names.count(l.name); ++n) {
      const std::string number = std::to_string(n);
      l.name = first.substr(0, std::min(first.size(), plot::kLayerNameSize - number.size())) + number;
    }
    names.insert(l.name);
  }
  if (layers.size() > 255) {
    *error = "more than 255 files";
    return std::nullopt;
  }

  // Extents and resolution.
  Box all;
  double resolution = INFINITY, widest_slot = 0;
  std::map<const Input*, std::vector<Box>> boxes;
  for (const Layer& l : layers) {
    std::vector<Box>& bs = boxes[l.input];
    if (const Image* img = std::get_if<Image>(&l.input->content)) {
      std::map<int, Box> aperture_boxes;
      for (const Object& o : img->objects) {
        bs.push_back(object_box(*img, o, aperture_boxes, 1000));
        all.add_box(bs.back());
      }
      if (img->resolution > 0) resolution = std::min(resolution, img->resolution);
    } else {
      const Drill& d = std::get<Drill>(l.input->content);
      for (const Hole& h : d.holes) all.add(h.at, h.diameter / 2);
      for (const Slot& s : d.slots) {
        all.add(s.from, s.diameter / 2), all.add(s.to, s.diameter / 2);
        widest_slot = std::max(widest_slot, s.diameter);
      }
      if (d.resolution > 0) resolution = std::min(resolution, d.resolution);
    }
  }
  if (all.empty()) all.add(Point{0, 0});
  const double width = all.x1 - all.x0, height = all.y1 - all.y0, size = std::max(width, height);
  // Micrometres: the field is 60000 DBU wide, a margin of a DBU on each side for the rounding.
  const auto fits = [&](double unit) { return size * 1000 / unit <= 2 * kField - 4 && widest_slot * 1000 / unit <= kMaxWidth; };
  double unit;
  if (options.unit) {
    unit = *options.unit;
    if (!fits(unit)) {
      *error = dos::format("the board is %.3f x %.3f mm (slots up to %.3f mm); at %g micrometres a DBU the largest is "
                           "%.3f x %.3f mm (slots up to %.3f mm)",
                           width, height, widest_slot, unit, (2 * kField - 4) * unit / 1000,
                           (2 * kField - 4) * unit / 1000, kMaxWidth * unit / 1000);
      return std::nullopt;
    }
  } else {
    unit = std::max({size * 1000 / (2 * kField - 4), widest_slot * 1000 / kMaxWidth, resolution * 1000, 0.01});
    unit = std::ceil(unit * 100 - 1e-9) / 100;
    if (!fits(unit)) unit += 0.01;
    if (unit > kCoarsestUnit) {
      *error = dos::format("the board is %.3f x %.3f mm (slots up to %.3f mm); the largest is %.3f x %.3f mm "
                           "(slots up to %.3f mm), at %g micrometres a DBU",
                           width, height, widest_slot, (2 * kField - 4) * kCoarsestUnit / 1000,
                           (2 * kField - 4) * kCoarsestUnit / 1000, kMaxWidth * kCoarsestUnit / 1000, kCoarsestUnit);
      return std::nullopt;
    }
  }
  // DBU (0, 0) at the middle of the board, on the files' grid of the unit.
  const Point origin{std::round((all.x0 + all.x1) / 2 * 1000 / unit) * unit / 1000,
                     std::round((all.y0 + all.y1) / 2 * 1000 / unit) * unit / 1000};
  result.unit = unit;
  result.origin = origin;
  Builder bd(options, unit, origin);
  std::vector<std::string>& report = result.report;
  report.push_back(dos::format("DBU: %g micrometres (set it as the input unit, line 13 of KTPHOTO.CFP, before the plot is "
                               "converted, viewed or exported)", unit));
  report.push_back(dos::format("board: %.3f x %.3f mm from (%.3f, %.3f); DBU (0, 0) at (%.3f, %.3f) mm", width, height,
                               all.x0, all.y0, origin.x, origin.y));

  // First pass: what each object becomes; the slide's needs.
  struct Plan {
    std::vector<char> polygon;  // per object: drawn into the polygon area
    bool any_clear = false;
  };
  std::map<const Input*, Plan> plans;
  int polygon_objects = 0;
  for (const Layer& l : layers) {
    if (const Image* img = std::get_if<Image>(&l.input->content)) {
      Plan& p = plans[l.input];
      const std::vector<Box>& bs = boxes[l.input];
      p.polygon.assign(img->objects.size(), 0);
      // A dark object that a later clear one may cut into goes into the area the clear ones cut.
      ClearIndex clears(all);
      for (size_t k = 0; k < img->objects.size(); ++k)
        if (img->objects[k].polarity == Polarity::clear) clears.add(bs[k], k);
      for (size_t k = img->objects.size(); k-- > 0;) {
        const Object& o = img->objects[k];
        if (o.polarity == Polarity::clear) {
          p.any_clear = true;
          p.polygon[k] = 1;
          continue;
        }
        if (clears.meets_after(bs, bs[k], k)) {
          p.polygon[k] = 1;
          continue;
        }
        const Aperture* a = o.aperture >= 0 ? &img->apertures[o.aperture] : nullptr;
        switch (o.kind) {
          case Object::Kind::flash: {
            const std::optional<Flashable> f = bd.flashable(*a, o.transform);
            if (f) bd.need_flash(*f);
            else p.polygon[k] = 2;
            break;
          }
          case Object::Kind::line:
          case Object::Kind::arc: {
            const int32_t w = bd.length(a->x * o.transform.scale);
            if (a->shape == Aperture::Shape::circle && a->hole == 0 && w <= kMaxWidth) bd.need_line(w);
            else p.polygon[k] = 2;
            break;
          }
          case Object::Kind::region: p.polygon[k] = 2; break;
        }
        if (p.polygon[k]) ++polygon_objects;
      }
      if (p.any_clear) ++polygon_objects;
    } else {
      const Drill& d = std::get<Drill>(l.input->content);
      for (const Hole& h : d.holes) bd.need_hole(std::max(1, int(bd.length(h.diameter))));
    }
  }
  if (polygon_objects > 0) bd.need_fill_masks();
  bd.make_slide(report);
  bd.report_lines(report);
  if (!options.slide) result.slide = bd.slide();

  // Second pass: the records.
  std::vector<uint8_t>& bytes = result.plot;
  plot::ByteSink sink(bytes);
  plot::PltHeader header;
  header.xmin = bd.x(all.x0) - 1, header.ymin = bd.y(all.y0) - 1;
  header.xmax = bd.x(all.x1) + 1, header.ymax = bd.y(all.y1) + 1;
  header.layer_count = uint16_t(layers.size());
  std::vector<plot::PltLayer> table;
  for (size_t i = 0; i < layers.size(); ++i)
    table.push_back(plot::PltLayer::make(layers[i].name, uint8_t(i + 1), uint8_t(i + 1)));
  plot::write_header(sink, header, table);

  std::map<std::string, std::string> flash_report;
  std::set<std::pair<const Input*, int>> reported;
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& l = layers[i];
    std::vector<plot::Record> records{plot::make_pen(uint8_t(i + 1))};
    int polys_before = bd.polys();
    if (const Image* img = std::get_if<Image>(&l.input->content)) {
      const Plan& p = plans[l.input];
      std::map<std::pair<int, Flashable>, std::optional<int>> entries;
      // The dark less the clear, in file order: each run of one polarity added or taken away at once.
      Paths area, run;
      Polarity run_polarity = Polarity::dark;
      const auto apply_run = [&] {
        if (run.empty()) return;
        ClipperLib::Clipper c;
        c.AddPaths(area, ClipperLib::ptSubject, true);
        c.AddPaths(run, ClipperLib::ptClip, true);
        c.Execute(run_polarity == Polarity::dark ? ClipperLib::ctUnion : ClipperLib::ctDifference, area,
                  ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        run.clear();
      };
      for (size_t k = 0; k < img->objects.size(); ++k) {
        const Object& o = img->objects[k];
        if (p.polygon[k] == 1) {
          if (o.polarity != run_polarity) apply_run();
          run_polarity = o.polarity;
          const Paths piece = object_area(*img, o, bd.tolerance());
          run.insert(run.end(), piece.begin(), piece.end());
          continue;
        }
        const Aperture* a = o.aperture >= 0 ? &img->apertures[o.aperture] : nullptr;
        if (p.polygon[k] == 2) {
          if (o.kind == Object::Kind::flash && a) {
            const std::string key = dos::format("%s D%d", l.input->file.c_str(), o.aperture);
            if (!flash_report.count(key))
              flash_report[key] = dos::format("%s D%d (%s): drawn as its outline (POLY)", l.input->file.c_str(),
                                              o.aperture, a->shape == Aperture::Shape::macro ? a->macro.c_str() : "no slide shape");
          }
          bd.polygons(object_area(*img, o, bd.tolerance()), records);
          continue;
        }
        switch (o.kind) {
          case Object::Kind::flash: {
            const Flashable f = *bd.flashable(*a, o.transform);
            // The slide is searched and the report line made once for each aperture and shape.
            auto found = entries.find({o.aperture, f});
            if (found == entries.end()) found = entries.emplace(std::pair{o.aperture, f}, bd.flash_entry(f)).first;
            const std::optional<int> e = found->second;
            if (e && found->second.has_value() && reported.count({l.input, o.aperture})) {
              records.push_back(plot::make_flash(uint8_t(bd.slide()[*e].number), bd.x(o.to.x), bd.y(o.to.y)));
              break;
            }
            reported.insert({l.input, o.aperture});
            const std::string key = dos::format("%s D%d", l.input->file.c_str(), o.aperture);
            if (!e) {
              if (!flash_report.count(key))
                flash_report[key] = dos::format("%s D%d %s %dx%d DBU: the slide has no %s pad of that size; drawn as its outline (POLY)",
                                                l.input->file.c_str(), o.aperture, f.shape == ktphoto::kRound ? "round" : "square",
                                                f.x, f.y, f.shape == ktphoto::kRound ? "round" : "square");
              bd.polygons(object_area(*img, o, bd.tolerance()), records);
              break;
            }
            const ktphoto::ApertureEntry& s = bd.slide()[*e];
            if (!flash_report.count(key)) {
              const int16_t sy = s.size_y > 0 ? s.size_y : s.size_x;
              flash_report[key] = dos::format("%s D%d %s %dx%d DBU: aperture %d %dx%d DBU, error %+d x %+d DBU (%+.4f x %+.4f mm)",
                                              l.input->file.c_str(), o.aperture, f.shape == ktphoto::kRound ? "round" : "square",
                                              f.x, f.y, s.number, s.size_x, sy, s.size_x - f.x, sy - f.y,
                                              (s.size_x - f.x) * unit / 1000, (sy - f.y) * unit / 1000);
            }
            records.push_back(plot::make_flash(uint8_t(s.number), bd.x(o.to.x), bd.y(o.to.y)));
            break;
          }
          case Object::Kind::line: {
            const int w = bd.length(a->x * o.transform.scale);
            records.push_back(plot::make_line(uint8_t(w), bd.x(o.from.x), bd.y(o.from.y), bd.x(o.to.x), bd.y(o.to.y)));
            break;
          }
          case Object::Kind::arc: arc_record(bd, o, bd.length(a->x * o.transform.scale), records); break;
          case Object::Kind::region: break;
        }
      }
      apply_run();
      if (p.any_clear) bd.polygons(area, records);
    } else {
      const Drill& d = std::get<Drill>(l.input->content);
      for (const Hole& h : d.holes) {
        const int dd = std::max(1, int(bd.length(h.diameter)));
        const std::optional<int> e = bd.hole_entry(dd);
        const std::string key = dos::format("%s drill %d", l.input->file.c_str(), dd);
        if (!e) {
          if (!flash_report.count(key))
            flash_report[key] = dos::format("%s hole %d DBU: the slide has no drill; drawn as a circle", l.input->file.c_str(), dd);
          records.push_back(plot::make_circ(1, bd.x(h.at.x), bd.y(h.at.y), int16_t(dd / 2)));
          continue;
        }
        const ktphoto::ApertureEntry& s = bd.slide()[*e];
        if (!flash_report.count(key))
          flash_report[key] = dos::format("%s hole %d DBU: aperture %d %d DBU, error %+d DBU (%+.4f mm)", l.input->file.c_str(),
                                          dd, s.number, s.size_x, s.size_x - dd, (s.size_x - dd) * unit / 1000);
        records.push_back(plot::make_flash(uint8_t(s.number), bd.x(h.at.x), bd.y(h.at.y)));
      }
      for (const Slot& s : d.slots)
        records.push_back(plot::make_line(uint8_t(std::clamp(int(bd.length(s.diameter)), 1, kMaxWidth)), bd.x(s.from.x),
                                          bd.y(s.from.y), bd.x(s.to.x), bd.y(s.to.y)));
    }
    for (const plot::Record& r : records) plot::write_record(sink, r);
    report.push_back(dos::format("layer %s (pen %zu) from %s: %zu records, %d of them POLY", l.name.c_str(), i + 1,
                                 l.input->file.c_str(), records.size() - 1, bd.polys() - polys_before));
  }
  for (const auto& [key, line] : flash_report) report.push_back(line);
  if (bd.unsplit() > 0)
    report.push_back(dos::format("%d polygons could not be cut small enough for KTPHOTO's fill", bd.unsplit()));
  sink.flush();
  return result;
}

}  // namespace gerberin

#include "ktphoto/polygon.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "dos/codepage.h"

namespace ktphoto {
namespace {

using namespace dos::literals;

struct PolyEdge {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int16_t weight = 0;
};

struct PolyCircle {
  int32_t cx = 0, cy = 0, r = 0;
};

struct Crossing {
  int32_t at = 0;  // position along the scan line
  int weight = 0;
};

struct Span {
  int32_t from = 0, to = 0;
};

// a·x + b·y + c = 0 through two points. The products of window-relative coordinates reach 2^32, so c
// is held in 64 bits: a 32-bit c would wrap on large boards and put the crossings anywhere.
struct LineEq {
  int64_t a = 0, b = 0, c = 0;
  bool degenerate() const { return a == 0 && b == 0; }
};
LineEq line_through(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  LineEq l{y1 - y2, x2 - x1, (y2 - y1) * x1 - (x2 - x1) * y1};
  if (l.degenerate()) return l;
  if (l.a == 0) return {0, 1, l.c / l.b};
  if (l.b == 0) return {1, 0, l.c / l.a};
  return l;
}

struct Polygon {
  std::vector<PolyEdge> edges;                  // the outer contour first, then the cut-outs
  int outer_edges = 0;
  std::vector<std::pair<int, int>> cutouts;     // first and last edge index
  std::vector<PolyCircle> circles;
  int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;  // bounding box of the outer contour
  int orientation = 0;  // 0: scan lines horizontal (along X), 1: vertical
};

// Reads the rest of the entry list up to POLY_END (or the end of the file).
void skip_polygon(plot::ByteSource& in) {
  for (;;) {
    const int x = in.get_word();
    const int y = in.get_word();
    if (x < 0 || y < 0 || (x == plot::kPolyEnd && y == 0)) return;
  }
}

enum class ReadResult { ok, skipped };

ReadResult read_polygon(LayerPass& p, plot::ByteSource& in, Polygon& poly) {
  in.get_word();  // attribute
  bool outer = true;
  bool open = false;  // a contour has vertices and is not yet closed
  int32_t first_x = 0, first_y = 0;
  const auto close_contour = [&] {
    if (!open) return;
    poly.edges.back().x2 = first_x;
    poly.edges.back().y2 = first_y;
    if (outer) poly.outer_edges = static_cast<int>(poly.edges.size());
    else poly.cutouts.back().second = static_cast<int>(poly.edges.size()) - 1;
    open = false;
    outer = false;
  };
  const auto refuse = [&](std::string_view message, bool skip_rest = true) {
    if (!message.empty()) p.log.write(message);
    if (skip_rest) skip_polygon(in);
    return ReadResult::skipped;
  };
  for (;;) {
    const int xw = in.get_word();
    const int yw = in.get_word();
    if (xw < 0 || yw < 0) return ReadResult::skipped;  // the file ends inside the record: nothing drawn
    const bool marker = yw == 0 && (xw == plot::kContourBreak || xw == plot::kCircleMark || xw == plot::kPolyEnd);
    if (marker) {
      // No outer contour: nothing to draw. At POLY_END the record has ended, and what follows is the next record.
      if (outer && !open)
        return refuse(p.on_layer() ? "POLY:Полигон без внешнего контура пропущен.\n"_cp866 : "", xw != plot::kPolyEnd);
      close_contour();
      if (xw == plot::kPolyEnd) return ReadResult::ok;
      if (xw == plot::kCircleMark) {
        if (static_cast<int>(poly.circles.size()) == kPolyMaxCircles)
          return refuse("Превышено число круглых вырезов полигона\n"_cp866);
        const auto cx = static_cast<int16_t>(in.get_word()), cy = static_cast<int16_t>(in.get_word());
        const auto r = static_cast<int16_t>(in.get_word());
        in.get_word();  // reserved
        poly.circles.push_back({int32_t{cx} - p.window.xmin, int32_t{cy} - p.window.ymin, r});
      }
      continue;
    }
    const auto x = static_cast<int16_t>(xw), y = static_cast<int16_t>(yw);
    if (outer && (!p.inside(x, y) || !p.on_layer()))
      return refuse(p.on_layer() ? "Полигон не влез в окно\n"_cp866 : "");
    if (static_cast<int>(poly.edges.size()) + 1 >= kPolyMaxEdges)
      return refuse("Превышен размер точек перегиба\n"_cp866);
    const int32_t rx = int32_t{x} - p.window.xmin, ry = int32_t{y} - p.window.ymin;
    if (!open) {
      if (!outer) {
        if (static_cast<int>(poly.cutouts.size()) == kPolyMaxCutouts)
          return refuse("Превышено число вырезов полигона\n"_cp866);
        poly.cutouts.push_back({static_cast<int>(poly.edges.size()), 0});
      }
      open = true;
      first_x = rx, first_y = ry;
    } else {
      poly.edges.back().x2 = rx;
      poly.edges.back().y2 = ry;
    }
    poly.edges.push_back({rx, ry, rx, ry, 0});
  }
}

// Twice the area a closed run of edges encloses, positive when it runs counter-clockwise (Y up).
int64_t twice_signed_area(std::span<const PolyEdge> edges) {
  int64_t sum = 0;
  for (const PolyEdge& e : edges) sum += int64_t{e.x1} * e.y2 - int64_t{e.x2} * e.y1;
  return sum;
}

// The weights make a clockwise contour's inside negative on scan lines of the given orientation. A
// contour's sense is taken from its signed area, so that the outer contour adds and every cut-out
// subtracts whichever way it was written.
void weigh_edges(Polygon& poly, int orientation) {
  const auto weigh = [&poly, orientation](size_t first, size_t last, bool cutout) {
    const auto edges = std::span(poly.edges).subspan(first, last - first + 1);
    const bool clockwise = twice_signed_area(edges) <= 0;  // a contour without area counts as clockwise
    for (PolyEdge& e : edges) {
      int16_t w;
      if (orientation == 0) w = e.y2 > e.y1 ? -2 : e.y2 < e.y1 ? 2 : (e.x1 < e.x2 ? 2 : -2);
      else w = e.x2 > e.x1 ? 2 : e.x2 < e.x1 ? -2 : (e.y1 < e.y2 ? -2 : 2);
      e.weight = static_cast<int16_t>(clockwise != cutout ? w : -w);
    }
  };
  weigh(0, static_cast<size_t>(poly.outer_edges) - 1, false);
  for (const auto& [first, last] : poly.cutouts) weigh(static_cast<size_t>(first), static_cast<size_t>(last), true);
}

void prepare(Polygon& poly) {
  const auto outer = std::span(poly.edges).first(static_cast<size_t>(poly.outer_edges));
  poly.xmin = poly.xmax = outer[0].x1;
  poly.ymin = poly.ymax = outer[0].y1;
  for (const PolyEdge& e : outer) {
    poly.xmin = std::min({poly.xmin, e.x1, e.x2});
    poly.xmax = std::max({poly.xmax, e.x1, e.x2});
    poly.ymin = std::min({poly.ymin, e.y1, e.y2});
    poly.ymax = std::max({poly.ymax, e.y1, e.y2});
  }
  poly.orientation = (poly.xmax - poly.xmin) >= (poly.ymax - poly.ymin) ? 0 : 1;
  weigh_edges(poly, poly.orientation);
}

void trace_polygon(LayerPass& p, const Polygon& poly) {
  if (!p.full_report) return;
  const auto edge = [&](const PolyEdge& e) {
    p.tracef("\t\tXn[%ld] - Yn[%ld]\tXk[%ld] - Yk[%ld]\tCost[%d]\n", long{e.x1}, long{e.y1}, long{e.x2}, long{e.y2},
             e.weight);
  };
  p.tracef("%s", "\t\tПолигон:\n"_cp866);
  for (int i = 0; i < poly.outer_edges; ++i) edge(poly.edges[static_cast<size_t>(i)]);
  if (!poly.cutouts.empty()) {
    p.tracef("%s", "\t\tПолигонный вырез:\n"_cp866);
    for (size_t i = static_cast<size_t>(poly.outer_edges); i < poly.edges.size(); ++i) edge(poly.edges[i]);
  }
  if (!poly.circles.empty()) {
    p.tracef("%s", "\t\tКруглый вырез:\n"_cp866);
    for (const PolyCircle& c : poly.circles) p.tracef("\t\tX[%ld]\tY[%ld]\tR[%d]\n", long{c.cx}, long{c.cy}, int(c.r));
  }
}

class Scanner {
 public:
  Scanner(LayerPass& pass, const Polygon& poly) : p_(pass), poly_(poly), orientation_(poly.orientation) {}

  void set_orientation(int o) { orientation_ = o; }
  int strokes() const { return strokes_; }

  // The scan line at `across` (Y for orientation 0, X for 1) over the bounding box: its inside spans,
  // pulled in by half the aperture `a`; drawn with `a` when `draw` is set. The spans stay until the next scan.
  const std::vector<Span>& scan(int32_t across, int32_t a, bool draw) {
    int32_t x1, y1, x2, y2;
    if (orientation_ == 0) x1 = poly_.xmin, x2 = poly_.xmax, y1 = y2 = across;
    else y1 = poly_.ymin, y2 = poly_.ymax, x1 = x2 = across;
    const LineEq s = line_through(x1, y1, x2, y2);
    // Outer edges, circles, then cut-out edges: the exchange sort leaves equal positions in an order
    // that depends on this one.
    cross_.clear();
    const auto edges = std::span(poly_.edges);
    const auto outer = static_cast<size_t>(poly_.outer_edges);
    for (const PolyEdge& e : edges.first(outer)) edge_crossing(s, e, cross_);
    for (const PolyCircle& c : poly_.circles) circle_crossings(c, across, cross_);
    for (const PolyEdge& e : edges.subspan(outer)) edge_crossing(s, e, cross_);

    const bool odd = scan_count_ % 2 == 1;
    ++scan_count_;
    // Exchange sort, increasing on even lines and decreasing on odd ones.
    for (size_t i = 0; i < cross_.size(); ++i)
      for (size_t j = i + 1; j < cross_.size(); ++j)
        if (odd ? cross_[j].at > cross_[i].at : cross_[j].at < cross_[i].at) std::swap(cross_[i], cross_[j]);

    spans_.clear();
    const int32_t half = odd ? -(a / 2) : a / 2;
    int sum = 0;
    int32_t start = 0;
    for (const Crossing& c : cross_) {
      const bool was_inside = sum < 0;
      sum += odd ? -c.weight : c.weight;
      if (!was_inside && sum < 0) {
        start = c.at + half;
      } else if (was_inside && sum >= 0) {
        spans_.push_back({start, c.at - half});
        if (draw) draw_span(spans_.back(), across, a);
      }
    }
    return spans_;
  }

 private:
  void edge_crossing(const LineEq& s, const PolyEdge& edge, std::vector<Crossing>& cross) const {
    const LineEq e = line_through(edge.x1, edge.y1, edge.x2, edge.y2);
    if (s.degenerate() || e.degenerate()) return;
    if (double(s.a) * e.b == double(e.a) * s.b) return;  // parallel
    const double d = double(s.a) * e.b - double(e.a) * s.b;
    // 64 bits: the line of a nearly parallel edge meets the scan line far outside the 32-bit range.
    const auto x = static_cast<int64_t>((double(s.b) * e.c - double(e.b) * s.c) / d);
    const auto y = static_cast<int64_t>((double(e.a) * s.c - double(s.a) * e.c) / d);
    const auto at = static_cast<int32_t>(orientation_ == 0 ? x : y);  // used only on the edge
    if ((x == edge.x1 && y == edge.y1) || (x == edge.x2 && y == edge.y2)) {
      cross.push_back({at, edge.weight / 2});
    } else if (std::min(edge.x1, edge.x2) <= x && x <= std::max(edge.x1, edge.x2) &&
               std::min(edge.y1, edge.y2) <= y && y <= std::max(edge.y1, edge.y2)) {
      cross.push_back({at, edge.weight});
    }
  }

  void circle_crossings(const PolyCircle& c, int32_t across, std::vector<Crossing>& cross) const {
    // Roots of t² − 2·m·t + (m² + q² − r²) with m the centre along the line and q its distance from it.
    const double m = orientation_ == 0 ? c.cx : c.cy;
    const double q = double(across) - (orientation_ == 0 ? c.cy : c.cx);
    const double disc = m * m - (m * m + q * q - double(c.r) * c.r);
    if (disc <= 0) return;
    const double root = std::sqrt(disc);
    cross.push_back({static_cast<int32_t>(m - root), 2});
    cross.push_back({static_cast<int32_t>(m + root), -2});
  }

  void draw_span(const Span& span, int32_t across, int32_t a) {
    ++strokes_;
    const auto w = static_cast<int16_t>(a);
    if (orientation_ == 0)
      p_.out.line(p_.current_colour, w, static_cast<int16_t>(span.from), static_cast<int16_t>(across),
                  static_cast<int16_t>(span.to), static_cast<int16_t>(across));
    else
      p_.out.line(p_.current_colour, w, static_cast<int16_t>(across), static_cast<int16_t>(span.from),
                  static_cast<int16_t>(across), static_cast<int16_t>(span.to));
  }

  LayerPass& p_;
  const Polygon& poly_;
  int orientation_;
  int scan_count_ = 0;
  int strokes_ = 0;  // spans drawn
  std::vector<Crossing> cross_;  // kept from one scan line to the next: no allocation per line
  std::vector<Span> spans_;
};

// Each returns the number of strokes it drew.
int draw_outline(LayerPass& p, const Polygon& poly) {
  const auto mask = p.config.param(Param::contour_mask);
  for (const PolyEdge& e : poly.edges)
    p.out.line(p.current_colour, mask, static_cast<int16_t>(e.x1), static_cast<int16_t>(e.y1),
               static_cast<int16_t>(e.x2), static_cast<int16_t>(e.y2));
  for (const PolyCircle& c : poly.circles)
    p.out.arc(p.current_colour, mask, c.cx, c.cy, static_cast<uint16_t>(c.r), 0, 0);
  return static_cast<int>(poly.edges.size() + poly.circles.size());
}

int draw_lattice(LayerPass& p, Polygon& poly) {
  const int32_t a = p.config.param(Param::lattice_mask), step = p.config.param(Param::lattice_step);
  if (step <= 0) return 0;  // no pitch, no lattice (the outline stays)
  Scanner scanner(p, poly);
  for (int set = 0; set < 2; ++set) {
    const int o = set == 0 ? poly.orientation : 1 - poly.orientation;
    // Slanted edges weigh differently across: weighed for the first set, the cross set's spans of a
    // diamond would never close.
    weigh_edges(poly, o);
    scanner.set_orientation(o);
    const int32_t low = o == 1 ? poly.xmin : poly.ymin, high = o == 1 ? poly.xmax : poly.ymax;
    for (int32_t at = low + step; at < high; at += step) scanner.scan(at, a, true);
  }
  return scanner.strokes();
}

// A band that no aperture fits ends the fill with its own message; `given_up` tells of it.
int band_fill(LayerPass& p, const Polygon& poly, bool& given_up) {
  const bool across_y = poly.orientation == 0;
  std::vector<int32_t> bounds;
  for (const PolyEdge& e : poly.edges) {
    if (across_y && e.y1 == e.y2) bounds.push_back(e.y1);
    if (!across_y && e.x1 == e.x2) bounds.push_back(e.x1);
  }
  bounds.push_back(across_y ? poly.ymin : poly.xmin);
  bounds.push_back(across_y ? poly.ymax : poly.xmax);
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  Scanner scanner(p, poly);
  const int32_t extent = across_y ? poly.xmax - poly.xmin : poly.ymax - poly.ymin;
  const PolyEdge& first = poly.edges.front();
  for (size_t s = 0; s + 1 < bounds.size(); ++s) {
    const int32_t d = bounds[s + 1] - bounds[s];
    int32_t w = extent;
    const std::vector<Span>& spans = scanner.scan(bounds[s] + d / 2, 0, false);
    if (!spans.empty()) {
      w = std::abs(spans.front().to - spans.front().from);  // odd lines run backwards
      for (const Span& sp : spans) w = std::min(w, std::abs(sp.to - sp.from));
    }
    w = std::min(w, d);
    const auto w16 = static_cast<int16_t>(std::clamp<int32_t>(w, 0, INT16_MAX));
    int32_t a = find_square_mask(p.slide, kSquare, w16, 1);
    if (a == 0) a = find_square_mask(p.slide, kSquare, w16, 0);
    if (a == 0) {
      tape::log_printf(p.log, "POLY:Не найдена квадратная маска для малой [%d] стороны [%ld]/[%ld]-[%ld]/[%ld]...\n"_cp866,
                       static_cast<int>(w), long{first.x1 + p.window.xmin}, long{first.y1 + p.window.ymin},
                       long{first.x2 + p.window.xmin}, long{first.y2 + p.window.ymin});
      a = find_square_mask(p.slide, kRound, w16, 0);
    }
    if (a == 0) {
      p.log.write("POLY:Пропущен.\n"_cp866);
      given_up = true;
      return scanner.strokes();
    }
    const int32_t n = d / a + 1;
    const int32_t step = n > 1 ? a - (n * a - d) / (n - 1) : 0;
    p.slide.polygon_mode = true;
    int32_t at = bounds[s] + a / 2;
    for (int32_t i = 0; i < n; ++i, at += step) scanner.scan(at, a, true);
    p.slide.polygon_mode = false;
  }
  return scanner.strokes();
}

}  // namespace

void convert_polygon(LayerPass& p, plot::ByteSource& in) {
  Polygon poly;
  if (read_polygon(p, in, poly) != ReadResult::ok) return;
  prepare(poly);
  trace_polygon(p, poly);
  int strokes = 0;
  bool given_up = false;
  switch (p.config.setting(Setting::plot_style) % 3) {
    case 1:
      strokes = draw_outline(p, poly);
      strokes += band_fill(p, poly, given_up);
      break;
    case 2:
      strokes = draw_outline(p, poly);
      strokes += draw_lattice(p, poly);
      break;
    default: strokes = band_fill(p, poly, given_up); break;
  }
  // An area that leaves nothing on the tape is said so, not lost silently.
  if (strokes == 0 && !given_up) {
    const PolyEdge& first = poly.edges.front();
    tape::log_printf(p.log, "POLY:Полигон не дал ни одного штриха [%ld]/[%ld].\n"_cp866,
                     long{first.x1 + p.window.xmin}, long{first.y1 + p.window.ymin});
  }
}

}  // namespace ktphoto

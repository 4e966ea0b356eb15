#include "artwork/area.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artwork {

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

Path to_path(const std::vector<Point>& contour, double grid) {
  Path p;
  p.reserve(contour.size());
  for (const Point& v : contour) p.push_back({std::llround(v.x / grid), std::llround(v.y / grid)});
  return p;
}

std::vector<Point> from_path(const Path& p, double grid) {
  std::vector<Point> out;
  out.reserve(p.size());
  for (const IntPoint& v : p) out.push_back({double(v.X) * grid, double(v.Y) * grid});
  return out;
}

// A contour crosses or touches itself when, made simple, it is more than one contour or encloses
// another area than its signed area says.
bool crosses_itself(const Path& p) {
  if (plainly_simple(p)) return false;
  Paths simple;
  ClipperLib::SimplifyPolygon(p, simple, ClipperLib::pftNonZero);
  if (simple.size() > 1) return true;
  return std::abs(simple.empty() ? 0.0 : ClipperLib::Area(simple[0])) != std::abs(ClipperLib::Area(p));
}

double distance_to_segment(Point c, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((c.x - a.x) * dx + (c.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(c.x - a.x - t * dx, c.y - a.y - t * dy);
}

double distance_to_contour(Point c, const Path& p, double grid) {
  double d = INFINITY;
  for (size_t i = 0; i < p.size(); ++i) {
    const IntPoint& a = p[i];
    const IntPoint& b = p[(i + 1) % p.size()];
    d = std::min(d, distance_to_segment(c, {double(a.X) * grid, double(a.Y) * grid},
                                        {double(b.X) * grid, double(b.Y) * grid}));
  }
  return d;
}

// The outer contours of a tree of areas (Clipper's PolyTree), whose children are their holes; islands
// inside holes are outer contours of their own.
void collect(const ClipperLib::PolyNode& node, std::vector<const ClipperLib::PolyNode*>& outers) {
  for (const ClipperLib::PolyNode* child : node.Childs) {
    if (!child->IsHole()) outers.push_back(child);
    collect(*child, outers);
  }
}

bool inside(const IntPoint& at, const Path& p) { return ClipperLib::PointInPolygon(at, p) == 1; }

}  // namespace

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

std::vector<Point> circle_contour(const Circle& c, double tolerance) {
  // n edges around a circle of radius r: their middles lie on it, their corners r / cos(pi / n) away.
  const double t = std::max(tolerance, c.radius * 1e-6);
  const int n = std::max(8, int(std::ceil(std::numbers::pi / std::acos(std::max(-1.0, 1 - t / c.radius)))));
  const double corner = c.radius / std::cos(std::numbers::pi / n);
  std::vector<Point> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double a = -2 * std::numbers::pi * i / n;  // clockwise
    out[size_t(i)] = {c.centre.x + corner * std::cos(a), c.centre.y + corner * std::sin(a)};
  }
  return out;
}

Exposure expose(const std::vector<std::vector<Point>>& contours, const std::vector<Circle>& holes, double grid,
                double tolerance) {
  Exposure e;
  // The outer contour counted +1 inside, cut-outs -1, whichever way they run. A contour without area
  // counts as clockwise, as in KTPHOTO's weights.
  Paths subject;
  for (size_t k = 0; k < contours.size(); ++k) {
    Path p = to_path(contours[k], grid);
    if (p.size() < 3) continue;
    e.self_crossing = e.self_crossing || crosses_itself(p);
    const double area = ClipperLib::Area(p);
    if (k == 0 ? area <= 0 : area > 0) std::reverse(p.begin(), p.end());
    subject.push_back(std::move(p));
  }
  if (subject.empty() || contours[0].size() < 3) return e;
  // Round holes that meet no other one may stay circles if the area holds them whole; the others and
  // those it does not hold are cut out as polygons.
  std::vector<bool> alone(holes.size(), true);
  for (size_t i = 0; i < holes.size(); ++i)
    for (size_t j = i + 1; j < holes.size(); ++j)
      if (std::hypot(holes[i].centre.x - holes[j].centre.x, holes[i].centre.y - holes[j].centre.y) <=
          holes[i].radius + holes[j].radius)
        alone[i] = alone[j] = false;
  const auto add_polygon = [&](const Circle& c) { subject.push_back(to_path(circle_contour(c, tolerance), grid)); };
  for (size_t i = 0; i < holes.size(); ++i)
    if (!alone[i]) add_polygon(holes[i]);

  ClipperLib::PolyTree tree;
  std::vector<const ClipperLib::PolyNode*> pieces;
  // The piece that holds a circle whole, or none.
  const auto holder = [&](const Circle& c) -> const ClipperLib::PolyNode* {
    const IntPoint at{std::llround(c.centre.x / grid), std::llround(c.centre.y / grid)};
    for (const ClipperLib::PolyNode* p : pieces) {
      if (!inside(at, p->Contour) || distance_to_contour(c.centre, p->Contour, grid) <= c.radius) continue;
      bool clear = true;
      for (const ClipperLib::PolyNode* h : p->Childs)
        clear = clear && !inside(at, h->Contour) && distance_to_contour(c.centre, h->Contour, grid) > c.radius;
      if (clear) return p;
    }
    return nullptr;
  };
  const auto unite = [&] {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftPositive, ClipperLib::pftPositive);
    pieces.clear();
    collect(tree, pieces);
  };
  unite();
  bool again = false;
  for (size_t i = 0; i < holes.size(); ++i)
    if (alone[i] && !holder(holes[i])) alone[i] = false, add_polygon(holes[i]), again = true;
  // The circles taken as polygons meet none of those kept, which the new area therefore still holds whole.
  if (again) unite();

  for (const ClipperLib::PolyNode* p : pieces) {
    Region r;
    r.contours.push_back(from_path(p->Contour, grid));
    for (const ClipperLib::PolyNode* h : p->Childs) r.contours.push_back(from_path(h->Contour, grid));
    for (size_t i = 0; i < holes.size(); ++i)
      if (alone[i] && holder(holes[i]) == p) r.holes.push_back(holes[i]);
    e.regions.push_back(std::move(r));
  }
  return e;
}

}  // namespace artwork

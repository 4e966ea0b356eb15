/*
 * Builds the area of one Gerber object as polygons in integer nanometres. object_area chooses by
 * kind: a flash is aperture_shape moved into place, a line is a round stroke or the aperture's
 * shape swept along it, an arc is a stroke over the chords of arc_points, and a region is the
 * union of its contours. Nothing is kept between calls. The winding of paths matters throughout,
 * because the boolean operations fill by the non-zero rule unless told otherwise.
 */
#include "gerberin/outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gerberin {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

IntPoint nm(Point p) { return {std::llround(p.x * kNmPerMm), std::llround(p.y * kNmPerMm)}; }

namespace {

constexpr double kPi = std::numbers::pi;

// Chords of a circle of radius r (mm) that stay within the tolerance (nm).
int chords(double r, double tolerance, double sweep = 2 * kPi) {
  const double rn = r * kNmPerMm;
  // For a radius under the tolerance the acos argument below could drop under -1. A fixed step of
  // a quarter turn is used instead, which gives a full circle 4 chords.
  if (rn <= tolerance) return std::max(3, int(std::ceil(sweep / (kPi / 2))));
  // The middle of a chord spanning this angle lies the tolerance inside the circle. With r = 1 mm
  // and a tolerance of 1000 nm, step is about 0.0894 and a full circle takes 71 chords.
  const double step = 2 * std::acos(1 - tolerance / rn);
  return std::clamp(int(std::ceil(sweep / step)), 3, 4096);
}

Path circle(Point c, double d, double tolerance) {
  Path p;
  const double r = d / 2;
  const int n = chords(r, tolerance);
  for (int k = 0; k < n; ++k) {
    const double a = 2 * kPi * k / n;
    p.push_back(nm({c.x + r * std::cos(a), c.y + r * std::sin(a)}));
  }
  return p;
}

Path box(double cx, double cy, double w, double h) {
  return {nm({cx - w / 2, cy - h / 2}), nm({cx + w / 2, cy - h / 2}), nm({cx + w / 2, cy + h / 2}),
          nm({cx - w / 2, cy + h / 2})};
}

Path obround(double w, double h, double tolerance) {
  const bool wide = w >= h;
  // half is the distance from the middle to each cap's centre: 3 by 1 gives r = 0.5 and half = 1.
  const double r = (wide ? h : w) / 2, half = (wide ? w : h) / 2 - r;
  Path p;
  const int n = chords(r, tolerance, kPi);
  for (int end = 0; end < 2; ++end) {
    const double base = (wide ? -kPi / 2 : 0) + end * kPi;
    const Point c = wide ? Point{end == 0 ? half : -half, 0} : Point{0, end == 0 ? half : -half};
    // k reaches n so that each cap completes its half turn; the straight sides are the joins
    // between the caps.
    for (int k = 0; k <= n; ++k) {
      const double a = base + kPi * k / n;
      p.push_back(nm({c.x + r * std::cos(a), c.y + r * std::sin(a)}));
    }
  }
  return p;
}

Path regular(Point c, double d, int n, double rotation) {
  Path p;
  for (int k = 0; k < n; ++k) {
    const double a = (rotation + 360.0 * k / n) * kPi / 180;
    p.push_back(nm({c.x + d / 2 * std::cos(a), c.y + d / 2 * std::sin(a)}));
  }
  return p;
}

// Turns about the origin, not the primitive's own centre, so an off-centre primitive also moves.
void rotate(Path& p, double degrees) {
  if (degrees == 0) return;
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  for (IntPoint& q : p) {
    const double x = double(q.X), y = double(q.Y);
    q = {std::llround(x * c - y * s), std::llround(x * s + y * c)};
  }
}

Paths run(ClipperLib::ClipType type, const Paths& subject, const Paths& clip,
          ClipperLib::PolyFillType fill = ClipperLib::pftNonZero) {
  ClipperLib::Clipper c;
  c.AddPaths(subject, ClipperLib::ptSubject, true);
  c.AddPaths(clip, ClipperLib::ptClip, true);
  Paths out;
  c.Execute(type, out, fill, fill);
  return out;
}

// Every path counter-clockwise, so that a union by the non-zero rule fills each (for paths of one
// primitive, never for the library's results, whose holes run the other way).
Paths positive(Paths ps) {
  for (Path& p : ps)
    if (!ClipperLib::Orientation(p)) ClipperLib::ReversePath(p);
  return ps;
}

Paths thermal(const Primitive& p, double tolerance) {
  const Point c{p.values[0], p.values[1]};
  const double outer = p.values[2], inner = p.values[3], gap = p.values[4];
  Paths ring = run(ClipperLib::ctDifference, {circle(c, outer, tolerance)}, {circle(c, inner, tolerance)});
  // The bars are twice the outer diameter long, so they cut right through the ring on both sides.
  Paths cross = {box(c.x, c.y, gap, outer * 2), box(c.x, c.y, outer * 2, gap)};
  Paths out = run(ClipperLib::ctDifference, ring, cross);
  for (Path& q : out) rotate(q, p.rotation);
  return out;
}

Paths primitive(const Primitive& p, double tolerance) {
  const std::vector<double>& v = p.values;
  Paths out;
  switch (p.code) {
    case 1: out = {circle({v[1], v[2]}, v[0], tolerance)}; break;
    case 20: {
      const double dx = v[3] - v[1], dy = v[4] - v[2], len = std::hypot(dx, dy);
      if (len == 0) return {};
      // Half the width at right angles to the line: from (0, 0) to (4, 0) with width 2 this is (0,
      // 1).
      const double nx = -dy / len * v[0] / 2, ny = dx / len * v[0] / 2;
      out = {{nm({v[1] + nx, v[2] + ny}), nm({v[1] - nx, v[2] - ny}), nm({v[3] - nx, v[4] - ny}),
              nm({v[3] + nx, v[4] + ny})}};
      break;
    }
    case 21: out = {box(v[2], v[3], v[0], v[1])}; break;
    // Code 22 gives the lower left corner, while box wants the centre.
    case 22: out = {box(v[2] + v[0] / 2, v[3] + v[1] / 2, v[0], v[1])}; break;
    case 4: {
      Path q;
      // Leaves out the last pair, which repeats the first: with three vertices v has 9 values and
      // k takes 1, 3 and 5.
      for (size_t k = 1; k + 1 < v.size() - 2; k += 2) q.push_back(nm({v[k], v[k + 1]}));
      out = {q};
      break;
    }
    // Angle 0 here, as the rotation is applied after the switch.
    case 5: out = {regular({v[1], v[2]}, v[3], int(v[0]), 0)}; break;
    // Already rotated, and it must bypass positive(), which would turn a hole in the clipped
    // result into filled area.
    case 7: return thermal(p, tolerance);
    default: return {};
  }
  for (Path& q : out) rotate(q, p.rotation);
  return positive(out);
}

Paths transformed(Paths ps, const Transform& t) {
  if (t.identity()) return ps;
  for (Path& p : ps) {
    for (IntPoint& q : p) {
      const Point r = t.apply({double(q.X), double(q.Y)});
      q = {std::llround(r.x), std::llround(r.y)};
    }
    // One mirror flips the winding and two cancel out; the reversal puts it back for later
    // non-zero unions.
    if (t.mirror_x != t.mirror_y) ClipperLib::ReversePath(p);
  }
  return ps;
}

Paths translated(Paths ps, Point by) {
  // The offset is rounded once, so every point moves alike and the shape is not distorted.
  const IntPoint d = nm(by);
  for (Path& p : ps)
    for (IntPoint& q : p) q.X += d.X, q.Y += d.Y;
  return ps;
}

// The round stroke of width d along a polyline.
Paths round_stroke(const std::vector<Point>& points, double d, double tolerance) {
  Path line;
  for (const Point& p : points) line.push_back(nm(p));
  if (d <= 0) d = 1e-6;
  ClipperLib::ClipperOffset off(2.0, tolerance);
  if (line.size() == 2 && line[0] == line[1]) return {circle(points[0], d, tolerance)};
  off.AddPath(line, ClipperLib::jtRound, ClipperLib::etOpenRound);
  Paths out;
  off.Execute(out, d / 2 * kNmPerMm);
  return out;
}

}  // namespace

std::vector<Point> arc_points(Point from, Point to, Point centre, bool ccw, double tolerance) {
  const double r = std::hypot(from.x - centre.x, from.y - centre.y);
  const double a1 = std::atan2(from.y - centre.y, from.x - centre.x);
  // The difference can have either sign or be zero; the loops below bring it to the drawing
  // direction. A quarter turn of pi/2 drawn clockwise becomes -3pi/2, and equal ends give a whole
  // turn.
  double sweep = std::atan2(to.y - centre.y, to.x - centre.x) - a1;
  if (ccw) {
    while (sweep <= 1e-12) sweep += 2 * kPi;
  } else {
    while (sweep >= -1e-12) sweep -= 2 * kPi;
  }
  const int n = chords(r, tolerance, std::abs(sweep));
  std::vector<Point> out{from};
  for (int k = 1; k < n; ++k) {
    const double a = a1 + sweep * k / n;
    out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  // The exact end, not one computed from r, so the next segment joins without a gap.
  out.push_back(to);
  return out;
}

Paths aperture_shape(const Aperture& a, const Transform& t, double tolerance) {
  Paths shape;
  switch (a.shape) {
    case Aperture::Shape::circle: shape = {circle({0, 0}, a.x, tolerance)}; break;
    case Aperture::Shape::rectangle: shape = {box(0, 0, a.x, a.y)}; break;
    case Aperture::Shape::obround: shape = {obround(a.x, a.y, tolerance)}; break;
    case Aperture::Shape::polygon: shape = {regular({0, 0}, a.x, a.vertices, a.rotation)}; break;
    case Aperture::Shape::macro:
      for (const Primitive& p : a.primitives) {
        const Paths piece = primitive(p, tolerance);
        // Taken in order, so a clear primitive cuts only what came before it.
        shape = run(p.exposure ? ClipperLib::ctUnion : ClipperLib::ctDifference, shape, piece);
      }
      break;
    default: return {};
  }
  if (a.hole > 0) shape = run(ClipperLib::ctDifference, shape, {circle({0, 0}, a.hole, tolerance)});
  return transformed(shape, t);
}

Paths object_area(const Image& image, const Object& o, double tolerance) {
  const Aperture* a = o.aperture >= 0 ? &image.apertures[o.aperture] : nullptr;
  switch (o.kind) {
    case Object::Kind::flash: return translated(aperture_shape(*a, o.transform, tolerance), o.to);
    case Object::Kind::line: {
      // A circle looks the same turned or mirrored, so the stroke needs only the transform's
      // scale.
      if (a->shape == Aperture::Shape::circle && a->hole == 0)
        return round_stroke({o.from, o.to}, a->x * o.transform.scale, tolerance);
      // Any other aperture sweeps its whole shape along the line.
      Paths shape = aperture_shape(*a, o.transform, tolerance);
      Path line{nm(o.from), nm(o.to)};
      Paths out = translated(shape, o.from);
      for (const Path& s : shape) {
        Paths swept;
        ClipperLib::MinkowskiSum(s, line, swept, false);
        out = run(ClipperLib::ctUnion, out, swept);
      }
      // MinkowskiSum sweeps the outline's edges, not the filled inside, so a short line could
      // leave an opening; the shape at both ends covers it.
      return run(ClipperLib::ctUnion, out, translated(shape, o.to));
    }
    case Object::Kind::arc:
      return round_stroke(arc_points(o.from, o.to, o.centre, o.ccw, tolerance), a->x * o.transform.scale, tolerance);
    case Object::Kind::region: {
      Paths out;
      for (const Contour& c : image.regions[o.region]) {
        Path p{nm(c.start)};
        Point at = c.start;
        for (const Segment& s : c.segments) {
          if (s.arc) {
            const std::vector<Point> pts = arc_points(at, s.to, s.centre, s.ccw, tolerance);
            for (size_t k = 1; k < pts.size(); ++k) p.push_back(nm(pts[k]));
          } else {
            p.push_back(nm(s.to));
          }
          at = s.to;
        }
        // A contour alone by the even-odd rule (a cut-in hole runs either way round), then added.
        Paths simple;
        ClipperLib::SimplifyPolygon(p, simple, ClipperLib::pftEvenOdd);
        out = run(ClipperLib::ctUnion, out, simple);
      }
      return out;
    }
  }
  return {};
}

}  // namespace gerberin

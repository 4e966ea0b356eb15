// What a Gerber object covers, as polygons of the polygon library (integer nanometres): a flash of any
// aperture, a draw of any aperture along a line, an arc drawn with a circle, a region. Curves become
// chords no further than `tolerance` nanometres from the true curve.
#pragma once

#include <clipper.hpp>

#include "gerberin/gerberin.h"

namespace gerberin {

constexpr double kNmPerMm = 1e6;

ClipperLib::IntPoint nm(Point p);

// The aperture's shape at the origin (transform applied), holes and clear primitives taken away.
ClipperLib::Paths aperture_shape(const Aperture& a, const Transform& t, double tolerance);

// The area an object covers (flash, line, arc or region) on its own.
ClipperLib::Paths object_area(const Image& image, const Object& o, double tolerance);

// The points of an arc from `from` to `to` about `centre` (a whole circle when they are equal), `from`
// first and `to` last.
std::vector<Point> arc_points(Point from, Point to, Point centre, bool ccw, double tolerance);

}  // namespace gerberin

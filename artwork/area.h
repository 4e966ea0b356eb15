// The area a polygon exposes on film, as KTPHOTO exposes it: the outer contour less the union of its
// cut-outs and round holes. KTPHOTO weighs each crossing of a scan line by the sense of the crossed
// contour, so that the outer contour adds and every cut-out and circle subtracts whichever way it runs,
// and exposes where the summed crossings are negative. That is a winding count with the outer contour
// counted positive and every cut-out and circle negative, exposed where the count is above zero: cut-outs
// that overlap stay open, and what a cut-out or circle covers outside the outer contour stays dark.
// Computed with Clipper on an integer grid.
#pragma once

#include <clipper.hpp>

#include <vector>

#include "artwork/artwork.h"

namespace artwork {

struct Exposure {
  // Disjoint regions, each a simple counter-clockwise outer contour with clockwise holes inside it and
  // round holes that touch nothing.
  std::vector<Region> regions;
  bool self_crossing = false;  // a contour crosses or touches itself
};

// contours[0] is the outer contour, the others cut-outs; `grid` is the step of the integer grid the area
// is computed on and `tolerance` how far a circle's polygon may lie outside the circle, both in the
// contours' unit. A round hole that touches nothing else stays a circle; the others become polygons.
Exposure expose(const std::vector<std::vector<Point>>& contours, const std::vector<Circle>& holes, double grid,
                double tolerance);

// Whether a contour is simple at a glance: a triangle or quadrilateral that turns the same way at
// every corner. (Others may be simple too.)
bool plainly_simple(const ClipperLib::Path& p);

// A clockwise polygon around a circle whose edges lie at most `tolerance` outside it.
std::vector<Point> circle_contour(const Circle& c, double tolerance);

}  // namespace artwork

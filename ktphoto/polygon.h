// Polygon conversion: a POLY record (one outer contour, cut-out contours and circular cut-outs) becomes
// an outline with the contour aperture and either a lattice of crossing strokes or a band fill, whose
// square aperture and pitch are chosen band by band so that each band is covered exactly.
//
// Scan lines run along the longer side of the polygon's bounding box. Every edge carries a weight of ±2
// (a vertex hit counts half), set from its contour's sense (the sign of its area) so that the outer
// contour adds and cut-outs subtract whichever way they run; walking the crossings of a scan line, the
// points with a negative running sum are inside. A polygon that leaves no stroke is logged.
#pragma once

#include <cstdint>
#include <vector>

#include "ktphoto/records.h"

namespace ktphoto {

// Limits of one record; a record beyond them is logged and skipped.
inline constexpr int kPolyMaxEdges = 127;
inline constexpr int kPolyMaxCutouts = 100;
inline constexpr int kPolyMaxCircles = 42;

// Reads one POLY payload from `in` (positioned after the type word) and draws it for the pass.
void convert_polygon(LayerPass& pass, plot::ByteSource& in);

}  // namespace ktphoto

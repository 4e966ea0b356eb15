// The four geometric transforms of a loaded plot: Move (shift by a vector), Scale (times a factor,
// truncated toward zero), Rotate (quarter turns counter-clockwise about the origin) and Reverse (mirror
// about the X or Y axis within the extents).
//
// Each first computes every point of every record (end points, corners, centres, ARCP points, flash and
// text points, POLY vertices and circle centres) and changes nothing when one would leave the field
// -30000 .. +30000; otherwise it changes the extents (Reverse keeps them) and every record:
//   - RECT and FREC corners are stored lower-left first after a rotation;
//   - ARC and CIRC angles turn with a rotation ((a + 90 q) mod 360, in 0..359) and are reflected and
//     exchanged by a mirror (about Y: 180 - a up to 180, 540 - a above; about X: 360 - a);
//   - ARCP start and end points are exchanged after mirroring, so the arc keeps its side;
//   - TEXT orientation: the quarter turns add under Rotate; a mirror exchanges 0/2 (X axis) or 1/3
//     (Y axis) and inverts the mirrored bit; bits 3 to 7 stay; a mirror rewrites the justification as
//     8 H + V (V the first of 1, 2, 3 with J - V a multiple of 8, else 3);
//   - a mirror reverses every run of consecutive POLY vertices, so contours keep their turning sense.
// Widths, apertures, radii, heights, attribute words and reserved bytes never change.
#pragma once

#include <optional>

#include "plot/model.h"

namespace ktserv {

inline constexpr int kFieldLimit = 30000;

// The first point (as stored) whose result leaves the field, and that result (a scaled point before it
// is truncated); x_out: its X leaves.
struct OutOfField {
  int x = 0, y = 0;
  double to_x = 0, to_y = 0;
  bool x_out = false;
};

std::optional<OutOfField> move_plot(plot::PlotModel& m, int dx, int dy);
std::optional<OutOfField> scale_plot(plot::PlotModel& m, double s);
// quarter_turns 1, 2 or 3.
std::optional<OutOfField> rotate_plot(plot::PlotModel& m, int quarter_turns);
// axis 'X' or 'Y'.
std::optional<OutOfField> reverse_plot(plot::PlotModel& m, char axis);

// The dialogs' checks of the extents.
bool move_fits_x(const plot::PlotModel& m, int dx);
bool move_fits_y(const plot::PlotModel& m, int dy);
// False also for a factor of 0 or below (or not a number).
bool scale_fits(const plot::PlotModel& m, double s);
bool rotate_fits(const plot::PlotModel& m, int quarter_turns);

// What the checks refuse, for the messages: the corner of the extents, (Xmin, Ymin) or else (Xmax, Ymax),
// that the transform takes out of the field, first one whose X leaves, else one whose Y does; nullopt
// when both stay.
std::optional<OutOfField> move_corner_out(const plot::PlotModel& m, int dx, int dy);
std::optional<OutOfField> scale_corner_out(const plot::PlotModel& m, double s);
std::optional<OutOfField> rotate_corner_out(const plot::PlotModel& m, int quarter_turns);

}  // namespace ktserv

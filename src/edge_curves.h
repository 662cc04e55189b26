// The rules that draw each loop and edge, and the rows of them. A loop
// leaves its node 20 degrees either side of the outward direction and
// reaches loop_reach_mm beyond its border; an edge whose reverse exists
// bends 15 degrees to the left (so the pair bulges apart); a one-way edge
// bends 15 degrees toward the circle's centre, or runs straight where its
// chord passes within 2% of the radius of the centre. Each label starts
// beside the middle of its curve, on the outer side of the bend, or beyond
// the tip of its loop; the label search moves it from there.
//
// The functions here run for every edge of the largest pictures laid out
// row by row, so they are inline and compute x and y together in lanes.
#ifndef MODDFA_EDGE_CURVES_H_
#define MODDFA_EDGE_CURVES_H_

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "accepting_states.h"
#include "geometry.h"
#include "label_metrics.h"
#include "layout_data.h"

// Sizes in millimetres.
inline constexpr double loop_reach_mm = 12;   // control points beyond the border: a ~8 mm teardrop
inline constexpr double label_gap_mm = 0.35;  // from a label's box to its own curve

// cos and sin of the fixed angles: edges leave 15 degrees off the chord,
// loops 20 degrees off the outward direction, the start arrow comes from
// 150 degrees.
inline constexpr double cos15 = 0.96592582628906829;
inline constexpr double sin15 = 0.25881904510252076;
inline constexpr double cos20 = 0.93969262078590838;
inline constexpr double sin20 = 0.34202014332566873;
inline constexpr double cos150 = -0.86602540378443865;
inline constexpr double sin150 = 0.5;
inline constexpr double control_factor = 0.3915;

// The turn of state i's bits above the lowest 11, the same for each run of
// 2048 states from a multiple of 2048.
[[gnu::always_inline]] inline layout_point upper_turn(const picture_layout& layout,
                                                      std::uint32_t u) {
  const layout_point mid = layout.turns[1][(u >> 11) & 2047U];
  const layout_point high = layout.turns[2][u >> 22];
  return {high.x * mid.x - high.y * mid.y, high.x * mid.y + high.y * mid.x};
}

// The direction of state u seen from the circle's centre, given its upper
// turn.
[[gnu::always_inline]] inline layout_point direction_after(const picture_layout& layout,
                                                           layout_point upper, std::uint32_t u) {
  const layout_point low = layout.turns[0][u & 2047U];
  // Angle plus a quarter turn: state 0 on top.
  return {-(upper.x * low.y + upper.y * low.x), upper.x * low.x - upper.y * low.y};
}

// The direction of state i seen from the circle's centre.
[[gnu::always_inline]] inline layout_point exact_direction(const picture_layout& layout,
                                                           std::int32_t i) {
  const auto u = static_cast<std::uint32_t>(i);
  return direction_after(layout, upper_turn(layout, u), u);
}

[[gnu::always_inline]] inline layout_point node_centre(const picture_layout& layout,
                                                       std::int32_t i) {
  if (!layout.centres.empty()) return layout.centres[static_cast<std::size_t>(i)];
  return plus_times(layout.circle_centre, layout.circle_radius, exact_direction(layout, i));
}

[[gnu::always_inline]] inline double border_radius(const picture_layout& layout, std::int32_t i) {
  const bool accepts = layout.zero_alone ? i == 0 : is_accepting(layout.accepting, i);
  return accepts ? layout.accepting_radius : layout.node_radius;
}

// The loop of a node at `centre` with border radius `radius`, pointing in
// unit direction `outward`, and its label (of half width `half_width`)
// beyond the tip. Results are made in registers and stored once: reading
// back fields just stored stalled the row path.
[[gnu::always_inline]] inline void make_loop(layout_point centre, double radius,
                                             layout_point outward, double half_width,
                                             double half_height, double loop_reach,
                                             layout_edge* edge) {
  const layout_point out = turned(outward, cos20, sin20);
  const layout_point in = turned(outward, cos20, -sin20);
  const layout_point from = plus_times(centre, radius, out);
  const layout_point to = plus_times(centre, radius, in);
  edge->curve = {from, plus_times(from, loop_reach, out), plus_times(to, loop_reach, in), to};
  const double tip = (radius + 0.75 * loop_reach) * cos20;
  const double reach = tip + box_reach(half_width, half_height, outward) + label_gap_mm;
  edge->label_box = {plus_times(centre, reach, outward), half_width, half_height};
}

// The edge between distinct nodes, bent to the left by the angle of cosine
// c and (signed) sine s, with its label at the middle on the outer side of
// the bend (the left one when straight). `chord` runs from centre to
// centre, `inverse_length` is one over its length.
[[gnu::always_inline]] inline void make_edge(lanes from_centre, double from_radius, lanes to_centre,
                                             double to_radius, lanes chord, double inverse_length,
                                             double c, double s, double half_width,
                                             double half_height, layout_edge* edge) {
  const lanes d = chord;
  const lanes left = {-chord[1], chord[0]};
  // The directions it leaves and arrives in: the chord's turned by +-angle.
  const lanes along = (c * inverse_length) * d;
  const lanes across = (s * inverse_length) * left;
  const lanes out = along + across;
  const lanes in = along - across;
  const lanes from = from_centre + from_radius * out;
  const lanes to = to_centre - to_radius * in;
  const double length = (chord[0] * chord[0] + chord[1] * chord[1]) * inverse_length;
  const double reach = control_factor * (length - (from_radius + to_radius) * c);
  const lanes control1 = from + reach * out;
  const lanes control2 = to - reach * in;
  // The middle, B(1/2) = (from + to) / 2 + 3/8 * reach * (out - in).
  const lanes middle = 0.5 * (from + to) + (0.75 * reach) * across;
  const lanes side = (s < 0 ? -inverse_length : inverse_length) * left;
  const double offset =
      half_width * std::fabs(side[0]) + half_height * std::fabs(side[1]) + label_gap_mm;
  edge->curve = {point_of(from), point_of(control1), point_of(control2), point_of(to)};
  edge->label_box = {point_of(middle + offset * side), half_width, half_height};
}

// The same edge bent by different angles at its two ends (in radians,
// counter-clockwise positive, as make_edge's): it leaves its source
// `source_turn` off the chord and reaches its target `target_turn` off it,
// so that its ends can stand apart from other lines' at either state. The
// layout of small pictures draws an edge so where it moved an end.
void make_edge_with_turns(layout_point from_centre, double from_radius, layout_point to_centre,
                          double to_radius, double source_turn, double target_turn,
                          double half_width, double half_height, layout_edge* edge);

// A one-way edge is straight where its chord passes within this share of
// the circle's radius of the centre. For states exactly on the circle the
// chord k -> k + d passes at R * |cos(pi * d / n)| from the centre, so the
// band is where d / n lies within straight_band_turns of one half
// (asin(0.02) / pi, a hair inside).
inline constexpr double straight_band_radii = 0.02;
inline constexpr double straight_band_turns = 0.0063664;

// The side a one-way edge bends to: toward the centre (1 left, -1 right),
// or 0, straight. `turn` is the cross product of the chord with the vector
// from the source to the centre, `straight` the band's half width
// (straight_band_radii * radius).
[[gnu::always_inline]] inline double one_way_side(double turn, double straight,
                                                  double length_squared) {
  if (turn * turn <= straight * straight * length_squared) return 0;
  return turn < 0 ? -1 : 1;
}

// Centres of states first .. first + count - 1 into centres[0 .. count - 1].
// REQUIRES: 0 <= first, first + count <= n
void layout_node_centres(const picture_layout& layout, std::int32_t first, std::int32_t count,
                         layout_point* centres);

// The edges of source state k, in ascending target order (a loop at its
// target's place), the same as the GasTeX picture's lines of state k, with
// the curves as the rules above draw them and each label beside the middle
// of its curve (or beyond the tip of its loop). Large pictures are drawn
// from these rows: no trigonometry, no allocation, one square root and one
// division per edge.
// REQUIRES: 0 <= k < n; `row` is the transition row of state k.
void layout_transition_row(const picture_layout& layout, std::int32_t k, const transition_row& row,
                           layout_row* out);

#endif  // MODDFA_EDGE_CURVES_H_

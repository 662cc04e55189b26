#include "edge_curves.h"

#include <cmath>
#include <cstdint>

void layout_node_centres(const picture_layout& layout, std::int32_t first, std::int32_t count,
                         layout_point* centres) {
  if (!layout.centres.empty()) {
    for (std::int32_t j = 0; j < count; ++j) centres[j] = node_centre(layout, first + j);
    return;
  }
  // On the circle the upper turn changes once in 2048 states: it is made
  // then, not for every state, with the same products as node_centre.
  const layout_point centre = layout.circle_centre;
  const double radius = layout.circle_radius;
  const auto start = static_cast<std::uint32_t>(first);
  layout_point upper = upper_turn(layout, start);
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(count); ++j) {
    const std::uint32_t u = start + j;
    if (j > 0 && (u & 2047U) == 0) upper = upper_turn(layout, u);
    centres[j] = plus_times(centre, radius, direction_after(layout, upper, u));
  }
}

void layout_transition_row(const picture_layout& layout, std::int32_t k, const transition_row& row,
                           layout_row* out) {
  const std::int64_t n = layout.coset_size;
  const std::int64_t base = layout.base;
  const bool on_circle = layout.centres.empty();
  const lanes centre = lanes_of(layout.circle_centre);
  const double radius = layout.circle_radius;
  // Targets mostly follow each other by one: their offsets from the centre
  // are then turned on by one state's angle (a complex product), not looked
  // up; over a row of at most 255 the turns drift by some 1e-14 radii.
  const layout_point step = on_circle && n > 1 ? layout.turns[0][1] : layout_point{1, 0};
  const lanes step_along = {step.x, step.y};
  const lanes step_across = {-step.y, step.x};
  const lanes source = lanes_of(node_centre(layout, k));
  const lanes source_offset = source - centre;
  const double source_radius = border_radius(layout, k);
  // Kept in locals: stores into the row could alias the layout's fields.
  const double node_radius = layout.node_radius;
  const double accepting_radius = layout.accepting_radius;
  const bool zero_alone = layout.zero_alone;
  const double loop_reach = layout.loop_reach;
  const layout_point* const centres = layout.centres.data();
  const double straight = straight_band_radii * radius;
  const given_rows* const given = layout.given.get();
  lanes target_offset = {0, 0};
  std::int64_t residue = -1;  // (target * b) mod n for the previous target
  std::int64_t previous = -2;
  out->count = row.count;
  for (std::int32_t i = 0; i < row.count; ++i) {
    const transition_label& entry = row.labels[i];
    const std::int32_t t = entry.target;
    layout_edge& edge = out->edges[i];
    edge.source = k;
    edge.target = t;
    edge.label = entry.label;
    const double half_width =
        entry.label.size() == 1 ? symbol_half_width(entry.label[0]) : label_half_width(entry.label);
    if (t == previous + 1) {
      residue += base;
      if (residue >= n) residue -= n;
      target_offset = target_offset[0] * step_along + target_offset[1] * step_across;
    } else {
      residue = times_base_mod(t, base, n, layout.inverse_coset_size);
      if (on_circle) target_offset = radius * lanes_of(exact_direction(layout, t));
    }
    previous = t;
    if (t == k) {
      const lanes d = source_offset;
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
      // The single state of n = 1 has its loop on top.
      const layout_point outward = length > 0 ? point_of(d / length) : layout_point{0, 1};
      make_loop(point_of(source), source_radius, outward, half_width, label_half_height_mm,
                loop_reach, &edge);
      continue;
    }
    const lanes target = on_circle ? centre + target_offset : lanes_of(centres[t]);
    const lanes chord = target - source;
    const double length_squared = chord[0] * chord[0] + chord[1] * chord[1];
    // The reverse edge exists when some digit leads from the target back;
    // then the edge bends left. A one-way edge bends toward the centre, on
    // the side of the chord where (centre - source) lies.
    const bool reverse =
        given != nullptr ? given_row_leads_to(*given, t, k) : leads_back(k, residue, n, base);
    const double side =
        reverse ? 1
                : one_way_side(chord[1] * source_offset[0] - chord[0] * source_offset[1], straight,
                               length_squared);
    const double target_radius = zero_alone ? (t == 0 ? accepting_radius : node_radius)
                                 : is_accepting(layout.accepting, t) ? accepting_radius
                                                                     : node_radius;
    make_edge(source, source_radius, target, target_radius, chord, 1 / std::sqrt(length_squared),
              side == 0 ? 1 : cos15, side * sin15, half_width, label_half_height_mm, &edge);
  }
}

void make_edge_with_turns(layout_point from_centre, double from_radius, layout_point to_centre,
                          double to_radius, double source_turn, double target_turn,
                          double half_width, double half_height, layout_edge* edge) {
  const layout_point chord = minus(to_centre, from_centre);
  const double length = std::hypot(chord.x, chord.y);
  const layout_point along = times(1 / length, chord);
  const layout_point out = turned(along, std::cos(source_turn), std::sin(source_turn));
  const layout_point in = turned(along, std::cos(target_turn), -std::sin(target_turn));
  const layout_point from = plus_times(from_centre, from_radius, out);
  const layout_point to = plus_times(to_centre, -to_radius, in);
  const double reach = control_factor * (length - from_radius * std::cos(source_turn) -
                                         to_radius * std::cos(target_turn));
  edge->curve = {from, plus_times(from, reach, out), plus_times(to, -reach, in), to};
  // The label beside the middle, on the outer side of the bend.
  const layout_point middle = bezier_point(edge->curve, 0.5);
  const layout_point left = left_normal(along);
  const layout_point side = source_turn + target_turn < 0 ? times(-1, left) : left;
  const double offset =
      half_width * std::fabs(side.x) + half_height * std::fabs(side.y) + label_gap_mm;
  edge->label_box = {plus_times(middle, offset, side), half_width, half_height};
}

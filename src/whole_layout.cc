#include "whole_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "cell_grid.h"
#include "edge_curves.h"
#include "end_spreading.h"
#include "geometry.h"
#include "label_metrics.h"
#include "line_parting.h"

namespace {

// Judges the labels where they were put: how many break a rule (off the
// nodes, the lines and the other labels, nearer their own line, their line
// clear of other nodes and the start arrow), and how many lie on a node or
// another label.
void judge_labels(search_state* state) {
  picture_layout* layout = state->layout;
  const std::size_t labels = layout->edges.size();
  std::int32_t astray = 0;
  std::int32_t on_others = 0;
  for (std::size_t i = 0; i < labels; ++i) {
    const layout_box& box = layout->edges[i].label_box;
    bool on_label = false;
    for (std::size_t j = 0; j < labels; ++j) {
      if (j != i && box_gap(box, layout->edges[j].label_box) < state->margins.between)
        on_label = true;
    }
    const bool on_node = !off_nodes(state, box);
    if (on_label || on_node) ++on_others;
    if (on_label || on_node || !box_is_free(state, i, box) || !line_is_clear(state, i)) ++astray;
  }
  layout->labels_astray = astray;
  layout->labels_on_others = on_others;
  layout->hard_rules_hold = on_others == 0;
  layout->labels_clear = astray == 0;
}

// The turn of state v's loop in the tilted style, in degrees (counter-clockwise
// positive): toward lying level, on its side of the circle (those on top of
// it and at its bottom clockwise, state 0's away from the start arrow), up
// to `most`, and as far as leaves its nearer leg (20 degrees off its axis)
// the ends' 15 degrees from the direction of every other state, where its
// edges to them leave. The loops so give the circle the height they took.
double loop_tilt_at(const search_state& state, std::int32_t v, double most) {
  constexpr double clear_of_states = 20 + 15;
  constexpr double degrees = 180 / std::numbers::pi;
  const layout_point centre = state.node_centres[static_cast<std::size_t>(v)];
  const layout_point out = outward_of(*state.layout, centre);
  const bool clockwise = std::fabs(out.y) > 0.985 || out.x * out.y > 0;
  const double sense = clockwise ? -1 : 1;
  // The turn that lays it level, that way.
  double level = std::atan2(std::fabs(out.y), std::fabs(out.x)) * degrees;
  if (std::fabs(out.y) > 0.985 && out.x * out.y < 0) level = 180 - level;
  double room = 360;
  for (std::size_t u = 0; u < state.node_centres.size(); ++u) {
    if (u == static_cast<std::size_t>(v)) continue;
    const layout_point d = minus(state.node_centres[u], centre);
    double turn = sense * std::atan2(cross(out, d), out.x * d.x + out.y * d.y) * degrees;
    if (turn < 0) turn += 360;
    room = std::min(room, turn);
  }
  return sense * std::max(0.0, std::min({most, level, room - clear_of_states}));
}

// Whether a style differs from the rows' usual one, so that every line is drawn anew.
bool restyled(const whole_options& options) {
  const whole_options usual;
  return options.pair_turn != usual.pair_turn || options.one_way_turn != usual.one_way_turn ||
         options.loop_tilt != 0;
}

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_point(layout_point a, layout_point b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y);
}

// Whether every line is as it was before parting: its turns, its curve, its
// polyline and its label's box (a turn tried and taken back redraws a line,
// which gives the same curve wherever it was drawn so before).
bool lines_as_before(const std::vector<search_edge>& drawn, const std::vector<layout_edge>& laid,
                     const search_state& state) {
  for (std::size_t i = 0; i < laid.size(); ++i) {
    const search_edge& was = drawn[i];
    const search_edge& is = state.edges[i];
    const layout_curve& c = laid[i].curve;
    const layout_curve& d = state.layout->edges[i].curve;
    const layout_box& b = laid[i].label_box;
    const layout_box& e = state.layout->edges[i].label_box;
    if (!same_bits(was.turn, is.turn) || !same_bits(was.first_turn, is.first_turn) ||
        !same_point(c.from, d.from) || !same_point(c.control1, d.control1) ||
        !same_point(c.control2, d.control2) || !same_point(c.to, d.to) ||
        !same_point(b.centre, e.centre) || !same_bits(b.half_width, e.half_width) ||
        !same_bits(b.half_height, e.half_height) ||
        !std::equal(was.line.points.begin(), was.line.points.end(), is.line.points.begin(),
                    is.line.points.end(), same_point)) {
      return false;
    }
  }
  return true;
}

// The grids of the search around the drawing from low to high, the nodes
// in theirs.
void make_grids(layout_point low, layout_point high, search_state* state) {
  state->frame_left = low.x;
  state->frame_right = high.x;
  // Room for turned curves and labels around the drawing.
  const double margin = 40;
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 3,
            &state->segments);
  init_versions(state->segments.columns, state->segments.rows, &state->segment_versions);
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 12,
            &state->nodes);
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 3,
            &state->stamps);
  for (std::size_t v = 0; v < state->node_centres.size(); ++v) {
    const layout_point c = state->node_centres[v];
    const double r = state->node_radii[v];
    for_cells(
        state->nodes, {c.x - r, c.y - r}, {c.x + r, c.y + r},
        [&](std::vector<std::uint32_t>& cell) { cell.push_back(static_cast<std::uint32_t>(v)); });
  }
}

// The box around the states, where every frame of the drawing starts.
layout_bounds node_bounds(const search_state& state) {
  layout_bounds bounds;
  for (std::size_t v = 0; v < state.node_centres.size(); ++v) {
    const double r = state.node_radii[v];
    include_box(&bounds, state.node_centres[v], r, r);
  }
  return bounds;
}

// Puts the layout's box around everything drawn.
void bound_drawing(const search_state& state) {
  picture_layout* layout = state.layout;
  layout_bounds bounds = node_bounds(state);
  for (const search_edge& drawn : state.edges) {
    include_point(&bounds, drawn.line.low);
    include_point(&bounds, drawn.line.high);
  }
  for (const layout_edge& edge : layout->edges) {
    // Samples may fall short of a curve's extremes.
    const layout_curve& c = edge.curve;
    for (const bool vertical : {false, true}) {
      double extremes[2];
      const int count = bezier_extremes(c, vertical, extremes);
      for (int e = 0; e < count; ++e) include_point(&bounds, bezier_point(c, extremes[e]));
    }
    include_box(&bounds, edge.label_box.centre, edge.label_box.half_width,
                edge.label_box.half_height);
  }
  layout->lower_left = bounds.low;
  layout->upper_right = bounds.high;
}

}  // namespace

whole_work lay_out_whole(const residue_automaton& automaton, const whole_options& options,
                         picture_layout* layout) {
  const std::int32_t n = layout->coset_size;
  layout->edges.clear();
  layout->label_breaks.clear();
  transition_row row;
  layout_row edges;
  for (std::int32_t k = 0; k < n; ++k) {
    build_transition_row(automaton, k, &row);
    layout_transition_row(*layout, k, row, &edges);
    layout->edges.insert(layout->edges.end(), edges.edges, edges.edges + edges.count);
  }
  std::vector<std::size_t> wrapped;
  if (options.wrap_mm > 0) {
    for (std::size_t i = 0; i < layout->edges.size(); ++i) {
      layout_edge& edge = layout->edges[i];
      if (2 * (edge.label_box.half_width - label_clearance_mm) <= options.wrap_mm) continue;
      double widest = 0;
      edge.first_break = static_cast<std::uint32_t>(layout->label_breaks.size());
      const std::int32_t lines =
          wrap_label(edge.label, options.wrap_mm, &layout->label_breaks, &widest);
      edge.break_count = static_cast<std::uint32_t>(lines - 1);
      edge.label_box.half_width = 0.5 * widest + label_clearance_mm;
      edge.label_box.half_height = label_half_height(lines);
      wrapped.push_back(i);
    }
  }
  search_state state;
  state.layout = layout;
  state.margins = options.margins;
  state.repair_always = options.repair_always;
  state.cell_cost = options.cell_cost;
  state.pass_over = options.pass_over;
  state.keep_memos = options.keep_memos;
  for (std::int32_t v = 0; v < n; ++v) {
    state.node_centres.push_back(node_centre(*layout, v));
    state.node_radii.push_back(border_radius(*layout, v));
  }
  layout_bounds bounds = node_bounds(state);
  bool pair_turn_taken = false;
  bool one_way_turn_taken = false;
  for (const layout_edge& edge : layout->edges) {
    search_edge drawn;
    drawn.loop = edge.source == edge.target;
    drawn.reverse =
        !drawn.loop &&
        (layout->given
             ? given_row_leads_to(*layout->given, edge.target, edge.source)
             : leads_back(edge.source,
                          times_base_mod(edge.target, layout->base, n, layout->inverse_coset_size),
                          n, layout->base));
    if (!drawn.loop && !drawn.reverse) {
      const layout_point source = state.node_centres[static_cast<std::size_t>(edge.source)];
      const layout_point chord =
          minus(state.node_centres[static_cast<std::size_t>(edge.target)], source);
      const double side = one_way_side(cross(chord, minus(layout->circle_centre, source)),
                                       straight_band_radii * layout->circle_radius,
                                       chord.x * chord.x + chord.y * chord.y);
      drawn.turn = options.one_way_turn * side;
      one_way_turn_taken = one_way_turn_taken || side != 0;
    } else if (drawn.reverse) {
      drawn.turn = options.pair_turn;
      pair_turn_taken = true;
    }
    if (drawn.loop && options.loop_tilt != 0) {
      drawn.turn = loop_tilt_at(state, edge.source, options.loop_tilt);
    }
    drawn.first_turn = drawn.turn;
    drawn.line = sample_curve(edge.curve, curve_segments);
    include_point(&bounds, drawn.line.low);
    include_point(&bounds, drawn.line.high);
    state.edges.push_back(drawn);
  }
  // The rows drew every curve in the usual style, and wrapped labels at
  // their one-line size: those that differ are drawn anew.
  if (restyled(options)) {
    for (std::size_t i = 0; i < state.edges.size(); ++i) redraw(&state, i);
  } else {
    for (const std::size_t i : wrapped) redraw(&state, i);
  }
  for (std::size_t i = 0; i < layout->edges.size(); ++i) set_reach(&state, i);
  search_edge start;
  start.line =
      sample_curve({layout->start_from, layout->start_from, layout->start_to, layout->start_to}, 1);
  include_point(&bounds, start.line.low);
  include_point(&bounds, start.line.high);
  state.edges.push_back(start);
  index_ends(&state);
  state.steer_ends = options.spread_ends;
  if (options.spread_ends) spread_ends(&state);
  make_grids(bounds.low, bounds.high, &state);
  bool parted = false;
  if (options.part_lines) {
    const std::vector<search_edge> drawn = state.edges;
    const std::vector<layout_edge> laid = layout->edges;
    part_double_lines(&state);
    parted = !lines_as_before(drawn, laid, state);
  }
  layout->labels_clear = search_labels(&state, options.repair_budget);
  // Where the ends stayed apart, lines still running as one are parted where
  // the labels allow.
  if (layout->labels_clear && state.steer_ends) part_lines_left(&state);
  layout->ends_gathered = options.spread_ends && !state.steer_ends;
  judge_labels(&state);
  layout->bends.clear();
  for (std::size_t i = 0; i < layout->edges.size(); ++i) {
    const search_edge& drawn = state.edges[i];
    layout->bends.push_back({drawn.turn, drawn.source_shift, drawn.target_shift});
  }
  const whole_work work = {
      state.work,      state.budget_needed, state.rounds_passed_over, parted,
      pair_turn_taken, one_way_turn_taken,  state.repairs_needed,     state.places_recalled};
  bound_drawing(state);
  return work;
}

void spread_ends_after(const whole_options& options, std::size_t lines_judged,
                       picture_layout* layout) {
  search_state state;
  state.layout = layout;
  state.margins = options.margins;
  state.cell_cost = options.cell_cost;
  state.steer_ends = false;
  state.ends_kept = false;
  const std::int32_t n = layout->coset_size;
  for (std::int32_t v = 0; v < n; ++v) {
    state.node_centres.push_back(node_centre(*layout, v));
    state.node_radii.push_back(border_radius(*layout, v));
  }
  layout_bounds bounds = node_bounds(state);
  for (std::size_t i = 0; i < layout->edges.size(); ++i) {
    const layout_edge& edge = layout->edges[i];
    search_edge drawn;
    drawn.loop = edge.source == edge.target;
    drawn.turn = layout->bends[i].turn;
    drawn.first_turn = drawn.turn;
    drawn.source_shift = layout->bends[i].source_shift;
    drawn.target_shift = layout->bends[i].target_shift;
    drawn.line = sample_curve(edge.curve, curve_segments);
    include_point(&bounds, drawn.line.low);
    include_point(&bounds, drawn.line.high);
    state.edges.push_back(drawn);
  }
  for (std::size_t i = 0; i < layout->edges.size(); ++i) set_reach(&state, i);
  search_edge start;
  start.line =
      sample_curve({layout->start_from, layout->start_from, layout->start_to, layout->start_to}, 1);
  include_point(&bounds, start.line.low);
  include_point(&bounds, start.line.high);
  state.edges.push_back(start);
  index_ends(&state);
  make_grids(bounds.low, bounds.high, &state);
  for (std::size_t i = 0; i < state.edges.size(); ++i) grid_line(&state, i, false);
  state.candidates.assign(layout->edges.size(), {});
  state.near_misses.assign(layout->edges.size(), {});
  spread_ends_left(&state, lines_judged);
  judge_labels(&state);
  for (std::size_t i = 0; i < layout->edges.size(); ++i) {
    const search_edge& drawn = state.edges[i];
    layout->bends[i] = {drawn.turn, drawn.source_shift, drawn.target_shift};
  }
  bound_drawing(state);
}

whole_work lay_out_whole_unless_known(const residue_automaton& automaton,
                                      const whole_options& options, last_whole_layout* last,
                                      picture_layout* layout) {
  whole_options same = options;
  same.repair_budget = last->repair_budget;
  // A turn that no line took draws the same lines at either value, where both or neither style
  // has every line redrawn.
  if (restyled(same) == restyled(last->options)) {
    whole_options untaken = same;
    if (!last->work.pair_turn_taken) untaken.pair_turn = last->options.pair_turn;
    if (!last->work.one_way_turn_taken) untaken.one_way_turn = last->options.one_way_turn;
    if (restyled(untaken) == restyled(same)) same = untaken;
  }
  const long needed = last->work.budget_needed;
  if (last->known && last->unit == layout->unit && last->stretch == layout->stretch &&
      same == last->options &&
      (options.repair_budget == last->repair_budget ||
       (needed >= 0 && options.repair_budget >= needed))) {
    *layout = last->result;
    return last->work;
  }
  const whole_work work = lay_out_whole(automaton, options, layout);
  *last = {true, layout->unit, layout->stretch, options, options.repair_budget, work, *layout};
  return work;
}

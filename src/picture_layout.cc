#include "picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "cell_grid.h"
#include "edge_curves.h"
#include "geometry.h"
#include "label_metrics.h"
#include "label_search.h"
#include "node_circle.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Sizes in millimetres.
constexpr double node_radius_mm = 3.5;
constexpr double accepting_gap_mm = 0.6;
constexpr double node_gap_mm = 1.5;  // least free space between two circles
constexpr double preferred_unit = 0.78;
constexpr double max_width_mm = 120;   // the width aimed at
constexpr double text_width_mm = 122;  // an article's text width
constexpr double start_length_mm = 6;

// Places the nodes with `unit` mm per GasTeX unit (or more, where nodes
// would crowd) and the start arrow.
void place_nodes(double unit, picture_layout* layout) {
  const std::int32_t n = layout->coset_size;
  const double least_distance = layout->accepting_radius + layout->node_radius + node_gap_mm;
  layout->centres.clear();
  if (n <= grid_coset_size) {
    std::vector<node_point> grid(static_cast<std::size_t>(n));
    node_positions(0, n, n, grid.data());
    double closest = 1e9;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      for (std::size_t j = i + 1; j < grid.size(); ++j) {
        closest = std::min(closest, std::hypot(grid[i].x - grid[j].x, grid[i].y - grid[j].y));
      }
    }
    unit = std::max(unit, least_distance / closest);
    for (const node_point p : grid) layout->centres.push_back({unit * p.x, unit * p.y});
  } else {
    unit = std::max(unit, least_distance / (120 * std::sin(pi / n)));
    for (int level = 0; level < 3; ++level) {
      layout->turns[level].clear();
      const std::int64_t step = std::int64_t{1} << (11 * level);
      const std::int64_t size = std::min<std::int64_t>(2048, (n + step - 1) / step);
      for (std::int64_t j = 0; j < size; ++j) {
        double sine = 0;
        double cosine = 0;
        ::sincos(2 * pi * static_cast<double>(j * step) / n, &sine, &cosine);
        layout->turns[level].push_back({cosine, sine});
      }
    }
  }
  layout->unit = unit;
  layout->circle_radius = 60 * unit;
  layout->circle_centre = {70 * unit, 70 * unit};
  const layout_point q0 = node_centre(*layout, 0);
  const layout_point from = {cos150, sin150};
  layout->start_to = plus_times(q0, layout->accepting_radius, from);
  layout->start_from = plus_times(q0, layout->accepting_radius + start_length_mm, from);
}

// The smallest unit at which no two nodes crowd.
double least_unit(const picture_layout& layout) {
  picture_layout probe = layout;
  place_nodes(0, &probe);
  return probe.unit;
}

// A conservative box for pictures laid out row by row: the circle, widened
// by a loop and the widest label on every side, and a millimetre to spare.
void bound_by_circle(const residue_automaton& automaton, picture_layout* layout) {
  double widest_label = 0;
  for (const std::string& label : automaton.labels) {
    widest_label = std::max(widest_label, label_half_width(label));
  }
  const double reach = (layout->accepting_radius + 0.75 * loop_reach_mm) * cos20 + label_gap_mm +
                       2 * std::max(widest_label, label_half_height_mm) + 1;
  const layout_point centre = layout->circle_centre;
  const double radius = layout->circle_radius + reach;
  layout->lower_left = {centre.x - radius, centre.y - radius};
  layout->upper_right = {centre.x + radius, centre.y + radius};
}

// Lays out every edge of a small picture and searches its labels.
void lay_out_whole(const residue_automaton& automaton, picture_layout* layout) {
  const std::int32_t n = layout->coset_size;
  layout->edges.clear();
  transition_row row;
  layout_row edges;
  for (std::int32_t k = 0; k < n; ++k) {
    build_transition_row(automaton, k, &row);
    layout_transition_row(*layout, k, row, &edges);
    layout->edges.insert(layout->edges.end(), edges.edges, edges.edges + edges.count);
  }
  search_state state;
  state.layout = layout;
  for (std::int32_t v = 0; v < n; ++v) {
    state.node_centres.push_back(node_centre(*layout, v));
    state.node_radii.push_back(border_radius(*layout, v));
  }
  layout_point low = {infinity, infinity};
  layout_point high = {-infinity, -infinity};
  const auto include = [&](layout_point p, double rx, double ry) {
    low = {std::min(low.x, p.x - rx), std::min(low.y, p.y - ry)};
    high = {std::max(high.x, p.x + rx), std::max(high.y, p.y + ry)};
  };
  for (std::int32_t v = 0; v < n; ++v) {
    const double r = state.node_radii[static_cast<std::size_t>(v)];
    include(state.node_centres[static_cast<std::size_t>(v)], r, r);
  }
  for (const layout_edge& edge : layout->edges) {
    search_edge drawn;
    drawn.loop = edge.source == edge.target;
    drawn.reverse = !drawn.loop && leads_back(edge.source,
                                              times_base_mod(edge.target, layout->base, n,
                                                             layout->inverse_coset_size),
                                              n, layout->base);
    if (!drawn.loop && !drawn.reverse) {
      const layout_point source = state.node_centres[static_cast<std::size_t>(edge.source)];
      const layout_point chord =
          minus(state.node_centres[static_cast<std::size_t>(edge.target)], source);
      drawn.turn = 15 * one_way_side(cross(chord, minus(layout->circle_centre, source)),
                                     straight_band_radii * layout->circle_radius,
                                     chord.x * chord.x + chord.y * chord.y);
    } else if (drawn.reverse) {
      drawn.turn = 15;
    }
    drawn.first_turn = drawn.turn;
    drawn.line = sample_curve(edge.curve, curve_segments);
    include(drawn.line.low, 0, 0);
    include(drawn.line.high, 0, 0);
    state.edges.push_back(drawn);
  }
  for (std::size_t i = 0; i < layout->edges.size(); ++i) set_reach(&state, i);
  search_edge start;
  start.line =
      sample_curve({layout->start_from, layout->start_from, layout->start_to, layout->start_to}, 1);
  include(start.line.low, 0, 0);
  include(start.line.high, 0, 0);
  state.edges.push_back(start);
  state.frame_left = low.x;
  state.frame_right = high.x;
  // Room for turned curves and labels around the drawing.
  const double margin = 40;
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 3,
            &state.segments);
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 12, &state.nodes);
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 3, &state.stamps);
  for (std::int32_t v = 0; v < n; ++v) {
    const layout_point c = state.node_centres[static_cast<std::size_t>(v)];
    const double r = state.node_radii[static_cast<std::size_t>(v)];
    for_cells(
        state.nodes, {c.x - r, c.y - r}, {c.x + r, c.y + r},
        [&](std::vector<std::uint32_t>& cell) { cell.push_back(static_cast<std::uint32_t>(v)); });
  }
  layout->labels_clear = search_labels(&state);

  // The box around everything drawn.
  low = {infinity, infinity};
  high = {-infinity, -infinity};
  for (std::int32_t v = 0; v < n; ++v) {
    const double r = state.node_radii[static_cast<std::size_t>(v)];
    include(state.node_centres[static_cast<std::size_t>(v)], r, r);
  }
  for (const search_edge& drawn : state.edges) {
    include(drawn.line.low, 0, 0);
    include(drawn.line.high, 0, 0);
  }
  for (const layout_edge& edge : layout->edges) {
    // Samples may fall short of a curve's extremes.
    const layout_curve& c = edge.curve;
    for (const bool vertical : {false, true}) {
      double extremes[2];
      const int count = bezier_extremes(c, vertical, extremes);
      for (int e = 0; e < count; ++e) include(bezier_point(c, extremes[e]), 0, 0);
    }
    include(edge.label_box.centre, edge.label_box.half_width, edge.label_box.half_height);
  }
  layout->lower_left = low;
  layout->upper_right = high;
}

}  // namespace

picture_layout make_picture_layout(const run_parameters& params,
                                   const residue_automaton& automaton) {
  picture_layout layout;
  const std::int32_t n = params.coset_size;
  layout.coset_size = n;
  layout.base = params.base;
  layout.node_radius = node_radius_mm;
  layout.accepting_radius = node_radius_mm + accepting_gap_mm;
  layout.placed = true;
  layout.labels_clear = true;  // none to place
  if (n == 0) return layout;
  layout.inverse_coset_size = 1.0 / n;
  place_nodes(preferred_unit, &layout);
  if (std::int64_t{n} * automaton.width > max_searched_edges) {
    layout.placed = false;
    bound_by_circle(automaton, &layout);
    return layout;
  }
  // Shrink the unit until the picture fits the text width, as far as the
  // nodes allow. A smaller unit may cost the labels their places; the
  // result is the best of the tries: fitting, then readable, then smaller.
  const double smallest = least_unit(layout);
  picture_layout best;
  int best_rank = -1;
  for (int round = 0; round < 4; ++round) {
    lay_out_whole(automaton, &layout);
    const double width = layout.upper_right.x - layout.lower_left.x;
    const bool fits = width <= text_width_mm;
    const int rank = (fits ? 2 : 0) + (layout.labels_clear ? 1 : 0);
    if (rank >= best_rank) {
      best = layout;
      best_rank = rank;
    }
    if (rank == 3 || width <= max_width_mm || layout.unit <= smallest || round == 3) break;
    double low_x = infinity;
    double high_x = -infinity;
    for (std::int32_t v = 0; v < n; ++v) {
      low_x = std::min(low_x, node_centre(layout, v).x);
      high_x = std::max(high_x, node_centre(layout, v).x);
    }
    const double span_per_unit = (high_x - low_x) / layout.unit;
    if (span_per_unit <= 0) break;
    place_nodes(std::max(smallest, layout.unit - (width - max_width_mm + 0.5) / span_per_unit),
                &layout);
  }
  return best;
}

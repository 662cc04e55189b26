/*
 * Sizes the state circles, then turns a requested scale into positions that keep them apart.
 * unplaced_layout has to come first, because place_nodes derives its least spacing from the radii
 * and accepting states set there. place_nodes takes the requested unit as a lower bound and
 * records the one it used. The two measuring functions place nodes in a copy and read the result,
 * so the caller's layout stays as it was.
 */
#include "node_placement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "accepting_states.h"
#include "edge_curves.h"
#include "label_metrics.h"
#include "label_search.h"
#include "node_circle.h"

namespace {

// Sizes in millimetres.
constexpr double node_radius_mm = 3.5;
constexpr double accepting_gap_mm = 0.6;
constexpr double name_margin_mm = 0.8;  // between a state's name and its circle
constexpr double pi = 3.141592653589793;
constexpr double node_gap_mm = 1.5;  // least free space between two circles
constexpr double start_length_mm = 6;

}  // namespace

void place_nodes(double unit, picture_layout* layout) {
  const std::int32_t n = layout->coset_size;
  // Two accepting states may be neighbours once there are two.
  const double widest_pair = layout->accepting.size() > 1
                                 ? 2 * layout->accepting_radius
                                 : layout->accepting_radius + layout->node_radius;
  // Measured between centres: with radii 3.5 and 4.1 this is 9.1 mm, or 9.7 mm once two accepting
  // circles may meet.
  const double least_distance = widest_pair + node_gap_mm;
  layout->centres.clear();
  if (n <= grid_coset_size) {
    std::vector<node_point> grid(static_cast<std::size_t>(n));
    // node_positions takes at most 1024 states a call, so grid_coset_size must not exceed that.
    node_positions(0, n, n, grid.data());
    // Stretched sideways about the circle's centre (70, 70).
    const double stretch = layout->stretch;
    // Truncated coordinates make the gaps uneven, so all pairs are compared. A single state has no
    // pair, and this start value then leaves the bound near zero.
    double closest = 1e9;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      for (std::size_t j = i + 1; j < grid.size(); ++j) {
        closest = std::min(closest, std::hypot(stretch * (grid[i].x - grid[j].x),
                                               static_cast<double>(grid[i].y - grid[j].y)));
      }
    }
    unit = std::max(unit, least_distance / closest);
    for (const node_point p : grid) {
      layout->centres.push_back({unit * (70 + stretch * (p.x - 70)), unit * p.y});
    }
  } else {
    // Neighbours on a circle of radius 60 * unit are 120 * unit * sin(pi / n) apart.
    unit = std::max(unit, least_distance / (120 * std::sin(pi / n)));
    // The levels step by 1, 2^11 and 2^22 states, so a state's angle is the sum of one entry from
    // each. For n = 5000 they hold 2048, 3 and 1 turns, and state 4999 is 2 * 2048 + 903.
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
  const double border = border_radius(*layout, 0);
  layout->start_to = plus_times(q0, border, from);
  layout->start_from = plus_times(q0, border + start_length_mm, from);
}

picture_layout unplaced_layout(const run_parameters& params, const residue_automaton& automaton) {
  picture_layout layout;
  layout.coset_size = params.coset_size;
  layout.base = params.base;
  layout.given = automaton.rows;
  layout.node_radius = node_radius_mm;
  // Named states (the minimal automaton's classes) grow, all alike, to
  // hold the longest name with the room a number has in its circle.
  if (automaton.rows) {
    for (const std::string& name : automaton.rows->names) {
      // The corners of the name must fit, so half its diagonal counts: half sizes 4 and 3 give 5 +
      // 0.8 = 5.8 mm.
      const double half_width = 0.5 * text_width(readable_byte_widths_mm, name);
      layout.node_radius =
          std::max(layout.node_radius, std::hypot(half_width, 0.5 * label_em_mm) + name_margin_mm);
    }
  }
  layout.accepting_radius = layout.node_radius + accepting_gap_mm;
  layout.arrow_length = arrow_length_mm;
  layout.label_font_size = label_font_size_pt;
  layout.node_font_size = node_font_size_pt;
  // Laid out at 8 pt, drawn magnified: the reader's rules judge the tries drawn.
  layout.magnification = params.font_size_pt > 0 ? params.font_size_pt / label_font_size_pt : 1;
  layout.accepting = params.accepting;
  layout.zero_alone = only_zero_accepts(params.accepting);
  layout.placed = true;
  layout.labels_clear = true;  // none to place
  return layout;
}

double least_unit(const picture_layout& layout) {
  picture_layout probe = layout;
  // Asking for 0 leaves just the crowding bound.
  place_nodes(0, &probe);
  return probe.unit;
}

double neighbours_chord(const picture_layout& layout) {
  picture_layout probe = layout;
  place_nodes(1, &probe);
  return std::hypot(node_centre(probe, 1).x - node_centre(probe, 0).x,
                    node_centre(probe, 1).y - node_centre(probe, 0).y);
}

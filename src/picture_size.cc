#include "picture_size.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "edge_curves.h"
#include "label_metrics.h"
#include "node_placement.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

// Includes the curve's ends and extremes in *bounds.
void include_curve(const layout_curve& c, layout_bounds* bounds) {
  include_point(bounds, c.from);
  include_point(bounds, c.to);
  for (const bool vertical : {false, true}) {
    double extremes[2];
    const int count = bezier_extremes(c, vertical, extremes);
    for (int e = 0; e < count; ++e) include_point(bounds, bezier_point(c, extremes[e]));
  }
}

// The size of the picture as its rows draw it, before any search: within
// a few millimetres of the searched one, and cheap, to choose a unit by.
// Labels wider than wrap_mm (if nonzero) count with their wrapped size.
layout_point row_box_size(const residue_automaton& automaton, const picture_layout& layout,
                          double wrap_mm) {
  layout_bounds bounds;
  for (std::int32_t v = 0; v < layout.coset_size; ++v) {
    const double r = border_radius(layout, v);
    include_box(&bounds, node_centre(layout, v), r, r);
  }
  include_point(&bounds, layout.start_from);
  transition_row row;
  layout_row edges;
  for (std::int32_t k = 0; k < layout.coset_size; ++k) {
    build_transition_row(automaton, k, &row);
    layout_transition_row(layout, k, row, &edges);
    for (std::int32_t i = 0; i < edges.count; ++i) {
      const layout_edge& edge = edges.edges[i];
      include_curve(edge.curve, &bounds);
      layout_box box = edge.label_box;
      if (wrap_mm > 0 && 2 * (box.half_width - label_clearance_mm) > wrap_mm) {
        std::vector<std::uint32_t> breaks;
        double widest = 0;
        const std::int32_t lines = wrap_label(edge.label, wrap_mm, &breaks, &widest);
        // The box keeps its side of the curve: it shrinks toward the curve
        // across and grows away from it.
        const double half_width = 0.5 * widest + label_clearance_mm;
        const double half_height = label_half_height(lines);
        box.centre.y +=
            (box.centre.y > edge.curve.from.y ? 1 : -1) * (half_height - box.half_height);
        box.half_width = half_width;
        box.half_height = half_height;
      }
      include_box(&bounds, box.centre, box.half_width, box.half_height);
    }
  }
  return minus(bounds.high, bounds.low);
}

// The spans of the node centres, per unit.
layout_point node_span_per_unit(const picture_layout& layout) {
  layout_bounds bounds;
  for (std::int32_t v = 0; v < layout.coset_size; ++v)
    include_point(&bounds, node_centre(layout, v));
  const layout_point span = minus(bounds.high, bounds.low);
  return {span.x / layout.unit, span.y / layout.unit};
}

// The unit that makes a picture of this size at layout.unit `width` by
// `height` (either may be infinite): the nodes' spans scale with the unit,
// the rest (nodes, loops, labels) keeps its size.
double unit_for(const picture_layout& layout, layout_point size, double width, double height) {
  const layout_point span = node_span_per_unit(layout);
  double unit = infinity;
  if (span.x > 1e-9 && width < infinity) {
    unit = std::min(unit, layout.unit - (size.x - width) / span.x);
  }
  if (span.y > 1e-9 && height < infinity) {
    unit = std::min(unit, layout.unit - (size.y - height) / span.y);
  }
  return unit;
}

namespace {

// A conservative box for pictures laid out row by row: the circle, widened
// by a loop and the widest label on every side, and a millimetre to spare.
void bound_by_circle(const residue_automaton& automaton, picture_layout* layout) {
  double widest_label = 0;
  for (const std::string& label : automaton.labels) {
    widest_label = std::max(widest_label, label_half_width(label));
  }
  const double reach = (layout->accepting_radius + 0.75 * layout->loop_reach) * cos20 +
                       label_gap_mm + 2 * std::max(widest_label, label_half_height_mm) + 1;
  const layout_point centre = layout->circle_centre;
  const double radius = layout->circle_radius + reach;
  layout->lower_left = {centre.x - radius, centre.y - radius};
  layout->upper_right = {centre.x + radius, centre.y + radius};
}

}  // namespace

void fit_rows(const residue_automaton& automaton, double width, double height, double smallest,
              double most, picture_layout* layout) {
  layout->placed = false;
  bound_by_circle(automaton, layout);
  if (width < infinity || height < infinity) {
    // The box is the circle widened on every side by a fixed reach.
    const layout_point size = {layout->upper_right.x - layout->lower_left.x,
                               layout->upper_right.y - layout->lower_left.y};
    const double fitting = std::min(
        {most, layout->unit - (size.x - width) / 120, layout->unit - (size.y - height) / 120});
    place_nodes(std::max(smallest, fitting), layout);
    bound_by_circle(automaton, layout);
  }
}

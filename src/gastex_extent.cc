/*
 * Grows one box over everything GasTeX will draw, without drawing it. gastex_extent starts the box
 * at state 0's arrow, then walks the states in batches and the transition rows in turn, handing
 * each label to add_loop or add_edge, which widen the same extent_builder. The box can only grow,
 * so the order of these steps does not change the result.
 */
#include "gastex_extent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "label_metrics.h"
#include "node_circle.h"

namespace {

// The most states whose coordinates are computed at a time.
constexpr std::int32_t node_batch_size = 256;

// Starts inside out, so that the first add sets all four sides; before it, the box holds no usable
// bounds.
struct extent_builder {
  picture_extent box{1e300, 1e300, -1e300, -1e300};
  void add(double x0, double y0, double x1, double y1) {
    box.left = std::min(box.left, x0);
    box.bottom = std::min(box.bottom, y0);
    box.right = std::max(box.right, x1);
    box.top = std::max(box.top, y1);
  }
};

// GasTeX's defaults: nodes of diameter 8 with a 0.14 line, the start
// arrow 5 long from the left, loops of diameter 8 above their state, edges
// bulging 4 to the left of their direction, labels 1 off the curve.
constexpr double node_reach = 4.07;
// node_reach and the arrow's length of 5 make 9.07, rounded up.
constexpr double start_arrow_reach = 9.1;
// Measured from the state's centre: the node's radius of 4, then the loop's diameter of 8.
constexpr double loop_height = 4 + 8;
constexpr double label_gap = 1;
constexpr double curve_depth = 4;

// Across, only the label's width is added: the loop reaches 4 either side, within the node_reach
// that the state's own box has.
void add_loop(extent_builder* extent, node_point node, std::string_view label) {
  const double half_width = gastex_label_width(label) / 2;
  extent->add(node.x - half_width, node.y, node.x + half_width,
              node.y + loop_height + label_gap + gastex_label_height(label));
}

// from and to must differ, as the code divides by their distance; the caller sends loops to
// add_loop. An edge from (0,0) to (10,0) has the normal (0,1) and its apex at (5,4).
void add_edge(extent_builder* extent, node_point from, node_point to, std::string_view label) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  const double normal_x = -dy / length;
  const double normal_y = dx / length;
  const double apex_x = (from.x + to.x) / 2.0 + curve_depth * normal_x;
  const double apex_y = (from.y + to.y) / 2.0 + curve_depth * normal_y;
  extent->add(apex_x, apex_y, apex_x, apex_y);
  const double width = gastex_label_width(label);
  const double height = gastex_label_height(label);
  // Half the label's reach along the normal is added to the gap, so that the box clears the
  // curve's apex whatever the edge's slope. On a level edge, a label 2 high has its centre 1 + 1 =
  // 2 beyond the apex.
  const double offset =
      label_gap + std::fabs(normal_x) * width / 2 + std::fabs(normal_y) * height / 2;
  const double centre_x = apex_x + offset * normal_x;
  const double centre_y = apex_y + offset * normal_y;
  extent->add(centre_x - width / 2, centre_y - height / 2, centre_x + width / 2,
              centre_y + height / 2);
}

}  // namespace

picture_extent gastex_extent(const residue_automaton& automaton) {
  // Without states there is no state 0 to start the box from.
  if (automaton.coset_size == 0) return {70, 70, 70, 70};
  const given_rows* names = automaton.rows.get();
  const std::int32_t n = automaton.coset_size;
  extent_builder extent;
  node_point point = node_position(0, n);
  extent.add(point.x - start_arrow_reach, point.y, point.x, point.y);
  for_each_state_batch(n, node_batch_size, [&](std::int32_t first, std::int32_t count) {
    // Sized by the constant passed as the batch size; the two must stay the same.
    node_point points[node_batch_size];
    node_positions(first, count, n, points);
    for (std::int32_t j = 0; j < count; ++j) {
      double reach_x = node_reach;
      if (names != nullptr) {
        const std::string_view name =
            names->names[static_cast<std::size_t>(first) + static_cast<std::size_t>(j)];
        // Half the name, 1 of padding and half the line's width: a name 10 wide reaches 6.07,
        // while one of 6 or less leaves the plain 4.07.
        reach_x = std::max(reach_x, gastex_label_width(name) / 2 + 1 + node_reach - 4);
      }
      extent.add(points[j].x - reach_x, points[j].y - node_reach, points[j].x + reach_x,
                 points[j].y + node_reach);
    }
    return true;
  });
  for_each_transition_row(automaton, [&](std::int32_t k, const transition_row& row) {
    const node_point from = node_position(k, n);
    for (std::int32_t i = 0; i < row.count; ++i) {
      const transition_label& entry = row.labels[i];
      if (entry.target == k) {
        add_loop(&extent, from, entry.label);
      } else {
        add_edge(&extent, from, node_position(entry.target, n), entry.label);
      }
    }
    return true;
  });
  return extent.box;
}

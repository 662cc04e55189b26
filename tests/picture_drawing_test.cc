#include "picture_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "test_support.h"

namespace {

TEST(PictureDrawing, ModeFollowsTheSizeAndTheFormat) {
  struct mode_case {
    int n;
    int b;
    format_routing routing;
    drawing_mode mode;
  };
  const mode_case cases[] = {
      {0, 2, format_routing::by_route, drawing_mode::searched},
      {128, 2, format_routing::by_route, drawing_mode::searched},  // 256 edges
      {129, 2, format_routing::by_route, drawing_mode::rows},
      {10000, 2, format_routing::by_route, drawing_mode::rows},  // 20000 edges
      {10001, 2, format_routing::by_route, drawing_mode::routed},
      {10001, 2, format_routing::by_itself, drawing_mode::routed},
      {10001, 2, format_routing::none, drawing_mode::rows},
      {200, 200, format_routing::by_route, drawing_mode::routed},  // 40000 edges
  };
  for (const mode_case& c : cases) {
    EXPECT_EQ(choose_drawing_mode(parameters(c.n, c.b), c.routing), c.mode) << c.n << " " << c.b;
  }
}

// A searched drawing hands out its edges row by row, each row holding its
// source's edges in target order.
TEST(PictureDrawing, SearchedRowsHoldEveryEdgeOnce) {
  const picture_drawing drawing =
      make_picture_drawing(parameters(7, 3), drawing_mode::searched, format_routing::by_route);
  ASSERT_EQ(drawing.frame.mode, drawing_mode::searched);
  const auto buffer = std::make_unique<drawing_row_buffer>();
  std::size_t seen = 0;
  std::int32_t next_source = 0;
  for_each_row(drawing, buffer.get(), [&](const drawing_row& row) {
    EXPECT_EQ(row.source, next_source++);
    for (std::int32_t i = 0; i < row.count; ++i) {
      EXPECT_EQ(row.edges[i].source, row.source);
      if (i > 0) {
        EXPECT_LT(row.edges[i - 1].target, row.edges[i].target);
      }
      ++seen;
    }
    return true;
  });
  EXPECT_EQ(next_source, 7);
  EXPECT_EQ(seen, drawing.edges.size());
}

// The routes of the largest pictures say what the rows' curves do: a loop
// where the curve returns to its source, a bend to the side its first
// control point lies on, straight where that point lies on the chord.
TEST(PictureDrawing, RoutesBendAsTheCurves) {
  for (const auto& [n, b] : {std::pair{300, 3}, std::pair{201, 7}, std::pair{150, 2}}) {
    const run_parameters params = parameters(n, b);
    const picture_drawing curves =
        make_picture_drawing(params, drawing_mode::rows, format_routing::by_route);
    const picture_drawing routes =
        make_picture_drawing(params, drawing_mode::routed, format_routing::by_route);
    ASSERT_EQ(curves.frame.mode, drawing_mode::rows);
    ASSERT_EQ(routes.frame.mode, drawing_mode::routed);
    const auto curve_buffer = std::make_unique<drawing_row_buffer>();
    const auto route_buffer = std::make_unique<drawing_row_buffer>();
    int checked = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      const drawing_row drawn = make_drawing_row(curves, k, curve_buffer.get());
      const drawing_row routed = make_drawing_row(routes, k, route_buffer.get());
      ASSERT_EQ(drawn.count, routed.count);
      ASSERT_EQ(routed.edges, nullptr);
      for (std::int32_t i = 0; i < drawn.count; ++i) {
        const drawing_edge& edge = drawn.edges[i];
        ASSERT_EQ(edge.target, routed.transitions[i].target);
        ASSERT_EQ(edge.label, routed.transitions[i].label);
        const edge_route route = routed.routes[i];
        if (edge.target == k) {
          EXPECT_EQ(route, edge_route::loop);
          // The loop points along its state's direction from the centre.
          const double degrees = 90.0 + 360.0 * k / n;
          EXPECT_NEAR(routed.loop_direction, degrees > 180 ? degrees - 360 : degrees, 1e-9);
          continue;
        }
        const layout_curve& c = edge.curve;
        const double side = (c.to.x - c.from.x) * (c.control1.y - c.from.y) -
                            (c.to.y - c.from.y) * (c.control1.x - c.from.x);
        const double chord = std::hypot(c.to.x - c.from.x, c.to.y - c.from.y);
        const edge_route bend = std::fabs(side) < 1e-9 * chord * chord ? edge_route::straight
                                : side > 0                             ? edge_route::left
                                                                       : edge_route::right;
        EXPECT_EQ(route, bend) << n << " " << b << ": " << k << " -> " << edge.target;
        ++checked;
      }
    }
    EXPECT_GT(checked, n);
  }
}

}  // namespace

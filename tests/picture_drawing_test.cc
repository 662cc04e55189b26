/*
 * Builds drawings with make_picture_drawing in the modes searched, rows and routed and reads them
 * back to see that the modes agree with each other. Rows come out through a drawing_row_buffer
 * owned by the caller, either in turn with for_each_row or one state at a time with
 * make_drawing_row. A row carries its edges as curves in row.edges, or, where that pointer is
 * null, as transitions with a route for each at the same index. Most expected values come from a
 * second drawing or a second way of reckoning, not from written-out coordinates.
 */
#include "picture_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edge_curves.h"
#include "residue_automaton.h"
#include "routed_edges.h"
#include "test_support.h"

namespace {

// The cases stand on both sides of two limits on the number of edges. 128 states at base 2 make
// 256 edges and are searched, 129 make 258 and go by rows; 10000 make 20000 and still go by rows,
// 10001 make 20002 and are routed. A format with no routing keeps rows at that last size.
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
  // Compared and then raised in each row, so a skipped, repeated or misplaced source fails at
  // once; the final value 7 shows that no row is missing at the end.
  std::int32_t next_source = 0;
  for_each_row(drawing, buffer.get(), [&](const drawing_row& row) {
    EXPECT_EQ(row.source, next_source++);
    for (std::int32_t i = 0; i < row.count; ++i) {
      EXPECT_EQ(row.edges[i].source, row.source);
      // The comparison is strict, so it also rules out two edges with the same target in one row:
      // symbols that lead to the same state must share one edge.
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

// One buffer asked for rows in any order, or for two drawings in turn,
// hands out each state's own row: a row is moved on from the one before
// only where the buffer holds the state before, of the same automaton.
TEST(PictureDrawing, ABufferAskedOutOfOrderGivesEachStatesRow) {
  const picture_drawing rows =
      make_picture_drawing(parameters(150, 3), drawing_mode::rows, format_routing::by_route);
  // At 750 edges choose_drawing_mode would give rows, but the mode is passed in directly, so a
  // small picture can serve as the routed one.
  const picture_drawing routed =
      make_picture_drawing(parameters(150, 5), drawing_mode::routed, format_routing::by_route);
  ASSERT_EQ(rows.frame.mode, drawing_mode::rows);
  ASSERT_EQ(routed.frame.mode, drawing_mode::routed);
  using row_text = std::vector<std::pair<std::int32_t, std::string>>;
  // Reduces a row to its targets and label texts, copied out so that the result no longer depends
  // on the buffer, which the next call fills again. Routed rows leave edges null, so their targets
  // and labels are read from the transitions instead.
  const auto row_of = [](const picture_drawing& drawing, std::int32_t k,
                         drawing_row_buffer* buffer) {
    const drawing_row row = make_drawing_row(drawing, k, buffer);
    row_text text;
    for (std::int32_t i = 0; i < row.count; ++i) {
      text.emplace_back(
          row.edges != nullptr ? row.edges[i].target : row.transitions[i].target,
          std::string(row.edges != nullptr ? row.edges[i].label : row.transitions[i].label));
    }
    return text;
  };
  // Each state's row from a buffer of its own.
  const auto fresh = [&row_of](const picture_drawing& drawing, std::int32_t k) {
    const auto buffer = std::make_unique<drawing_row_buffer>();
    return row_of(drawing, k, buffer.get());
  };
  const auto shared = std::make_unique<drawing_row_buffer>();
  // The first order mixes single steps with jumps, the second runs backwards, the third asks for a
  // state twice and goes back by one. In the drawing at base 3 the targets start again from 0 at
  // states 50 and 100: state 49 leads to 147, 148 and 149, and state 50, with 3 * 50 = 150, to 0,
  // 1 and 2.
  const std::vector<std::int32_t> orders[] = {{0, 1, 2, 3, 49, 50, 51, 99, 100, 101, 149},
                                              {149, 148, 100, 99, 51, 50, 1, 0},
                                              {7, 7, 8, 50, 52, 51, 53}};
  // The same buffer goes through both passes and all orders without being reset, so each order
  // also starts from whatever the one before left behind.
  for (const bool in_turn : {false, true}) {
    for (const std::vector<std::int32_t>& order : orders) {
      for (const std::int32_t k : order) {
        EXPECT_EQ(row_of(rows, k, shared.get()), fresh(rows, k)) << k;
        // In turn: the other drawing's row k + 1 after this one's row k.
        if (!in_turn) continue;
        // Row k + 1 is the one a buffer holding row k could move on to, so a buffer that
        // remembered the state but not the automaton would give a wrong row here. After state 149
        // the next is 0, which keeps the index below 150.
        const std::int32_t after = k + 1 < 150 ? k + 1 : 0;
        EXPECT_EQ(row_of(routed, after, shared.get()), fresh(routed, after)) << k;
      }
    }
  }
}

// The routes of the largest pictures say what the rows' curves do: a loop
// where the curve returns to its source, a bend to the side its first
// control point lies on, straight where that point lies on the chord.
TEST(PictureDrawing, RoutesBendAsTheCurves) {
  // With 300 and 150 states some pairs stand exactly opposite each other; with 201, an odd number,
  // none do.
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
      // Guards the reads below: a routed row has no curves, and its target, label and route i are
      // taken from the transitions and routes.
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
          // The angle runs from 90 to just under 450 degrees, so taking off 360 once is enough to
          // bring it into (-180, 180]. State 100 of 300 stands at 90 + 120 = 210 degrees, which
          // becomes -150.
          EXPECT_NEAR(routed.loop_direction, degrees > 180 ? degrees - 360 : degrees, 1e-9);
          continue;
        }
        const layout_curve& c = edge.curve;
        // Cross product of the chord with the way to the first control point: positive when that
        // point lies left of the chord as seen from the source, negative when it lies right.
        const double side = (c.to.x - c.from.x) * (c.control1.y - c.from.y) -
                            (c.to.y - c.from.y) * (c.control1.x - c.from.x);
        const double chord = std::hypot(c.to.x - c.from.x, c.to.y - c.from.y);
        // The cross product is the chord's length times the control point's distance from it, so
        // it grows with the square of the picture's size. Scaling the tolerance by chord * chord
        // keeps the verdict the same for small and large circles.
        const edge_route bend = std::fabs(side) < 1e-9 * chord * chord ? edge_route::straight
                                : side > 0                             ? edge_route::left
                                                                       : edge_route::right;
        EXPECT_EQ(route, bend) << n << " " << b << ": " << k << " -> " << edge.target;
        ++checked;
      }
    }
    // Loops are not counted, so this shows that the comparison of bends ran on more edges than
    // there are states and did not pass for want of edges.
    EXPECT_GT(checked, n);
  }
}

// The one-way side's bounds in whole states ahead give the side the rule
// gives from ahead / n in doubles: for every distance of the smaller
// circles, and around both bounds of the larger ones.
TEST(PictureDrawing, OneWayBoundsKeepTheBand) {
  // The rule in plain doubles: ahead / n is the part of a full turn from source to target, and its
  // distance from half a turn picks the side. With n = 4 and ahead = 2 the offset is 0 and the
  // edge is straight; a target well short of half a turn goes left, one well past it right.
  const auto side_by_doubles = [](std::int64_t ahead, std::int32_t n) {
    const double half_offset = static_cast<double>(ahead) * (1.0 / n) - 0.5;
    return half_offset < -straight_band_turns  ? edge_route::left
           : half_offset > straight_band_turns ? edge_route::right
                                               : edge_route::straight;
  };
  // Every distance of every circle up to 2000 states is compared, 1999000 in all, so rounding at
  // either bound cannot hide between samples.
  for (std::int32_t n = 2; n <= 2000; ++n) {
    const one_way_bounds bounds = one_way_bounds_of(make_residue_automaton(parameters(n, 2)));
    for (std::int64_t ahead = 1; ahead < n; ++ahead) {
      ASSERT_EQ(one_way_route(ahead, bounds), side_by_doubles(ahead, n)) << n << " " << ahead;
    }
  }
  // These circles are too large to walk through, so only three distances on each side of both
  // bounds are tried, where the two reckonings could part. The last n is the largest 32-bit signed
  // value; ahead is 64 bits wide, so the sums do not overflow.
  for (const std::int32_t n : {2000000, 1000003, 99999989, 2147483647}) {
    const one_way_bounds bounds = one_way_bounds_of(make_residue_automaton(parameters(n, 2)));
    EXPECT_LT(bounds.left_below, n / 2);
    EXPECT_GT(bounds.right_above, n / 2);
    for (const std::int64_t bound : {bounds.left_below, bounds.right_above}) {
      for (std::int64_t ahead = bound - 3; ahead <= bound + 3; ++ahead) {
        ASSERT_EQ(one_way_route(ahead, bounds), side_by_doubles(ahead, n)) << n << " " << ahead;
      }
    }
  }
}

}  // namespace

namespace {

void ExpectNear(layout_point a, layout_point b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

// A larger text draws the 8 pt picture magnified, whole: the picture of a
// box asked at 11 pt is that of a box smaller by 11/8 at 8 pt, every
// length times 11/8, searched or row by row.
TEST(PictureDrawing, FontSizeMagnifiesTheWholePicture) {
  struct font_case {
    int n;
    int b;
    double height_mm;
    double points;
  };
  // The factors are 11/8 = 1.375, 6.5/8 = 0.8125, which shrinks the picture, and 24/8 = 3. The
  // case of 150 states has 300 edges and goes by rows, the others are searched.
  for (const font_case& c : {font_case{7, 2, 60, 11}, font_case{5, 3, 0, 6.5},
                             font_case{150, 2, 0, 24}, font_case{1, 2, 0, 11}}) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.b) + " at " +
                 std::to_string(c.points));
    const double m = c.points / 8;
    run_parameters large = parameters(c.n, c.b);
    large.height_mm = c.height_mm;
    large.font_size_pt = c.points;
    run_parameters small = parameters(c.n, c.b);
    // Dividing the height first makes the magnified model come out at the height asked: 60 mm at
    // 11 pt is compared with 60 / 1.375, about 43.6 mm, at 8 pt. A height of 0 stays 0.
    small.height_mm = c.height_mm / m;
    const drawing_mode mode = choose_drawing_mode(large, format_routing::by_route);
    const auto drawn = std::make_unique<picture_drawing>(
        make_picture_drawing(large, mode, format_routing::by_route));
    const auto model = std::make_unique<picture_drawing>(
        make_picture_drawing(small, mode, format_routing::by_route));
    const drawing_frame& f = drawn->frame;
    const drawing_frame& g = model->frame;
    EXPECT_EQ(f.mode, g.mode);
    EXPECT_DOUBLE_EQ(f.label_font_size, c.points);
    EXPECT_DOUBLE_EQ(f.node_font_size, c.points);
    EXPECT_DOUBLE_EQ(f.line_scale, m);
    EXPECT_DOUBLE_EQ(g.line_scale, 1);
    EXPECT_NEAR(f.node_radius, m * g.node_radius, 1e-12);
    EXPECT_NEAR(f.accepting_radius, m * g.accepting_radius, 1e-12);
    EXPECT_NEAR(f.arrow_length, m * g.arrow_length, 1e-12);
    ExpectNear(f.lower_left, times(m, g.lower_left), "lower left");
    ExpectNear(f.upper_right, times(m, g.upper_right), "upper right");
    ExpectNear(f.start_from, times(m, g.start_from), "start arrow");
    std::vector<layout_point> centres;
    std::vector<layout_point> model_centres;
    for_each_node_batch(*drawn, [&](std::int32_t, std::int32_t count, const layout_point* at,
                                    const drawing_node_mark*) {
      // Batches are appended in the order they arrive, so that index k in the comparison below
      // stands for state k.
      centres.insert(centres.end(), at, at + count);
      return true;
    });
    for_each_node_batch(*model, [&](std::int32_t, std::int32_t count, const layout_point* at,
                                    const drawing_node_mark*) {
      model_centres.insert(model_centres.end(), at, at + count);
      return true;
    });
    ASSERT_EQ(centres.size(), model_centres.size());
    for (std::size_t k = 0; k < centres.size(); ++k) {
      ExpectNear(centres[k], times(m, model_centres[k]), "state " + std::to_string(k));
    }
    std::vector<drawing_edge> edges;
    std::vector<drawing_edge> model_edges;
    auto buffer = std::make_unique<drawing_row_buffer>();
    for_each_row(*drawn, buffer.get(), [&](const drawing_row& row) {
      // Copies the edges out before the next row takes over the buffer. This needs rows that carry
      // curves, which holds because no case here is large enough to be routed.
      edges.insert(edges.end(), row.edges, row.edges + row.count);
      return true;
    });
    for_each_row(*model, buffer.get(), [&](const drawing_row& row) {
      model_edges.insert(model_edges.end(), row.edges, row.edges + row.count);
      return true;
    });
    // The loop below indexes both lists with one counter, so unequal sizes must end the test here.
    ASSERT_EQ(edges.size(), model_edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const drawing_edge& e = edges[i];
      const drawing_edge& o = model_edges[i];
      ExpectNear(e.curve.from, times(m, o.curve.from), "edge from");
      ExpectNear(e.curve.control1, times(m, o.curve.control1), "edge control");
      ExpectNear(e.curve.to, times(m, o.curve.to), "edge to");
      ExpectNear(e.label_box.centre, times(m, o.label_box.centre), "label");
      EXPECT_NEAR(e.label_box.half_width, m * o.label_box.half_width, 1e-9);
      EXPECT_NEAR(e.label_box.half_height, m * o.label_box.half_height, 1e-9);
    }
  }
}

}  // namespace

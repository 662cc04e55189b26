#include "geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "label_search.h"

namespace {

// A curve with a bulge: x has an extreme inside, y rises and falls.
constexpr layout_curve arch = {{0, 0}, {-3, 6}, {9, 6}, {6, 0}};

double distance(layout_point a, layout_point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The curve's point from its Bernstein form, term by term.
layout_point bernstein(const layout_curve& c, double t) {
  const double s = 1 - t;
  const double w[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
  const layout_point p[4] = {c.from, c.control1, c.control2, c.to};
  layout_point sum;
  for (int i = 0; i < 4; ++i) sum = plus_times(sum, w[i], p[i]);
  return sum;
}

TEST(GeometryTest, BezierPointsEndsAndTangents) {
  EXPECT_EQ(bezier_point(arch, 0).x, 0);
  EXPECT_EQ(bezier_point(arch, 1).x, 6);
  for (const double t : {0.1, 0.25, 0.5, 0.8}) {
    EXPECT_LT(distance(bezier_point(arch, t), bernstein(arch, t)), 1e-12) << t;
    // The tangent is the unit direction of a small step along the curve.
    const double h = 1e-6;
    const layout_point step = minus(bezier_point(arch, t + h), bezier_point(arch, t - h));
    const layout_point tangent = bezier_tangent(arch, t);
    EXPECT_NEAR(std::hypot(tangent.x, tangent.y), 1, 1e-12);
    EXPECT_LT(distance(tangent, times(1 / std::hypot(step.x, step.y), step)), 1e-6) << t;
  }
}

// The part before t runs along the curve's first part, and ends where the
// curve is at t.
TEST(GeometryTest, PartBeforeFollowsTheCurve) {
  for (const double t : {0.2, 0.5, 0.9}) {
    const layout_curve part = bezier_before(arch, t);
    for (const double u : {0.0, 0.3, 0.7, 1.0}) {
      EXPECT_LT(distance(bezier_point(part, u), bezier_point(arch, u * t)), 1e-12) << t << " " << u;
    }
  }
}

// Extremes are where the sampled coordinate peaks; a monotone coordinate
// has none, nor has a straight line.
TEST(GeometryTest, ExtremesLieAtThePeaks) {
  double t[2];
  ASSERT_EQ(bezier_extremes(arch, true, t), 1);
  EXPECT_NEAR(t[0], 0.5, 1e-12);  // the arch is symmetric in y
  const int count = bezier_extremes(arch, false, t);
  ASSERT_EQ(count, 2);
  for (int i = 0; i < count; ++i) {
    const double x = bezier_point(arch, t[i]).x;
    // Nearby samples do not go beyond the extreme.
    const bool high = bezier_point(arch, t[i] + 0.01).x < x;
    EXPECT_EQ(bezier_point(arch, t[i] - 0.01).x < x, high);
  }
  const layout_curve straight = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_EQ(bezier_extremes(straight, false, t), 0);
  EXPECT_EQ(bezier_extremes(straight, true, t), 0);
}

// Distances from points, segments and bounds to one box, checked against
// a dense sampling of the segment.
TEST(GeometryTest, DistancesToABox) {
  const layout_box box = {{0, 0}, 2, 1};
  EXPECT_EQ(point_box_distance2({1, 0.5}, box), 0);
  EXPECT_DOUBLE_EQ(point_box_distance2({5, 5}, box), 9 + 16);
  EXPECT_DOUBLE_EQ(point_segment_distance2({0, 3}, {-5, 0}, {5, 0}), 9);
  EXPECT_DOUBLE_EQ(point_segment_distance2({8, 4}, {-5, 0}, {5, 0}), 9 + 16);
  struct segment_case {
    layout_point a;
    layout_point b;
  };
  const std::vector<segment_case> segments = {
      {{-5, 3}, {5, 3}},  {{3, -4}, {6, 4}},  {{-3, 2.5}, {2.5, -4}},
      {{4, 4}, {4, 4}},   {{-1, 0}, {1, 0}},  {{-6, -6}, {6, 6}},
      {{2.5, 0}, {9, 1}}, {{0, 5}, {3, 1.5}}, {{-4, -1}, {-4, 1}},
  };
  for (const segment_case& s : segments) {
    double sampled = 1e9;
    for (int i = 0; i <= 20000; ++i) {
      sampled = std::min(sampled, point_box_distance2(lerp(s.a, s.b, i / 20000.0), box));
    }
    EXPECT_NEAR(std::sqrt(segment_box_distance2(s.a, s.b, box)), std::sqrt(sampled), 1e-3)
        << s.a.x << "," << s.a.y << " " << s.b.x << "," << s.b.y;
    EXPECT_EQ(segment_meets_box(s.a, s.b, box), sampled == 0);
    // The bounds' gap never exceeds the distance of what they hold.
    const layout_point low = {std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y)};
    const layout_point high = {std::max(s.a.x, s.b.x), std::max(s.a.y, s.b.y)};
    EXPECT_LE(bounds_box_gap2(low, high, box), segment_box_distance2(s.a, s.b, box) + 1e-12);
    EXPECT_TRUE(segment_near_box(s.a, s.b, box, std::sqrt(sampled) + 1e-9));
  }
}

TEST(GeometryTest, CrossingsAndBoxGaps) {
  EXPECT_TRUE(segments_cross({0, 0}, {2, 2}, {0, 2}, {2, 0}));
  EXPECT_FALSE(segments_cross({0, 0}, {1, 1}, {2, 0}, {3, 1}));
  EXPECT_FALSE(segments_cross({0, 0}, {1, 0}, {0, 1}, {1, 1}));   // parallel
  EXPECT_FALSE(segments_cross({0, 0}, {4, 0}, {5, -1}, {5, 1}));  // beyond the end
  const layout_box a = {{0, 0}, 1, 1};
  EXPECT_DOUBLE_EQ(box_gap(a, {{3, 0}, 1, 1}), 1);
  EXPECT_DOUBLE_EQ(box_gap(a, {{1, 0.5}, 1, 1}), -1);
  EXPECT_DOUBLE_EQ(box_gap(a, {{3, 5}, 1, 1}), 3);
}

TEST(GeometryTest, TurnsAndNormals) {
  const layout_point quarter = turned({1, 0}, 0, 1);
  EXPECT_DOUBLE_EQ(quarter.x, 0);
  EXPECT_DOUBLE_EQ(quarter.y, 1);
  EXPECT_DOUBLE_EQ(left_normal({3, 4}).x, -4);
  EXPECT_DOUBLE_EQ(cross({1, 0}, {0, 1}), 1);
  EXPECT_DOUBLE_EQ(box_reach(2, 1, {0.6, -0.8}), 2 * 0.6 + 0.8);
}

// Which boxes a box comes near, looked up along x among those gathered near
// a curve, must be what looking at every box finds: boxes narrow and wide
// (one 38 mm across, its centre far to the side), near the curve and off
// it, and trials all along the curve and either side of it.
TEST(GeometryTest, BoxesNearACurveKeptApartAsByLookingAtAll) {
  std::vector<layout_box> all;
  for (int k = 0; k < 60; ++k) {
    const double x = -20 + (k * 37 % 61);
    const double y = -8 + (k * 13 % 23);
    all.push_back({{x, y}, 0.5 + (k % 4) * 0.8, 0.4 + (k % 3) * 0.3});
  }
  all.push_back({{-20, 3}, 19, 0.5});
  const double reach = 4;
  boxes_by_x near;
  gather_boxes_near(all, arch, reach, &near);
  EXPECT_LT(near.boxes.size(), all.size());  // some are left out
  int kept_apart = 0;
  int in_the_way = 0;
  for (int t = 0; t <= 40; ++t) {
    const layout_point at = bezier_point(arch, t / 40.0);
    for (const double off : {-2.5, -1.0, 0.0, 1.5, 2.5}) {
      const layout_box trial = {{at.x + off, at.y - off}, 1.0, 0.6};
      const double gap = 0.4;
      bool apart = true;
      for (const layout_box& other : all) apart = apart && box_gap(trial, other) >= gap;
      EXPECT_EQ(keeps_gap(near, trial, gap), apart) << "t = " << t << ", off " << off;
      (apart ? kept_apart : in_the_way) += 1;
    }
  }
  EXPECT_GT(kept_apart, 10);
  EXPECT_GT(in_the_way, 10);
}

// The grid keeps a segment as its bounds and the corners its ends are at:
// the ends come back to the bit, the sign of a zero included, whichever
// way the segment runs.
TEST(GeometryTest, GriddedSegmentsGiveBackTheirEnds) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const layout_point ends[][2] = {
      {{1, 2}, {3, 4}},           {{3, 4}, {1, 2}},
      {{1, 4}, {3, 2}},           {{3, 2}, {1, 4}},
      {{1, 1}, {1, 1}},           {{0.0, -0.0}, {-0.0, 0.0}},
      {{-0.0, 5}, {0.0, 5}},      {{tiny, -tiny}, {-tiny, tiny}},
      {{-1e300, 7}, {1e300, -7}},
  };
  const auto bits = [](layout_point p) {
    return std::pair{std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)};
  };
  for (const auto& end : ends) {
    const grid_segment gridded = make_grid_segment(end[0], end[1], 7);
    EXPECT_EQ(bits(segment_start(gridded)), bits(end[0])) << end[0].x << "," << end[0].y;
    EXPECT_EQ(bits(segment_end(gridded)), bits(end[1])) << end[1].x << "," << end[1].y;
    EXPECT_EQ(gridded.edge, 7U);
    EXPECT_EQ(gridded.low.x, std::min(end[0].x, end[1].x));
    EXPECT_EQ(gridded.low.y, std::min(end[0].y, end[1].y));
    EXPECT_EQ(gridded.high.x, std::max(end[0].x, end[1].x));
    EXPECT_EQ(gridded.high.y, std::max(end[0].y, end[1].y));
  }
  // The entry stays small: the grid's cells are walked for every place tried.
  EXPECT_LE(sizeof(grid_segment), 40U);
}

// The grid keeps each segment's bounds, and the label search's first test
// of a segment against a box reads them: it must pass exactly the segments
// that segment_near_box passes, touching the box's edges included.
TEST(GeometryTest, GriddedBoundsMeetABoxAsTheSegmentComesNearIt) {
  const layout_box box = {{0.1, -0.3}, 0.7, 0.45};
  const double left = 0.1 - 0.7;
  const double right = 0.1 + 0.7;
  const double bottom = -0.3 - 0.45;
  const double top = -0.3 + 0.45;
  const struct {
    layout_point a;
    layout_point b;
  } segments[] = {
      {{-2, 0}, {2, 0}},                                        // across
      {{left, -1}, {left - 1, 1}},                              // its right end on the left edge
      {{std::nextafter(left, -1.0), -1}, {-3, 1}},              // just short of it
      {{right, 2}, {right + 1, 0}},                             // on the right edge, above
      {{0, top}, {0.5, top + 1}},                               // from the top edge
      {{0, std::nextafter(top, 1.0)}, {0.5, 3}},                // just above it
      {{-1, bottom - 0.5}, {1, std::nextafter(bottom, -1.0)}},  // just below
      {{-5, -5}, {5, 5}},                                       // its bounds hold the box
      {{3, 3}, {4, 4}},                                         // far
  };
  int near = 0;
  for (const auto& s : segments) {
    for (const bool reversed : {false, true}) {
      const layout_point a = reversed ? s.b : s.a;
      const layout_point b = reversed ? s.a : s.b;
      const grid_segment gridded = make_grid_segment(a, b, 0);
      const bool expected = segment_near_box(a, b, box, 0);
      EXPECT_EQ(bounds_meet_box(gridded, box), expected) << a.x << "," << a.y << " " << b.x;
      near += expected ? 1 : 0;
    }
  }
  // Both answers occur.
  EXPECT_EQ(near, 10);
}

}  // namespace

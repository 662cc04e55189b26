// Plane geometry with no picture or format in it: points, axis-parallel
// boxes, cubic Bezier curves, and the pure functions on them that the
// layout and the writers share (a curve's points, tangents, parts and
// extremes; distances and crossings of points, segments and boxes).
// Distances come squared where the callers compare them, which saves the
// roots in the label search's inner loops; those it calls millions of times
// a layout are defined here, to be inlined there.
#ifndef MODDFA_GEOMETRY_H_
#define MODDFA_GEOMETRY_H_

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

// Millimetres, x to the right and y upward, in the picture's own frame.
struct layout_point {
  double x = 0;
  double y = 0;
};

// A cubic Bezier curve.
struct layout_curve {
  layout_point from;
  layout_point control1;
  layout_point control2;
  layout_point to;
};

// An axis-parallel box around a label's text, centred on `centre`.
struct layout_box {
  layout_point centre;
  double half_width = 0;
  double half_height = 0;
};

// The least axis-parallel box around all that was put in it; it starts
// empty, the wrong way round, so that the first thing put in sets it.
struct layout_bounds {
  layout_point low = {std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity()};
  layout_point high = {-std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()};
};

// Grows *b to hold the box reaching rx and ry either side of p.
inline void include_box(layout_bounds* b, layout_point p, double rx, double ry) {
  b->low = {std::min(b->low.x, p.x - rx), std::min(b->low.y, p.y - ry)};
  b->high = {std::max(b->high.x, p.x + rx), std::max(b->high.y, p.y + ry)};
}
inline void include_point(layout_bounds* b, layout_point p) { include_box(b, p, 0, 0); }

// A point as a pair of lanes, so that x and y are computed together where
// it runs for every edge of the largest pictures: their rows and the SVG
// writer's coordinates.
using lanes = double __attribute__((vector_size(16)));

inline lanes lanes_of(layout_point p) { return lanes{p.x, p.y}; }
inline layout_point point_of(lanes v) { return {v[0], v[1]}; }

inline layout_point minus(layout_point a, layout_point b) { return {a.x - b.x, a.y - b.y}; }
inline layout_point times(double f, layout_point a) { return {f * a.x, f * a.y}; }
// a + f * b
inline layout_point plus_times(layout_point a, double f, layout_point b) {
  return {a.x + f * b.x, a.y + f * b.y};
}
// a + t * (b - a)
inline layout_point lerp(layout_point a, layout_point b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}
inline double cross(layout_point a, layout_point b) { return a.x * b.y - a.y * b.x; }
// `a` turned counter-clockwise by the angle of cosine c and sine s.
inline layout_point turned(layout_point a, double c, double s) {
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
inline layout_point left_normal(layout_point a) { return {-a.y, a.x}; }

// How far a box of these half sizes reaches in unit direction `d`.
inline double box_reach(double half_width, double half_height, layout_point d) {
  return half_width * std::fabs(d.x) + half_height * std::fabs(d.y);
}

// The curve's point at parameter t, 0 to 1.
layout_point bezier_point(const layout_curve& c, double t);

// The curve's unit tangent at parameter t.
// REQUIRES: the derivative at t is not zero
layout_point bezier_tangent(const layout_curve& c, double t);

// The parts of the curve from parameter 0 to t and from t to 1 (de
// Casteljau).
void bezier_split(const layout_curve& c, double t, layout_curve* before, layout_curve* after);

// The part of the curve from parameter 0 to t.
layout_curve bezier_before(const layout_curve& c, double t);

// The parameters in (0, 1) where the curve's x (or, with `vertical`, y)
// has an extreme, where the derivative, a quadratic in t, vanishes; into
// t[0 ..], returning how many (at most 2).
int bezier_extremes(const layout_curve& c, bool vertical, double t[2]);

// The squared distance from p to the box (0 inside it).
inline double point_box_distance2(layout_point p, const layout_box& box) {
  const double dx = std::max(std::fabs(p.x - box.centre.x) - box.half_width, 0.0);
  const double dy = std::max(std::fabs(p.y - box.centre.y) - box.half_height, 0.0);
  return dx * dx + dy * dy;
}

// The squared distance from p to segment ab.
inline double point_segment_distance2(layout_point p, layout_point a, layout_point b) {
  const layout_point ab = minus(b, a);
  const layout_point ap = minus(p, a);
  const double length_squared = ab.x * ab.x + ab.y * ab.y;
  double t = length_squared > 0 ? (ap.x * ab.x + ap.y * ab.y) / length_squared : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = ap.x - t * ab.x;
  const double dy = ap.y - t * ab.y;
  return dx * dx + dy * dy;
}

// Whether segment ab meets the box.
// They meet unless the x axis, the y axis or the segment's normal
// separates them.
inline bool segment_meets_box(layout_point a, layout_point b, const layout_box& box) {
  const double ax = a.x - box.centre.x;
  const double ay = a.y - box.centre.y;
  const double bx = b.x - box.centre.x;
  const double by = b.y - box.centre.y;
  if (std::max(ax, bx) < -box.half_width || std::min(ax, bx) > box.half_width ||
      std::max(ay, by) < -box.half_height || std::min(ay, by) > box.half_height) {
    return false;
  }
  const double nx = ay - by;
  const double ny = bx - ax;
  return std::fabs(nx * ax + ny * ay) <=
         box.half_width * std::fabs(nx) + box.half_height * std::fabs(ny);
}

// The squared distance between segment ab and the box (0 where they meet).
// Apart, a segment and a box are nearest at an end of the segment, or
// between the segment and the corner that reaches furthest toward its line
// where that corner's foot lies on the segment.
inline double segment_box_distance2(layout_point a, layout_point b, const layout_box& box) {
  if (segment_meets_box(a, b, box)) return 0;
  const double best = std::min(point_box_distance2(a, box), point_box_distance2(b, box));
  const double ax = a.x - box.centre.x;
  const double ay = a.y - box.centre.y;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0) return best;
  // The line is n . p = n . a with n = (-dy, dx); the box centre sits at
  // signed offset -line from it.
  const double line = dx * ay - dy * ax;
  const double toward = line > 0 ? 1 : -1;
  const double corner_x = toward * (dy < 0 ? box.half_width : -box.half_width);
  const double corner_y = toward * (dx > 0 ? box.half_height : -box.half_height);
  const double t = ((corner_x - ax) * dx + (corner_y - ay) * dy) / length2;
  if (t <= 0 || t >= 1) return best;
  const double gap =
      std::fabs(line) - (box.half_width * std::fabs(dy) + box.half_height * std::fabs(dx));
  // Where the line crosses the box, the segment ends short of it.
  if (gap <= 0) return best;
  return std::min(best, gap * gap / length2);
}

// Whether segment ab's bounds come within `reach` of the box.
inline bool segment_near_box(layout_point a, layout_point b, const layout_box& box, double reach) {
  return std::max(a.x, b.x) >= box.centre.x - box.half_width - reach &&
         std::min(a.x, b.x) <= box.centre.x + box.half_width + reach &&
         std::max(a.y, b.y) >= box.centre.y - box.half_height - reach &&
         std::min(a.y, b.y) <= box.centre.y + box.half_height + reach;
}

// Whether segments ab and cd cross (properly: touching ends do not count).
bool segments_cross(layout_point a, layout_point b, layout_point c, layout_point d);

// The larger of the x and y gaps of two boxes: negative where they overlap.
inline double box_gap(const layout_box& a, const layout_box& b) {
  return std::max(std::fabs(a.centre.x - b.centre.x) - a.half_width - b.half_width,
                  std::fabs(a.centre.y - b.centre.y) - a.half_height - b.half_height);
}

// Boxes by their centres' x, and the largest half width among them: which
// of them a box comes near is a short look along x.
struct boxes_by_x {
  std::vector<layout_box> boxes;
  double widest = 0;
};

// Those of `all` that come within `reach` of the curve (of the bounds of
// its control points, which hold it, and a millimetre more for rounding),
// into *near; returns *near.
const boxes_by_x& gather_boxes_near(std::span<const layout_box> all, const layout_curve& curve,
                                    double reach, boxes_by_x* near);

// Whether the box keeps a box_gap of at least `gap` from each of them.
bool keeps_gap(const boxes_by_x& near, const layout_box& box, double gap);

// The squared gap between the bounds from low to high and the box: no
// more than the squared distance of anything inside them.
inline double bounds_box_gap2(layout_point low, layout_point high, const layout_box& box) {
  const double gap_x = std::max(
      {low.x - (box.centre.x + box.half_width), (box.centre.x - box.half_width) - high.x, 0.0});
  const double gap_y = std::max(
      {low.y - (box.centre.y + box.half_height), (box.centre.y - box.half_height) - high.y, 0.0});
  return gap_x * gap_x + gap_y * gap_y;
}

#endif  // MODDFA_GEOMETRY_H_

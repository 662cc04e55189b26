/*
 * Evaluates and splits cubic Bezier curves, finds their extremes, and tests segments and boxes
 * against one another. Nothing is kept between calls; results go to the return value or to the
 * caller's objects. The two box functions work as a pair: gather_boxes_near sorts the boxes by x
 * and records the widest, and keeps_gap needs both to look at only a short stretch of them.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>

// The four weights sum to 1, and at t = 0 and t = 1 all but one vanish, which gives the curve's
// ends.
layout_point bezier_point(const layout_curve& c, double t) {
  const double s = 1 - t;
  const double a = s * s * s;
  const double b = 3 * s * s * t;
  const double d = 3 * s * t * t;
  const double e = t * t * t;
  return {a * c.from.x + b * c.control1.x + d * c.control2.x + e * c.to.x,
          a * c.from.y + b * c.control1.y + d * c.control2.y + e * c.to.y};
}

// Weighs the three steps between neighbouring control points, then scales the sum to length 1.
layout_point bezier_tangent(const layout_curve& c, double t) {
  const double s = 1 - t;
  const double a = 3 * s * s;
  const double b = 6 * s * t;
  const double d = 3 * t * t;
  const layout_point v = {a * (c.control1.x - c.from.x) + b * (c.control2.x - c.control1.x) +
                              d * (c.to.x - c.control2.x),
                          a * (c.control1.y - c.from.y) + b * (c.control2.y - c.control1.y) +
                              d * (c.to.y - c.control2.y)};
  // The sum is zero at t = 0 where control1 coincides with from, for example, and then has no
  // direction to scale.
  return times(1 / std::sqrt(v.x * v.x + v.y * v.y), v);
}

// Both parts take the same middle point, so they join without a gap. *before must not be c itself,
// since c.to is still read after *before is written.
void bezier_split(const layout_curve& c, double t, layout_curve* before, layout_curve* after) {
  const layout_point ab = lerp(c.from, c.control1, t);
  const layout_point bc = lerp(c.control1, c.control2, t);
  const layout_point cd = lerp(c.control2, c.to, t);
  const layout_point abc = lerp(ab, bc, t);
  const layout_point bcd = lerp(bc, cd, t);
  const layout_point middle = lerp(abc, bcd, t);
  *before = {c.from, ab, abc, middle};
  *after = {middle, bcd, cd, c.to};
}

layout_curve bezier_before(const layout_curve& c, double t) {
  layout_curve before;
  layout_curve after;
  bezier_split(c, t, &before, &after);
  return before;
}

// Solves a*t^2 + b*t + d = 0, a third of the derivative. Coordinates 0, 1, 1, 0 give a = 0, b = -2
// and d = 1, so one extreme at t = 0.5. The roots come in no fixed order, and a double root is
// returned twice.
int bezier_extremes(const layout_curve& c, bool vertical, double t[2]) {
  const auto coordinate = [&](layout_point p) { return vertical ? p.y : p.x; };
  const double p0 = coordinate(c.from);
  const double p1 = coordinate(c.control1);
  const double p2 = coordinate(c.control2);
  const double p3 = coordinate(c.to);
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double d = p1 - p0;
  double roots[2];
  int count = 0;
  // With a this small, dividing by 2 * a would be unstable, so the equation is solved as a linear
  // one; if b is zero too, there is no single root to report.
  if (std::fabs(a) < 1e-12) {
    if (b != 0) roots[count++] = -d / b;
  } else if (b * b - 4 * a * d >= 0) {
    const double root = std::sqrt(b * b - 4 * a * d);
    roots[count++] = (-b + root) / (2 * a);
    roots[count++] = (-b - root) / (2 * a);
  }
  int inside = 0;
  for (int i = 0; i < count; ++i) {
    // The curve's ends are left out even where the derivative vanishes there.
    if (roots[i] > 0 && roots[i] < 1) t[inside++] = roots[i];
  }
  return inside;
}

// d1 and d2 tell on which side of line ab the points c and d lie, d3 and d4 the same for a and b
// about line cd. Both pairs must differ: one alone also differs where a line is crossed beyond its
// segment's end.
bool segments_cross(layout_point a, layout_point b, layout_point c, layout_point d) {
  const double d1 = cross(minus(b, a), minus(c, a));
  const double d2 = cross(minus(b, a), minus(d, a));
  const double d3 = cross(minus(d, c), minus(a, c));
  const double d4 = cross(minus(d, c), minus(b, c));
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// The larger of the x and y gaps of two boxes: negative where they overlap.

const boxes_by_x& gather_boxes_near(std::span<const layout_box> all, const layout_curve& curve,
                                    double reach, boxes_by_x* near) {
  const double spread = reach + 1;
  const layout_point low = {
      std::min({curve.from.x, curve.control1.x, curve.control2.x, curve.to.x}) - spread,
      std::min({curve.from.y, curve.control1.y, curve.control2.y, curve.to.y}) - spread};
  const layout_point high = {
      std::max({curve.from.x, curve.control1.x, curve.control2.x, curve.to.x}) + spread,
      std::max({curve.from.y, curve.control1.y, curve.control2.y, curve.to.y}) + spread};
  // *near may be reused from an earlier curve, so its boxes and its widest are reset together.
  near->boxes.clear();
  near->widest = 0;
  for (const layout_box& box : all) {
    if (box.centre.x + box.half_width >= low.x && box.centre.x - box.half_width <= high.x &&
        box.centre.y + box.half_height >= low.y && box.centre.y - box.half_height <= high.y) {
      near->boxes.push_back(box);
      near->widest = std::max(near->widest, box.half_width);
    }
  }
  // keeps_gap's binary search relies on this order.
  std::sort(near->boxes.begin(), near->boxes.end(),
            [](const layout_box& a, const layout_box& b) { return a.centre.x < b.centre.x; });
  return *near;
}

// Sees only the boxes gathered, so the reach they were gathered with must cover wherever `box` may
// lie, plus `gap`. With none gathered the answer is true.
bool keeps_gap(const boxes_by_x& near, const layout_box& box, double gap) {
  // Beyond this across, box_gap is over `gap` (a millimetre spare for
  // rounding).
  const double across = box.half_width + near.widest + gap + 1;
  // With half_width 3, widest 5 and gap 1, across is 10: a centre further off than that leaves a
  // gap of over 2, so the scan can start and stop there.
  auto other = std::lower_bound(near.boxes.begin(), near.boxes.end(), box.centre.x - across,
                                [](const layout_box& b, double x) { return b.centre.x < x; });
  for (; other != near.boxes.end() && other->centre.x <= box.centre.x + across; ++other) {
    if (box_gap(box, *other) < gap) return false;
  }
  return true;
}

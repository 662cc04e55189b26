#include "geometry.h"

#include <algorithm>
#include <cmath>

layout_point bezier_point(const layout_curve& c, double t) {
  const double s = 1 - t;
  const double a = s * s * s;
  const double b = 3 * s * s * t;
  const double d = 3 * s * t * t;
  const double e = t * t * t;
  return {a * c.from.x + b * c.control1.x + d * c.control2.x + e * c.to.x,
          a * c.from.y + b * c.control1.y + d * c.control2.y + e * c.to.y};
}

layout_point bezier_tangent(const layout_curve& c, double t) {
  const double s = 1 - t;
  const double a = 3 * s * s;
  const double b = 6 * s * t;
  const double d = 3 * t * t;
  const layout_point v = {a * (c.control1.x - c.from.x) + b * (c.control2.x - c.control1.x) +
                              d * (c.to.x - c.control2.x),
                          a * (c.control1.y - c.from.y) + b * (c.control2.y - c.control1.y) +
                              d * (c.to.y - c.control2.y)};
  return times(1 / std::sqrt(v.x * v.x + v.y * v.y), v);
}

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
  if (std::fabs(a) < 1e-12) {
    if (b != 0) roots[count++] = -d / b;
  } else if (b * b - 4 * a * d >= 0) {
    const double root = std::sqrt(b * b - 4 * a * d);
    roots[count++] = (-b + root) / (2 * a);
    roots[count++] = (-b - root) / (2 * a);
  }
  int inside = 0;
  for (int i = 0; i < count; ++i) {
    if (roots[i] > 0 && roots[i] < 1) t[inside++] = roots[i];
  }
  return inside;
}

double point_segment_distance2(layout_point p, layout_point a, layout_point b) {
  const layout_point ab = minus(b, a);
  const layout_point ap = minus(p, a);
  const double length_squared = ab.x * ab.x + ab.y * ab.y;
  double t = length_squared > 0 ? (ap.x * ab.x + ap.y * ab.y) / length_squared : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = ap.x - t * ab.x;
  const double dy = ap.y - t * ab.y;
  return dx * dx + dy * dy;
}

bool segments_cross(layout_point a, layout_point b, layout_point c, layout_point d) {
  const double d1 = cross(minus(b, a), minus(c, a));
  const double d2 = cross(minus(b, a), minus(d, a));
  const double d3 = cross(minus(d, c), minus(a, c));
  const double d4 = cross(minus(d, c), minus(b, c));
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// The larger of the x and y gaps of two boxes: negative where they overlap.
double box_gap(const layout_box& a, const layout_box& b) {
  return std::max(std::fabs(a.centre.x - b.centre.x) - a.half_width - b.half_width,
                  std::fabs(a.centre.y - b.centre.y) - a.half_height - b.half_height);
}

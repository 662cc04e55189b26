#include "dot_geometry.h"

#include <algorithm>
#include <cmath>

double distance(layout_point a, layout_point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The nearest of 400 samples, refined by a ternary search between its
// neighbours (the distance has one minimum there on these smooth curves).
double distance_to_curve(const layout_curve& curve, layout_point p) {
  constexpr int samples = 400;
  int nearest = 0;
  double best = distance(p, curve.from);
  for (int i = 1; i <= samples; ++i) {
    const double d = distance(p, curve_point(curve, static_cast<double>(i) / samples));
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  double low = std::max(0, nearest - 1) / static_cast<double>(samples);
  double high = std::min(samples, nearest + 1) / static_cast<double>(samples);
  for (int step = 0; step < 100; ++step) {
    const double a = low + (high - low) / 3;
    const double b = high - (high - low) / 3;
    if (distance(p, curve_point(curve, a)) < distance(p, curve_point(curve, b))) {
      high = b;
    } else {
      low = a;
    }
  }
  return std::min(best, distance(p, curve_point(curve, low)));
}

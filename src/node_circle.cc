#include "node_circle.h"

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;

// The angle of state i. The order of the steps is part of the output, and
// the build turns off floating-point contraction so none is merged.
double node_angle(std::int32_t i, std::int32_t n) {
  return static_cast<double>(2 * static_cast<std::int64_t>(i)) * pi / static_cast<double>(n) +
         half_pi;
}

// Truncation toward zero keeps a tiny negative product (a zero cosine at the
// bottom of the circle) at 0 rather than -1.
node_point point_from_products(double x_product, double y_product) {
  const int tx = static_cast<int>(x_product);
  const int ty = static_cast<int>(y_product);
  return {(tx + 120) / 2 + 10, (ty + 120) / 2 + 10};
}

// Rounds to the nearest integer, for |value| < 2^51.
double nearest_integer(double value) {
  constexpr double shift = 6755399441055744.0;  // 1.5 * 2^52
  return (value + shift) - shift;
}

// True if truncating `product` could come out differently for the math
// library's sine or cosine than for the rotated approximation. The two
// products differ by well under 1e-10, so only one that close to an
// integer can.
bool near_integer(double product) { return std::fabs(product - nearest_integer(product)) < 1e-6; }

}  // namespace

node_point node_position(std::int32_t i, std::int32_t n) {
  double sine = 0;
  double cosine = 0;
  ::sincos(node_angle(i, n), &sine, &cosine);
  return point_from_products(120.0 * cosine, 120.0 * sine);
}

void node_positions(std::int32_t first, std::int32_t count, std::int32_t n, node_point* points) {
  if (count <= 0) return;
  // One sincos seeds the block; each further state is the previous one
  // rotated by 2*pi/n. Over blocks of 256 steps the rotation drifted from
  // the math library's values by at most 2e-14 (measured over a spread of n
  // up to 2^31 - 1), far inside the margin near_integer leaves, and
  // node_position settles the states that fall in that margin.
  double step_sine = 0;
  double step_cosine = 0;
  ::sincos(2.0 * pi / static_cast<double>(n), &step_sine, &step_cosine);
  double sine = 0;
  double cosine = 0;
  ::sincos(node_angle(first, n), &sine, &cosine);
  for (std::int32_t j = 0; j < count; ++j) {
    const double x_product = 120.0 * cosine;
    const double y_product = 120.0 * sine;
    points[j] = near_integer(x_product) || near_integer(y_product)
                    ? node_position(first + j, n)
                    : point_from_products(x_product, y_product);
    const double next_sine = sine * step_cosine + cosine * step_sine;
    cosine = cosine * step_cosine - sine * step_sine;
    sine = next_sine;
  }
}

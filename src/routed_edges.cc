#include "routed_edges.h"

namespace {

// asin(0.02) / pi: a chord k -> k + d passes at R * |cos(pi * d / n)| from
// the centre, within 2% of R when d / n is this close to one half.
constexpr double straight_band = 0.0063664;

}  // namespace

void route_transition_row(const residue_automaton& automaton, std::int32_t k,
                          const transition_row& row, routed_row* out) {
  const std::int64_t n = automaton.coset_size;
  const std::int64_t b = automaton.base;
  const double inverse_n = automaton.inverse_coset_size;
  std::int64_t previous = -2;
  std::int64_t residue = 0;  // (target * b) mod n
  out->count = row.count;
  for (std::int32_t i = 0; i < row.count; ++i) {
    const std::int64_t t = row.labels[i].target;
    if (t == previous + 1) {
      residue += b;
      if (residue >= n) residue -= n;
    } else {
      // t * b < 2^39 is exact as a double, and the quotient so found is off
      // by at most one: a division would cost more than the rest of a row.
      const std::int64_t product = t * b;
      residue = product - static_cast<std::int64_t>(static_cast<double>(product) * inverse_n) * n;
      if (residue < 0) {
        residue += n;
      } else if (residue >= n) {
        residue -= n;
      }
    }
    previous = t;
    edge_route route = edge_route::loop;
    if (t != k) {
      // Some digit leads back from t to k exactly when k - t*b mod n < b.
      std::int64_t back = k - residue;
      if (back < 0) back += n;
      if (back < b) {
        route = edge_route::left;
      } else {
        std::int64_t ahead = t - k;
        if (ahead < 0) ahead += n;
        // Counter-clockwise by less than half the circle, the centre lies
        // to the left.
        const double half_offset = static_cast<double>(ahead) * inverse_n - 0.5;
        route = half_offset < -straight_band  ? edge_route::left
                : half_offset > straight_band ? edge_route::right
                                              : edge_route::straight;
      }
    }
    out->edges[i] = {static_cast<std::int32_t>(t), route};
  }
}

double loop_direction_degrees(std::int32_t k, std::int32_t n) {
  const double degrees = 90.0 + 360.0 * static_cast<double>(k) / static_cast<double>(n);
  return degrees > 180 ? degrees - 360 : degrees;
}

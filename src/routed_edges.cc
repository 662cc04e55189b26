#include "routed_edges.h"

#include "edge_curves.h"

double loop_direction_degrees(std::int32_t k, std::int32_t n) {
  const double degrees = 90.0 + 360.0 * static_cast<double>(k) / static_cast<double>(n);
  return degrees > 180 ? degrees - 360 : degrees;
}

bool route_transition_row(const residue_automaton& automaton, std::int32_t k,
                          const transition_row& row, edge_route* routes) {
  const std::int64_t n = automaton.coset_size;
  const std::int64_t b = automaton.base;
  const double inverse_n = automaton.inverse_coset_size;
  std::int64_t previous = -2;
  std::int64_t residue = 0;  // (target * b) mod n
  bool loop = false;
  for (std::int32_t i = 0; i < row.count; ++i) {
    const std::int64_t t = row.labels[i].target;
    if (t == previous + 1) {
      residue += b;
      if (residue >= n) residue -= n;
    } else {
      residue = times_base_mod(t, b, n, inverse_n);
    }
    previous = t;
    edge_route route = edge_route::loop;
    if (t != k) {
      if (automaton.rows ? given_row_leads_to(*automaton.rows, static_cast<std::int32_t>(t), k)
                         : leads_back(k, residue, n, b)) {
        route = edge_route::left;
      } else {
        std::int64_t ahead = t - k;
        if (ahead < 0) ahead += n;
        // Counter-clockwise by less than half the circle, the centre lies
        // to the left.
        const double half_offset = static_cast<double>(ahead) * inverse_n - 0.5;
        route = half_offset < -straight_band_turns  ? edge_route::left
                : half_offset > straight_band_turns ? edge_route::right
                                                    : edge_route::straight;
      }
    }
    routes[i] = route;
    loop = loop || t == k;
  }
  return loop;
}

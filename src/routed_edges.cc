#include "routed_edges.h"

#include "edge_curves.h"

double loop_direction_degrees(std::int32_t k, std::int32_t n) {
  const double degrees = 90.0 + 360.0 * static_cast<double>(k) / static_cast<double>(n);
  return degrees > 180 ? degrees - 360 : degrees;
}

namespace {

// The route of the edge from k to t != k that has no reverse: it bends
// toward the centre, or runs straight where its chord passes near it.
edge_route one_way_route(std::int64_t k, std::int64_t t, std::int64_t n, double inverse_n) {
  std::int64_t ahead = t - k;
  if (ahead < 0) ahead += n;
  // Counter-clockwise by less than half the circle, the centre lies to the
  // left.
  const double half_offset = static_cast<double>(ahead) * inverse_n - 0.5;
  return half_offset < -straight_band_turns  ? edge_route::left
         : half_offset > straight_band_turns ? edge_route::right
                                             : edge_route::straight;
}

}  // namespace

bool route_transition_row(const residue_automaton& automaton, std::int32_t k,
                          const transition_row& row, edge_route* routes) {
  const std::int64_t n = automaton.coset_size;
  const double inverse_n = automaton.inverse_coset_size;
  bool loop = false;
  if (automaton.rows) {
    const given_rows& given = *automaton.rows;
    for (std::int32_t i = 0; i < row.count; ++i) {
      const std::int32_t t = row.labels[i].target;
      routes[i] = t == k                            ? edge_route::loop
                  : given_row_leads_to(given, t, k) ? edge_route::left
                                                    : one_way_route(k, t, n, inverse_n);
      loop = loop || t == k;
    }
    return loop;
  }
  // The residues' own rows: whether t leads back needs (t * b) mod n,
  // which steps by b along targets that follow each other by one.
  const std::int64_t b = automaton.base;
  std::int64_t previous = -2;
  std::int64_t residue = 0;  // (target * b) mod n
  for (std::int32_t i = 0; i < row.count; ++i) {
    const std::int64_t t = row.labels[i].target;
    if (t == previous + 1) {
      residue += b;
      if (residue >= n) residue -= n;
    } else {
      residue = times_base_mod(t, b, n, inverse_n);
    }
    previous = t;
    routes[i] = t == k                         ? edge_route::loop
                : leads_back(k, residue, n, b) ? edge_route::left
                                               : one_way_route(k, t, n, inverse_n);
    loop = loop || t == k;
  }
  return loop;
}

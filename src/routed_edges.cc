#include "routed_edges.h"

#include "edge_curves.h"

double loop_direction_degrees(std::int32_t k, std::int32_t n) {
  const double degrees = 90.0 + 360.0 * static_cast<double>(k) / static_cast<double>(n);
  return degrees > 180 ? degrees - 360 : degrees;
}

namespace {

// How far the edge to the state `ahead` states on lies from half the
// circle, in turns: counter-clockwise by less than half the circle, the
// centre lies to the left; near one half, the chord passes near it.
double half_offset(std::int64_t ahead, double inverse_n) {
  return static_cast<double>(ahead) * inverse_n - 0.5;
}

// The least `ahead` in [low, high) for which `beyond` holds, else high.
// REQUIRES: beyond, of an ahead, holds from some ahead on (half_offset
// grows with ahead, each rounding keeping the order)
template <typename Beyond>
std::int64_t least_ahead(std::int64_t low, std::int64_t high, Beyond beyond) {
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (beyond(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// The distance `ahead` of the edge from k to t.
std::int64_t ahead_of(std::int64_t k, std::int64_t t, std::int64_t n) {
  const std::int64_t ahead = t - k;
  return ahead < 0 ? ahead + n : ahead;
}

}  // namespace

one_way_bounds one_way_bounds_of(const residue_automaton& automaton) {
  const std::int64_t n = automaton.coset_size;
  const double inverse_n = automaton.inverse_coset_size;
  one_way_bounds bounds;
  bounds.left_below = least_ahead(0, n, [inverse_n](std::int64_t ahead) {
    return !(half_offset(ahead, inverse_n) < -straight_band_turns);
  });
  bounds.right_above = least_ahead(0, n,
                                   [inverse_n](std::int64_t ahead) {
                                     return half_offset(ahead, inverse_n) > straight_band_turns;
                                   }) -
                       1;
  return bounds;
}

bool route_transition_row(const residue_automaton& automaton, const one_way_bounds& bounds,
                          std::int32_t k, const transition_row& row, edge_route* routes) {
  const std::int64_t n = automaton.coset_size;
  const double inverse_n = automaton.inverse_coset_size;
  bool loop = false;
  if (automaton.rows) {
    const given_rows& given = *automaton.rows;
    for (std::int32_t i = 0; i < row.count; ++i) {
      const std::int32_t t = row.labels[i].target;
      routes[i] = t == k                            ? edge_route::loop
                  : given_row_leads_to(given, t, k) ? edge_route::left
                                                    : one_way_route(ahead_of(k, t, n), bounds);
      loop = loop || t == k;
    }
    return loop;
  }
  // The residues' own rows: whether t leads back needs (t * b) mod n,
  // which steps by b along targets that follow each other by one.
  const std::int64_t b = automaton.base;
  if (row.first_target >= 0) {
    // Targets first, first + 1, ...: their residues and distances ahead
    // step on by b and by one.
    std::int64_t residue = times_base_mod(row.first_target, b, n, inverse_n);
    std::int64_t ahead = ahead_of(k, row.first_target, n);
    for (std::int32_t i = 0; i < row.count; ++i) {
      routes[i] = ahead == 0                     ? edge_route::loop
                  : leads_back(k, residue, n, b) ? edge_route::left
                                                 : one_way_route(ahead, bounds);
      loop = loop || ahead == 0;
      residue += b;
      if (residue >= n) residue -= n;
      if (++ahead == n) ahead = 0;
    }
    return loop;
  }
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
                                               : one_way_route(ahead_of(k, t, n), bounds);
    loop = loop || t == k;
  }
  return loop;
}

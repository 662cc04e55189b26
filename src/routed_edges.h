// The edges of pictures too large to typeset or to render edge by edge
// (more than max_placed_edges): the writers then leave each curve to the
// drawing program and give only what the layout would have decided, the
// bend, or a loop's direction, so that the text stays as short as the
// GasTeX picture's and time stays in proportion to it.
//
// The rules are the layout's: a loop points away from the circle's centre,
// an edge whose reverse exists bends left, a one-way edge bends toward the
// centre, and one whose chord passes within 2% of the radius of the centre
// is straight. All states of such pictures lie exactly on the circle, so
// the rules need only the state numbers.
#ifndef MODDFA_ROUTED_EDGES_H_
#define MODDFA_ROUTED_EDGES_H_

#include <cstdint>

#include "residue_automaton.h"

// Above this many loops and edges (n * min(n, b)) the writers route.
// pdflatex runs out of memory from about 3,500 edges; Graphviz takes
// minutes long before this.
inline constexpr std::int64_t max_placed_edges = 20000;

inline bool edges_are_routed(std::int64_t n, std::int64_t b) {
  return n * (n < b ? n : b) > max_placed_edges;
}

enum class edge_route : std::uint8_t { loop, left, right, straight };

struct routed_edge {
  std::int32_t target;
  edge_route route;
};

// The routes of one row, in the row's order.
struct routed_row {
  std::int32_t count = 0;
  routed_edge edges[max_row_labels];
};

// REQUIRES: 0 <= k < automaton.coset_size; `row` is the row of state k.
void route_transition_row(const residue_automaton& automaton, std::int32_t k,
                          const transition_row& row, routed_row* out);

// The direction, in degrees counter-clockwise from the x axis, in which
// state k's loop points: state k's own direction seen from the centre.
// REQUIRES: 0 <= k < n
double loop_direction_degrees(std::int32_t k, std::int32_t n);

#endif  // MODDFA_ROUTED_EDGES_H_

// The rows of pictures too large to typeset or to render edge by edge
// (more than max_placed_edges loops and edges): the drawing then leaves
// each curve to the drawing program and gives only what the layout would
// have decided, the bend, or a loop's direction, so that the text stays as
// short as the GasTeX picture's and time stays in proportion to it.
//
// The rules are the layout's (edge_curves.h): a loop points away from the
// circle's centre, an edge whose reverse exists bends left, a one-way edge
// bends toward the centre, and one whose chord passes within 2% of the
// radius of the centre is straight. All states of such pictures lie
// exactly on the circle, so the rules need only the state numbers.
#ifndef MODDFA_ROUTED_EDGES_H_
#define MODDFA_ROUTED_EDGES_H_

#include <cstdint>

#include "drawing.h"
#include "residue_automaton.h"

// Above this many loops and edges (n * min(n, b)) the readable formats
// route. pdflatex runs out of memory from about 3,500 edges; Graphviz takes
// minutes long before this.
inline constexpr std::int64_t max_placed_edges = 20000;

// Where a one-way edge bends, by the number of states its target lies
// ahead of its source, counter-clockwise: left below left_below, right
// above right_above, else straight. The rule compares ahead / n with the
// straight band in doubles; its bounds, found once for a picture as whole
// numbers, make each edge's side two integer comparisons.
struct one_way_bounds {
  std::int64_t left_below = 0;
  std::int64_t right_above = 0;
};

// REQUIRES: automaton.coset_size >= 1
one_way_bounds one_way_bounds_of(const residue_automaton& automaton);

// The side of a one-way edge whose target lies `ahead` states on.
// REQUIRES: 0 < ahead < n
inline edge_route one_way_route(std::int64_t ahead, const one_way_bounds& bounds) {
  return ahead < bounds.left_below    ? edge_route::left
         : ahead > bounds.right_above ? edge_route::right
                                      : edge_route::straight;
}

// The routes of state k's edges into routes[0 .. row.count - 1], in the
// row's order. Returns whether the row has a loop.
// REQUIRES: 0 <= k < automaton.coset_size; `row` is the row of state k;
// bounds are one_way_bounds_of(automaton).
bool route_transition_row(const residue_automaton& automaton, const one_way_bounds& bounds,
                          std::int32_t k, const transition_row& row, edge_route* routes);

// The direction, in degrees counter-clockwise from the x axis, in which
// state k's loop points: state k's own direction seen from the centre.
// REQUIRES: 0 <= k < n
double loop_direction_degrees(std::int32_t k, std::int32_t n);

#endif  // MODDFA_ROUTED_EDGES_H_

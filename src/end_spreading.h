// The ends of the lines around each state, kept apart as a reader needs
// them (rule 7 of reader_rules.h): before the label search, every edge's
// ends are moved around their states, as little as the rule allows, in the
// order the lines leave toward their other states (so that lines leaving a
// state together do not cross at it, nor run as one out of it); loops and
// the start arrow stay where they are. The search then keeps them apart:
// a bend that brings an edge's end nearer another line's is refused.
// Nothing here writes.
#ifndef MODDFA_END_SPREADING_H_
#define MODDFA_END_SPREADING_H_

#include <cstddef>
#include <cstdint>

#include "label_search.h"

// Fills state->ends_at from the layout's edges and the start arrow.
// REQUIRES: state's edges and nodes filled (see lay_out_whole).
void index_ends(search_state* state);

// Moves the edges' ends apart around every state and redraws the edges
// moved (their source_shift and target_shift).
// REQUIRES: index_ends ran; no line is in the segment grid yet.
void spread_ends(search_state* state);

// Draws every edge as the rules put it again (its ends unmoved, the bends
// of the repairs undone), in the segment grid too, and keeps the ends so:
// for pictures whose labels find no room with the ends spread.
// REQUIRES: the lines are in the segment grid.
void gather_ends(search_state* state);

// How many ends of other lines stand too near one of edge i's ends.
// REQUIRES: index_ends ran.
std::int32_t ends_near(const search_state& state, std::size_t i);

#endif  // MODDFA_END_SPREADING_H_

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
#include <vector>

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

// After the search, where the ends were gathered (or never spread): the
// ends that meet at a state are spread apart again, first all of a state's
// at once as spread_ends does, then one end at a time to the nearest place
// clear of the others (within 30 degrees), where the lines moved keep off
// the states, run beside no line they did not, and every label they now
// crowd finds a place anew (off the others, reading as one with no more);
// otherwise they stay as they were. Judges up to `lines_judged` lines moved
// (at most 96), the work it may take.
// REQUIRES: the search placed the labels, the lines in the segment grid.
void spread_ends_left(search_state* state, std::size_t lines_judged);

// An end turned aside, as it was before: its line put back to the bit.
struct turned_end {
  std::size_t line = 0;
  bool at_target = false;
  double shift = 0;
  layout_curve curve;
  drawn_line drawn;
  layout_box label_box;
};

// Turns aside each end of another edge that stands too near one of edge
// i's ends (where a bend of edge i brought it there): to the nearest place
// within 30 degrees where it meets no other end, its line off the states.
// The ends turned are appended to *turned as they were; false where an
// end cannot be turned so (a loop's, the start arrow's), and put_ends_back
// then undoes what was turned. Labels stay where they were.
// REQUIRES: index_ends ran; the lines are in the segment grid.
bool turn_ends_aside(search_state* state, std::size_t i, std::vector<turned_end>* turned);
void put_ends_back(search_state* state, const std::vector<turned_end>& turned);

// How many ends of other lines stand too near one of edge i's ends.
// REQUIRES: index_ends ran.
std::int32_t ends_near(const search_state& state, std::size_t i);

#endif  // MODDFA_END_SPREADING_H_

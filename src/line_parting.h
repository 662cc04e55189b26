// Lines kept from running as one (rule 8 of reader_rules.h): where two
// curves cross flatly or run side by side, each edge among them is bent
// anew, to the turn nearest the rules' choice among a few (or where none
// parts it from every line, one end turned alone) that parts it from the
// most lines as the judgement measures them, keeping it off the states and
// the start arrow and its ends no nearer other lines' (rule 7). Chords between neighbouring
// pairs of states cross at 360/n degrees, flatter than the rule allows from
// 15 states on, so dense circles need this before the label search.
// Nothing here writes.
#ifndef MODDFA_LINE_PARTING_H_
#define MODDFA_LINE_PARTING_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "label_search.h"

// Whether parting is worth a try for a picture of `states` states whose
// best layout so far runs `double_lines` pairs of lines as one. Chords
// between neighbouring pairs of states cross at 360/n degrees, which the
// bends bring below rule 8's 24 degrees from 14 states on; in smaller
// pictures lines run as one elsewhere, and parting cost more than it gave.
inline bool parting_pays(std::int32_t states, std::int32_t double_lines) {
  return double_lines > 0 && states >= 14;
}

// Bends the edges that run as one with another apart, where some turn
// does, and makes that turn the rules' choice (first_turn) for the search.
// REQUIRES: state's edges, nodes and ends filled (see lay_out_whole); no
// line is in the segment grid yet.
void part_double_lines(search_state* state);

// The other lines that line i runs as one with, ascending, a little inside
// rule 8 as the judgement measures it: `fine` holds every line of the
// state's edges (the start arrow last) as the judgement does
// (line_as_judged).
std::vector<std::size_t> lines_beside(const search_state& state,
                                      std::span<const std::vector<layout_point>> fine,
                                      std::size_t i);

// After the search, for a picture whose judgement finds a few pairs of
// lines running as one: an edge of each pair is bent to the first shape
// that parts it from its partner, beside no more lines than before (with
// the margins too), its ends no nearer other lines', where every label the
// line crowds (its own among them) finds a place anew that keeps the rules
// and reads as one with none, and the judgement then finds fewer pairs.
// REQUIRES: the search placed the labels, the lines in the segment grid.
void part_lines_left(search_state* state);

#endif  // MODDFA_LINE_PARTING_H_

// Lines kept from running as one (rule 8 of reader_rules.h): where two
// curves cross flatly or run side by side, each edge among them is bent
// anew, to the turn nearest the rules' choice among a few that parts it
// from the most lines, keeping it off the states and the start arrow and
// its ends no nearer other lines' (rule 7). Chords between neighbouring
// pairs of states cross at 360/n degrees, flatter than the rule allows from
// 15 states on, so dense circles need this before the label search.
// Nothing here writes.
#ifndef MODDFA_LINE_PARTING_H_
#define MODDFA_LINE_PARTING_H_

#include "label_search.h"

// Bends the edges that run as one with another apart, where some turn
// does, and makes that turn the rules' choice (first_turn) for the search.
// REQUIRES: state's edges, nodes and ends filled (see lay_out_whole); no
// line is in the segment grid yet.
void part_double_lines(search_state* state);

#endif  // MODDFA_LINE_PARTING_H_

// The states' sizes, and where they stand: on the GasTeX picture's circle
// (its integer coordinates, scaled) up to grid_coset_size states, beyond
// that exactly on a circle large enough that no two touch (the former
// stretched sideways where the layout asks, picture_layout::stretch); and the
// start arrow into state 0 from the upper left. Nothing here writes.
#ifndef MODDFA_NODE_PLACEMENT_H_
#define MODDFA_NODE_PLACEMENT_H_

#include "layout_data.h"
#include "residue_automaton.h"
#include "run_parameters.h"

// The layout before any node is placed: the states' sizes (named states
// grown to hold their names) and marks, the fonts and the magnification.
picture_layout unplaced_layout(const run_parameters& params, const residue_automaton& automaton);

// The smallest unit at which no two nodes crowd.
double least_unit(const picture_layout& layout);

// Places the nodes with `unit` mm per GasTeX unit (or more, where nodes
// would crowd) and the start arrow.
// REQUIRES: layout's coset size, radii and accepting states set.
void place_nodes(double unit, picture_layout* layout);

// The distance of states 0 and 1 at unit 1.
// REQUIRES: as place_nodes, and n > 1.
double neighbours_chord(const picture_layout& layout);

#endif  // MODDFA_NODE_PLACEMENT_H_

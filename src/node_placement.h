// Where the states stand: on the GasTeX picture's circle (its integer
// coordinates, scaled) up to grid_coset_size states, beyond that exactly on
// a circle large enough that no two touch; and the start arrow into state 0
// from the upper left. Nothing here writes.
#ifndef MODDFA_NODE_PLACEMENT_H_
#define MODDFA_NODE_PLACEMENT_H_

#include "layout_data.h"

// Places the nodes with `unit` mm per GasTeX unit (or more, where nodes
// would crowd) and the start arrow.
// REQUIRES: layout's coset size, radii and accepting states set.
void place_nodes(double unit, picture_layout* layout);

#endif  // MODDFA_NODE_PLACEMENT_H_

// The box, in the picture's units (mm), that GasTeX's drawing of the
// picture covers: the nodes, the start arrow, the loops above their states
// and the edges' bulges with their labels. A standalone GasTeX document
// crops its page to it. Modelled on GasTeX's defaults (8 mm nodes, 8 mm
// loops, 4 mm curve depth, labels 1 mm off their curve) with conservative
// label widths; the drawing is the point (70,70) when n = 0. Nothing here
// writes.
#ifndef MODDFA_GASTEX_EXTENT_H_
#define MODDFA_GASTEX_EXTENT_H_

#include "residue_automaton.h"

struct picture_extent {
  double left;
  double bottom;
  double right;
  double top;
};

// The box of the picture of `automaton`, its states named by its given
// rows' names where it has them, else by their numbers.
picture_extent gastex_extent(const residue_automaton& automaton);

#endif  // MODDFA_GASTEX_EXTENT_H_

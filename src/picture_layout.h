// The layout's assembly: where each state's node sits (the GasTeX
// picture's circle, scaled to fit an article's line), the start arrow, the
// curves of every loop and edge (edge_curves.h), their labels' places (the
// label search, label_search.h) and the box around it all. It is computed
// once, as plain data, and picture_drawing.h hands it to the writers as the
// drawing, so every readable format shows the same picture. Nothing here
// writes.
//
// The picture is what one would draw by hand: the states on a circle,
// state 0 on top, loops pointing outward, an edge whose reverse exists bent
// 15 degrees to the left (so the pair bulges apart), a one-way edge bent 15
// degrees toward the circle's centre, or straight across it, and the start
// arrow coming into state 0 from the upper left.
//
// Small pictures (the sizes anyone reads) are laid out whole: every label
// is placed by a search that keeps labels off nodes, lines and each other,
// each nearer its own line than any other, and bends a curve anew where that
// makes room; the unit is shrunk until the picture fits. Where labels stay
// astray, two other styles are tried: the loops turned toward lying level,
// as far as their neighbours leave room (where a height is asked, so that
// the circle gets the height they took), and
// reverse pairs bent 25 degrees apart, one-way edges 25 degrees in; with a
// height alone, the loops turned on the circle stretched sideways into the
// free width, a quarter and then a half wider than tall. Larger
// ones are laid out one row at a time, with each label at a fixed place
// beside the middle of its curve, so time stays linear and memory flat in n.
#ifndef MODDFA_PICTURE_LAYOUT_H_
#define MODDFA_PICTURE_LAYOUT_H_

#include "drawing.h"
#include "layout_data.h"
#include "residue_automaton.h"
#include "run_parameters.h"

// The layout of the automaton of `params`.
// REQUIRES: params passed the command-line checks; automaton was made from
// params (it is unused when n = 0).
picture_layout make_picture_layout(const run_parameters& params,
                                   const residue_automaton& automaton);

#endif  // MODDFA_PICTURE_LAYOUT_H_

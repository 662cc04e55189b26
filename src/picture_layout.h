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

// The work the tries of one layout spend together, as the label search counts it (places
// checked, segments and cells looked at: the same on every machine and in the page, unlike a
// clock). The first tries (the unit that fits the line or the size asked) always run; each later
// one stops where the tries' work reaches tries_total_work, or tries_seeking_work once some try
// keeps the first five rules and no height is asked, so that only a reader's rules are sought;
// the best so far is the picture. Over every picture of up to 256 loops and edges at the
// benchmark's five sizes (docs/performance.md): 6 million is about the least that costs no picture
// its first five rules (`8 8` keeps them at 5.94; at 5 million eleven lost them); no try that only
// sought a reader's rules ranked better past 4 million without a height; with one the last winner
// came at 6.01 million, and a unit there costs some two thirds of the instructions. The tries'
// slowest layout is then some 490 million instructions (0.1 s here) rather than 600.
inline constexpr long tries_total_work = 6000000;
inline constexpr long tries_seeking_work = 4000000;
inline constexpr long tries_work_in_height = 7000000;

// The layout of the automaton of `params`.
// REQUIRES: params passed the command-line checks; automaton was made from
// params (it is unused when n = 0).
picture_layout make_picture_layout(const run_parameters& params,
                                   const residue_automaton& automaton);

#endif  // MODDFA_PICTURE_LAYOUT_H_

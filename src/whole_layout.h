// One whole layout of a small picture in one style: every edge drawn by
// the rows, restyled where the style differs (bends, tilted loops, wrapped
// labels), its labels searched (label_search.h), the result judged by the
// five rules and the box put around it all. The layout's assembly
// (picture_layout.cc) calls it for each of its tries. Nothing here writes.
#ifndef MODDFA_WHOLE_LAYOUT_H_
#define MODDFA_WHOLE_LAYOUT_H_

#include <cstddef>

#include "label_search.h"
#include "layout_data.h"
#include "residue_automaton.h"

// How one whole layout is tried: labels wider than wrap_mm (if nonzero)
// break onto lines, and the repairs may spend so much work.
struct whole_options {
  double wrap_mm = 0;
  long repair_budget = repair_work;
  search_margins margins;
  bool repair_always = false;
  long cell_cost = 0;
  // The bends of the drawing's style (see picture_layout.h), in degrees:
  // of a reverse pair's edges, of a one-way edge, and at most of the loops
  // turned toward lying level (each as far as its neighbours leave room,
  // whole_layout.cc; none where 0).
  double pair_turn = 15;
  double one_way_turn = 15;
  double loop_tilt = 0;
  // Whether the ends of the lines are spread apart around each state and
  // kept so (end_spreading.h).
  bool spread_ends = true;
  // Whether edges that run as one are bent apart first (line_parting.h).
  bool part_lines = false;
  // Whether the search passes over rounds that only repeat (search_state).
  bool pass_over = true;
  // Whether the search keeps what it found of places for as long as it holds
  // (search_state).
  bool keep_memos = true;
  bool operator==(const whole_options&) const = default;
};

// What one whole layout's search did: the work it counted, the least
// repair budget that gives the same layout (-1 where the budget decided
// it), the rounds of repairs it passed over, and whether parting (where
// asked) left some line otherwise than it was drawn: where it left none,
// the layout is the one without parting, to the bit.
struct whole_work {
  long work = 0;
  long budget_needed = -1;
  int rounds_passed_over = 0;
  bool lines_parted = false;
  // Whether some line took the style's turn of a reverse pair, or of a one-way edge (a diameter
  // and a loop take neither).
  bool pair_turn_taken = false;
  bool one_way_turn_taken = false;
  // Whether its labels' candidates left some label without a place (label_search.h).
  bool repairs_needed = false;
  // How many checks of places took what an earlier one found (place_memos.h).
  long places_recalled = 0;
};

// Lays out every edge of the picture at the layout's nodes and searches
// its labels; fills the layout's edges, label breaks, judgement and box.
// REQUIRES: layout's nodes placed (n > 0); automaton made for its picture.
whole_work lay_out_whole(const residue_automaton& automaton, const whole_options& options,
                         picture_layout* layout);

// Once the tries are done, for the layout taken (laid out with `options`,
// its labels placed): the ends that meet at a state are spread apart where
// the picture keeps its rules so, judging up to `lines_judged` lines moved
// (end_spreading.h: spread_ends_left); the labels judged again and the box
// put around it anew.
// REQUIRES: lay_out_whole filled the layout, its labels clear.
void spread_ends_after(const whole_options& options, std::size_t lines_judged,
                       picture_layout* layout);

// The last whole layout of a picture's tries, as it was asked and what it
// gave.
struct last_whole_layout {
  bool known = false;
  double unit = 0;
  double stretch = 1;
  whole_options options;
  long repair_budget = 0;
  whole_work work;
  picture_layout result;
};

// As lay_out_whole, but where the last layout was the same try (the same
// unit, stretch and options, and a repair budget that gives the same course), its
// result again, without laying it out anew; remembers this one in *last.
// Some tries of other sizes come to a unit already tried, the least; and a
// style whose turn no line of the picture takes (no reverse pairs, or no
// one-way edge but diameters) is the style before it again.
// REQUIRES: as lay_out_whole; *last was only ever filled for this picture.
whole_work lay_out_whole_unless_known(const residue_automaton& automaton,
                                      const whole_options& options, last_whole_layout* last,
                                      picture_layout* layout);

#endif  // MODDFA_WHOLE_LAYOUT_H_

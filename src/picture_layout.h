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
// astray, two other styles are tried: the loops on top of the circle and at
// its bottom tilted 45 degrees clockwise (where a height is asked, so that
// the circle gets the height they took), and reverse pairs bent 25 degrees
// apart, one-way edges 25 degrees in. Larger ones are
// laid out one row at a time, with each label at a fixed place beside the
// middle of its curve, so time stays linear and memory flat in n.
#ifndef MODDFA_PICTURE_LAYOUT_H_
#define MODDFA_PICTURE_LAYOUT_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "drawing.h"
#include "geometry.h"
#include "label_metrics.h"
#include "residue_automaton.h"
#include "run_parameters.h"

// One loop or edge, in the output order of the GasTeX picture: the
// drawing's edge, of which the layout fills the states, the label, the
// curve and the label's box.
using layout_edge = drawing_edge;

struct picture_layout {
  std::int32_t coset_size = 0;
  double node_radius = 0;  // of every state's circle, in mm
  // The accepting states' outer circle, drawn around their node circle;
  // the curves at an accepting state (and the start arrow, where state 0
  // accepts) end on it.
  double accepting_radius = 0;
  // The accepting states, ascending (run_parameters::accepting), and
  // whether they are state 0 alone, which the rows ask without a search.
  std::vector<std::int32_t> accepting;
  bool zero_alone = true;
  // How far a loop's control points lie beyond its node's border: its tip
  // lies some three quarters of that out.
  double loop_reach = 12;
  // Millimetres per unit of the GasTeX picture: up to grid_coset_size states
  // sit at its integer coordinates times `unit`, larger pictures exactly on
  // the circle of radius 60 * unit about (70, 70) * unit.
  double unit = 0;
  // The box that holds everything drawn: nodes, curves, labels, start arrow.
  layout_point lower_left;
  layout_point upper_right;
  // The start arrow into state 0 (absent when n = 0).
  layout_point start_from;
  layout_point start_to;
  // True when the labels were placed by the search and every edge is in
  // `edges`; false for large pictures, whose rows are laid out on demand.
  bool placed = false;
  // True when the search found every label a place that keeps it off
  // nodes, lines and other labels and nearer its own line than any other
  // (always for the pictures people read; false for pictures too dense
  // for it, and for those laid out row by row).
  bool labels_clear = false;
  // Of placed pictures: how many labels break one of those rules, and
  // whether every label keeps off every node and every other label, as it
  // does unless the picture is far too small for them.
  std::int32_t labels_astray = 0;
  bool hard_rules_hold = true;
  // Of placed pictures: the pairs that break a reader's rules
  // (reader_rules.h).
  reader_judgement reader;
  std::vector<layout_edge> edges;
  // Where wrapped labels break (see drawing_edge).
  std::vector<std::uint32_t> label_breaks;
  // The picture is this layout magnified by this much, text included: the
  // font size asked over the default 8 pt. Every length here is at 8 pt;
  // the drawing magnifies what it hands out (picture_drawing.h).
  double magnification = 1;
  // Private to the layout: what layout_row needs for large pictures.
  double circle_radius = 0;
  layout_point circle_centre;
  std::int32_t base = 0;
  double inverse_coset_size = 0;
  // The automaton's rows where they are given (the minimal automaton's):
  // whether an edge has a reverse is then looked up, not computed.
  std::shared_ptr<const given_rows> given;
  // Up to grid_coset_size states: every centre. Beyond: the directions of
  // angles 2*pi*j*m/n for m = 1, 2^11, 2^22 and j < 2^11, which compose to
  // any state's direction in two complex products (no trigonometry per
  // state, fixed memory).
  std::vector<layout_point> centres;
  std::array<std::vector<layout_point>, 3> turns;
};

// What the tool should say of the picture on standard error.
picture_notes notes_of(const picture_layout& layout, const run_parameters& params);

// The largest n whose states sit at the GasTeX picture's integer
// coordinates; beyond it rounding to integers visibly dents the circle.
inline constexpr std::int32_t grid_coset_size = 36;

// The most edges (loops included) whose labels are placed by the search;
// larger pictures are laid out row by row. The pictures people read get
// all their labels placed, most in a few milliseconds, the hardest in some
// 100 to 170 ms. Denser ones are too crowded to read: the search gives up
// on them after a fixed amount of work (at most some 160 ms here).
inline constexpr std::int64_t max_searched_edges = 256;

// The layout of the automaton of `params`.
// REQUIRES: params passed the command-line checks; automaton was made from
// params (it is unused when n = 0).
picture_layout make_picture_layout(const run_parameters& params,
                                   const residue_automaton& automaton);

// Centres of states first .. first + count - 1 into centres[0 .. count - 1].
// REQUIRES: 0 <= first, first + count <= n
void layout_node_centres(const picture_layout& layout, std::int32_t first, std::int32_t count,
                         layout_point* centres);

// The edges of source state k, in ascending target order (a loop at its
// target's place), the same as the GasTeX picture's lines of state k, with
// the curves as the rules above draw them and each label beside the middle
// of its curve (or beyond the tip of its loop). Large pictures are drawn
// from these rows: no trigonometry, no allocation, one square root and one
// division per edge.
struct layout_row {
  std::int32_t count = 0;
  layout_edge edges[max_row_labels];
};

// REQUIRES: 0 <= k < n; `row` is the transition row of state k.
void layout_transition_row(const picture_layout& layout, std::int32_t k, const transition_row& row,
                           layout_row* out);

#endif  // MODDFA_PICTURE_LAYOUT_H_

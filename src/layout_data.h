// The layout's plain data: where the states sit, the curves and labels of
// a laid-out picture, the rows of larger ones, and what the rules that draw
// them need to know of the picture. The rules (edge_curves.h), the sizes
// (picture_size.h), the whole layout's tries (whole_layout.h) and the
// label search read and fill it; the assembly (picture_layout.h) stands
// above them all. Nothing here computes.
#ifndef MODDFA_LAYOUT_DATA_H_
#define MODDFA_LAYOUT_DATA_H_

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing.h"
#include "geometry.h"
#include "residue_automaton.h"

// One loop or edge, in the output order of the GasTeX picture: the
// drawing's edge, of which the layout fills the states, the label, the
// curve and the label's box.
using layout_edge = drawing_edge;

// An edge's bend, in degrees, and how far each of its ends was moved
// around its state, as the search left them (label_search.h).
struct layout_bend {
  double turn = 0;
  double source_shift = 0;
  double target_shift = 0;
};

// The layout is the drawing's frame (drawing.h: the number of states, the
// node and accepting circles' radii, the arrowhead, the fonts, the box that
// holds everything drawn, the start arrow, and whether every label was
// placed clear, which it always is for the pictures people read) and what
// only the layout needs. The frame's mode is the drawing's to choose.
struct picture_layout : drawing_frame {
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
  // How much wider than tall the states' circle is drawn, up to
  // grid_coset_size states: an ellipse, where a height alone is asked and the
  // width is free (picture_layout.cc); 1 for a circle.
  double stretch = 1;
  // True when the labels were placed by the search and every edge is in
  // `edges`; false for large pictures, whose rows are laid out on demand.
  bool placed = false;
  // Of placed pictures: how many labels break one of the rules that
  // labels_clear names, and whether every label keeps off every node and
  // every other label, as it does unless the picture is far too small for
  // them.
  std::int32_t labels_astray = 0;
  bool hard_rules_hold = true;
  std::int32_t labels_on_others = 0;  // on a node or another label: none where hard rules hold
  // How many whole layouts the search had laid out with this one, and whether
  // it grew the picture at once, its labels too crowded for a smaller room
  // or slimmer margins to set apart (picture_layout.cc).
  std::int32_t layouts_tried = 0;
  bool grown_at_once = false;
  // Of placed pictures: the pairs that break a reader's rules
  // (reader_rules.h).
  reader_judgement reader;
  bool reader_judged = false;  // all three counted, not rule 6's alone
  // The search put the ends spread apart back where the rules drew them,
  // to find the labels room (end_spreading.h).
  bool ends_gathered = false;
  std::vector<layout_edge> edges;
  // Of searched pictures, per edge: what the search bent (for the ends
  // spread once the tries are done, whole_layout.h).
  std::vector<layout_bend> bends;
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

// The largest n whose states sit at the GasTeX picture's integer
// coordinates; beyond it rounding to integers visibly dents the circle.
inline constexpr std::int32_t grid_coset_size = 36;

// The most edges (loops included) whose labels are placed by the search;
// larger pictures are laid out row by row. The pictures people read get
// all their labels placed, most in a few milliseconds, the hardest in some
// 0.1 s. Denser ones are too crowded to read: the search gives up on them
// after a fixed amount of work (the slowest some 0.12 to 0.18 s here,
// docs/performance.md).
inline constexpr std::int64_t max_searched_edges = 256;

// The loops and edges of one source state, as layout_transition_row
// (edge_curves.h) draws them.
struct layout_row {
  std::int32_t count = 0;
  layout_edge edges[max_row_labels];
};

#endif  // MODDFA_LAYOUT_DATA_H_

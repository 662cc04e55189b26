// The rules that keep a drawn automaton readable, checked on plain drawn
// geometry (circles, polylines, label boxes) so that any drawing can be
// judged: the layout's own curves, sampled, or what another program drew.
//
//   1. No label overlaps another label or a node.
//   2. No line passes through a node that is not one of its ends.
//   3. No line crosses a label: another edge's line keeps `clearance` away,
//      the label's own line does not cut its box.
//   4. Every label lies nearer its own line than any other line.
//   5. No edge's line crosses the start arrow.
//
// And three more, as a reader takes the picture in at a glance:
//   6. Labels never read as one: two labels of different edges on one text
//      line (their boxes overlap vertically by half the shorter one's height
//      or more) stand 1.5 em apart, any two at least 0.5 em.
//   7. Ends apart: around every node, the ends of different lines (the
//      start arrow's included) lie min(15 degrees, 180 degrees / k) apart,
//      k being the number of ends at that node.
//   8. No double lines: two lines never run within 0.6 mm of each other
//      for more than 3 mm, beyond 2 mm off the nodes.
//
// Coordinates and the clearance are millimetres.
#ifndef MODDFA_TESTS_LAYOUT_RULES_H_
#define MODDFA_TESTS_LAYOUT_RULES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "picture_layout.h"

struct drawn_node {
  layout_point centre;
  double radius = 0;
};

// A polyline along the curve and its arrowhead; source and target are -1
// and 0 for the start arrow. The first curve_points points are the curve,
// the rest its arrowhead drawn barb, tip, barb (0: all of it is the curve,
// ending at the tip).
struct drawn_edge {
  std::int32_t source = 0;
  std::int32_t target = 0;
  std::vector<layout_point> line;
  std::size_t curve_points = 0;
};

struct drawn_label {
  layout_box box;
  std::size_t edge = 0;  // index into drawn_picture::edges
};

struct drawn_picture {
  std::vector<drawn_node> nodes;
  std::vector<drawn_edge> edges;
  std::vector<drawn_label> labels;
  double em = 8 * 25.4 / 72.27;  // the labels' font size
};

// The point of the curve at parameter t, 0 to 1.
layout_point curve_point(const layout_curve& curve, double t);

// The layout's nodes (accepting states with their outer circle), its curves as
// `segments` pieces each with an arrowhead `arrow_length` long (in mm) at
// the end, the start arrow last, and the labels.
// REQUIRES: layout.placed
drawn_picture drawn_from_layout(const picture_layout& layout, int segments = 48,
                                double arrow_length = 1.2);

// One line per broken rule of rules first to last, naming what breaks it;
// empty if they all hold.
std::vector<std::string> broken_layout_rules(const drawn_picture& picture, double clearance = 0,
                                             int first = 1, int last = 8);

// The same judgement counted: labels on another label or a node (rule 1),
// labels that break any of rules 1 to 5, lines through nodes or across the
// start arrow (rules 2 and 5), the breaks of rules 6, 7 and 8 (pairs of
// labels, of lines whose ends meet, of lines; each pair once), and every
// broken rule.
struct layout_rule_tally {
  std::size_t labels_on_something = 0;
  std::size_t labels_in_trouble = 0;
  std::size_t line_breaks = 0;
  std::size_t labels_as_one = 0;
  std::size_t ends_together = 0;
  std::size_t double_lines = 0;
  std::size_t breaks = 0;
};

layout_rule_tally tally_layout_rules(const drawn_picture& picture, double clearance = 0,
                                     int last = 8);

#endif  // MODDFA_TESTS_LAYOUT_RULES_H_

// How a reader takes a laid-out picture in at a glance: three rules the
// layout judges on its own geometry once the labels are placed, beside the
// five the label search keeps (label_search.h).
//
//   - Labels never read as one: two labels of different edges that share a
//     text line (their text overlaps vertically by half a line or more)
//     stand 1.5 em apart, any two labels at least 0.5 em.
//   - Ends apart: around every state, the ends of different loops and
//     edges (the start arrow's included) lie min(15 degrees, 180 degrees / k)
//     apart, k being the number of ends at that state.
//   - No double lines: two different lines never run within 0.6 mm of each
//     other for more than 3 mm, beyond 2 mm off the states (which also
//     rules out crossings flatter than about 24 degrees).
//
// The judgement counts the pairs that break each rule, for the remark the
// tool makes on standard error. The label search, the spreading of a
// state's ends and the parting of lines that run as one steer by the same
// rules, through the predicates below.
// Nothing here writes.
#ifndef MODDFA_READER_RULES_H_
#define MODDFA_READER_RULES_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "drawing.h"
#include "geometry.h"
#include "label_metrics.h"
#include "layout_data.h"

// Rule 6, on two labels' boxes (their text label_clearance_mm inside):
// whether they read as one. Graphviz and SVG set the text in PostScript
// points (1/72 inch), a little larger than TeX's: the rule takes the em and
// the lines' heights at that size, so that it holds in every format.
inline bool labels_read_as_one(const layout_box& p, const layout_box& q) {
  constexpr double big_point = 72.27 / 72;
  constexpr double one_line_apart_mm = 1.5 * big_point * label_em_mm;
  constexpr double labels_apart_mm = 0.5 * big_point * label_em_mm;
  const double p_height = big_point * (p.half_height - label_clearance_mm);
  const double q_height = big_point * (q.half_height - label_clearance_mm);
  const double across =
      std::fabs(p.centre.x - q.centre.x) - p.half_width - q.half_width + 2 * label_clearance_mm;
  const double up = std::fabs(p.centre.y - q.centre.y) - p_height - q_height;
  const double shorter = std::min(p_height, q_height);
  if (-up >= shorter) return across < one_line_apart_mm;  // on one text line
  const double x = std::max(across, 0.0);
  const double y = std::max(up, 0.0);
  return x * x + y * y < labels_apart_mm * labels_apart_mm;
}

// How far apart any label's box must stand from another's, at most, for
// rule 6: beyond this either way they never read as one.
inline constexpr double labels_read_reach_mm = 1.5 * label_em_mm;

// Rule 7: the least angle, in degrees, between the ends of two different
// lines at a state where `ends` lines end (the start arrow's included, a
// loop's two ends counted).
inline double least_end_degrees(std::size_t ends) {
  return std::min(15.0, 180.0 / static_cast<double>(std::max<std::size_t>(ends, 1)));
}

// The angle between two directions given in degrees, 0 to 180.
inline double degrees_apart(double a, double b) {
  const double apart = std::fmod(std::fabs(a - b), 360.0);
  return std::min(apart, 360 - apart);
}

// Rule 8's lengths on the drawn picture, in millimetres: two lines this
// near run as one, for longer than this (judged 0.2 mm short of the rule's
// 3 mm: the coordinates written are rounded, and Graphviz draws its own
// curve through them), beyond this off the states.
inline constexpr double beside_drawn_mm = 0.6;
inline constexpr double longest_beside_drawn_mm = 2.8;
inline constexpr double off_states_drawn_mm = 2;

// The states as rule 8 sees them: lines within off_mm of a state's border
// (circle radii[v] about centres[v]) may meet there.
struct state_zones {
  std::span<const layout_point> centres;
  std::span<const double> radii;
  double off_mm = 0;
};

// Rule 8 on two lines given as polylines, in the layout's millimetres:
// whether either runs within `beside_mm` of the other for more than
// `longest_mm`, counting only its stretches outside the zones. Each line
// is walked in quarter segments, a run measured at its longest (for the
// search's coarse polylines; the judgement below measures finer pieces).
bool lines_run_as_one(std::span<const layout_point> a, std::span<const layout_point> b,
                      const state_zones& zones, double beside_mm, double longest_mm);

// A curve as points about `step` apart along it, appended to *points.
void append_curve_points(const layout_curve& c, double step, std::vector<layout_point>* points);

// A curve as the judgement below holds it for rule 8: pieces of about a
// millimetre, fine enough for lines_run_as_one to measure a run within a
// quarter of one.
std::vector<layout_point> line_as_judged(const layout_curve& c);

// Every line of the picture as line_as_judged holds it, the start arrow last.
std::vector<std::vector<layout_point>> lines_as_judged(const picture_layout& layout);

// A polyline with the bounds of each run of bounded_line_run of its
// segments (run k from points[4 k] to points[4 k + 4], the last shorter),
// as the label search keeps its lines.
inline constexpr std::size_t bounded_line_run = 4;
struct bounded_line {
  std::span<const layout_point> points;
  std::span<const layout_point> run_low;
  std::span<const layout_point> run_high;
};

// The same, on lines whose bounds are known: the same answer, without
// bounding them again for every pair.
bool lines_run_as_one(const bounded_line& a, const bounded_line& b, const state_zones& zones,
                      double beside_mm, double longest_mm);

// REQUIRES: layout.placed
reader_judgement judge_reader_rules(const picture_layout& layout);

// Rule 8 alone: the pairs of lines (as indices of layout.edges, the start
// arrow after them) that run as one, first below second. The walk along a
// line passes over the grid cells that hold only that line's pieces
// (always, but to show that this changes nothing).
// REQUIRES: layout's nodes placed and edges drawn
std::vector<std::pair<std::size_t, std::size_t>> lines_as_one(const picture_layout& layout,
                                                              bool pass_lone_cells = true);

// Rule 6 alone: the pairs of labels that read as one.
std::int32_t labels_as_one(const std::vector<layout_edge>& edges);

#endif  // MODDFA_READER_RULES_H_

/*
 * Judges a drawn automaton against eight numbered rules of legibility. drawn_from_layout turns a
 * layout into node circles, label boxes and polylines, and rule_breaks measures these and lists
 * what is broken. broken_layout_rules returns the texts of a range of rules, while
 * tally_layout_rules condenses the same list into counts. Labels name their line by its index in
 * picture.edges, and a node's index is its state number, so the order of both vectors must be
 * kept. A negative source marks the start arrow.
 */
#include "layout_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "edge_curves.h"
#include "label_metrics.h"

layout_point curve_point(const layout_curve& c, double t) {
  const double s = 1 - t;
  return {s * s * s * c.from.x + 3 * s * s * t * c.control1.x + 3 * s * t * t * c.control2.x +
              t * t * t * c.to.x,
          s * s * s * c.from.y + 3 * s * s * t * c.control1.y + 3 * s * t * t * c.control2.y +
              t * t * t * c.to.y};
}

namespace {

layout_point difference(layout_point a, layout_point b) { return {a.x - b.x, a.y - b.y}; }
double cross_product(layout_point a, layout_point b) { return a.x * b.y - a.y * b.x; }

// The curve as a polyline, then the two barbs of an arrowhead at its end,
// drawn from the tip and back.
std::vector<layout_point> sampled(const layout_curve& curve, int segments, double arrow_length) {
  std::vector<layout_point> line;
  // Both ends are included, so the curve takes segments + 1 points. segments must be at least 1,
  // as it is the divisor.
  for (int i = 0; i <= segments; ++i) {
    line.push_back(curve_point(curve, static_cast<double>(i) / segments));
  }
  // The arrowhead points back along the tangent at the end, which runs from the tip to control2.
  // When control2 coincides with the tip, as for the start arrow, that direction is zero and the
  // straight line to the beginning stands in. If that is zero too, the line stays without barbs.
  layout_point back = difference(curve.control2, curve.to);
  if (back.x == 0 && back.y == 0) back = difference(curve.from, curve.to);
  const double length = std::hypot(back.x, back.y);
  if (length == 0 || arrow_length <= 0) return line;
  back = {back.x / length * arrow_length, back.y / length * arrow_length};
  // A quarter turn of back at half its length, so a barb ends arrow_length behind the tip and half
  // of that to the side. For a tip at (0,0) reached from the left and a length of 2, the barbs end
  // at (-2,-1) and (-2,1).
  const layout_point side = {-back.y / 2, back.x / 2};
  const layout_point tip = curve.to;
  line.push_back({tip.x + back.x + side.x, tip.y + back.y + side.y});
  // The tip is repeated between the barbs so that the polyline has no stroke from one barb to the
  // other. head_of relies on this order to find the tip.
  line.push_back(tip);
  line.push_back({tip.x + back.x - side.x, tip.y + back.y - side.y});
  return line;
}

// Per axis, the distance by which the point lies outside the box, or 0 within its extent; a point
// inside thus has distance 0. With half sizes 2 and 1 around (0,0), the point (5,5) is 3 and 4
// outside, hence 5 away.
double point_box_distance(layout_point p, const layout_box& box) {
  const double dx = std::max(std::fabs(p.x - box.centre.x) - box.half_width, 0.0);
  const double dy = std::max(std::fabs(p.y - box.centre.y) - box.half_height, 0.0);
  return std::hypot(dx, dy);
}

double point_segment_distance(layout_point p, layout_point a, layout_point b) {
  const layout_point ab = difference(b, a);
  const layout_point ap = difference(p, a);
  const double length_squared = ab.x * ab.x + ab.y * ab.y;
  // t is the place of the perpendicular's foot along ab, clamped so that points beyond an end are
  // measured to that end. From (-5,0) to (5,0), the point (8,4) gives 1.3, clamped to 1, and the
  // distance 5. A segment of length zero is treated as the point a.
  const double t =
      length_squared > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / length_squared, 0.0, 1.0) : 0;
  return std::hypot(ap.x - t * ab.x, ap.y - t * ab.y);
}

// Whether segment ab has a point inside the box or on its border.
bool segment_hits_box(layout_point a, layout_point b, const layout_box& box) {
  // The part of the segment still inside, as a range of its parameter, is cut down by one axis
  // after the other. From (-3,0) to (3,0) against half sizes 2 and 1 around the origin, x leaves
  // 1/6 to 5/6.
  double enter = 0;
  double leave = 1;
  const double d[2] = {b.x - a.x, b.y - a.y};
  const double start[2] = {a.x - box.centre.x, a.y - box.centre.y};
  const double half[2] = {box.half_width, box.half_height};
  for (int axis = 0; axis < 2; ++axis) {
    // A segment with no extent along this axis would divide by zero. It either lies within the
    // box's extent all along, and the axis cuts nothing, or it misses the box.
    if (d[axis] == 0) {
      if (std::fabs(start[axis]) > half[axis]) return false;
      continue;
    }
    const double t0 = (-half[axis] - start[axis]) / d[axis];
    const double t1 = (half[axis] - start[axis]) / d[axis];
    enter = std::max(enter, std::min(t0, t1));
    leave = std::min(leave, std::max(t0, t1));
    if (enter > leave) return false;
  }
  return true;
}

// Two convex shapes apart are nearest at a corner of one of them.
double segment_box_distance(layout_point a, layout_point b, const layout_box& box) {
  // This has to come first: a segment right through the box can be far from all corners and have
  // both ends outside, so the distances below would not be 0.
  if (segment_hits_box(a, b, box)) return 0;
  double best = std::min(point_box_distance(a, box), point_box_distance(b, box));
  for (const double sx : {-1.0, 1.0}) {
    for (const double sy : {-1.0, 1.0}) {
      const layout_point corner = {box.centre.x + sx * box.half_width,
                                   box.centre.y + sy * box.half_height};
      best = std::min(best, point_segment_distance(corner, a, b));
    }
  }
  return best;
}

// A line of one point has no segments and is measured as a point. An empty line comes out
// infinitely far away.
double line_box_distance(const std::vector<layout_point>& line, const layout_box& box) {
  if (line.size() == 1) return point_box_distance(line[0], box);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < line.size(); ++i) {
    best = std::min(best, segment_box_distance(line[i - 1], line[i], box));
  }
  return best;
}

double line_point_distance(const std::vector<layout_point>& line, layout_point p) {
  if (line.size() == 1) return std::hypot(p.x - line[0].x, p.y - line[0].y);
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < line.size(); ++i) {
    best = std::min(best, point_segment_distance(p, line[i - 1], line[i]));
  }
  return best;
}

bool lines_cross(layout_point a, layout_point b, layout_point c, layout_point d) {
  // Each pair of products tells on which side of one segment the other's ends lie; the segments
  // cross when both pairs differ. A product of 0 counts with the negative side, so four zeros,
  // from segments on one straight line, are no crossing.
  const double d1 = cross_product(difference(b, a), difference(c, a));
  const double d2 = cross_product(difference(b, a), difference(d, a));
  const double d3 = cross_product(difference(d, c), difference(a, c));
  const double d4 = cross_product(difference(d, c), difference(b, c));
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

bool lines_cross(const std::vector<layout_point>& a, const std::vector<layout_point>& b) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    for (std::size_t j = 1; j < b.size(); ++j) {
      if (lines_cross(a[i - 1], a[i], b[j - 1], b[j])) return true;
    }
  }
  return false;
}

std::string name_of(const drawn_edge& edge) {
  if (edge.source < 0) return "the start arrow";
  if (edge.source == edge.target) return "loop " + std::to_string(edge.source);
  return "edge " + std::to_string(edge.source) + "->" + std::to_string(edge.target);
}

std::string label_name(const drawn_picture& picture, const drawn_label& label) {
  return "the label of " + name_of(picture.edges[label.edge]);
}

}  // namespace

drawn_picture drawn_from_layout(const picture_layout& layout, int segments, double arrow_length) {
  drawn_picture picture;
  std::vector<layout_point> centres(static_cast<std::size_t>(layout.coset_size));
  layout_node_centres(layout, 0, layout.coset_size, centres.data());
  for (std::size_t v = 0; v < centres.size(); ++v) {
    // An accepting state's border is its outer circle, whichever states
    // --accept names (state 0 among them or not).
    const bool accepts = std::binary_search(layout.accepting.begin(), layout.accepting.end(),
                                            static_cast<std::int32_t>(v));
    // The search above needs layout.accepting in ascending order. Nodes are added by state number,
    // which lets the rules use a state as an index.
    picture.nodes.push_back({centres[v], accepts ? layout.accepting_radius : layout.node_radius});
  }
  for (const layout_edge& edge : layout.edges) {
    // The label goes in before its edge, so the size at this moment is the index that edge is
    // about to get.
    picture.labels.push_back({edge.label_box, picture.edges.size()});
    std::vector<layout_point> line = sampled(edge.curve, segments, arrow_length);
    const std::size_t curve = static_cast<std::size_t>(segments) + 1;
    picture.edges.push_back({edge.source, edge.target, std::move(line), curve});
  }
  if (layout.coset_size > 0) {
    // Control points on the ends make a straight line, for which one segment is enough. Being
    // added last and without a label, the start arrow does not shift the indices that labels hold.
    const layout_curve start = {layout.start_from, layout.start_from, layout.start_to,
                                layout.start_to};
    picture.edges.push_back({-1, 0, sampled(start, 1, arrow_length), 2});
  }
  picture.em = label_em_mm;
  return picture;
}

namespace {

// One broken rule: its number, the labels it concerns (SIZE_MAX for none),
// its text, and for rule 7 the two lines whose ends meet.
struct rule_break {
  int rule = 0;
  std::size_t label = SIZE_MAX;
  std::size_t other_label = SIZE_MAX;
  std::string text;
  std::size_t line = SIZE_MAX;
  std::size_t other_line = SIZE_MAX;
};

// A length in tenths of a millimetre, for the reports.
std::string in_mm(double length) {
  // Rounding to whole tenths first lets a carry reach the millimetres: 1.96 becomes 20 tenths and
  // reads 2.0 mm. The length must not be negative, or the remainder would carry a sign of its own.
  const auto tenths = static_cast<long>(std::lround(length * 10));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " mm";
}

// Where a line ends at its target: its arrowhead's tip.
layout_point head_of(const drawn_edge& edge) {
  // After the curve's points come a barb, the tip and the other barb. With 4 segments the curve
  // has 5 points and the tip is at index 6 of 8, while line.back() is a barb. A line without
  // barbs, or with no separate count of curve points, ends at its last point.
  if (edge.curve_points == 0 || edge.curve_points + 1 >= edge.line.size()) return edge.line.back();
  return edge.line[edge.curve_points + 1];
}

std::size_t curve_size(const drawn_edge& edge) {
  return edge.curve_points == 0 ? edge.line.size() : std::min(edge.curve_points, edge.line.size());
}

// 6. Two labels on one text line stand 1.5 em apart, any two 0.5 em.
void check_labels_apart(const drawn_picture& picture, std::vector<rule_break>* broken) {
  const auto& labels = picture.labels;
  for (std::size_t a = 0; a < labels.size(); ++a) {
    for (std::size_t b = a + 1; b < labels.size(); ++b) {
      if (labels[a].edge == labels[b].edge) continue;
      const layout_box& p = labels[a].box;
      const layout_box& q = labels[b].box;
      // across and up are the free space between the boxes along x and y, and are negative where
      // their extents overlap.
      const double across = std::fabs(p.centre.x - q.centre.x) - p.half_width - q.half_width;
      const double up = std::fabs(p.centre.y - q.centre.y) - p.half_height - q.half_height;
      // Labels share a text line when their heights overlap by at least half the height of the
      // lower box. Two boxes 2 high do so with centres 1 apart, but not with centres 1.2 apart.
      const bool one_line = -up >= std::min(p.half_height, q.half_height);
      const double gap = std::hypot(std::max(across, 0.0), std::max(up, 0.0));
      const std::string pair =
          label_name(picture, labels[a]) + " and " + label_name(picture, labels[b]);
      if (one_line && across < 1.5 * picture.em) {
        broken->push_back(
            {6, a, b,
             pair + " read as one: " + in_mm(std::max(across, 0.0)) + " apart on one line"});
      } else if (gap < 0.5 * picture.em) {
        broken->push_back({6, a, b, pair + " read as one: " + in_mm(gap) + " apart"});
      }
    }
  }
}

// 7. The ends at each node lie apart around it.
void check_ends_apart(const drawn_picture& picture, std::vector<rule_break>* broken) {
  constexpr double pi = 3.141592653589793;
  struct end {
    double angle;  // in degrees
    std::size_t edge;
  };
  std::vector<std::vector<end>> ends(picture.nodes.size());
  const auto add = [&](std::int32_t state, layout_point at, std::size_t edge) {
    if (state < 0 || static_cast<std::size_t>(state) >= ends.size()) return;
    const layout_point c = picture.nodes[static_cast<std::size_t>(state)].centre;
    ends[static_cast<std::size_t>(state)].push_back(
        {std::atan2(at.y - c.y, at.x - c.x) * 180 / pi, edge});
  };
  for (std::size_t e = 0; e < picture.edges.size(); ++e) {
    const drawn_edge& edge = picture.edges[e];
    if (edge.line.empty()) continue;
    // The start arrow comes from no node, so it is entered at its target alone.
    if (edge.source >= 0) add(edge.source, edge.line.front(), e);
    add(edge.target, head_of(edge), e);
  }
  for (std::size_t v = 0; v < ends.size(); ++v) {
    const std::vector<end>& at = ends[v];
    // Up to 12 ends must stand 15 degrees apart. For more the limit drops to half of an even
    // spacing, as 15 could become impossible to keep: 20 ends get 9 degrees.
    const double least = std::min(15.0, 180.0 / static_cast<double>(at.size()));
    for (std::size_t i = 0; i < at.size(); ++i) {
      for (std::size_t j = i + 1; j < at.size(); ++j) {
        // The two ends of a loop meet at the same node and are not held against each other.
        if (at[i].edge == at[j].edge) continue;
        double apart = std::fabs(at[i].angle - at[j].angle);
        // Angles run from -180 to 180, so ends at 170 and -170 differ by 340 but stand 20 degrees
        // apart.
        apart = std::min(apart, 360 - apart);
        // Ends exactly the least apart meet, as the layout judges them:
        // whether atan2 puts them a hair either side must not decide.
        if (apart < least + 1e-9) {
          broken->push_back({7, SIZE_MAX, SIZE_MAX,
                             name_of(picture.edges[at[i].edge]) + " and " +
                                 name_of(picture.edges[at[j].edge]) + " end " +
                                 std::to_string(std::lround(apart)) + " degrees apart at node " +
                                 std::to_string(v),
                             std::min(at[i].edge, at[j].edge), std::max(at[i].edge, at[j].edge)});
        }
      }
    }
  }
}

// The longest stretch of a's curve, beyond 2 mm off the nodes, that runs
// within 0.6 mm of b's curve (whose bounds are b_low and b_high); a's
// curve is walked in steps of at most a tenth of a millimetre.
double longest_run_beside(const drawn_picture& picture, const drawn_edge& a, const drawn_edge& b,
                          layout_point b_low, layout_point b_high) {
  // Barbs are left out on both sides, so arrowheads do not count as lines running together.
  const std::vector<layout_point> other(
      b.line.begin(), b.line.begin() + static_cast<std::ptrdiff_t>(curve_size(b)));
  const std::size_t points = curve_size(a);
  double longest = 0;
  double run = 0;
  for (std::size_t i = 1; i < points; ++i) {
    const layout_point p = a.line[i - 1];
    const layout_point q = a.line[i];
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.1)));
    // The first point of a later segment was already visited as the last point of the one before,
    // so only the first segment begins at 0.
    for (int s = i == 1 ? 0 : 1; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const layout_point at = {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
      bool counts = false;
      // Here and in the loop below, bounds widened by 0.6 spare the exact distance. They reject no
      // point that is nearer than 0.6.
      if (at.x > b_low.x - 0.6 && at.x < b_high.x + 0.6 && at.y > b_low.y - 0.6 &&
          at.y < b_high.y + 0.6) {
        for (std::size_t j = 1; j < other.size() && !counts; ++j) {
          const layout_point u = other[j - 1];
          const layout_point w = other[j];
          if (at.x < std::min(u.x, w.x) - 0.6 || at.x > std::max(u.x, w.x) + 0.6 ||
              at.y < std::min(u.y, w.y) - 0.6 || at.y > std::max(u.y, w.y) + 0.6) {
            continue;
          }
          counts = point_segment_distance(at, u, w) < 0.6;
        }
      }
      // Lines that share a node come close there by necessity, so points near a node break off the
      // run.
      for (const drawn_node& node : picture.nodes) {
        if (counts && std::hypot(at.x - node.centre.x, at.y - node.centre.y) < node.radius + 2) {
          counts = false;
        }
      }
      if (counts) {
        // A point that counts adds the step leading to it; the curve's very first point has none.
        if (s > 0) run += length / steps;
        longest = std::max(longest, run);
      } else {
        run = 0;
      }
    }
  }
  return longest;
}

// 8. No two lines run together.
void check_no_double_lines(const drawn_picture& picture, std::vector<rule_break>* broken) {
  const auto& edges = picture.edges;
  std::vector<std::pair<layout_point, layout_point>> bounds;
  for (const drawn_edge& edge : edges) {
    // An edge without points keeps these inverted infinite bounds, and the comparison below then
    // skips its pairs.
    layout_point low = {std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity()};
    layout_point high = {-low.x, -low.y};
    for (std::size_t i = 0; i < curve_size(edge); ++i) {
      low = {std::min(low.x, edge.line[i].x), std::min(low.y, edge.line[i].y)};
      high = {std::max(high.x, edge.line[i].x), std::max(high.y, edge.line[i].y)};
    }
    bounds.emplace_back(low, high);
  }
  for (std::size_t a = 0; a < edges.size(); ++a) {
    for (std::size_t b = a + 1; b < edges.size(); ++b) {
      if (bounds[a].first.x > bounds[b].second.x + 0.6 ||
          bounds[b].first.x > bounds[a].second.x + 0.6 ||
          bounds[a].first.y > bounds[b].second.y + 0.6 ||
          bounds[b].first.y > bounds[a].second.y + 0.6) {
        continue;
      }
      // Measured from both sides, because the points of one curve are compared with the other and
      // the two stretches can differ in length.
      const double run = std::max(
          longest_run_beside(picture, edges[a], edges[b], bounds[b].first, bounds[b].second),
          longest_run_beside(picture, edges[b], edges[a], bounds[a].first, bounds[a].second));
      if (run > 3) {
        broken->push_back({8, SIZE_MAX, SIZE_MAX,
                           name_of(edges[a]) + " and " + name_of(edges[b]) +
                               " run as one line for " + in_mm(run)});
      }
    }
  }
}

std::vector<rule_break> rule_breaks(const drawn_picture& picture, double clearance, int last) {
  std::vector<rule_break> broken;
  const auto& labels = picture.labels;
  const auto& edges = picture.edges;
  // 1. Labels against labels and nodes.
  for (std::size_t a = 0; a < labels.size(); ++a) {
    const layout_box& box = labels[a].box;
    for (std::size_t b = a + 1; b < labels.size(); ++b) {
      const layout_box& other = labels[b].box;
      // Boxes are clear of each other when one axis alone separates them, hence the larger of the
      // two gaps. Touching boxes have gap 0, which passes when clearance is 0.
      const double gap =
          std::max(std::fabs(box.centre.x - other.centre.x) - box.half_width - other.half_width,
                   std::fabs(box.centre.y - other.centre.y) - box.half_height - other.half_height);
      if (gap < clearance) {
        broken.push_back(
            {1, a, b,
             label_name(picture, labels[a]) + " overlaps " + label_name(picture, labels[b])});
      }
    }
    for (std::size_t v = 0; v < picture.nodes.size(); ++v) {
      const drawn_node& node = picture.nodes[v];
      if (point_box_distance(node.centre, box) < node.radius + clearance) {
        broken.push_back({1, a, SIZE_MAX,
                          label_name(picture, labels[a]) + " overlaps node " + std::to_string(v)});
      }
    }
  }
  // 2. Lines through nodes they do not join.
  for (const drawn_edge& edge : edges) {
    for (std::size_t v = 0; v < picture.nodes.size(); ++v) {
      const auto state = static_cast<std::int32_t>(v);
      // A line may touch the nodes it joins. The start arrow's source of -1 matches no state, so
      // just its target is exempt.
      if (state == edge.source || state == edge.target) continue;
      if (line_point_distance(edge.line, picture.nodes[v].centre) <
          picture.nodes[v].radius + clearance) {
        broken.push_back(
            {2, SIZE_MAX, SIZE_MAX, name_of(edge) + " passes through node " + std::to_string(v)});
      }
    }
  }
  // 3 and 4. Lines across labels, and the nearest line.
  for (std::size_t l = 0; l < labels.size(); ++l) {
    const drawn_label& label = labels[l];
    // The distance to the label's own line is the measure for rule 4: another line must be
    // strictly farther away, so a tie is a break. The start arrow is among the edges and is tested
    // like the others.
    const double own = line_box_distance(edges[label.edge].line, label.box);
    if (own == 0) {
      broken.push_back(
          {3, l, SIZE_MAX, label_name(picture, label) + " is crossed by its own line"});
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
      if (e == label.edge) continue;
      const double distance = line_box_distance(edges[e].line, label.box);
      if (distance < clearance) {
        broken.push_back(
            {3, l, SIZE_MAX, name_of(edges[e]) + " crosses " + label_name(picture, label)});
      }
      if (distance <= own) {
        broken.push_back({4, l, SIZE_MAX,
                          label_name(picture, label) + " lies as near to " + name_of(edges[e]) +
                              " as to its own line"});
      }
    }
  }
  // 5. The start arrow stays clear.
  for (const drawn_edge& start : edges) {
    if (start.source >= 0) continue;
    for (const drawn_edge& edge : edges) {
      if (edge.source >= 0 && lines_cross(start.line, edge.line)) {
        broken.push_back({5, SIZE_MAX, SIZE_MAX, name_of(edge) + " crosses the start arrow"});
      }
    }
  }
  // Rules 1 to 5 are measured whatever last is; the later ones run on request.
  if (last >= 6) check_labels_apart(picture, &broken);
  if (last >= 7) check_ends_apart(picture, &broken);
  if (last >= 8) check_no_double_lines(picture, &broken);
  return broken;
}

}  // namespace

std::vector<std::string> broken_layout_rules(const drawn_picture& picture, double clearance,
                                             int first, int last) {
  std::vector<std::string> broken;
  // The reference is not const so that the text can be moved out of the temporary list. Breaks
  // below first are still measured, then dropped.
  for (rule_break& b : rule_breaks(picture, clearance, last)) {
    if (b.rule >= first && b.rule <= last) broken.push_back(std::move(b.text));
  }
  return broken;
}

layout_rule_tally tally_layout_rules(const drawn_picture& picture, double clearance, int last) {
  layout_rule_tally tally;
  // Flags per label count a label once however many rules it breaks. One that overlaps two nodes
  // adds 2 to breaks but 1 to labels_on_something and 1 to labels_in_trouble.
  std::vector<bool> on_something(picture.labels.size(), false);
  std::vector<bool> in_trouble(picture.labels.size(), false);
  std::set<std::pair<std::size_t, std::size_t>> ends_together;
  for (const rule_break& b : rule_breaks(picture, clearance, last)) {
    ++tally.breaks;
    if (b.rule == 2 || b.rule == 5) ++tally.line_breaks;
    if (b.rule == 6) ++tally.labels_as_one;
    // Two edges that join the same two nodes can meet at both of them and be reported twice. The
    // indices come smaller first, so the set holds the pair once.
    if (b.rule == 7) ends_together.emplace(b.line, b.other_line);
    if (b.rule == 8) ++tally.double_lines;
    // Rule 6 names labels too, but it has its own count and must not mark them as in trouble.
    if (b.rule > 5) continue;
    for (const std::size_t l : {b.label, b.other_label}) {
      // SIZE_MAX stands for no label and would index far outside the flags.
      if (l == SIZE_MAX) continue;
      in_trouble[l] = true;
      if (b.rule == 1) on_something[l] = true;
    }
  }
  tally.ends_together = ends_together.size();
  for (std::size_t l = 0; l < picture.labels.size(); ++l) {
    tally.labels_on_something += on_something[l] ? 1 : 0;
    tally.labels_in_trouble += in_trouble[l] ? 1 : 0;
  }
  return tally;
}

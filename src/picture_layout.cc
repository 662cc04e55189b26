#include "picture_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "picture_writer.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Sizes in millimetres.
constexpr double node_radius_mm = 3.5;
constexpr double accepting_gap_mm = 0.6;
constexpr double node_gap_mm = 1.5;  // least free space between two circles
constexpr double preferred_unit = 0.78;
constexpr double max_width_mm = 120;   // the width aimed at
constexpr double text_width_mm = 122;  // an article's text width
constexpr double start_length_mm = 6;
constexpr double loop_reach_mm = 12;   // control points beyond the border: a ~8 mm teardrop
constexpr double label_gap_mm = 0.35;  // from a label's box to its own curve
constexpr double wrap_width_mm = 24;   // long labels break into lines about this wide

// A TeX point and the label font's em.
constexpr double point_mm = 25.4 / 72.27;
constexpr double em_mm = label_font_size_pt * point_mm;
constexpr double label_clearance_mm = 0.25;  // around the text, inside the box
// Text is at most 0.75 em above the baseline and 0.25 em below (parentheses
// and brackets in both fonts).
constexpr double label_half_height_mm = 0.5 * em_mm + label_clearance_mm;

// cos and sin of the fixed angles: edges leave 15 degrees off the chord,
// loops 20 degrees off the outward direction, the start arrow comes from
// 150 degrees.
constexpr double cos15 = 0.96592582628906829;
constexpr double sin15 = 0.25881904510252076;
constexpr double cos20 = 0.93969262078590838;
constexpr double sin20 = 0.34202014332566873;
constexpr double cos150 = -0.86602540378443865;
constexpr double sin150 = 0.5;
constexpr double control_factor = 0.3915;

// Width in em of one byte of a label: at least what cmr8 (Computer Modern
// at 8 pt, whose glyphs are wider than at 10 pt) and Times draw, rounded
// up. TeX's special characters, which the writers escape into one glyph,
// get the widest of theirs (# and %); other bytes outside printable ASCII
// may become any glyph at all.
constexpr double byte_width_em(unsigned char c) {
  if (c < 0x21 || c > 0x7E || c == 'W' || c == '|') return 1.12;  // | is an em dash in OT1
  if (c == 'M' || c == 'm' || c == 'w' || c == '@') return 1.0;
  if (c == '#' || c == '$' || c == '%' || c == '&' || c == '~' || c == '_' || c == '^' ||
      c == '\\' || c == '{' || c == '}') {
    return 0.9;
  }
  if ((c >= 'A' && c <= 'Z') || c == '+' || c == '=') return 0.86;
  if (c == ',' || c == '.' || c == ':' || c == ';' || c == '!' || c == '\'' || c == '`' ||
      c == '[' || c == ']') {
    return 0.35;
  }
  return 0.65;  // digits (0.531), other letters (at most 0.59) and the rest
}

constexpr std::array<double, 256> make_byte_widths() {
  std::array<double, 256> widths{};
  for (int c = 0; c < 256; ++c) widths[c] = byte_width_em(static_cast<unsigned char>(c)) * em_mm;
  return widths;
}

constexpr std::array<double, 256> byte_widths_mm = make_byte_widths();

[[gnu::always_inline]] inline double label_half_width(std::string_view label) {
  double width = 0;
  for (const char c : label) width += byte_widths_mm[static_cast<unsigned char>(c)];
  return 0.5 * width + label_clearance_mm;
}

// The half height of a label box of `lines` lines: the first line's em, and
// the line pitch (1.2 em, as the writers set it) for each further one.
double label_half_height(std::int32_t lines) {
  return label_half_height_mm + 0.6 * em_mm * static_cast<double>(lines - 1);
}

// Breaks a label after its separators into lines of about equal width, as
// few as keep each line within `wrap_mm` where a symbol allows: appends the
// byte offsets where lines begin to `breaks`. Returns the number of lines
// and sets *widest to the widest line's width.
std::int32_t wrap_label(std::string_view label, double wrap_mm, std::vector<std::uint32_t>* breaks,
                        double* widest) {
  double total = 0;
  for (const char c : label) total += byte_widths_mm[static_cast<unsigned char>(c)];
  const double wanted_lines = std::ceil(total / wrap_mm);
  const double target = total / wanted_lines;
  std::int32_t lines = 1;
  double line = 0;
  *widest = 0;
  for (std::size_t i = 0; i < label.size(); i += 2) {
    // A symbol and the separator after it.
    double piece = byte_widths_mm[static_cast<unsigned char>(label[i])];
    if (i + 1 < label.size()) piece += byte_widths_mm[static_cast<unsigned char>(label[i + 1])];
    if (line > 0 && line + 0.5 * piece > target && lines < wanted_lines) {
      breaks->push_back(static_cast<std::uint32_t>(i));
      *widest = std::max(*widest, line);
      ++lines;
      line = 0;
    }
    line += piece;
  }
  *widest = std::max(*widest, line);
  return lines;
}

layout_point minus(layout_point a, layout_point b) { return {a.x - b.x, a.y - b.y}; }
layout_point times(double f, layout_point a) { return {f * a.x, f * a.y}; }
// a + f * b
layout_point plus_times(layout_point a, double f, layout_point b) {
  return {a.x + f * b.x, a.y + f * b.y};
}
double cross(layout_point a, layout_point b) { return a.x * b.y - a.y * b.x; }
double distance_between(layout_point a, layout_point b) { return std::hypot(a.x - b.x, a.y - b.y); }
// `a` turned counter-clockwise by the angle of cosine c and sine s.
layout_point turned(layout_point a, double c, double s) {
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}
layout_point left_normal(layout_point a) { return {-a.y, a.x}; }

// How far a box of these half sizes reaches in unit direction `d`.
double box_reach(double half_width, double half_height, layout_point d) {
  return half_width * std::fabs(d.x) + half_height * std::fabs(d.y);
}

// The direction of state i seen from the circle's centre.
[[gnu::always_inline]] inline layout_point exact_direction(const picture_layout& layout,
                                                           std::int32_t i) {
  const auto u = static_cast<std::uint32_t>(i);
  const layout_point low = layout.turns[0][u & 2047U];
  const layout_point mid = layout.turns[1][(u >> 11) & 2047U];
  const layout_point high = layout.turns[2][u >> 22];
  const layout_point upper = {high.x * mid.x - high.y * mid.y, high.x * mid.y + high.y * mid.x};
  // Angle plus a quarter turn: state 0 on top.
  return {-(upper.x * low.y + upper.y * low.x), upper.x * low.x - upper.y * low.y};
}

[[gnu::always_inline]] inline layout_point node_centre(const picture_layout& layout,
                                                       std::int32_t i) {
  if (!layout.centres.empty()) return layout.centres[static_cast<std::size_t>(i)];
  return plus_times(layout.circle_centre, layout.circle_radius, exact_direction(layout, i));
}

[[gnu::always_inline]] inline double border_radius(const picture_layout& layout, std::int32_t i) {
  return i == 0 ? layout.accepting_radius : layout.node_radius;
}

// The loop of a node at `centre` with border radius `radius`, pointing in
// unit direction `outward`, and its label (of half width `half_width`)
// beyond the tip. Results are made in registers and stored once: reading
// back fields just stored stalled the row path.
[[gnu::always_inline]] inline void make_loop(layout_point centre, double radius,
                                             layout_point outward, double half_width,
                                             double half_height, layout_edge* edge) {
  const layout_point out = turned(outward, cos20, sin20);
  const layout_point in = turned(outward, cos20, -sin20);
  const layout_point from = plus_times(centre, radius, out);
  const layout_point to = plus_times(centre, radius, in);
  edge->curve = {from, plus_times(from, loop_reach_mm, out), plus_times(to, loop_reach_mm, in), to};
  const double tip = (radius + 0.75 * loop_reach_mm) * cos20;
  const double reach = tip + box_reach(half_width, half_height, outward) + label_gap_mm;
  edge->label_box = {plus_times(centre, reach, outward), half_width, half_height};
}

// A point as a pair of lanes, so that x and y are computed together: the
// row path runs for every edge of the largest pictures.
using lanes = double __attribute__((vector_size(16)));

lanes lanes_of(layout_point p) { return lanes{p.x, p.y}; }
layout_point point_of(lanes v) { return {v[0], v[1]}; }

// The edge between distinct nodes, bent to the left by the angle of cosine
// c and (signed) sine s, with its label at the middle on the outer side of
// the bend (the left one when straight). `chord` runs from centre to
// centre, `inverse_length` is one over its length.
[[gnu::always_inline]] inline void make_edge(lanes from_centre, double from_radius, lanes to_centre,
                                             double to_radius, lanes chord, double inverse_length,
                                             double c, double s, double half_width,
                                             double half_height, layout_edge* edge) {
  const lanes d = chord;
  const lanes left = {-chord[1], chord[0]};
  // The directions it leaves and arrives in: the chord's turned by +-angle.
  const lanes along = (c * inverse_length) * d;
  const lanes across = (s * inverse_length) * left;
  const lanes out = along + across;
  const lanes in = along - across;
  const lanes from = from_centre + from_radius * out;
  const lanes to = to_centre - to_radius * in;
  const double length = (chord[0] * chord[0] + chord[1] * chord[1]) * inverse_length;
  const double reach = control_factor * (length - (from_radius + to_radius) * c);
  const lanes control1 = from + reach * out;
  const lanes control2 = to - reach * in;
  // The middle, B(1/2) = (from + to) / 2 + 3/8 * reach * (out - in).
  const lanes middle = 0.5 * (from + to) + (0.75 * reach) * across;
  const lanes side = (s < 0 ? -inverse_length : inverse_length) * left;
  const double offset =
      half_width * std::fabs(side[0]) + half_height * std::fabs(side[1]) + label_gap_mm;
  edge->curve = {point_of(from), point_of(control1), point_of(control2), point_of(to)};
  edge->label_box = {point_of(middle + offset * side), half_width, half_height};
}

// (t * b) mod n without a division; t * b < 2^39 is exact as a double.
[[gnu::always_inline]] inline std::int64_t times_base_mod(const picture_layout& layout,
                                                          std::int64_t t) {
  const std::int64_t n = layout.coset_size;
  const std::int64_t product = t * layout.base;
  const auto quotient =
      static_cast<std::int64_t>(static_cast<double>(product) * layout.inverse_coset_size);
  std::int64_t rest = product - quotient * n;
  if (rest < 0) {
    rest += n;
  } else if (rest >= n) {
    rest -= n;
  }
  return rest;
}

// The side a one-way edge bends to: toward the centre (1 left, -1 right),
// or 0, straight, where its chord passes within 2% of the circle's radius
// of the centre.
[[gnu::always_inline]] inline int one_way_side(const picture_layout& layout, layout_point source,
                                               layout_point chord, double length_squared) {
  const double straight = 0.02 * layout.circle_radius;
  const double turn = cross(chord, minus(layout.circle_centre, source));
  if (turn * turn <= straight * straight * length_squared) return 0;
  return turn < 0 ? -1 : 1;
}

}  // namespace

void layout_node_centres(const picture_layout& layout, std::int32_t first, std::int32_t count,
                         layout_point* centres) {
  for (std::int32_t j = 0; j < count; ++j) centres[j] = node_centre(layout, first + j);
}

void layout_transition_row(const picture_layout& layout, std::int32_t k, const transition_row& row,
                           layout_row* out) {
  const std::int64_t n = layout.coset_size;
  const std::int64_t base = layout.base;
  const bool on_circle = layout.centres.empty();
  const lanes centre = lanes_of(layout.circle_centre);
  const double radius = layout.circle_radius;
  // Targets mostly follow each other by one: their offsets from the centre
  // are then turned on by one state's angle (a complex product), not looked
  // up; over a row of at most 255 the turns drift by some 1e-14 radii.
  const layout_point step = on_circle && n > 1 ? layout.turns[0][1] : layout_point{1, 0};
  const lanes step_along = {step.x, step.y};
  const lanes step_across = {-step.y, step.x};
  const lanes source = lanes_of(node_centre(layout, k));
  const lanes source_offset = source - centre;
  const double source_radius = border_radius(layout, k);
  // Kept in locals: stores into the row could alias the layout's fields.
  const double node_radius = layout.node_radius;
  const double accepting_radius = layout.accepting_radius;
  const layout_point* const centres = layout.centres.data();
  // A one-way edge is straight where its chord passes this close to the
  // centre, else it bends toward the centre.
  const double straight = 0.02 * radius;
  const double straight_squared = straight * straight;
  lanes target_offset = {0, 0};
  std::int64_t residue = -1;  // (target * b) mod n for the previous target
  std::int64_t previous = -2;
  out->count = row.count;
  for (std::int32_t i = 0; i < row.count; ++i) {
    const transition_label& entry = row.labels[i];
    const std::int32_t t = entry.target;
    layout_edge& edge = out->edges[i];
    edge.source = k;
    edge.target = t;
    edge.label = entry.label;
    const double half_width =
        entry.label.size() == 1
            ? 0.5 * byte_widths_mm[static_cast<unsigned char>(entry.label[0])] + label_clearance_mm
            : label_half_width(entry.label);
    if (t == previous + 1) {
      residue += base;
      if (residue >= n) residue -= n;
      target_offset = target_offset[0] * step_along + target_offset[1] * step_across;
    } else {
      residue = times_base_mod(layout, t);
      if (on_circle) target_offset = radius * lanes_of(exact_direction(layout, t));
    }
    previous = t;
    if (t == k) {
      const lanes d = source_offset;
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
      // The single state of n = 1 has its loop on top.
      const layout_point outward = length > 0 ? point_of(d / length) : layout_point{0, 1};
      make_loop(point_of(source), source_radius, outward, half_width, label_half_height_mm, &edge);
      continue;
    }
    const lanes target = on_circle ? centre + target_offset : lanes_of(centres[t]);
    const lanes chord = target - source;
    const double length_squared = chord[0] * chord[0] + chord[1] * chord[1];
    // The reverse edge exists when some digit leads from the target back;
    // then the edge bends left. A one-way edge bends toward the centre, on
    // the side of the chord where (centre - source) lies.
    std::int64_t back = k - residue;
    if (back < 0) back += n;
    const double turn = chord[1] * source_offset[0] - chord[0] * source_offset[1];
    const double one_way = turn * turn <= straight_squared * length_squared ? 0 : turn < 0 ? -1 : 1;
    const double side = back < base ? 1 : one_way;
    make_edge(source, source_radius, target, t == 0 ? accepting_radius : node_radius, chord,
              1 / std::sqrt(length_squared), side == 0 ? 1 : cos15, side * sin15, half_width,
              label_half_height_mm, &edge);
  }
}

namespace {

// Places the nodes with `unit` mm per GasTeX unit (or more, where nodes
// would crowd) and the start arrow.
void place_nodes(double unit, picture_layout* layout) {
  const std::int32_t n = layout->coset_size;
  const double least_distance = layout->accepting_radius + layout->node_radius + node_gap_mm;
  layout->centres.clear();
  if (n <= grid_coset_size) {
    std::vector<node_point> grid(static_cast<std::size_t>(n));
    node_positions(0, n, n, grid.data());
    double closest = 1e9;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      for (std::size_t j = i + 1; j < grid.size(); ++j) {
        closest = std::min(closest, std::hypot(grid[i].x - grid[j].x, grid[i].y - grid[j].y));
      }
    }
    unit = std::max(unit, least_distance / closest);
    for (const node_point p : grid) layout->centres.push_back({unit * p.x, unit * p.y});
  } else {
    unit = std::max(unit, least_distance / (120 * std::sin(pi / n)));
    for (int level = 0; level < 3; ++level) {
      layout->turns[level].clear();
      const std::int64_t step = std::int64_t{1} << (11 * level);
      const std::int64_t size = std::min<std::int64_t>(2048, (n + step - 1) / step);
      for (std::int64_t j = 0; j < size; ++j) {
        double sine = 0;
        double cosine = 0;
        ::sincos(2 * pi * static_cast<double>(j * step) / n, &sine, &cosine);
        layout->turns[level].push_back({cosine, sine});
      }
    }
  }
  layout->unit = unit;
  layout->circle_radius = 60 * unit;
  layout->circle_centre = {70 * unit, 70 * unit};
  const layout_point q0 = node_centre(*layout, 0);
  const layout_point from = {cos150, sin150};
  layout->start_to = plus_times(q0, layout->accepting_radius, from);
  layout->start_from = plus_times(q0, layout->accepting_radius + start_length_mm, from);
}

// The smallest unit at which no two nodes crowd.
double least_unit(const picture_layout& layout) {
  picture_layout probe = layout;
  place_nodes(0, &probe);
  return probe.unit;
}

// A conservative box for pictures laid out row by row: the circle, widened
// by a loop and the widest label on every side, and a millimetre to spare.
void bound_by_circle(const residue_automaton& automaton, picture_layout* layout) {
  double widest_label = 0;
  for (const std::string& label : automaton.labels) {
    widest_label = std::max(widest_label, label_half_width(label));
  }
  const double reach = (layout->accepting_radius + 0.75 * loop_reach_mm) * cos20 + label_gap_mm +
                       2 * std::max(widest_label, label_half_height_mm) + 1;
  const layout_point centre = layout->circle_centre;
  const double radius = layout->circle_radius + reach;
  layout->lower_left = {centre.x - radius, centre.y - radius};
  layout->upper_right = {centre.x + radius, centre.y + radius};
}

// ---- The label search ----------------------------------------------------
//
// Every label gets a list of candidate places along its curve (many points,
// both sides, a few distances) that keep it off every node and every line,
// its own included, and nearer its own line than any other. A backtracking
// search with forward checking then picks one candidate per label so that
// no two labels overlap, the most constrained label first. Where a label
// has no candidate, or the search fails, curves near it are bent anew
// (edges by other angles, loops turned) and the search runs again.

constexpr int curve_segments = 32;
constexpr double arrow_length_mm = 1.2;        // the arrowhead, as part of the line
constexpr double node_clearance_mm = 0.4;      // from a label to a node
constexpr double line_clearance_mm = 0.5;      // from a label to a line not its own
constexpr double own_line_clearance_mm = 0.1;  // from a label to its own line
constexpr double own_line_reach_mm = 2.5;      // the farthest a label may lie from its line
constexpr double between_labels_mm = 0.4;      // from a label to another
constexpr double nearer_margin_mm = 0.35;      // own line nearer than any other by this
constexpr double passing_clearance_mm = 0.3;
constexpr double crowd_reach_mm =
    1.2;  // other lines this much nearer than allowed cost   // from a line to a node it passes
constexpr double label_gaps_mm[] = {label_gap_mm, label_gap_mm + 0.6, label_gap_mm + 1.4};

constexpr std::size_t chunk_segments = 4;

struct drawn_line {
  std::vector<layout_point> points;
  layout_point low;
  layout_point high;
  // The bounds of each run of chunk_segments segments, for quick distances.
  std::vector<layout_point> chunk_low;
  std::vector<layout_point> chunk_high;
};

layout_point bezier_point(const layout_curve& c, double t) {
  const double s = 1 - t;
  const double a = s * s * s;
  const double b = 3 * s * s * t;
  const double d = 3 * s * t * t;
  const double e = t * t * t;
  return {a * c.from.x + b * c.control1.x + d * c.control2.x + e * c.to.x,
          a * c.from.y + b * c.control1.y + d * c.control2.y + e * c.to.y};
}

layout_point bezier_tangent(const layout_curve& c, double t) {
  const double s = 1 - t;
  const double a = 3 * s * s;
  const double b = 6 * s * t;
  const double d = 3 * t * t;
  const layout_point v = {a * (c.control1.x - c.from.x) + b * (c.control2.x - c.control1.x) +
                              d * (c.to.x - c.control2.x),
                          a * (c.control1.y - c.from.y) + b * (c.control2.y - c.control1.y) +
                              d * (c.to.y - c.control2.y)};
  return times(1 / std::sqrt(v.x * v.x + v.y * v.y), v);
}

void bound_line(drawn_line* line) {
  const std::vector<layout_point>& points = line->points;
  line->low = line->high = points.front();
  line->chunk_low.clear();
  line->chunk_high.clear();
  for (std::size_t first = 0; first + 1 < points.size(); first += chunk_segments) {
    layout_point low = points[first];
    layout_point high = points[first];
    for (std::size_t p = first; p <= first + chunk_segments && p < points.size(); ++p) {
      low = {std::min(low.x, points[p].x), std::min(low.y, points[p].y)};
      high = {std::max(high.x, points[p].x), std::max(high.y, points[p].y)};
    }
    line->chunk_low.push_back(low);
    line->chunk_high.push_back(high);
    line->low = {std::min(line->low.x, low.x), std::min(line->low.y, low.y)};
    line->high = {std::max(line->high.x, high.x), std::max(line->high.y, high.y)};
  }
}

// The squared gap between the bounds from low to high and the box: no
// more than the squared distance of anything inside them.
double bounds_box_gap2(layout_point low, layout_point high, const layout_box& box) {
  const double gap_x = std::max(
      {low.x - (box.centre.x + box.half_width), (box.centre.x - box.half_width) - high.x, 0.0});
  const double gap_y = std::max(
      {low.y - (box.centre.y + box.half_height), (box.centre.y - box.half_height) - high.y, 0.0});
  return gap_x * gap_x + gap_y * gap_y;
}

// The curve's polyline, then its arrowhead's barbs, drawn from the tip and
// back.
drawn_line sample_curve(const layout_curve& curve, int segments) {
  drawn_line line;
  for (int i = 0; i <= segments; ++i) {
    line.points.push_back(bezier_point(curve, static_cast<double>(i) / segments));
  }
  layout_point back = minus(curve.control2, curve.to);
  if (back.x == 0 && back.y == 0) back = minus(curve.from, curve.to);
  back = times(arrow_length_mm / std::hypot(back.x, back.y), back);
  const layout_point side = times(0.5, left_normal(back));
  line.points.push_back(plus_times(plus_times(curve.to, 1, back), 1, side));
  line.points.push_back(curve.to);
  line.points.push_back(plus_times(plus_times(curve.to, 1, back), -1, side));
  bound_line(&line);
  return line;
}

// Distances come squared, which saves the roots in the inner loops.
double point_box_distance2(layout_point p, const layout_box& box) {
  const double dx = std::max(std::fabs(p.x - box.centre.x) - box.half_width, 0.0);
  const double dy = std::max(std::fabs(p.y - box.centre.y) - box.half_height, 0.0);
  return dx * dx + dy * dy;
}

double point_segment_distance2(layout_point p, layout_point a, layout_point b) {
  const layout_point ab = minus(b, a);
  const layout_point ap = minus(p, a);
  const double length_squared = ab.x * ab.x + ab.y * ab.y;
  double t = length_squared > 0 ? (ap.x * ab.x + ap.y * ab.y) / length_squared : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = ap.x - t * ab.x;
  const double dy = ap.y - t * ab.y;
  return dx * dx + dy * dy;
}

// Whether segment ab meets the box: they meet unless the x axis, the y
// axis or the segment's normal separates them.
bool segment_meets_box(layout_point a, layout_point b, const layout_box& box) {
  const double ax = a.x - box.centre.x;
  const double ay = a.y - box.centre.y;
  const double bx = b.x - box.centre.x;
  const double by = b.y - box.centre.y;
  if (std::max(ax, bx) < -box.half_width || std::min(ax, bx) > box.half_width ||
      std::max(ay, by) < -box.half_height || std::min(ay, by) > box.half_height) {
    return false;
  }
  const double nx = ay - by;
  const double ny = bx - ax;
  return std::fabs(nx * ax + ny * ay) <=
         box.half_width * std::fabs(nx) + box.half_height * std::fabs(ny);
}

// Apart, a segment and a box are nearest at an end of the segment, or
// between the segment and the corner that reaches furthest toward its line
// where that corner's foot lies on the segment.
double segment_box_distance2(layout_point a, layout_point b, const layout_box& box) {
  if (segment_meets_box(a, b, box)) return 0;
  const double best = std::min(point_box_distance2(a, box), point_box_distance2(b, box));
  const double ax = a.x - box.centre.x;
  const double ay = a.y - box.centre.y;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0) return best;
  // The line is n . p = n . a with n = (-dy, dx); the box centre sits at
  // signed offset -line from it.
  const double line = dx * ay - dy * ax;
  const double toward = line > 0 ? 1 : -1;
  const double corner_x = toward * (dy < 0 ? box.half_width : -box.half_width);
  const double corner_y = toward * (dx > 0 ? box.half_height : -box.half_height);
  const double t = ((corner_x - ax) * dx + (corner_y - ay) * dy) / length2;
  if (t <= 0 || t >= 1) return best;
  const double gap =
      std::fabs(line) - (box.half_width * std::fabs(dy) + box.half_height * std::fabs(dx));
  // Where the line crosses the box, the segment ends short of it.
  if (gap <= 0) return best;
  return std::min(best, gap * gap / length2);
}

// Whether segment ab's bounds come within `reach` of the box.
bool segment_near_box(layout_point a, layout_point b, const layout_box& box, double reach) {
  return std::max(a.x, b.x) >= box.centre.x - box.half_width - reach &&
         std::min(a.x, b.x) <= box.centre.x + box.half_width + reach &&
         std::max(a.y, b.y) >= box.centre.y - box.half_height - reach &&
         std::min(a.y, b.y) <= box.centre.y + box.half_height + reach;
}

bool segments_cross(layout_point a, layout_point b, layout_point c, layout_point d) {
  const double d1 = cross(minus(b, a), minus(c, a));
  const double d2 = cross(minus(b, a), minus(d, a));
  const double d3 = cross(minus(d, c), minus(a, c));
  const double d4 = cross(minus(d, c), minus(b, c));
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// The larger of the x and y gaps of two boxes: negative where they overlap.
double box_gap(const layout_box& a, const layout_box& b) {
  return std::max(std::fabs(a.centre.x - b.centre.x) - a.half_width - b.half_width,
                  std::fabs(a.centre.y - b.centre.y) - a.half_height - b.half_height);
}

// A uniform grid of cells over the picture, each listing what lies in or
// near it, so that a query looks at its neighbourhood only.
template <typename Entry>
struct cell_grid {
  layout_point origin;
  double cell = 1;
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  std::vector<std::vector<Entry>> cells;
};

template <typename Entry>
void init_grid(layout_point low, layout_point high, double cell, cell_grid<Entry>* grid) {
  // At most 256 cells a side, however large the picture.
  cell = std::max({cell, (high.x - low.x) / 256, (high.y - low.y) / 256});
  grid->origin = low;
  grid->cell = cell;
  grid->columns = static_cast<std::int32_t>((high.x - low.x) / cell) + 1;
  grid->rows = static_cast<std::int32_t>((high.y - low.y) / cell) + 1;
  grid->cells.assign(static_cast<std::size_t>(grid->columns) * static_cast<std::size_t>(grid->rows),
                     {});
}

// Calls visit(cell list) for every cell meeting the box from low to high.
template <typename Entry, typename Visit>
void for_cells(cell_grid<Entry>& grid, layout_point low, layout_point high, Visit visit) {
  const auto clamp_index = [](double v, std::int32_t size) {
    return static_cast<std::int32_t>(std::clamp(v, 0.0, static_cast<double>(size - 1)));
  };
  const std::int32_t x0 = clamp_index((low.x - grid.origin.x) / grid.cell, grid.columns);
  const std::int32_t x1 = clamp_index((high.x - grid.origin.x) / grid.cell, grid.columns);
  const std::int32_t y0 = clamp_index((low.y - grid.origin.y) / grid.cell, grid.rows);
  const std::int32_t y1 = clamp_index((high.y - grid.origin.y) / grid.cell, grid.rows);
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) {
      visit(grid.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.columns) +
                       static_cast<std::size_t>(x)]);
    }
  }
}

struct search_edge {
  bool loop = false;
  bool reverse = false;  // the reverse edge exists
  // Edges: the bend, counter-clockwise positive; loops: the turn off the
  // outward direction. In degrees.
  double turn = 0;
  double first_turn = 0;  // the rules' choice
  drawn_line line;
  // Where this label's candidates can lie, widened by how far they look.
  layout_point reach_low;
  layout_point reach_high;
};

struct candidate {
  layout_point centre;
  double cost = 0;
};

// A segment of a line, copied into the cells it crosses.
struct grid_segment {
  layout_point a;
  layout_point b;
  std::uint32_t edge = 0;
};

struct near_miss {
  candidate place;
  std::size_t blocker = 0;
};

struct search_state {
  picture_layout* layout = nullptr;
  std::vector<search_edge> edges;                  // as layout->edges, then the start arrow
  std::vector<std::vector<candidate>> candidates;  // per label
  std::vector<candidate> places;                   // scratch for find_candidates
  // Per label, places that one other line alone keeps it from.
  std::vector<std::vector<near_miss>> near_misses;
  std::vector<layout_point> node_centres;
  std::vector<double> node_radii;
  cell_grid<grid_segment> segments;
  cell_grid<std::uint32_t> nodes;
  cell_grid<std::uint32_t> stamps;  // one entry: the last stamp a cell got
  std::uint32_t stamp = 0;
  // Work done so far: places checked and line segments looked at.
  long work = 0;
  // The drawing without labels, to keep labels from widening it.
  double frame_left = 0;
  double frame_right = 0;
  // Some label found no place off the nodes and the other labels.
  bool stranded = false;
};

// Adds (or with remove, takes away) edge i's segments in the grid.
void grid_line(search_state* state, std::size_t i, bool remove) {
  const std::vector<layout_point>& points = state->edges[i].line.points;
  const auto edge = static_cast<std::uint32_t>(i);
  for (std::size_t s = 1; s < points.size(); ++s) {
    const layout_point a = points[s - 1];
    const layout_point b = points[s];
    for_cells(state->segments, {std::min(a.x, b.x), std::min(a.y, b.y)},
              {std::max(a.x, b.x), std::max(a.y, b.y)}, [&](std::vector<grid_segment>& cell) {
                if (remove) {
                  std::erase_if(cell, [&](const grid_segment& g) { return g.edge == edge; });
                } else {
                  cell.push_back({a, b, edge});
                }
              });
  }
}

void set_reach(search_state* state, std::size_t i) {
  const layout_box& box = state->layout->edges[i].label_box;
  const double reach = 2 * std::max(box.half_width, box.half_height) + label_gaps_mm[2] +
                       own_line_reach_mm + nearer_margin_mm;
  search_edge& edge = state->edges[i];
  edge.reach_low = {edge.line.low.x - reach, edge.line.low.y - reach};
  edge.reach_high = {edge.line.high.x + reach, edge.line.high.y + reach};
}

layout_point outward_of(const picture_layout& layout, layout_point centre) {
  const layout_point d = minus(centre, layout.circle_centre);
  const double length = std::hypot(d.x, d.y);
  // The single state of n = 1 sits on top of the circle.
  return length > 0 ? times(1 / length, d) : layout_point{0, 1};
}

// Redraws edge i with its current turn.
void redraw(search_state* state, std::size_t i) {
  layout_edge& edge = state->layout->edges[i];
  search_edge& drawn = state->edges[i];
  const layout_point source = state->node_centres[static_cast<std::size_t>(edge.source)];
  const double source_radius = state->node_radii[static_cast<std::size_t>(edge.source)];
  const double angle = drawn.turn * pi / 180;
  if (drawn.loop) {
    const layout_point outward =
        turned(outward_of(*state->layout, source), std::cos(angle), std::sin(angle));
    make_loop(source, source_radius, outward, edge.label_box.half_width, edge.label_box.half_height,
              &edge);
  } else {
    const layout_point target = state->node_centres[static_cast<std::size_t>(edge.target)];
    make_edge(lanes_of(source), source_radius, lanes_of(target),
              state->node_radii[static_cast<std::size_t>(edge.target)],
              lanes_of(minus(target, source)),
              1 / std::hypot(target.x - source.x, target.y - source.y), std::cos(angle),
              std::sin(angle), edge.label_box.half_width, edge.label_box.half_height, &edge);
  }
  drawn.line = sample_curve(edge.curve, curve_segments);
  set_reach(state, i);
}

double largest_radius(const search_state& state) {
  return state.node_radii.empty() ? 0 : state.node_radii[0];
}

// Whether edge i's line keeps off the nodes it does not join and off the
// start arrow.
bool line_is_clear(search_state* state, std::size_t i) {
  const layout_edge& edge = state->layout->edges[i];
  const std::vector<layout_point>& points = state->edges[i].line.points;
  const double reach = largest_radius(*state) + passing_clearance_mm;
  bool clear = true;
  for (std::size_t s = 1; s < points.size() && clear; ++s) {
    const layout_point a = points[s - 1];
    const layout_point b = points[s];
    for_cells(state->nodes, {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach},
              {std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach},
              [&](const std::vector<std::uint32_t>& cell) {
                for (const std::uint32_t v : cell) {
                  const auto state_number = static_cast<std::int32_t>(v);
                  if (state_number == edge.source || state_number == edge.target) continue;
                  const double least = state->node_radii[v] + passing_clearance_mm;
                  if (point_segment_distance2(state->node_centres[v], a, b) < least * least) {
                    clear = false;
                  }
                }
              });
  }
  const std::vector<layout_point>& start = state->edges.back().line.points;
  for (std::size_t s = 1; s < points.size() && clear; ++s) {
    for (std::size_t t = 1; t < start.size(); ++t) {
      if (segments_cross(points[s - 1], points[s], start[t - 1], start[t])) clear = false;
    }
  }
  return clear;
}

// Whether a label of edge i at `box` keeps off nodes and lines and lies
// nearer its own line than any other; and if not, whether the only thing in
// the way is one other line, which bending it could move.
struct place_check {
  bool free = false;
  std::size_t only_blocker = SIZE_MAX;
  std::size_t first_blocker = SIZE_MAX;  // the first other line found in the way
};

place_check check_place(search_state* state, std::size_t i, const layout_box& box) {
  ++state->work;
  const double node_reach = largest_radius(*state) + node_clearance_mm;
  bool free = true;
  for_cells(
      state->nodes,
      {box.centre.x - box.half_width - node_reach, box.centre.y - box.half_height - node_reach},
      {box.centre.x + box.half_width + node_reach, box.centre.y + box.half_height + node_reach},
      [&](const std::vector<std::uint32_t>& cell) {
        for (const std::uint32_t v : cell) {
          const double least = state->node_radii[v] + node_clearance_mm;
          if (point_box_distance2(state->node_centres[v], box) < least * least) free = false;
        }
      });
  if (!free) return {};
  const std::vector<layout_point>& own_points = state->edges[i].line.points;
  const drawn_line& own_line = state->edges[i].line;
  double own2 = own_line_reach_mm * own_line_reach_mm;
  for (std::size_t c = 0; c < own_line.chunk_low.size(); ++c) {
    if (bounds_box_gap2(own_line.chunk_low[c], own_line.chunk_high[c], box) >= own2) continue;
    const std::size_t end = std::min(own_points.size(), c * chunk_segments + chunk_segments + 1);
    for (std::size_t s = c * chunk_segments + 1; s < end; ++s) {
      const layout_point a = own_points[s - 1];
      const layout_point b = own_points[s];
      if (bounds_box_gap2({std::min(a.x, b.x), std::min(a.y, b.y)},
                          {std::max(a.x, b.x), std::max(a.y, b.y)}, box) < own2) {
        own2 = std::min(own2, segment_box_distance2(a, b, box));
      }
    }
  }
  const double own = std::sqrt(own2);
  if (own < own_line_clearance_mm || own >= own_line_reach_mm) return {};
  const double least = std::max(line_clearance_mm, own + nearer_margin_mm);
  // Other lines keep out of the box grown by `least` (square corners: a
  // little stricter than the distance, and much cheaper).
  layout_box grown = box;
  grown.half_width += least;
  grown.half_height += least;
  std::size_t blocker = SIZE_MAX;
  bool second_blocker = false;
  for_cells(state->segments,
            {box.centre.x - box.half_width - least, box.centre.y - box.half_height - least},
            {box.centre.x + box.half_width + least, box.centre.y + box.half_height + least},
            [&](const std::vector<grid_segment>& cell) {
              if (second_blocker) return;
              state->work += static_cast<long>(cell.size());
              for (const grid_segment& segment : cell) {
                const std::size_t e = segment.edge;
                if (e == i || e == blocker) continue;
                const layout_point a = segment.a;
                const layout_point b = segment.b;
                if (segment_near_box(a, b, grown, 0) && segment_meets_box(a, b, grown)) {
                  if (blocker != SIZE_MAX) {
                    second_blocker = true;  // no single bend frees the place
                    return;
                  }
                  blocker = e;
                }
              }
            });
  if (second_blocker) return {false, SIZE_MAX, blocker};
  return {blocker == SIZE_MAX, blocker, blocker};
}

bool box_is_free(search_state* state, std::size_t i, const layout_box& box) {
  return check_place(state, i, box).free;
}

// A cost for a free place of label i: how much nearer (in mm) than
// line_clearance_mm + crowd_reach_mm the nearest other line comes. A label
// close to other lines, as at a crossing, is harder to tell apart.
double crowding(search_state* state, std::size_t i, const layout_box& box) {
  const double reach = line_clearance_mm + crowd_reach_mm;
  layout_box grown = box;
  grown.half_width += reach;
  grown.half_height += reach;
  double nearest2 = reach * reach;
  for_cells(state->segments,
            {grown.centre.x - grown.half_width, grown.centre.y - grown.half_height},
            {grown.centre.x + grown.half_width, grown.centre.y + grown.half_height},
            [&](const std::vector<grid_segment>& cell) {
              state->work += static_cast<long>(cell.size());
              for (const grid_segment& segment : cell) {
                if (segment.edge == i || !segment_near_box(segment.a, segment.b, grown, 0)) {
                  continue;
                }
                nearest2 = std::min(nearest2, segment_box_distance2(segment.a, segment.b, box));
              }
            });
  return reach - std::sqrt(nearest2);
}

// Whether a label at `box` keeps off every node.
bool off_nodes(search_state& state, const layout_box& box) {
  bool free = true;
  const double node_reach = state.node_radii.empty() ? 0 : state.node_radii[0] + node_clearance_mm;
  for_cells(
      state.nodes,
      {box.centre.x - box.half_width - node_reach, box.centre.y - box.half_height - node_reach},
      {box.centre.x + box.half_width + node_reach, box.centre.y + box.half_height + node_reach},
      [&](const std::vector<std::uint32_t>& cell) {
        for (const std::uint32_t v : cell) {
          const double least = state.node_radii[v] + node_clearance_mm;
          if (point_box_distance2(state.node_centres[v], box) < least * least) free = false;
        }
      });
  return free;
}

// Where no place keeps every rule, a label may stand further off its line.
constexpr double far_gaps_mm[] = {label_gap_mm,       label_gap_mm + 0.6, label_gap_mm + 1.4,
                                  label_gap_mm + 2.5, label_gap_mm + 4,   label_gap_mm + 6,
                                  label_gap_mm + 9,   label_gap_mm + 13};

// Calls place(box, cost) for every place tried for label i.
template <typename Place>
void for_places(const search_state& state, std::size_t i, Place place,
                std::span<const double> gaps = label_gaps_mm) {
  static constexpr double edge_places[] = {0.5,  0.46, 0.54, 0.42, 0.58, 0.38, 0.62, 0.34,
                                           0.66, 0.3,  0.7,  0.26, 0.74, 0.22, 0.78, 0.18,
                                           0.82, 0.14, 0.86, 0.1,  0.9,  0.07, 0.93};
  static constexpr double loop_places[] = {0.5,  0.46, 0.54, 0.42, 0.58, 0.38, 0.62, 0.34,
                                           0.66, 0.3,  0.7,  0.26, 0.74, 0.22, 0.78};
  const layout_edge& edge = state.layout->edges[i];
  const search_edge& drawn = state.edges[i];
  layout_box box = edge.label_box;
  const layout_curve& curve = edge.curve;
  // The side the curve bulges to (loops: away from their node).
  double preferred = drawn.turn < 0 ? -1 : 1;
  if (drawn.loop) {
    const layout_point tip = bezier_point(curve, 0.5);
    const layout_point normal = left_normal(bezier_tangent(curve, 0.5));
    const layout_point centre = state.node_centres[static_cast<std::size_t>(edge.source)];
    preferred = (normal.x * (tip.x - centre.x) + normal.y * (tip.y - centre.y)) > 0 ? 1 : -1;
  }
  const std::span<const double> places =
      drawn.loop ? std::span<const double>(loop_places) : std::span<const double>(edge_places);
  for (std::size_t g = 0; g < gaps.size(); ++g) {
    for (const double t : places) {
      const layout_point at = bezier_point(curve, t);
      const layout_point normal = left_normal(bezier_tangent(curve, t));
      for (const double side : {preferred, -preferred}) {
        if (drawn.loop && side != preferred) continue;
        const layout_point d = times(side, normal);
        box.centre = plus_times(at, box_reach(box.half_width, box.half_height, d) + gaps[g], d);
        // Near the middle, on the outer side, close, and rather near the
        // source than at the arrowhead; and not widening the picture.
        const double widening = std::max({box.centre.x + box.half_width - state.frame_right,
                                          state.frame_left - (box.centre.x - box.half_width), 0.0});
        const double cost = 4 * std::fabs(t - 0.5) + (t > 0.5 ? 1.5 * (t - 0.5) : 0) +
                            (side == preferred ? 0 : 0.6) + 0.8 * static_cast<double>(g) +
                            0.3 * widening;
        place(box, cost);
      }
    }
  }
}

// The best places are plenty for the assignment; checking stops there.
constexpr std::size_t most_candidates = 20;
constexpr double twin_distance_mm = 0.6;
// The most work (see search_state::work) spent on repairs.
constexpr long repair_work = 2000000;
// A repair counts the places it gives a label in trouble up to this many.
constexpr std::size_t scored_places = 12;

// Finds label i's candidates, the best `most` of them.
void find_candidates(search_state* state, std::size_t i, std::size_t most = most_candidates) {
  std::vector<candidate>& found = state->candidates[i];
  found.clear();
  std::vector<near_miss>& misses = state->near_misses[i];
  misses.clear();
  std::vector<candidate>& places = state->places;
  places.clear();
  for_places(*state, i, [&](const layout_box& box, double cost) {
    places.push_back({box.centre, cost});
  });
  std::stable_sort(places.begin(), places.end(),
                   [](const candidate& a, const candidate& b) { return a.cost < b.cost; });
  layout_box box = state->layout->edges[i].label_box;
  for (const candidate& place : places) {
    // Near twins of a kept place add nothing to the assignment's choice.
    if (std::any_of(found.begin(), found.end(), [&](const candidate& kept) {
          return std::fabs(kept.centre.x - place.centre.x) < twin_distance_mm &&
                 std::fabs(kept.centre.y - place.centre.y) < twin_distance_mm;
        })) {
      continue;
    }
    box.centre = place.centre;
    const place_check check = check_place(state, i, box);
    if (check.free) found.push_back({place.centre, place.cost + crowding(state, i, box)});
    if (check.only_blocker != SIZE_MAX) misses.push_back({place, check.only_blocker});
    if (found.size() == most) break;
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const candidate& a, const candidate& b) { return a.cost < b.cost; });
}

// The lines in order of how many entries of `blockers` name them.
std::vector<std::size_t> most_named(std::vector<std::size_t> blockers) {
  std::vector<std::pair<int, std::size_t>> counted;
  std::sort(blockers.begin(), blockers.end());
  for (std::size_t a = 0; a < blockers.size();) {
    std::size_t b = a;
    while (b < blockers.size() && blockers[b] == blockers[a]) ++b;
    counted.push_back({-static_cast<int>(b - a), blockers[a]});
    a = b;
  }
  std::sort(counted.begin(), counted.end());
  std::vector<std::size_t> lines(counted.size());
  for (std::size_t i = 0; i < counted.size(); ++i) lines[i] = counted[i].second;
  return lines;
}

// The lines worth bending for label i, besides its own: those that alone
// keep it from most places, then those most often in its way at all.
std::vector<std::size_t> blocking_lines(search_state* state, std::size_t i) {
  std::vector<std::size_t> alone;
  for (const near_miss& miss : state->near_misses[i]) alone.push_back(miss.blocker);
  std::vector<std::size_t> lines = most_named(alone);
  if (lines.size() > 2) lines.resize(2);
  std::vector<std::size_t> first;
  for_places(*state, i, [&](const layout_box& box, double) {
    const std::size_t blocker = check_place(state, i, box).first_blocker;
    if (blocker != SIZE_MAX) first.push_back(blocker);
  });
  for (const std::size_t line : most_named(first)) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

// Chooses one candidate per label with no two labels overlapping. Returns
// false when the search found none within its budget; `stuck` then counts,
// per label, how often it had no candidate left.
class label_assignment {
 public:
  explicit label_assignment(const search_state& state) {
    const std::size_t labels = state.candidates.size();
    std::vector<layout_box> boxes;
    layout_point low = {infinity, infinity};
    layout_point high = {-infinity, -infinity};
    for (std::size_t i = 0; i < labels; ++i) {
      first_.push_back(owner_.size());
      layout_box box = state.layout->edges[i].label_box;
      for (const candidate& c : state.candidates[i]) {
        owner_.push_back(i);
        box.centre = c.centre;
        boxes.push_back(box);
        low = {std::min(low.x, c.centre.x), std::min(low.y, c.centre.y)};
        high = {std::max(high.x, c.centre.x), std::max(high.y, c.centre.y)};
      }
      available_.push_back(state.candidates[i].size());
    }
    first_.push_back(owner_.size());
    conflicts_.resize(owner_.size());
    blocked_.assign(owner_.size(), 0);
    stuck_.assign(labels, 0);
    if (owner_.empty()) return;
    // Pairs that overlap, found through a grid of the boxes.
    cell_grid<std::uint32_t> grid;
    init_grid(low, high, 4, &grid);
    double widest = 0;
    for (std::size_t g = 0; g < owner_.size(); ++g) {
      const layout_box& box = boxes[g];
      widest = std::max({widest, box.half_width, box.half_height});
      for_cells(grid, box.centre, box.centre, [&](std::vector<std::uint32_t>& cell) {
        cell.push_back(static_cast<std::uint32_t>(g));
      });
    }
    const double reach = 2 * widest + between_labels_mm;
    for (std::size_t a = 0; a < owner_.size(); ++a) {
      const layout_point at = boxes[a].centre;
      for_cells(grid, {at.x - reach, at.y - reach}, {at.x + reach, at.y + reach},
                [&](const std::vector<std::uint32_t>& cell) {
                  for (const std::uint32_t b : cell) {
                    if (b > a && owner_[b] != owner_[a] &&
                        box_gap(boxes[a], boxes[b]) < between_labels_mm) {
                      conflicts_[a].push_back(b);
                      conflicts_[b].push_back(a);
                    }
                  }
                });
    }
  }

  bool solve(std::vector<std::size_t>* choice, long budget) {
    choice->assign(available_.size(), 0);
    placed_.assign(available_.size(), false);
    budget_ = budget;
    return place(choice, 0);
  }

  const std::vector<int>& stuck() const { return stuck_; }

 private:
  void block(std::size_t g, bool on) {
    for (const std::size_t other : conflicts_[g]) {
      if (on && blocked_[other]++ == 0) --available_[owner_[other]];
      if (!on && --blocked_[other] == 0) ++available_[owner_[other]];
    }
  }

  bool place(std::vector<std::size_t>* choice, std::size_t done) {
    if (done == placed_.size()) return true;
    if (--budget_ < 0) return false;
    std::size_t next = placed_.size();
    for (std::size_t i = 0; i < placed_.size(); ++i) {
      if (!placed_[i] && (next == placed_.size() || available_[i] < available_[next])) next = i;
    }
    if (available_[next] == 0) {
      ++stuck_[next];
      return false;
    }
    placed_[next] = true;
    for (std::size_t g = first_[next]; g < first_[next + 1]; ++g) {
      if (blocked_[g] != 0) continue;
      (*choice)[next] = g - first_[next];
      block(g, true);
      const bool solved = place(choice, done + 1);
      block(g, false);
      if (solved) return true;
      if (budget_ < 0) break;
    }
    placed_[next] = false;
    return false;
  }

  std::vector<std::size_t> owner_;  // the label of each candidate
  std::vector<std::size_t> first_;  // each label's first candidate
  std::vector<std::vector<std::size_t>> conflicts_;
  std::vector<int> blocked_;            // by how many placed labels
  std::vector<std::size_t> available_;  // unblocked candidates per label
  std::vector<bool> placed_;
  std::vector<int> stuck_;
  long budget_ = 0;
};

// The other turns to try for edge i, nearest first.
// With `away` nonzero, only those that turn that way (counter-clockwise
// positive) from the present turn.
std::vector<double> other_turns(const search_edge& edge, int away = 0) {
  std::vector<double> turns;
  if (edge.loop) {
    for (const double d : {-15.0, 15.0, -30.0, 30.0, -45.0, 45.0}) turns.push_back(d);
  } else {
    for (const double d : {10.0, -5.0, 20.0, -10.0, 5.0, 30.0, 15.0, 25.0}) {
      const double turn = edge.first_turn < 0   ? edge.first_turn - d
                          : edge.first_turn > 0 ? edge.first_turn + d
                                                : d;
      // A reverse pair must bulge apart.
      if ((edge.reverse && turn <= 0) || std::fabs(turn) > 45) continue;
      turns.push_back(turn);
    }
  }
  turns.erase(std::remove(turns.begin(), turns.end(), edge.turn), turns.end());
  if (edge.turn != edge.first_turn) turns.insert(turns.begin(), edge.first_turn);
  if (away != 0) {
    std::erase_if(turns, [&](double turn) { return (turn - edge.turn) * away <= 0; });
  }
  return turns;
}

// Which way edge e should turn to move off label i's places: the places it
// alone blocks or, without such, the middle of label i's curve.
int away_from(const search_state& state, std::size_t e, std::size_t i) {
  layout_point at = {0, 0};
  int count = 0;
  for (const near_miss& miss : state.near_misses[i]) {
    if (miss.blocker != e) continue;
    at = plus_times(at, 1, miss.place.centre);
    ++count;
  }
  at = count > 0 ? times(1.0 / count, at) : bezier_point(state.layout->edges[i].curve, 0.5);
  const layout_edge& edge = state.layout->edges[e];
  const layout_point source = state.node_centres[static_cast<std::size_t>(edge.source)];
  const layout_point reference =
      state.edges[e].loop
          ? outward_of(*state.layout, source)
          : minus(state.node_centres[static_cast<std::size_t>(edge.target)], source);
  // A place to the left wants the line turned clockwise, and so on.
  return cross(reference, minus(at, source)) > 0 ? -1 : 1;
}

std::size_t homeless(const search_state& state) {
  std::size_t count = 0;
  for (const auto& found : state.candidates) count += found.empty() ? 1 : 0;
  return count;
}

// Marks the cells within `reach` of the line's segments with `stamp`.
void stamp_line(search_state* state, const std::vector<layout_point>& points, double reach,
                std::uint32_t stamp) {
  for (std::size_t s = 1; s < points.size(); ++s) {
    const layout_point a = points[s - 1];
    const layout_point b = points[s];
    for_cells(state->stamps, {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach},
              {std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach},
              [&](std::vector<std::uint32_t>& cell) { cell.assign(1, stamp); });
  }
}

// Whether the line comes within `reach` of a cell marked with `stamp`.
bool line_meets_stamp(search_state* state, const std::vector<layout_point>& points, double reach,
                      std::uint32_t stamp) {
  bool meets = false;
  for (std::size_t s = 1; s < points.size() && !meets; ++s) {
    const layout_point a = points[s - 1];
    const layout_point b = points[s];
    for_cells(state->stamps, {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach},
              {std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach},
              [&](const std::vector<std::uint32_t>& cell) {
                if (!cell.empty() && cell[0] == stamp) meets = true;
              });
  }
  return meets;
}

// What bend() changed, to take it back.
struct bend_undo {
  std::size_t edge = 0;
  double turn = 0;
  std::vector<std::pair<std::size_t, std::vector<candidate>>> candidates;
  std::vector<std::pair<std::size_t, std::vector<near_miss>>> near_misses;
};

// Gives edge i `turn` and recomputes the candidates it can change. Returns
// false (with nothing changed) if the new line runs into a node or the
// start arrow. A trial (undone soon) finds only what the score asks: how
// many places (up to scored_places) label `trial` has, and whether each
// other label has one.
bool bend(search_state* state, std::size_t i, double turn, bend_undo* undo,
          std::size_t trial = SIZE_MAX) {
  search_edge& edge = state->edges[i];
  const double kept = edge.turn;
  const std::vector<layout_point> old_points = edge.line.points;
  grid_line(state, i, true);
  edge.turn = turn;
  redraw(state, i);
  if (!line_is_clear(state, i)) {
    edge.turn = kept;
    redraw(state, i);
    grid_line(state, i, false);
    return false;
  }
  grid_line(state, i, false);
  undo->edge = i;
  undo->turn = kept;
  undo->candidates.clear();
  undo->near_misses.clear();
  // A label is affected where its places come near the old or the new line.
  const std::uint32_t stamp = ++state->stamp;
  const double line_reach = own_line_reach_mm + nearer_margin_mm;
  stamp_line(state, old_points, line_reach, stamp);
  stamp_line(state, edge.line.points, line_reach, stamp);
  for (std::size_t j = 0; j < state->candidates.size(); ++j) {
    const layout_box& box = state->layout->edges[j].label_box;
    const double place_reach = 2 * std::max(box.half_width, box.half_height) + label_gaps_mm[2];
    if (j != i && !line_meets_stamp(state, state->edges[j].line.points, place_reach, stamp)) {
      continue;
    }
    undo->candidates.emplace_back(j, state->candidates[j]);
    std::vector<candidate>& found = state->candidates[j];
    if (trial == SIZE_MAX || j == trial || j == i) {
      // A trial counts the places of the label in trouble, up to
      // scored_places, and asks of the bent edge's own only whether it has
      // one.
      undo->near_misses.emplace_back(j, state->near_misses[j]);
      find_candidates(state, j,
                      trial == SIZE_MAX ? most_candidates : (j == trial ? scored_places : 1));
      continue;
    }
    // Any other label only needs one place. Places can only change by the
    // bent line: a free one may lose it, one that the line alone kept it
    // from may gain it.
    layout_box place = box;
    const auto free = [&](const candidate& c) {
      place.centre = c.centre;
      return box_is_free(state, j, place);
    };
    const auto kept = std::find_if(found.begin(), found.end(), free);
    if (kept != found.end()) {
      found.assign(1, *kept);
      continue;
    }
    found.clear();
    for (const near_miss& miss : state->near_misses[j]) {
      if (miss.blocker == i && free(miss.place)) {
        found.push_back(miss.place);
        break;
      }
    }
  }
  return true;
}

void undo_bend(search_state* state, bend_undo* undo) {
  const std::size_t i = undo->edge;
  grid_line(state, i, true);
  state->edges[i].turn = undo->turn;
  redraw(state, i);
  grid_line(state, i, false);
  for (auto& [j, found] : undo->candidates) state->candidates[j] = std::move(found);
  for (auto& [j, misses] : undo->near_misses) state->near_misses[j] = std::move(misses);
}

// How good the candidates are for a round of repairs: fewer labels without
// a place, then more places for the labels in trouble.
struct repair_score {
  std::size_t homeless = 0;
  std::size_t places = 0;
  bool better_than(const repair_score& other) const {
    return homeless < other.homeless || (homeless == other.homeless && places > other.places);
  }
};

repair_score score_of(const search_state& state, const std::vector<std::size_t>& trouble) {
  repair_score score;
  score.homeless = homeless(state);
  for (const std::size_t i : trouble)
    score.places += std::min(state.candidates[i].size(), scored_places);
  return score;
}

// Searches label places, bending curves where that is needed. Returns
// whether every label found a place.
bool search_labels(search_state* state, long repair_budget) {
  const std::size_t labels = state->layout->edges.size();
  for (std::size_t i = 0; i < labels; ++i) grid_line(state, i, false);
  grid_line(state, labels, false);
  for (std::size_t i = 0; i < labels; ++i) {
    if (line_is_clear(state, i)) continue;
    bend_undo undo;
    for (const double turn : other_turns(state->edges[i])) {
      if (bend(state, i, turn, &undo)) break;
    }
  }
  state->candidates.assign(labels, {});
  state->near_misses.assign(labels, {});
  for (std::size_t i = 0; i < labels; ++i) find_candidates(state, i);
  std::vector<std::size_t> choice;
  std::vector<int> attempts(labels, 0);
  // Repairs stop after so many rounds or so much work, and do not start
  // where a quarter of the labels have no place: such pictures are beyond
  // reading anyway.
  const long budget = homeless(*state) > labels / 4 ? 0 : state->work + repair_budget;
  for (int round = 0; round < 40 && state->work < budget; ++round) {
    std::vector<int> stuck(labels, 0);
    if (homeless(*state) == 0) {
      label_assignment assignment(*state);
      if (assignment.solve(&choice, 20000)) {
        for (std::size_t i = 0; i < labels; ++i) {
          state->layout->edges[i].label_box.centre = state->candidates[i][choice[i]].centre;
        }
        return true;
      }
      stuck = assignment.stuck();
    }
    // The label in the worst trouble, among those tried least: no place
    // at all, or most often left without one by the assignment.
    std::size_t worst = labels;
    const auto trouble_of = [&](std::size_t i) {
      return state->candidates[i].empty() ? 1000000 : stuck[i];
    };
    for (std::size_t i = 0; i < labels; ++i) {
      if (trouble_of(i) == 0) continue;
      if (worst == labels || attempts[i] < attempts[worst] ||
          (attempts[i] == attempts[worst] && trouble_of(i) > trouble_of(worst))) {
        worst = i;
      }
    }
    if (worst == labels) break;
    ++attempts[worst];
    // Bend its own line, or one of the lines in its way.
    std::vector<std::size_t> lines = {worst};
    for (const std::size_t line : blocking_lines(state, worst)) {
      if (line < labels && lines.size() < 4) lines.push_back(line);
    }
    const std::vector<std::size_t> trouble = {worst};
    repair_score best = score_of(*state, trouble);
    std::size_t best_line = labels;
    double best_turn = 0;
    bend_undo undo;
    // Lines in the way turn away from the label; only where none of that
    // helps, toward it.
    for (std::size_t l = 0; l < 2 * lines.size() - 1; ++l) {
      const std::size_t line = lines[l < lines.size() ? l : l - lines.size() + 1];
      if (l == lines.size() && best_line < labels) break;
      const int away = (l < lines.size() ? 1 : -1) * away_from(*state, line, worst);
      for (const double turn : other_turns(state->edges[line], l == 0 ? 0 : away)) {
        if (!bend(state, line, turn, &undo, worst)) continue;
        const repair_score score = score_of(*state, trouble);
        undo_bend(state, &undo);
        if (score.better_than(best)) {
          best = score;
          best_line = line;
          best_turn = turn;
        }
      }
    }
    if (best_line < labels) bend(state, best_line, best_turn, &undo);
  }
  // No full solution. Each label, fewest candidates first, takes its best
  // place clear of those placed before; failing that, the nearest place
  // along its line that keeps it off the nodes and those labels, however
  // near other lines.
  std::vector<std::size_t> order(labels);
  for (std::size_t i = 0; i < labels; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return state->candidates[a].size() < state->candidates[b].size();
  });
  std::vector<layout_box> placed;
  const auto clear_of_placed = [&](const layout_box& trial) {
    return std::all_of(placed.begin(), placed.end(), [&](const layout_box& other) {
      return box_gap(trial, other) >= between_labels_mm;
    });
  };
  for (const std::size_t i : order) {
    layout_box& box = state->layout->edges[i].label_box;
    bool found_place = false;
    for (const candidate& c : state->candidates[i]) {
      layout_box trial = box;
      trial.centre = c.centre;
      if (clear_of_placed(trial)) {
        box.centre = c.centre;
        found_place = true;
        break;
      }
    }
    if (!found_place) {
      double best_cost = infinity;
      for_places(
          *state, i,
          [&](const layout_box& trial, double cost) {
            if (cost >= best_cost || !off_nodes(*state, trial) || !clear_of_placed(trial)) return;
            best_cost = cost;
            box.centre = trial.centre;
          },
          far_gaps_mm);
      found_place = best_cost < infinity;
    }
    if (!found_place) state->stranded = true;
    placed.push_back(box);
  }
  return false;
}

// Judges the labels where they were put: how many break a rule (off the
// nodes, the lines and the other labels, nearer their own line, their line
// clear of other nodes and the start arrow), and whether any lies on a node
// or another label.
void judge_labels(search_state* state) {
  picture_layout* layout = state->layout;
  const std::size_t labels = layout->edges.size();
  std::int32_t astray = 0;
  bool hard = true;
  for (std::size_t i = 0; i < labels; ++i) {
    const layout_box& box = layout->edges[i].label_box;
    bool on_label = false;
    for (std::size_t j = 0; j < labels; ++j) {
      if (j != i && box_gap(box, layout->edges[j].label_box) < between_labels_mm) on_label = true;
    }
    const bool on_node = !off_nodes(*state, box);
    if (on_label || on_node) hard = false;
    if (on_label || on_node || !box_is_free(state, i, box) || !line_is_clear(state, i)) ++astray;
  }
  layout->labels_astray = astray;
  layout->hard_rules_hold = hard;
  layout->labels_clear = astray == 0;
}

// How one whole layout is tried: labels wider than wrap_mm (if nonzero)
// break onto lines, and the repairs may spend so much work.
struct whole_options {
  double wrap_mm = 0;
  long repair_budget = repair_work;
};

// Lays out every edge of a small picture and searches its labels.
void lay_out_whole(const residue_automaton& automaton, const whole_options& options,
                   picture_layout* layout) {
  const std::int32_t n = layout->coset_size;
  layout->edges.clear();
  layout->label_breaks.clear();
  transition_row row;
  layout_row edges;
  for (std::int32_t k = 0; k < n; ++k) {
    build_transition_row(automaton, k, &row);
    layout_transition_row(*layout, k, row, &edges);
    layout->edges.insert(layout->edges.end(), edges.edges, edges.edges + edges.count);
  }
  std::vector<std::size_t> wrapped;
  if (options.wrap_mm > 0) {
    for (std::size_t i = 0; i < layout->edges.size(); ++i) {
      layout_edge& edge = layout->edges[i];
      if (2 * (edge.label_box.half_width - label_clearance_mm) <= options.wrap_mm) continue;
      double widest = 0;
      edge.first_break = static_cast<std::uint32_t>(layout->label_breaks.size());
      const std::int32_t lines =
          wrap_label(edge.label, options.wrap_mm, &layout->label_breaks, &widest);
      edge.break_count = static_cast<std::uint32_t>(lines - 1);
      edge.label_box.half_width = 0.5 * widest + label_clearance_mm;
      edge.label_box.half_height = label_half_height(lines);
      wrapped.push_back(i);
    }
  }
  search_state state;
  state.layout = layout;
  for (std::int32_t v = 0; v < n; ++v) {
    state.node_centres.push_back(node_centre(*layout, v));
    state.node_radii.push_back(border_radius(*layout, v));
  }
  // Whether each edge's reverse exists: edges are sorted by source, then
  // target.
  const auto exists = [&](std::int32_t source, std::int32_t target) {
    const auto found =
        std::lower_bound(layout->edges.begin(), layout->edges.end(), std::make_pair(source, target),
                         [](const layout_edge& edge, std::pair<std::int32_t, std::int32_t> key) {
                           return std::make_pair(edge.source, edge.target) < key;
                         });
    return found != layout->edges.end() && found->source == source && found->target == target;
  };
  layout_point low = {infinity, infinity};
  layout_point high = {-infinity, -infinity};
  const auto include = [&](layout_point p, double rx, double ry) {
    low = {std::min(low.x, p.x - rx), std::min(low.y, p.y - ry)};
    high = {std::max(high.x, p.x + rx), std::max(high.y, p.y + ry)};
  };
  for (std::int32_t v = 0; v < n; ++v) {
    const double r = state.node_radii[static_cast<std::size_t>(v)];
    include(state.node_centres[static_cast<std::size_t>(v)], r, r);
  }
  for (const layout_edge& edge : layout->edges) {
    search_edge drawn;
    drawn.loop = edge.source == edge.target;
    drawn.reverse = !drawn.loop && exists(edge.target, edge.source);
    if (!drawn.loop && !drawn.reverse) {
      const layout_point source = state.node_centres[static_cast<std::size_t>(edge.source)];
      const layout_point chord =
          minus(state.node_centres[static_cast<std::size_t>(edge.target)], source);
      drawn.turn = 15 * one_way_side(*layout, source, chord, chord.x * chord.x + chord.y * chord.y);
    } else if (drawn.reverse) {
      drawn.turn = 15;
    }
    drawn.first_turn = drawn.turn;
    drawn.line = sample_curve(edge.curve, curve_segments);
    include(drawn.line.low, 0, 0);
    include(drawn.line.high, 0, 0);
    state.edges.push_back(drawn);
  }
  // Wrapped labels stand off their curves by their new size.
  for (const std::size_t i : wrapped) redraw(&state, i);
  for (std::size_t i = 0; i < layout->edges.size(); ++i) set_reach(&state, i);
  search_edge start;
  start.line =
      sample_curve({layout->start_from, layout->start_from, layout->start_to, layout->start_to}, 1);
  include(start.line.low, 0, 0);
  include(start.line.high, 0, 0);
  state.edges.push_back(start);
  state.frame_left = low.x;
  state.frame_right = high.x;
  // Room for turned curves and labels around the drawing.
  const double margin = 40;
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 3,
            &state.segments);
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 12, &state.nodes);
  init_grid({low.x - margin, low.y - margin}, {high.x + margin, high.y + margin}, 3, &state.stamps);
  for (std::int32_t v = 0; v < n; ++v) {
    const layout_point c = state.node_centres[static_cast<std::size_t>(v)];
    const double r = state.node_radii[static_cast<std::size_t>(v)];
    for_cells(
        state.nodes, {c.x - r, c.y - r}, {c.x + r, c.y + r},
        [&](std::vector<std::uint32_t>& cell) { cell.push_back(static_cast<std::uint32_t>(v)); });
  }
  layout->labels_clear = search_labels(&state, options.repair_budget);
  judge_labels(&state);

  // The box around everything drawn.
  low = {infinity, infinity};
  high = {-infinity, -infinity};
  for (std::int32_t v = 0; v < n; ++v) {
    const double r = state.node_radii[static_cast<std::size_t>(v)];
    include(state.node_centres[static_cast<std::size_t>(v)], r, r);
  }
  for (const search_edge& drawn : state.edges) {
    include(drawn.line.low, 0, 0);
    include(drawn.line.high, 0, 0);
  }
  for (const layout_edge& edge : layout->edges) {
    // Samples may fall short of a curve's extremes; the extremes are where
    // a coordinate's derivative, a quadratic in t, vanishes.
    const layout_curve& c = edge.curve;
    for (const bool vertical : {false, true}) {
      const auto coordinate = [&](layout_point p) { return vertical ? p.y : p.x; };
      const double p0 = coordinate(c.from);
      const double p1 = coordinate(c.control1);
      const double p2 = coordinate(c.control2);
      const double p3 = coordinate(c.to);
      const double a = -p0 + 3 * p1 - 3 * p2 + p3;
      const double b = 2 * (p0 - 2 * p1 + p2);
      const double d = p1 - p0;
      std::vector<double> roots;
      if (std::fabs(a) < 1e-12) {
        if (b != 0) roots.push_back(-d / b);
      } else if (b * b - 4 * a * d >= 0) {
        const double root = std::sqrt(b * b - 4 * a * d);
        roots.push_back((-b + root) / (2 * a));
        roots.push_back((-b - root) / (2 * a));
      }
      for (const double t : roots) {
        if (t > 0 && t < 1) include(bezier_point(c, t), 0, 0);
      }
    }
    include(edge.label_box.centre, edge.label_box.half_width, edge.label_box.half_height);
  }
  layout->lower_left = low;
  layout->upper_right = high;
}

// Includes the curve's extremes in the box from *low to *high: where a
// coordinate's derivative, a quadratic in t, vanishes, and its ends.
void include_curve(const layout_curve& c, layout_point* low, layout_point* high) {
  const auto include = [&](layout_point p) {
    *low = {std::min(low->x, p.x), std::min(low->y, p.y)};
    *high = {std::max(high->x, p.x), std::max(high->y, p.y)};
  };
  include(c.from);
  include(c.to);
  for (const bool vertical : {false, true}) {
    const auto coordinate = [&](layout_point p) { return vertical ? p.y : p.x; };
    const double p0 = coordinate(c.from);
    const double p1 = coordinate(c.control1);
    const double p2 = coordinate(c.control2);
    const double p3 = coordinate(c.to);
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double d = p1 - p0;
    double roots[2];
    int count = 0;
    if (std::fabs(a) < 1e-12) {
      if (b != 0) roots[count++] = -d / b;
    } else if (b * b - 4 * a * d >= 0) {
      const double root = std::sqrt(b * b - 4 * a * d);
      roots[count++] = (-b + root) / (2 * a);
      roots[count++] = (-b - root) / (2 * a);
    }
    for (int r = 0; r < count; ++r) {
      if (roots[r] > 0 && roots[r] < 1) include(bezier_point(c, roots[r]));
    }
  }
}

// The size of the picture as its rows draw it, before any search: within
// a few millimetres of the searched one, and cheap, to choose a unit by.
layout_point row_box_size(const residue_automaton& automaton, const picture_layout& layout) {
  layout_point low = {infinity, infinity};
  layout_point high = {-infinity, -infinity};
  const auto include = [&](layout_point p, double rx, double ry) {
    low = {std::min(low.x, p.x - rx), std::min(low.y, p.y - ry)};
    high = {std::max(high.x, p.x + rx), std::max(high.y, p.y + ry)};
  };
  for (std::int32_t v = 0; v < layout.coset_size; ++v) {
    const double r = border_radius(layout, v);
    include(node_centre(layout, v), r, r);
  }
  include(layout.start_from, 0, 0);
  transition_row row;
  layout_row edges;
  for (std::int32_t k = 0; k < layout.coset_size; ++k) {
    build_transition_row(automaton, k, &row);
    layout_transition_row(layout, k, row, &edges);
    for (std::int32_t i = 0; i < edges.count; ++i) {
      const layout_edge& edge = edges.edges[i];
      include_curve(edge.curve, &low, &high);
      include(edge.label_box.centre, edge.label_box.half_width, edge.label_box.half_height);
    }
  }
  return {high.x - low.x, high.y - low.y};
}

// The spans of the node centres, per unit.
layout_point node_span_per_unit(const picture_layout& layout) {
  layout_point low = {infinity, infinity};
  layout_point high = {-infinity, -infinity};
  for (std::int32_t v = 0; v < layout.coset_size; ++v) {
    const layout_point c = node_centre(layout, v);
    low = {std::min(low.x, c.x), std::min(low.y, c.y)};
    high = {std::max(high.x, c.x), std::max(high.y, c.y)};
  }
  return {(high.x - low.x) / layout.unit, (high.y - low.y) / layout.unit};
}

// The unit that makes a picture of this size at layout.unit `width` by
// `height` (either may be infinite): the nodes' spans scale with the unit,
// the rest (nodes, loops, labels) keeps its size.
double unit_for(const picture_layout& layout, layout_point size, double width, double height) {
  const layout_point span = node_span_per_unit(layout);
  double unit = infinity;
  if (span.x > 1e-9 && width < infinity) {
    unit = std::min(unit, layout.unit - (size.x - width) / span.x);
  }
  if (span.y > 1e-9 && height < infinity) {
    unit = std::min(unit, layout.unit - (size.y - height) / span.y);
  }
  return unit;
}

}  // namespace

picture_layout make_picture_layout(const run_parameters& params,
                                   const residue_automaton& automaton) {
  picture_layout layout;
  const std::int32_t n = params.coset_size;
  layout.coset_size = n;
  layout.base = params.base;
  layout.node_radius = node_radius_mm;
  layout.accepting_radius = node_radius_mm + accepting_gap_mm;
  layout.placed = true;
  layout.labels_clear = true;  // none to place
  if (n == 0) return layout;
  layout.inverse_coset_size = 1.0 / n;
  place_nodes(preferred_unit, &layout);
  const bool sized = params.width_mm > 0 || params.height_mm > 0;
  const double width = params.width_mm > 0 ? params.width_mm : infinity;
  const double height = params.height_mm > 0 ? params.height_mm : infinity;
  const double smallest = least_unit(layout);
  if (std::int64_t{n} * automaton.width > max_searched_edges) {
    layout.placed = false;
    bound_by_circle(automaton, &layout);
    if (sized) {
      // The box is the circle widened on every side by a fixed reach.
      const layout_point size = {layout.upper_right.x - layout.lower_left.x,
                                 layout.upper_right.y - layout.lower_left.y};
      const double fitting = std::min({preferred_unit, layout.unit - (size.x - width) / 120,
                                       layout.unit - (size.y - height) / 120});
      place_nodes(std::max(smallest, fitting), &layout);
      bound_by_circle(automaton, &layout);
    }
    return layout;
  }
  const auto fits = [&](const picture_layout& l, double w, double h) {
    return l.upper_right.x - l.lower_left.x <= w + 1e-9 &&
           l.upper_right.y - l.lower_left.y <= h + 1e-9;
  };
  // Tries are ranked: labels off nodes and each other, then fitting what is
  // asked (an article's line by default), then readable, then fewer labels
  // astray. The first of equals is kept.
  const double fit_width = sized ? width : text_width_mm;
  const auto rank_of = [&](const picture_layout& l) {
    return std::tuple{l.hard_rules_hold, fits(l, fit_width, height), l.labels_clear,
                      -l.labels_astray};
  };
  picture_layout best;
  bool have_best = false;
  const auto consider = [&](const picture_layout& l) {
    if (!have_best || rank_of(l) > rank_of(best)) {
      best = l;
      have_best = true;
    }
  };
  const auto done = [&] { return have_best && best.labels_clear && fits(best, fit_width, height); };
  // The largest unit that fits, as the rows draw the picture; no larger
  // than what makes a picture readable, and never so small that nodes
  // crowd.
  const double aim_width = sized ? width : max_width_mm;
  const double largest =
      sized ? 1.5 * preferred_unit : std::max(preferred_unit, max_width_mm / 140);
  const auto fitting_unit = [&](double w, double h) {
    picture_layout probe = layout;
    place_nodes(largest, &probe);
    const double unit = unit_for(probe, row_box_size(automaton, probe), w, h);
    return std::max(smallest, std::min(largest, unit));
  };
  const double ceiling = fitting_unit(aim_width, height);
  whole_options options;
  const auto attempt = [&](double unit, const whole_options& how) {
    place_nodes(unit, &layout);
    lay_out_whole(automaton, how, &layout);
    consider(layout);
  };
  if (n <= 3) {
    // One to three states need no more room than their labels: the
    // neighbours' chord holds the nodes and the widest label between them.
    double widest = 0;
    for (const std::string& label : automaton.labels) {
      widest = std::max(widest, 2 * label_half_width(label));
    }
    picture_layout probe = layout;
    place_nodes(1, &probe);
    const double chord =
        n == 1 ? 1 : distance_between(node_centre(probe, 0), node_centre(probe, 1));
    const double needed = layout.accepting_radius + layout.node_radius + widest + 4;
    double unit = std::max(smallest, std::min(ceiling, needed / chord));
    attempt(unit, options);
    while (!done() && unit < ceiling) {
      unit = std::min(ceiling, 1.25 * unit);
      options.repair_budget = repair_work / 4;
      attempt(unit, options);
    }
  } else if (!sized) {
    // Shrink the unit until the picture fits the text width, as far as the
    // nodes allow; a smaller unit may cost the labels their places.
    for (int round = 0; round < 4; ++round) {
      lay_out_whole(automaton, options, &layout);
      consider(layout);
      const double w = layout.upper_right.x - layout.lower_left.x;
      if (done() || w <= max_width_mm || layout.unit <= smallest || round == 3) break;
      const double span_per_unit = node_span_per_unit(layout).x;
      if (span_per_unit <= 0) break;
      place_nodes(std::max(smallest, layout.unit - (w - max_width_mm + 0.5) / span_per_unit),
                  &layout);
    }
    if (done()) return best;
    // Dense pictures get all the line's width.
    if (ceiling > 1.01 * best.unit) {
      options.repair_budget = repair_work / 2;
      attempt(ceiling, options);
    }
  } else {
    double unit = ceiling;
    for (int round = 0; round < 3; ++round) {
      attempt(unit, options);
      if (fits(layout, width, height) || unit <= smallest) break;
      // Labels moved out beyond where the rows put them.
      const layout_point size = {layout.upper_right.x - layout.lower_left.x,
                                 layout.upper_right.y - layout.lower_left.y};
      unit = std::max(smallest, std::min(unit, unit_for(layout, size, width, height)) - 0.005);
      options.repair_budget = repair_work / 4;
    }
  }
  if (done()) return best;
  // Long labels break onto lines.
  const double best_unit = best.unit;
  const bool long_labels = std::any_of(
      automaton.labels.begin(), automaton.labels.end(),
      [](const std::string& label) { return 2 * label_half_width(label) > wrap_width_mm; });
  if (long_labels) {
    options.wrap_mm = wrap_width_mm;
    options.repair_budget = repair_work / 4;
    attempt(best_unit, options);
    if (done()) return best;
  }
  // Where labels still lie on nodes or each other, the picture grows.
  double unit = best_unit;
  for (int round = 0; round < 12 && !best.hard_rules_hold; ++round) {
    unit *= 1.25;
    options.repair_budget = repair_work / 20;
    attempt(unit, options);
  }
  return best;
}

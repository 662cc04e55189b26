#include "dot_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "block_writer.h"
#include "geometry.h"
#include "hundredths_text.h"
#include "picture_layout.h"
#include "residue_automaton.h"
#include "routed_edges.h"

namespace {

constexpr double points_per_mm = 72 / 25.4;
constexpr double mm_per_inch = 25.4;

// Graphviz draws an arrowhead 10 points times `arrowsize` long; 0.35 gives
// about the 1.2 mm arrowhead the layout keeps labels clear of, in
// proportion to 7 mm states.
constexpr double arrow_size = 0.35;
constexpr double arrow_length_mm = 10 * arrow_size / points_per_mm;

// Graphviz puts a double circle's outer line this far outside the node's
// own circle, whatever the node's size.
constexpr double periphery_gap_pt = 4;

// The picture's points: millimetres from the layout's lower left corner,
// scaled to points, so that the graph's box starts at the origin.
struct point_frame {
  double left = 0;
  double bottom = 0;
};

char* append_point(char* p, layout_point point, const point_frame& frame) {
  p = append_hundredths(p, (point.x - frame.left) * points_per_mm);
  *p++ = ',';
  return append_hundredths(p, (point.y - frame.bottom) * points_per_mm);
}

// The part of `curve` before the arrowhead: it ends one arrowhead's length
// (as the crow flies) short of the curve's end, where Graphviz starts the
// arrowhead that reaches the end. Near its end a curve's chord to the end
// grows almost in proportion to the parameter's distance from 1, so the
// first guess from the end tangent, rescaled once by the chord it gives,
// lands within a few thousandths of a millimetre, and within two hundredths
// (a twentieth of the line's width) on the shortest, most bent edges.
layout_curve before_arrowhead(const layout_curve& curve) {
  layout_point tangent = minus(curve.to, curve.control2);
  if (tangent.x == 0 && tangent.y == 0) tangent = minus(curve.to, curve.from);
  const double speed = 3 * std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
  double h = speed > 0 ? arrow_length_mm / speed : 1;
  if (h < 1) {
    // The Bernstein weights at t = 1 - h.
    const double t = 1 - h;
    const double a = h * h * h;
    const double b = 3 * h * h * t;
    const double c = 3 * h * t * t;
    const double d = t * t * t;
    const layout_point chord = {
        a * curve.from.x + b * curve.control1.x + c * curve.control2.x + (d - 1) * curve.to.x,
        a * curve.from.y + b * curve.control1.y + c * curve.control2.y + (d - 1) * curve.to.y};
    const double length = std::sqrt(chord.x * chord.x + chord.y * chord.y);
    if (length > 0) h *= arrow_length_mm / length;
  }
  if (h > 1) h = 1;
  return bezier_before(curve, 1 - h);
}

// ` pos="e,TIP P0 P1 P2 P3"`: the spline up to the arrowhead, which ends at
// the curve's end.
char* append_spline(char* p, const layout_curve& curve, const point_frame& frame) {
  const layout_curve drawn = before_arrowhead(curve);
  p = append_literal(p, "pos=\"e,");
  p = append_point(p, curve.to, frame);
  *p++ = ' ';
  p = append_point(p, drawn.from, frame);
  *p++ = ' ';
  p = append_point(p, drawn.control1, frame);
  *p++ = ' ';
  p = append_point(p, drawn.control2, frame);
  *p++ = ' ';
  p = append_point(p, drawn.to, frame);
  *p++ = '"';
  return p;
}

// The DOT string's content: `\` and `"` escaped. A backslash must be
// doubled even before a letter: Graphviz reads \n, \N, \G and their kind
// as escapes in a label.
char* append_label(char* p, std::string_view label) {
  for (const char c : label) {
    if (c == '"' || c == '\\') *p++ = '\\';
    *p++ = c;
  }
  return p;
}

// The longest label: the 255 symbols an alphabet can have at most, each
// escaped, with the separators.
constexpr std::size_t longest_label_text = 2 * max_row_labels + (max_row_labels - 1);

// One edge line besides its label: six points, two state numbers with
// their 16-byte stores, and the fixed text.
constexpr std::size_t edge_line_room = 12 * max_hundredths_store + std::size_t{2} * 16 + 64;
// A wrapped label's line breaks, `\n` before at most every other symbol.
constexpr std::size_t line_break_room = max_row_labels + 2;
static_assert(edge_line_room + line_break_room + longest_label_text <= max_reserve);

void put_point(output_stream* out, layout_point point, const point_frame& frame) {
  char* p = ensure_room(out, write_position(out), 2 * max_hundredths_store + 1);
  commit_output(out, append_point(p, point, frame));
}

// A length in inches, as Graphviz takes node sizes, to a ten-thousandth.
void put_inches(output_stream* out, double mm) {
  char* p = ensure_room(out, write_position(out), 32);
  commit_output(out, std::to_chars(p, p + 32, mm / mm_per_inch, std::chars_format::fixed, 4).ptr);
}

void put_hundredths(output_stream* out, double value) {
  char* p = ensure_room(out, write_position(out), max_hundredths_store);
  commit_output(out, append_hundredths(p, value));
}

// The graph's attributes. The box, the sizes and the fonts are the
// layout's; the circles keep their size even where a state's number is
// wider (fixedsize=shape, which also spares the warning that `true` gives
// from four digits on). For renderings that ignore the splines (plain
// neato, dot): positions read as points, edges routed as curves around the
// states, and a margin around the states small enough that neighbours keep
// apart, as routing needs.
void write_opening(output_stream* out, const picture_layout& layout, const point_frame& frame,
                   bool routed) {
  put_text(out,
           "// Graphviz graph by moddfa; neato -n2 draws it as laid out, for example\n"
           "// neato -n2 -Tsvg automaton.dot -o automaton.svg\n"
           "digraph moddfa {\n"
           "  graph [bb=\"0,0,");
  put_point(out, layout.upper_right, frame);
  put_text(out, "\", inputscale=72, notranslate=true, splines=");
  // Routed pictures are large; Graphviz's routing falls back to straight
  // lines on them anyway (with a warning), so they ask for that at once.
  put_text(out, routed ? "false" : "true");
  put_text(out,
           ", sep=\"+1\", esep=\"+0.5\", "
           "charset=\"latin1\"];\n"
           "  node [shape=circle, fixedsize=shape, width=");
  put_inches(out, 2 * layout.node_radius);
  put_text(out, ", height=");
  put_inches(out, 2 * layout.node_radius);
  put_text(out, ", fontname=\"Times\", fontsize=");
  put_hundredths(out, node_font_size_pt);
  put_text(out, "];\n  edge [fontname=\"Times\", fontsize=");
  put_hundredths(out, label_font_size_pt);
  put_text(out, ", arrowsize=");
  put_hundredths(out, arrow_size);
  put_text(out, "];\n");
}

// The lines of states [first_state, end), all but state 0.
void write_node_range(output_stream* out, const picture_layout& layout, const point_frame& frame,
                      std::int32_t first_state, std::int32_t end) {
  constexpr std::int32_t batch = 256;
  layout_point centres[batch];
  for (std::int32_t first = first_state; first < end && out->error == 0; first += batch) {
    const std::int32_t count = end - first < batch ? end - first : batch;
    layout_node_centres(layout, first, count, centres);
    decimal_text state = to_decimal_text(static_cast<std::uint32_t>(first));
    char* p = write_position(out);
    for (std::int32_t j = 0; j < count; ++j) {
      if (j > 0) state = next_decimal_text(state, static_cast<std::uint32_t>(first + j - 1));
      p = ensure_room(out, p, 2 * max_hundredths_store + std::size_t{2} * 16 + 32);
      p = append_literal(p, "  q");
      p = append_decimal_text(p, state);
      p = append_literal(p, " [label=\"");
      p = append_decimal_text(p, state);
      p = append_literal(p, "\", pos=\"");
      p = append_point(p, centres[j], frame);
      p = append_literal(p, "!\"];\n");
    }
    commit_output(out, p);
  }
}

void write_nodes(output_stream* out, const picture_layout& layout, const point_frame& frame) {
  const std::int32_t n = layout.coset_size;
  if (n == 0) return;
  // The start arrow's tail: an invisible point where the arrow begins, as
  // small as Graphviz allows, so that plain neato's routing passes by it.
  put_text(out, "  start [shape=point, style=invis, width=0.01, height=0.01, pos=\"");
  put_point(out, layout.start_from, frame);
  // State 0's node circle lies one periphery gap inside the accepting
  // circle, on which the curves end.
  put_text(out, "!\"];\n  q0 [shape=doublecircle, width=");
  const double inner_mm = layout.accepting_radius - periphery_gap_pt / points_per_mm;
  put_inches(out, 2 * inner_mm);
  put_text(out, ", height=");
  put_inches(out, 2 * inner_mm);
  put_text(out, ", label=\"0\", pos=\"");
  layout_point centre0;
  layout_node_centres(layout, 0, 1, &centre0);
  put_point(out, centre0, frame);
  put_text(out, "!\"];\n");

  const std::size_t line_bytes = 36 + 2 * decimal_digits(static_cast<std::uint32_t>(n));
  write_in_blocks(out, n - 1, line_bytes,
                  [&layout, &frame](output_stream* o, std::int32_t first, std::int32_t end) {
                    write_node_range(o, layout, frame, first + 1, end + 1);
                  });
}

void write_edges(output_stream* out, const layout_edge* edges, std::int32_t count,
                 const std::uint32_t* label_breaks, const point_frame& frame) {
  char* p = write_position(out);
  for (std::int32_t i = 0; i < count; ++i) {
    const layout_edge& edge = edges[i];
    p = ensure_room(out, p, edge_line_room + line_break_room + longest_label_text);
    p = append_literal(p, "  q");
    p = append_decimal(p, static_cast<std::uint32_t>(edge.source));
    p = append_literal(p, " -> q");
    p = append_decimal(p, static_cast<std::uint32_t>(edge.target));
    p = append_literal(p, " [label=\"");
    // A wrapped label's lines, centred, as `\n` sets them.
    std::size_t from = 0;
    for (std::uint32_t b = 0; b <= edge.break_count; ++b) {
      const std::size_t to = b < edge.break_count && label_breaks != nullptr
                                 ? label_breaks[edge.first_break + b]
                                 : edge.label.size();
      if (b > 0) p = append_literal(p, "\\n");
      p = append_label(p, edge.label.substr(from, to - from));
      from = to;
    }
    p = append_literal(p, "\", ");
    p = append_spline(p, edge.curve, frame);
    p = append_literal(p, ", lp=\"");
    p = append_point(p, edge.label_box.centre, frame);
    p = append_literal(p, "\"];\n");
  }
  commit_output(out, p);
}

// The edges of a row whose curves Graphviz routes: the states and the
// label only. The texts are locals for the row, held in registers.
void write_routed_edges(output_stream* out, decimal_text source, const transition_row& row,
                        counted_text* last) {
  decimal_text target = last->text;
  std::int64_t previous = last->value;
  char* p = write_position(out);
  for (std::int32_t i = 0; i < row.count; ++i) {
    const transition_label& entry = row.labels[i];
    target = decimal_text_after(target, previous, static_cast<std::uint32_t>(entry.target));
    previous = entry.target;
    p = ensure_room(out, p, edge_line_room + longest_label_text);
    p = append_literal(p, "  q");
    p = append_decimal_text(p, source);
    p = append_literal(p, " -> q");
    p = append_decimal_text(p, target);
    p = append_literal(p, " [label=\"");
    p = append_label(p, entry.label);
    p = append_literal(p, "\"];\n");
  }
  commit_output(out, p);
  last->text = target;
  last->value = previous;
}

// The routed rows of states [first, end).
void write_routed_rows(output_stream* out, const residue_automaton& automaton, std::int32_t first,
                       std::int32_t end) {
  transition_row row;  // about 6 KiB
  counted_text last;
  decimal_text source = to_decimal_text(static_cast<std::uint32_t>(first));
  for (std::int32_t k = first; k < end && out->error == 0; ++k) {
    if (k > first) source = next_decimal_text(source, static_cast<std::uint32_t>(k - 1));
    build_transition_row(automaton, k, &row);
    write_routed_edges(out, source, row, &last);
  }
}

// About one routed row's text: its lines' words and state names, and its
// labels, which hold every symbol once (some escaped) and the commas.
std::size_t routed_row_bytes(const run_parameters& params) {
  const std::size_t edges = most_row_targets(params);
  return edges * (24 + 2 * decimal_digits(static_cast<std::uint32_t>(params.coset_size))) +
         3 * static_cast<std::size_t>(params.base);
}

void write_transitions(output_stream* out, const run_parameters& params,
                       const residue_automaton& automaton, const picture_layout& layout,
                       const point_frame& frame, bool routed) {
  if (params.coset_size == 0) return;
  {
    // The start arrow, a straight spline.
    const layout_curve start = {layout.start_from,
                                lerp(layout.start_from, layout.start_to, 1.0 / 3),
                                lerp(layout.start_from, layout.start_to, 2.0 / 3), layout.start_to};
    char* p = ensure_room(out, write_position(out), edge_line_room);
    p = append_literal(p, "  start -> q0 [");
    p = append_spline(p, start, frame);
    p = append_literal(p, "];\n");
    commit_output(out, p);
  }
  if (layout.placed) {
    write_edges(out, layout.edges.data(), static_cast<std::int32_t>(layout.edges.size()),
                layout.label_breaks.data(), frame);
    return;
  }
  if (routed) {
    write_in_blocks(out, params.coset_size, routed_row_bytes(params),
                    [&automaton](output_stream* o, std::int32_t first, std::int32_t end) {
                      write_routed_rows(o, automaton, first, end);
                    });
    return;
  }
  transition_row row;  // about 6 KiB, rebuilt for every state
  layout_row edges;    // about 30 KiB
  for (std::int32_t k = 0; k < params.coset_size && out->error == 0; ++k) {
    build_transition_row(automaton, k, &row);
    layout_transition_row(layout, k, row, &edges);
    write_edges(out, edges.edges, edges.count, nullptr, frame);
  }
}

}  // namespace

picture_notes write_dot_graph(output_stream* out, const run_parameters& params) {
  return write_dot_graph_routed(out, params, edges_are_routed(params.coset_size, params.base));
}

picture_notes write_dot_graph_routed(output_stream* out, const run_parameters& params,
                                     bool routed) {
  const residue_automaton automaton =
      params.coset_size > 0 ? make_residue_automaton(params) : residue_automaton{};
  const picture_layout layout = make_picture_layout(params, automaton);
  const point_frame frame = {layout.lower_left.x, layout.lower_left.y};
  routed = routed && !layout.placed;
  write_opening(out, layout, frame, routed);
  write_nodes(out, layout, frame);
  write_transitions(out, params, automaton, layout, frame, routed);
  put_text(out, "}\n");
  return notes_of(layout, params);
}

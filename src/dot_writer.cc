#include "dot_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "byte_texts.h"
#include "drawing.h"
#include "geometry.h"
#include "hundredths_text.h"
#include "picture_drawing.h"
#include "shown_bytes.h"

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
  double arrow_length = arrow_length_mm;  // in proportion to the text
  // Where a size is asked: splines are written so that Graphviz's box,
  // which takes in every control point, keeps to the drawing's.
  bool controls_inside = false;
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
layout_curve before_arrowhead(const layout_curve& curve, double arrow_length) {
  layout_point tangent = minus(curve.to, curve.control2);
  if (tangent.x == 0 && tangent.y == 0) tangent = minus(curve.to, curve.from);
  const double speed = 3 * std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
  double h = speed > 0 ? arrow_length / speed : 1;
  if (h < 1) {
    const layout_point chord = minus(bezier_point(curve, 1 - h), curve.to);
    const double length = std::sqrt(chord.x * chord.x + chord.y * chord.y);
    if (length > 0) h *= arrow_length / length;
  }
  if (h > 1) h = 1;
  return bezier_before(curve, 1 - h);
}

// The most pieces a spline is written in.
constexpr int max_spline_pieces = 16;

// Whether the control points lie within the box of the piece's ends (to a
// thousandth of a millimetre), as they do on a curve's flat stretches.
bool controls_within_ends(const layout_curve& c) {
  constexpr double slack = 0.001;
  const double left = std::min(c.from.x, c.to.x) - slack;
  const double right = std::max(c.from.x, c.to.x) + slack;
  const double bottom = std::min(c.from.y, c.to.y) - slack;
  const double top = std::max(c.from.y, c.to.y) + slack;
  for (const layout_point q : {c.control1, c.control2}) {
    if (q.x < left || q.x > right || q.y < bottom || q.y > top) return false;
  }
  return true;
}

// The curve as pieces whose control points keep within the curve's own
// box: it is cut where x or y turns, so that each piece runs one way in
// both and its ends span its box, and a piece whose control points still
// stray beyond its ends is halved, up to max_spline_pieces. Returns how
// many pieces.
int pieces_inside(const layout_curve& curve, layout_curve pieces[max_spline_pieces]) {
  double turns[4];
  int count = bezier_extremes(curve, false, turns);
  count += bezier_extremes(curve, true, turns + count);
  // Four at most, so an insertion sort (on so short an array GCC 12 warns
  // falsely of std::sort's reads past its end).
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && turns[j] < turns[j - 1]; --j) std::swap(turns[j], turns[j - 1]);
  }
  int made = 0;
  layout_curve rest = curve;
  double done = 0;
  for (int i = 0; i < count; ++i) {
    if (turns[i] - done < 1e-9 || 1 - turns[i] < 1e-9) continue;
    bezier_split(rest, (turns[i] - done) / (1 - done), &pieces[made], &rest);
    ++made;
    done = turns[i];
  }
  pieces[made++] = rest;
  for (int i = 0; i < made;) {
    if (controls_within_ends(pieces[i]) || made == max_spline_pieces) {
      ++i;
      continue;
    }
    for (int j = made; j > i + 1; --j) pieces[j] = pieces[j - 1];
    // Split from a copy: the halves overwrite the piece they are cut from.
    const layout_curve whole = pieces[i];
    bezier_split(whole, 0.5, &pieces[i], &pieces[i + 1]);
    ++made;
  }
  return made;
}

// " P1 P2 P3": a piece of a spline after its start.
char* append_piece(char* p, const layout_curve& piece, const point_frame& frame) {
  *p++ = ' ';
  p = append_point(p, piece.control1, frame);
  *p++ = ' ';
  p = append_point(p, piece.control2, frame);
  *p++ = ' ';
  return append_point(p, piece.to, frame);
}

// ` pos="e,TIP P0 P1 P2 P3"`: the spline up to the arrowhead, which ends at
// the curve's end; where the controls are kept inside, P0 and the pieces'
// P1 P2 P3 in turn.
char* append_spline(char* p, const layout_curve& curve, const point_frame& frame) {
  const layout_curve drawn = before_arrowhead(curve, frame.arrow_length);
  p = append_literal(p, "pos=\"e,");
  p = append_point(p, curve.to, frame);
  *p++ = ' ';
  p = append_point(p, drawn.from, frame);
  if (!frame.controls_inside) {
    p = append_piece(p, drawn, frame);
  } else {
    layout_curve pieces[max_spline_pieces];
    const int count = pieces_inside(drawn, pieces);
    for (int i = 0; i < count; ++i) p = append_piece(p, pieces[i], frame);
  }
  *p++ = '"';
  return p;
}

// The DOT string's content: `\` and `"` escaped. A backslash must be
// doubled even before a letter: Graphviz reads \n, \N, \G and their kind
// as escapes in a label. Control bytes and 127 are written in caret
// notation (^A, ^?): Graphviz copies them raw into SVG, where they are not
// XML characters, and cannot convert 127. Latin-1's control characters,
// 0x80 to 0x9F, have no glyph; they are written as ^^80 to ^^9f, TeX's
// notation, which the TikZ writer uses for every byte above 127.
//
// Each byte's text is at most four bytes.
using symbol_text = byte_text<4>;

constexpr void make_symbol_text(symbol_text* symbol, unsigned char byte) {
  if (is_latin1_control_byte(byte)) {
    const char text[] = {'^', '^', high_hex_digit(byte), low_hex_digit(byte)};
    return append_to(symbol, std::string_view(text, sizeof(text)));
  }
  unsigned char c = byte;
  if (is_caret_byte(byte)) {
    append_to(symbol, "^");
    // 28 is ^\, whose backslash is escaped as any other.
    c = caret_letter(byte);
  }
  if (c == '"' || c == '\\') append_to(symbol, "\\");
  symbol->text[symbol->length++] = static_cast<char>(c);
}

constexpr std::array<symbol_text, 256> symbol_texts = make_byte_texts<4>(make_symbol_text);

char* append_label(char* p, std::string_view label) {
  // Most labels are one digit that is its own text.
  if (label.size() == 1 && symbol_texts[static_cast<unsigned char>(label[0])].length == 1) {
    *p = label[0];
    return p + 1;
  }
  for (const char c : label) p = append_byte_text(p, symbol_texts[static_cast<unsigned char>(c)]);
  return p;
}

// The longest label's text with the last store's spare bytes.
constexpr std::size_t longest_label_text =
    ::longest_label_text(symbol_texts) + sizeof(symbol_text::text);

// One edge line besides its label: the spline's points (its tip and start,
// and three a piece) and the label's, two state numbers with their
// 16-byte stores, and the fixed text.
constexpr std::size_t edge_line_room =
    (6 * max_spline_pieces + 6) * max_hundredths_store + std::size_t{2} * 16 + 160;
// A wrapped label's line breaks, `\\n` before at most every other symbol.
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
void write_opening(output_stream* out, const drawing_frame& drawing, const point_frame& frame) {
  put_text(out,
           "// Graphviz graph by moddfa; neato -n2 draws it as laid out, for example\n"
           "// neato -n2 -Tsvg automaton.dot -o automaton.svg\n"
           "digraph moddfa {\n"
           "  graph [bb=\"0,0,");
  put_point(out, drawing.upper_right, frame);
  put_text(out, "\", inputscale=72, notranslate=true, splines=");
  // Routed pictures are large; Graphviz's routing falls back to straight
  // lines on them anyway (with a warning), so they ask for that at once.
  put_text(out, drawing.mode == drawing_mode::routed ? "false" : "true");
  put_text(out,
           ", sep=\"+1\", esep=\"+0.5\", "
           "charset=\"latin1\"];\n"
           "  node [shape=circle, fixedsize=shape, width=");
  put_inches(out, 2 * drawing.node_radius);
  put_text(out, ", height=");
  put_inches(out, 2 * drawing.node_radius);
  // Graphviz's box takes a node as wide as its label and margins where that
  // is wider than its circle (two digits at 8 pt are); without margins no
  // number a circle holds widens it.
  if (frame.controls_inside) put_text(out, ", margin=0");
  // Lines in proportion to a text larger or smaller than 8 pt.
  const auto put_pen = [&] {
    if (drawing.line_scale == 1) return;
    put_text(out, ", penwidth=");
    put_hundredths(out, drawing.line_scale);
  };
  put_text(out, ", fontname=\"Times\", fontsize=");
  put_hundredths(out, drawing.node_font_size);
  put_pen();
  put_text(out, "];\n  edge [fontname=\"Times\", fontsize=");
  put_hundredths(out, drawing.label_font_size);
  put_text(out, ", arrowsize=");
  put_hundredths(out, drawing.line_scale * arrow_size);
  put_pen();
  put_text(out, "];\n");
}

// The start arrow's tail, an invisible point where the arrow begins, as
// small as Graphviz allows, so that plain neato's routing passes by it.
void write_start(output_stream* out, const drawing_frame& drawing, const point_frame& frame) {
  put_text(out, "  start [shape=point, style=invis, width=0.01, height=0.01, pos=\"");
  put_point(out, drawing.start_from, frame);
  put_text(out, "!\"];\n");
}

// The node circle of an accepting state lies one periphery gap inside its
// accepting circle, on which the curves end: its width, in inches, as text.
struct inches_text {
  char text[32];
  std::size_t length;
};

inches_text doublecircle_width(const drawing_frame& drawing) {
  inches_text width{};
  const double inner_mm = drawing.accepting_radius - periphery_gap_pt / points_per_mm;
  width.length = static_cast<std::size_t>(std::to_chars(width.text, width.text + sizeof width.text,
                                                        2 * inner_mm / mm_per_inch,
                                                        std::chars_format::fixed, 4)
                                              .ptr -
                                          width.text);
  return width;
}

// A node line: two coordinates, the state's text twice with its 16-byte
// stores (2 * 16), the width twice (2 * 32), and the fixed text (96).
constexpr std::size_t node_line_room = 2 * max_hundredths_store + 160;

// The lines of states first .. first + count - 1, the start arrow's tail
// before state 0's.
bool write_nodes(output_stream* out, const drawing_frame& drawing, const point_frame& frame,
                 std::int32_t first, std::int32_t count, const layout_point* centres,
                 const drawing_node_mark* marks) {
  if (first == 0 && count > 0) write_start(out, drawing, frame);
  const inches_text width = doublecircle_width(drawing);
  const std::string_view inches(width.text, width.length);
  counting_text state = counting_text_of(to_decimal_text(static_cast<std::uint32_t>(first)));
  char* p = write_position(out);
  for (std::int32_t j = 0; j < count; ++j) {
    if (j > 0) count_on(&state, static_cast<std::uint32_t>(first + j - 1));
    p = ensure_room(out, p, node_line_room);
    p = append_literal(p, "  q");
    p = append_decimal_text(p, state.text);
    if (marks[j].accepting) {
      p = append_literal(p, " [shape=doublecircle, width=");
      p = append_text(p, inches);
      p = append_literal(p, ", height=");
      p = append_text(p, inches);
      p = append_literal(p, ", label=\"");
    } else {
      p = append_literal(p, " [label=\"");
    }
    if (marks[j].name.empty()) {
      p = append_decimal_text(p, state.text);
    } else {
      p = append_any_text(out, p, marks[j].name, node_line_room);
    }
    p = append_literal(p, "\", pos=\"");
    p = append_point(p, centres[j], frame);
    p = marks[j].current
            ? append_literal(p, "!\", class=\"current\", style=filled, fillcolor=\"#fdb863\"];\n")
            : append_literal(p, "!\"];\n");
  }
  commit_output(out, p);
  return out->error == 0;
}

void write_edges(output_stream* out, const drawing_row& row, const point_frame& frame) {
  char* p = write_position(out);
  for (std::int32_t i = 0; i < row.count; ++i) {
    const drawing_edge& edge = row.edges[i];
    p = ensure_room(out, p, edge_line_room + line_break_room + longest_label_text);
    p = append_literal(p, "  q");
    p = append_decimal(p, static_cast<std::uint32_t>(edge.source));
    p = append_literal(p, " -> q");
    p = append_decimal(p, static_cast<std::uint32_t>(edge.target));
    p = append_literal(p, " [label=\"");
    // A wrapped label's lines, centred, as `\\n` sets them.
    const std::uint32_t breaks = row.label_breaks != nullptr ? edge.break_count : 0;
    std::size_t from = 0;
    for (std::uint32_t b = 0; b <= breaks; ++b) {
      const std::size_t to =
          b < breaks ? row.label_breaks[edge.first_break + b] : edge.label.size();
      if (b > 0) p = append_literal(p, "\\n");
      p = append_label(p, edge.label.substr(from, to - from));
      from = to;
    }
    p = append_literal(p, "\", ");
    p = append_spline(p, edge.curve, frame);
    p = append_literal(p, ", lp=\"");
    p = append_point(p, edge.label_box.centre, frame);
    p = row.marks != nullptr && row.marks[i].step_count > 0
            ? append_literal(
                  p,
                  "\", class=\"taken\", color=\"#b01c1c\", fontcolor=\"#b01c1c\", penwidth=2.5];\n")
            : append_literal(p, "\"];\n");
  }
  commit_output(out, p);
}

// The edges of a row whose curves Graphviz routes: the states and the
// label only. The texts are locals for the row, held in registers.
[[gnu::always_inline]] inline void write_routed_edges(output_stream* out, decimal_text source,
                                                      const drawing_row& row, counted_text* last) {
  counting_text target = last->text;
  std::int64_t previous = last->value;
  char* p = write_position(out);
  for (std::int32_t i = 0; i < row.count; ++i) {
    const transition_label& edge = row.transitions[i];
    advance_text(&target, &previous, static_cast<std::uint32_t>(edge.target));
    p = ensure_room(out, p, edge_line_room + longest_label_text);
    p = append_literal(p, "  q");
    p = append_decimal_text(p, source);
    p = append_literal(p, " -> q");
    p = append_decimal_text(p, target.text);
    p = append_literal(p, " [label=\"");
    p = append_label(p, edge.label);
    p = row.marks != nullptr && row.marks[i].step_count > 0
            ? append_literal(
                  p,
                  "\", class=\"taken\", color=\"#b01c1c\", fontcolor=\"#b01c1c\", penwidth=2.5];\n")
            : append_literal(p, "\"];\n");
  }
  commit_output(out, p);
  last->text = target;
  last->value = previous;
}

void write_transitions(output_stream* out, const picture_drawing& drawing,
                       const point_frame& frame) {
  const drawing_frame& frame_of_drawing = drawing.frame;
  if (frame_of_drawing.coset_size == 0) return;
  {
    // The start arrow, a straight spline.
    const layout_point from = frame_of_drawing.start_from;
    const layout_point to = frame_of_drawing.start_to;
    const layout_curve start = {from, lerp(from, to, 1.0 / 3), lerp(from, to, 2.0 / 3), to};
    char* p = ensure_room(out, write_position(out), edge_line_room);
    p = append_literal(p, "  start -> q0 [");
    p = append_spline(p, start, frame);
    p = append_literal(p, "];\n");
    commit_output(out, p);
  }
  if (frame_of_drawing.mode == drawing_mode::routed) {
    write_rows(out, drawing,
               [out](const drawing_row& row, decimal_text source, counted_text* target) {
                 write_routed_edges(out, source, row, target);
               });
    return;
  }
  const auto buffer = std::make_unique<drawing_row_buffer>();
  for_each_row(drawing, buffer.get(), [out, frame](const drawing_row& row) {
    write_edges(out, row, frame);
    return out->error == 0;
  });
}

}  // namespace

void write_dot_graph(output_stream* out, const picture_drawing& drawing) {
  const bool size_asked = drawing.params.width_mm > 0 || drawing.params.height_mm > 0;
  const point_frame frame = {drawing.frame.lower_left.x, drawing.frame.lower_left.y,
                             drawing.frame.line_scale * arrow_length_mm, size_asked};
  write_opening(out, drawing.frame, frame);
  for_each_node_batch(
      drawing, [out, &drawing, frame](std::int32_t first, std::int32_t count,
                                      const layout_point* centres, const drawing_node_mark* marks) {
        return write_nodes(out, drawing.frame, frame, first, count, centres, marks);
      });
  write_transitions(out, drawing, frame);
  put_text(out, "}\n");
}

#include "tikz_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "byte_texts.h"
#include "drawing.h"
#include "hundredths_text.h"
#include "picture_drawing.h"
#include "shown_bytes.h"
#include "tikz_run.h"

namespace {

// The TeX text of one symbol byte.
using symbol_text = byte_text<40>;

// The text that prints symbol c (see the header). Commands end in {} so
// that a following letter, as in the caret notation ^A, stays apart.
constexpr void append_escaped(symbol_text* symbol, unsigned char c) {
  if (c > 127) {
    // TeX's own notation for the byte, ^^e9, as visible text: no input
    // encoding reads a lone byte above 127 alike in every engine, and
    // 0x80 to 0x9F have no glyph in any. The {} keeps ff from becoming a
    // ligature.
    append_to(symbol, "\\textasciicircum{}\\textasciicircum{}");
    const char digits[] = {high_hex_digit(c), '{', '}', low_hex_digit(c)};
    append_to(symbol, std::string_view(digits, sizeof(digits)));
    return;
  }
  if (is_caret_byte(c)) {
    append_to(symbol, "\\textasciicircum{}");
    append_escaped(symbol, caret_letter(c));
    return;
  }
  switch (c) {
    case ' ':
      return append_to(symbol, "\\textvisiblespace{}");
    case '"':
      // OT1's roman has no straight double quote; every encoding's
      // typewriter font has it at 34.
      return append_to(symbol, "\\texttt{\\char34}");
    case '#':
    case '$':
    case '%':
    case '&':
    case '_':
    case '{':
    case '}':
      append_to(symbol, "\\");
      break;
    case '\'':
      return append_to(symbol, "\\textquotesingle{}");
    case ',':
      // A box keeps T1 and TU fonts from joining it with a separator into
      // a low double quote.
      return append_to(symbol, "\\mbox{,}");
    case '<':
      return append_to(symbol, "\\textless{}");
    case '>':
      return append_to(symbol, "\\textgreater{}");
    case '\\':
      return append_to(symbol, "\\textbackslash{}");
    case '^':
      return append_to(symbol, "\\textasciicircum{}");
    case '`':
      return append_to(symbol, "\\textasciigrave{}");
    case '|':
      return append_to(symbol, "\\textbar{}");
    case '~':
      return append_to(symbol, "\\textasciitilde{}");
    default:
      break;
  }
  symbol->text[symbol->length++] = static_cast<char>(c);
}

constexpr std::array<symbol_text, 256> symbol_texts = make_byte_texts<40>(append_escaped);

constexpr std::size_t longest_label_text() { return ::longest_label_text(symbol_texts); }

// The room one edge line takes besides its label: ten coordinates, two
// state numbers with their 16-byte stores, and the fixed text.
constexpr std::size_t edge_line_room = 10 * max_hundredths_store + 2 * std::size_t{16} + 96;
static_assert(edge_line_room + longest_label_text() + sizeof(symbol_text::text) <= max_reserve);

// One line of a wrapped label, with its box; the lines are reserved one at
// a time, as a label may have a hundred.
constexpr std::size_t wrapped_line_room = 32 + longest_label_text() + sizeof(symbol_text::text);
static_assert(wrapped_line_room <= max_reserve);

// The label's symbols (even positions) escaped, its separators as they are.
char* append_label(char* p, std::string_view label) {
  // Most labels are one digit that is its own text.
  if (label.size() == 1 && symbol_texts[static_cast<unsigned char>(label[0])].length == 1) {
    *p = label[0];
    return p + 1;
  }
  for (std::size_t i = 0; i < label.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(label[i]);
    const symbol_text& symbol = symbol_texts[c];
    if ((i & 1) != 0 || symbol.length == 1) {
      *p++ = static_cast<char>(c);
    } else {
      p = append_byte_text(p, symbol);
    }
  }
  return p;
}

char* append_point(char* p, layout_point point) {
  *p++ = '(';
  p = append_hundredths(p, point.x);
  *p++ = ',';
  p = append_hundredths(p, point.y);
  *p++ = ')';
  return p;
}

void put_hundredths(output_stream* out, double mm) {
  char* p = ensure_room(out, write_position(out), max_hundredths_store);
  commit_output(out, append_hundredths(p, mm));
}

void put_point(output_stream* out, layout_point point) {
  char* p = ensure_room(out, write_position(out), 2 * max_hundredths_store + 3);
  commit_output(out, append_point(p, point));
}

// The picture's options: millimetre units, the fonts the layout measured
// its sizes for, text boxes without padding (a label's box is its text), and
// states of the layout's size. The user's own every-node and every-state
// styles still apply where these leave them.
void write_opening(output_stream* out, const drawing_frame& frame, bool has_run) {
  put_text(out,
           "\\begin{tikzpicture}[x=1mm,y=1mm,>=stealth,\n"
           "  every node/.append style={inner sep=0pt,font=\\fontsize{");
  put_hundredths(out, frame.label_font_size);
  put_text(out, "}{");
  put_hundredths(out, 1.2 * frame.label_font_size);
  put_text(out, "}\\selectfont},\n  every state/.append style={minimum size=");
  put_hundredths(out, 2 * frame.node_radius);
  put_text(out, "mm,font=\\fontsize{");
  put_hundredths(out, frame.node_font_size);
  put_text(out, "}{");
  put_hundredths(out, 1.2 * frame.node_font_size);
  // State 0's double line runs along its node circle and its outer circle.
  put_text(out, "}\\selectfont},\n  accepting/.append style={minimum size=");
  put_hundredths(out, frame.node_radius + frame.accepting_radius);
  put_text(out, "mm,double distance between line centers=");
  put_hundredths(out, frame.accepting_radius - frame.node_radius);
  // The layout's box, so that the picture is that size even when empty,
  // rather than the box around every curve's control points.
  put_text(out, "mm}");
  // Lines and arrowheads in proportion to a text larger or smaller than
  // 8 pt (TikZ's stealth tip grows with the line).
  if (frame.line_scale != 1) {
    put_text(out, ",line width=");
    put_hundredths(out, 0.4 * frame.line_scale);
    put_text(out, "pt");
  }
  // Routed edges are drawn by TikZ: bends of 15 degrees and loops, labels
  // beside the curve's middle.
  if (frame.mode == drawing_mode::routed) {
    put_text(out,
             ",\n  l/.style={bend left=15},r/.style={bend right=15},"
             "w/.style={auto,inner sep=0.5mm}");
  }
  if (has_run) put_tikz_run_styles(out);
  put_text(out, "]\n\\useasboundingbox ");
  put_point(out, frame.lower_left);
  put_text(out, " rectangle ");
  put_point(out, frame.upper_right);
  put_text(out, ";\n");
}

// The lines of states first .. first + count - 1; `run` is the drawing
// where it has a run to mark, else null.
bool write_nodes(output_stream* out, std::int32_t first, std::int32_t count,
                 const layout_point* centres, const drawing_node_mark* marks,
                 const picture_drawing* run) {
  counting_text state = counting_text_of(to_decimal_text(static_cast<std::uint32_t>(first)));
  char* p = write_position(out);
  for (std::int32_t j = 0; j < count; ++j) {
    if (j > 0) count_on(&state, static_cast<std::uint32_t>(first + j - 1));
    p = ensure_room(out, p, 2 * max_hundredths_store + 2 * std::size_t{16} + 64);
    if (run != nullptr && (marks[j].step_count > 0 || marks[j].current)) {
      p = marks[j].accepting ? append_literal(p, "\\node[state,accepting")
                             : append_literal(p, "\\node[state");
      commit_output(out, p);
      put_tikz_state_marks(out, *run, marks[j]);
      p = ensure_room(out, write_position(out),
                      2 * max_hundredths_store + 2 * std::size_t{16} + 64);
      p = append_literal(p, "] (q");
    } else {
      p = marks[j].accepting ? append_literal(p, "\\node[state,accepting] (q")
                             : append_literal(p, "\\node[state] (q");
    }
    p = append_decimal_text(p, state.text);
    p = append_literal(p, ") at ");
    p = append_point(p, centres[j]);
    p = append_literal(p, " {");
    if (marks[j].name.empty()) {
      p = append_decimal_text(p, state.text);
    } else {
      p = append_any_text(out, p, marks[j].name, 8);
    }
    p = append_literal(p, "};\n");
  }
  commit_output(out, p);
  return out->error == 0;
}

// A state number's text: sources repeat along a row and targets mostly
// follow each other by one, so the text is mostly reused or advanced.
const decimal_text& text_of(counted_text* last, std::int32_t state) {
  if (state != last->value) {
    advance_text(&last->text, &last->value, static_cast<std::uint32_t>(state));
  }
  return last->text.text;
}

// The same, broken into lines before the bytes at breaks[0 .. count):
// a \vbox of lines, each centred on the node in a box of no width. Not
// TikZ's align=center with \\: that reads a line starting with [ as its
// option, and nests each line's box in the next line's, deeper than
// xdvipdfmx follows past some 80 lines. The lines come out where
// align=center sets them, a \baselineskip apart.
[[gnu::noinline]] char* append_wrapped_label(output_stream* out, char* p, std::string_view label,
                                             const std::uint32_t* breaks, std::uint32_t count) {
  p = append_literal(p, "\\vbox{");
  std::size_t from = 0;
  for (std::uint32_t b = 0; b <= count; ++b) {
    const std::size_t to = b < count ? breaks[b] : label.size();
    p = ensure_room(out, p, wrapped_line_room);
    p = append_literal(p, "\\hbox to0pt{\\hss ");
    p = append_label(p, label.substr(from, to - from));
    p = append_literal(p, "\\hss}");
    from = to;
  }
  *p++ = '}';
  return ensure_room(out, p, edge_line_room);
}

// The start of a loop's or edge's line, "\\draw[->", and its run marks.
[[gnu::noinline]] char* append_taken(output_stream* out, char* p, const picture_drawing& drawing,
                                     const drawing_edge_mark& mark) {
  p = append_literal(p, "\\draw[->,run took={");
  commit_output(out, p);
  put_tikz_slides(out, drawing.edge_visits, mark.first_step, mark.step_count);
  p = ensure_room(out, write_position(out),
                  edge_line_room + longest_label_text() + sizeof(symbol_text::text));
  return append_literal(p, "}");
}

// One line per loop or edge: the curve, its label as a node at the label
// box's centre, and a comment naming the states it joins (the curve itself
// has only coordinates).
void write_edges(output_stream* out, const picture_drawing& drawing, const drawing_row& row,
                 counted_text* source, counted_text* target) {
  char* p = write_position(out);
  for (std::int32_t i = 0; i < row.count; ++i) {
    const drawing_edge& edge = row.edges[i];
    p = ensure_room(out, p, edge_line_room + longest_label_text() + sizeof(symbol_text::text));
    if (row.marks != nullptr && row.marks[i].step_count > 0) {
      p = append_taken(out, p, drawing, row.marks[i]);
      p = append_literal(p, "] ");
    } else {
      p = append_literal(p, "\\draw[->] ");
    }
    p = append_point(p, edge.curve.from);
    p = append_literal(p, " .. controls ");
    p = append_point(p, edge.curve.control1);
    p = append_literal(p, " and ");
    p = append_point(p, edge.curve.control2);
    p = append_literal(p, " .. ");
    p = append_point(p, edge.curve.to);
    p = append_literal(p, " node at ");
    p = append_point(p, edge.label_box.centre);
    p = append_literal(p, " {");
    if (edge.break_count == 0 || row.label_breaks == nullptr) {
      p = append_label(p, edge.label);
    } else {
      p = append_wrapped_label(out, p, edge.label, row.label_breaks + edge.first_break,
                               edge.break_count);
    }
    p = append_literal(p, "}; % q");
    p = append_decimal_text(p, text_of(source, edge.source));
    p = append_literal(p, " -> q");
    p = append_decimal_text(p, text_of(target, edge.target));
    *p++ = '\n';
  }
  commit_output(out, p);
}

// One line per loop or edge of a routed row: the states by name, the bend
// or the loop's direction, and the label. The state texts live in locals
// for the row, so that they stay in registers: the line's bytes are stored
// through a char pointer, which could alias anything whose address escaped.
[[gnu::always_inline]] inline void write_routed_edges(output_stream* out,
                                                      const picture_drawing& drawing,
                                                      decimal_text source, const drawing_row& row,
                                                      counted_text* last_target) {
  counting_text target = last_target->text;
  std::int64_t previous = last_target->value;
  char* p = write_position(out);
  for (std::int32_t i = 0; i < row.count; ++i) {
    const transition_label& edge = row.transitions[i];
    const edge_route route = row.routes[i];
    p = ensure_room(out, p, edge_line_room + longest_label_text() + sizeof(symbol_text::text));
    if (row.marks != nullptr && row.marks[i].step_count > 0) {
      p = append_taken(out, p, drawing, row.marks[i]);
      p = append_literal(p, "] (q");
    } else {
      p = append_literal(p, "\\draw[->] (q");
    }
    p = append_decimal_text(p, source);
    switch (route) {
      case edge_route::loop:
        p = append_literal(p, ") to[out=");
        p = append_hundredths(p, row.loop_direction + 20);
        p = append_literal(p, ",in=");
        p = append_hundredths(p, row.loop_direction - 20);
        p = append_literal(p, ",loop] node[w] {");
        break;
      case edge_route::left:
        p = append_literal(p, ") to[l] node[w] {");
        break;
      case edge_route::right:
        p = append_literal(p, ") to[r] node[w] {");
        break;
      case edge_route::straight:
        p = append_literal(p, ") to node[w] {");
        break;
    }
    p = append_label(p, edge.label);
    if (route == edge_route::loop) {
      p = append_literal(p, "} ();\n");
      continue;
    }
    advance_text(&target, &previous, static_cast<std::uint32_t>(edge.target));
    p = append_literal(p, "} (q");
    p = append_decimal_text(p, target.text);
    p = append_literal(p, ");\n");
  }
  commit_output(out, p);
  last_target->text = target;
  last_target->value = previous;
}

void write_picture_body(output_stream* out, const picture_drawing& drawing) {
  const drawing_frame& frame = drawing.frame;
  write_opening(out, frame, drawing.has_run);
  const picture_drawing* run = drawing.has_run ? &drawing : nullptr;
  for_each_node_batch(
      drawing, [out, run](std::int32_t first, std::int32_t count, const layout_point* centres,
                          const drawing_node_mark* marks) {
        return write_nodes(out, first, count, centres, marks, run);
      });
  if (frame.coset_size > 0) {
    put_text(out, "\\draw[->] ");
    put_point(out, frame.start_from);
    put_text(out, " -- ");
    put_point(out, frame.start_to);
    put_text(out, ";\n");
  }
  if (frame.mode == drawing_mode::routed) {
    write_rows(out, drawing,
               [out, &drawing](const drawing_row& row, decimal_text source, counted_text* target) {
                 write_routed_edges(out, drawing, source, row, target);
               });
  } else {
    const auto buffer = std::make_unique<drawing_row_buffer>();
    counted_text source;
    counted_text target;
    for_each_row(drawing, buffer.get(), [out, &drawing, &source, &target](const drawing_row& row) {
      write_edges(out, drawing, row, &source, &target);
      return out->error == 0;
    });
  }
  if (drawing.has_run) write_tikz_run_caption(out, drawing, drawing.params);
  put_text(out, "\\end{tikzpicture}\n");
}

}  // namespace

void write_tikz_picture(output_stream* out, const picture_drawing& drawing) {
  const run_parameters& params = drawing.params;
  if (params.standalone) {
    // The standalone class's tikz option loads TikZ and crops the page to
    // the picture; the border keeps the lines' outer halves on the page.
    put_text(out,
             "\\documentclass[tikz,border=2mm]{standalone}\n"
             "\\usetikzlibrary{automata}\n"
             "\\begin{document}\n");
    write_picture_body(out, drawing);
    put_text(out, "\\end{document}\n");
    return;
  }
  put_text(out,
           "% TikZ picture by moddfa; needs \\usepackage{tikz} and \\usetikzlibrary{automata}\n");
  if (!params.read_digits.empty()) {
    put_text(out,
             "% The run on --read's digits: inside a beamer frame one slide per digit and\n"
             "% one for the start (");
    put_decimal(out, static_cast<std::uint32_t>(params.read_digits.size() + 1));
    put_text(out, " slides); elsewhere the run's end\n");
  }
  write_picture_body(out, drawing);
}

picture_notes tikz_picture_notes(const picture_drawing& drawing) {
  // The size TeX measures: the box between the corners as written.
  const drawing_frame& frame = drawing.frame;
  picture_notes notes = drawing_notes(drawing);
  notes.width_mm =
      static_cast<double>(hundredths_of(frame.upper_right.x) - hundredths_of(frame.lower_left.x)) /
      100;
  notes.height_mm =
      static_cast<double>(hundredths_of(frame.upper_right.y) - hundredths_of(frame.lower_left.y)) /
      100;
  return notes;
}

std::string_view tikz_symbol_text(char c) {
  const symbol_text& symbol = symbol_texts[static_cast<unsigned char>(c)];
  return {symbol.text, symbol.length};
}

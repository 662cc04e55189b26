#include "tikz_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "block_writer.h"
#include "hundredths_text.h"
#include "picture_layout.h"
#include "residue_automaton.h"
#include "routed_edges.h"

namespace {

// The TeX text of one symbol byte, padded so that it is always copied whole.
struct symbol_text {
  char text[40];
  std::uint32_t length;
};

constexpr void append_to(symbol_text* symbol, std::string_view text) {
  for (const char c : text) symbol->text[symbol->length++] = c;
}

// The text that prints symbol c (see the header). Commands end in {} so
// that a following letter, as in the caret notation ^A, stays apart.
constexpr void append_escaped(symbol_text* symbol, unsigned char c) {
  if (c < 32 || c == 127) {
    append_to(symbol, "\\textasciicircum{}");
    append_escaped(symbol, c == 127 ? '?' : static_cast<unsigned char>(c + 64));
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

constexpr std::array<symbol_text, 256> make_symbol_texts() {
  std::array<symbol_text, 256> texts{};
  for (int c = 0; c < 256; ++c) append_escaped(&texts[c], static_cast<unsigned char>(c));
  return texts;
}

constexpr std::array<symbol_text, 256> symbol_texts = make_symbol_texts();

constexpr std::size_t longest_symbol_text() {
  std::size_t longest = 0;
  for (const symbol_text& symbol : symbol_texts) {
    longest = symbol.length > longest ? symbol.length : longest;
  }
  return longest;
}

// A label holds each byte at most once, so no label's text is longer than
// all symbols' texts and the separators between them.
constexpr std::size_t longest_label_text() {
  std::size_t total = max_row_labels - 1;
  for (int c = 1; c < 256; ++c) total += symbol_texts[c].length;
  return total;
}

static_assert(longest_symbol_text() <= sizeof(symbol_text::text));

// The room one edge line takes besides its label: ten coordinates, two
// state numbers with their 16-byte stores, and the fixed text.
constexpr std::size_t edge_line_room = 10 * max_hundredths_store + 2 * std::size_t{16} + 96;
// A wrapped label's option and its line breaks, one before at most every
// other symbol.
constexpr std::size_t line_break_room = 16 + max_row_labels;
static_assert(edge_line_room + line_break_room + longest_label_text() + sizeof(symbol_text::text) <=
              max_reserve);

// The label's symbols (even positions) escaped, its separators as they are.
char* append_label(char* p, std::string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(label[i]);
    const symbol_text& symbol = symbol_texts[c];
    if ((i & 1) != 0 || symbol.length == 1) {
      *p++ = static_cast<char>(c);
    } else {
      std::memcpy(p, symbol.text, sizeof(symbol.text));
      p += symbol.length;
    }
  }
  return p;
}

// The same, broken into lines (`\\` in a centred node) before the bytes
// at breaks[0 .. count).
char* append_wrapped_label(char* p, std::string_view label, const std::uint32_t* breaks,
                           std::uint32_t count) {
  std::size_t from = 0;
  for (std::uint32_t b = 0; b <= count; ++b) {
    const std::size_t to = b < count ? breaks[b] : label.size();
    if (b > 0) p = append_literal(p, "\\\\");
    p = append_label(p, label.substr(from, to - from));
    from = to;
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
void write_opening(output_stream* out, const picture_layout& layout, bool routed) {
  put_text(out,
           "\\begin{tikzpicture}[x=1mm,y=1mm,>=stealth,\n"
           "  every node/.append style={inner sep=0pt,font=\\fontsize{");
  put_hundredths(out, label_font_size_pt);
  put_text(out, "}{");
  put_hundredths(out, 1.2 * label_font_size_pt);
  put_text(out, "}\\selectfont},\n  every state/.append style={minimum size=");
  put_hundredths(out, 2 * layout.node_radius);
  put_text(out, "mm,font=\\fontsize{");
  put_hundredths(out, node_font_size_pt);
  put_text(out, "}{");
  put_hundredths(out, 1.2 * node_font_size_pt);
  // State 0's double line runs along its node circle and its outer circle.
  put_text(out, "}\\selectfont},\n  accepting/.append style={minimum size=");
  put_hundredths(out, layout.node_radius + layout.accepting_radius);
  put_text(out, "mm,double distance between line centers=");
  put_hundredths(out, layout.accepting_radius - layout.node_radius);
  // The layout's box, so that the picture is that size even when empty,
  // rather than the box around every curve's control points.
  put_text(out, "mm}");
  // Routed edges are drawn by TikZ: bends of 15 degrees and loops, labels
  // beside the curve's middle.
  if (routed) {
    put_text(out,
             ",\n  l/.style={bend left=15},r/.style={bend right=15},"
             "w/.style={auto,inner sep=0.5mm}");
  }
  put_text(out, "]\n\\useasboundingbox ");
  put_point(out, layout.lower_left);
  put_text(out, " rectangle ");
  put_point(out, layout.upper_right);
  put_text(out, ";\n");
}

// The lines of states [first_state, end).
void write_node_range(output_stream* out, const picture_layout& layout, std::int32_t first_state,
                      std::int32_t end) {
  constexpr std::int32_t batch = 256;
  layout_point centres[batch];
  for (std::int32_t first = first_state; first < end && out->error == 0; first += batch) {
    const std::int32_t count = end - first < batch ? end - first : batch;
    layout_node_centres(layout, first, count, centres);
    decimal_text state = to_decimal_text(static_cast<std::uint32_t>(first));
    char* p = write_position(out);
    for (std::int32_t j = 0; j < count; ++j) {
      if (j > 0) state = next_decimal_text(state, static_cast<std::uint32_t>(first + j - 1));
      p = ensure_room(out, p, 2 * max_hundredths_store + 2 * std::size_t{16} + 64);
      p = first + j == 0 ? append_literal(p, "\\node[state,accepting] (q")
                         : append_literal(p, "\\node[state] (q");
      p = append_decimal_text(p, state);
      p = append_literal(p, ") at ");
      p = append_point(p, centres[j]);
      p = append_literal(p, " {");
      p = append_decimal_text(p, state);
      p = append_literal(p, "};\n");
    }
    commit_output(out, p);
  }
}

void write_nodes(output_stream* out, const picture_layout& layout) {
  // Two coordinates of up to 7 digits, the state's text twice, the words.
  const std::size_t line_bytes =
      48 + 2 * decimal_digits(static_cast<std::uint32_t>(layout.coset_size));
  write_in_blocks(out, layout.coset_size, line_bytes,
                  [&layout](output_stream* o, std::int32_t first, std::int32_t end) {
                    write_node_range(o, layout, first, end);
                  });
}

// A state number's text: sources repeat along a row and targets mostly
// follow each other by one, so the text is mostly reused or advanced.
const decimal_text& text_of(counted_text* last, std::int32_t state) {
  if (state != last->value) {
    last->text = decimal_text_after(last->text, last->value, static_cast<std::uint32_t>(state));
    last->value = state;
  }
  return last->text;
}

// One line per loop or edge: the curve, its label as a node at the label
// box's centre, and a comment naming the states it joins (the curve itself
// has only coordinates).
void write_edges(output_stream* out, const layout_edge* edges, std::int32_t count,
                 const std::uint32_t* label_breaks, counted_text* source, counted_text* target) {
  char* p = write_position(out);
  for (std::int32_t i = 0; i < count; ++i) {
    const layout_edge& edge = edges[i];
    p = ensure_room(
        out, p,
        edge_line_room + line_break_room + longest_label_text() + sizeof(symbol_text::text));
    p = append_literal(p, "\\draw[->] ");
    p = append_point(p, edge.curve.from);
    p = append_literal(p, " .. controls ");
    p = append_point(p, edge.curve.control1);
    p = append_literal(p, " and ");
    p = append_point(p, edge.curve.control2);
    p = append_literal(p, " .. ");
    p = append_point(p, edge.curve.to);
    if (edge.break_count == 0 || label_breaks == nullptr) {
      p = append_literal(p, " node at ");
      p = append_point(p, edge.label_box.centre);
      p = append_literal(p, " {");
      p = append_label(p, edge.label);
    } else {
      p = append_literal(p, " node[align=center] at ");
      p = append_point(p, edge.label_box.centre);
      p = append_literal(p, " {");
      p = append_wrapped_label(p, edge.label, label_breaks + edge.first_break, edge.break_count);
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
void write_routed_edges(output_stream* out, std::int32_t k, decimal_text source,
                        const transition_row& row, const routed_row& routes, std::int32_t n,
                        counted_text* last_target) {
  decimal_text target = last_target->text;
  std::int64_t previous = last_target->value;
  char* p = write_position(out);
  for (std::int32_t i = 0; i < row.count; ++i) {
    const routed_edge& edge = routes.edges[i];
    p = ensure_room(out, p, edge_line_room + longest_label_text() + sizeof(symbol_text::text));
    p = append_literal(p, "\\draw[->] (q");
    p = append_decimal_text(p, source);
    switch (edge.route) {
      case edge_route::loop: {
        const double direction = loop_direction_degrees(k, n);
        p = append_literal(p, ") to[out=");
        p = append_hundredths(p, direction + 20);
        p = append_literal(p, ",in=");
        p = append_hundredths(p, direction - 20);
        p = append_literal(p, ",loop] node[w] {");
        break;
      }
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
    p = append_label(p, row.labels[i].label);
    if (edge.route == edge_route::loop) {
      p = append_literal(p, "} ();\n");
      continue;
    }
    target = decimal_text_after(target, previous, static_cast<std::uint32_t>(edge.target));
    previous = edge.target;
    p = append_literal(p, "} (q");
    p = append_decimal_text(p, target);
    p = append_literal(p, ");\n");
  }
  commit_output(out, p);
  last_target->text = target;
  last_target->value = previous;
}

// The routed rows of states [first, end).
void write_routed_rows(output_stream* out, const run_parameters& params,
                       const residue_automaton& automaton, std::int32_t first, std::int32_t end) {
  transition_row row;  // about 6 KiB
  routed_row routes;
  counted_text target;
  decimal_text source = to_decimal_text(static_cast<std::uint32_t>(first));
  for (std::int32_t k = first; k < end && out->error == 0; ++k) {
    if (k > first) source = next_decimal_text(source, static_cast<std::uint32_t>(k - 1));
    build_transition_row(automaton, k, &row);
    route_transition_row(automaton, k, row, &routes);
    write_routed_edges(out, k, source, row, routes, params.coset_size, &target);
  }
}

// About one row's text: its lines' words and state names, and its labels,
// which hold every symbol of the alphabet once and the commas between.
std::size_t routed_row_bytes(const run_parameters& params) {
  const std::size_t edges = most_row_targets(params);
  std::size_t label_bytes = 0;
  for (std::int32_t d = 0; d < params.base; ++d) {
    label_bytes += 1 + symbol_texts[static_cast<unsigned char>(params.alphabet[d])].length;
  }
  return edges * (40 + 2 * decimal_digits(static_cast<std::uint32_t>(params.coset_size))) +
         label_bytes;
}

void write_transitions(output_stream* out, const run_parameters& params,
                       const residue_automaton& automaton, const picture_layout& layout,
                       bool routed) {
  counted_text source;
  counted_text target;
  if (routed) {
    write_in_blocks(out, params.coset_size, routed_row_bytes(params),
                    [&params, &automaton](output_stream* o, std::int32_t first, std::int32_t end) {
                      write_routed_rows(o, params, automaton, first, end);
                    });
    return;
  }
  if (layout.placed) {
    write_edges(out, layout.edges.data(), static_cast<std::int32_t>(layout.edges.size()),
                layout.label_breaks.data(), &source, &target);
    return;
  }
  transition_row row;  // about 6 KiB, rebuilt for every state
  layout_row edges;    // about 30 KiB
  for (std::int32_t k = 0; k < params.coset_size && out->error == 0; ++k) {
    build_transition_row(automaton, k, &row);
    layout_transition_row(layout, k, row, &edges);
    write_edges(out, edges.edges, edges.count, nullptr, &source, &target);
  }
}

picture_notes write_picture_body(output_stream* out, const run_parameters& params, bool routed) {
  const residue_automaton automaton =
      params.coset_size > 0 ? make_residue_automaton(params) : residue_automaton{};
  const picture_layout layout = make_picture_layout(params, automaton);
  write_opening(out, layout, routed);
  write_nodes(out, layout);
  if (params.coset_size > 0) {
    put_text(out, "\\draw[->] ");
    put_point(out, layout.start_from);
    put_text(out, " -- ");
    put_point(out, layout.start_to);
    put_text(out, ";\n");
  }
  write_transitions(out, params, automaton, layout, routed);
  put_text(out, "\\end{tikzpicture}\n");
  return notes_of(layout, params);
}

}  // namespace

picture_notes write_tikz_picture(output_stream* out, const run_parameters& params) {
  return write_tikz_picture_routed(out, params, edges_are_routed(params.coset_size, params.base));
}

picture_notes write_tikz_picture_routed(output_stream* out, const run_parameters& params,
                                        bool routed) {
  if (params.standalone) {
    // The standalone class's tikz option loads TikZ and crops the page to
    // the picture; the border keeps the lines' outer halves on the page.
    put_text(out,
             "\\documentclass[tikz,border=2mm]{standalone}\n"
             "\\usetikzlibrary{automata}\n"
             "\\begin{document}\n");
    const picture_notes notes = write_picture_body(out, params, routed);
    put_text(out, "\\end{document}\n");
    return notes;
  }
  put_text(out,
           "% TikZ picture by moddfa; needs \\usepackage{tikz} and \\usetikzlibrary{automata}\n");
  return write_picture_body(out, params, routed);
}

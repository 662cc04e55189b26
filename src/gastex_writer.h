// Writes the GasTeX picture: the opening and closing lines of the picture
// environment, one \node line per state at the circle's integer
// coordinates (node_circle.h), and a \drawloop or \drawedge line for every
// non-empty transition label, row by row. GasTeX draws the curves and
// places the labels itself, so this writer's drawing has no layout, only
// the rows' transitions, the accepting set and, for a standalone document,
// the box GasTeX's drawing covers; the text is a fragment meant to be
// \input.
#ifndef MODDFA_GASTEX_WRITER_H_
#define MODDFA_GASTEX_WRITER_H_

#include <cstdint>
#include <vector>

#include "output_stream.h"
#include "picture_drawing.h"
#include "residue_automaton.h"

// "\begin{picture}(140,140)(0,0)" and a line feed.
void write_picture_opening(output_stream* out);

// "\end{picture}" and two line feeds.
void write_picture_closing(output_stream* out);

// The node lines of states 0 .. n-1, then an empty line. State 0 has the
// start mark and every accepting state the double line ([Nmarks=ir] on
// state 0 alone, for the automaton's own set).
void write_node_lines(output_stream* out, std::int32_t n,
                      const std::vector<std::int32_t>& accepting = {0});

// The loop and edge lines of state k, in the row's (ascending) target order.
void write_transition_lines(output_stream* out, std::int32_t k, const transition_row& row);

// The transition lines of every state of the drawing, sources in ascending
// order. Stops early once a write has failed.
void write_transition_block(output_stream* out, const picture_drawing& drawing);

// The whole picture: opening, nodes, transitions and closing. With
// drawing.params.standalone, the same picture inside a standalone document
// whose page holds the drawing's box with a margin of standalone_margin_mm.
// REQUIRES: the drawing was made for format_routing::without_layout
void write_gastex_picture(output_stream* out, const picture_drawing& drawing);

inline constexpr double standalone_margin_mm = 2.5;

#endif  // MODDFA_GASTEX_WRITER_H_

// Writes the transition table as a GitHub-style Markdown table: a column of
// marks (→ for the start state, * for the accepting ones, as textbooks
// mark them), a column of state names, and a column per digit symbol,
// headed by the symbol as the SVG labels show it, with a backslash before
// every ASCII punctuation character (which Markdown then reads as itself,
// and which keeps a | from ending the cell); each cell is the state that
// digit leads to. The table is the drawing's (transition_table.h), its
// rows made one at a time.
#ifndef MODDFA_MARKDOWN_WRITER_H_
#define MODDFA_MARKDOWN_WRITER_H_

#include "output_stream.h"
#include "picture_drawing.h"

// REQUIRES: the drawing was made for format_routing::as_table
void write_markdown_table(output_stream* out, const picture_drawing& drawing);

#endif  // MODDFA_MARKDOWN_WRITER_H_

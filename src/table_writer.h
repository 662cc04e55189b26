// Writes the transition table as a LaTeX tabular that pdflatex, xelatex
// and lualatex typeset (or, with drawing.params.standalone, a whole
// document): a column of marks (an arrow for the start state, an asterisk
// for the accepting ones, as textbooks mark them), a column of state
// names, and a column per digit symbol, headed by the symbol as the TikZ
// labels set it, each cell the state that digit leads to. The table is the drawing's
// (transition_table.h), its rows made one at a time.
#ifndef MODDFA_TABLE_WRITER_H_
#define MODDFA_TABLE_WRITER_H_

#include "output_stream.h"
#include "picture_drawing.h"

// REQUIRES: the drawing was made for format_routing::as_table
void write_latex_table(output_stream* out, const picture_drawing& drawing);

#endif  // MODDFA_TABLE_WRITER_H_

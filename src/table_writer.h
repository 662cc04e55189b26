// Writes the transition table as a LaTeX tabular that pdflatex, xelatex
// and lualatex typeset (or, with params.standalone, a whole document): a
// column of marks (an arrow for the start state, an asterisk for the
// accepting ones, as textbooks mark them), a column of state names, and a
// column per digit symbol, headed by the symbol as the TikZ labels set it,
// each cell the state that digit leads to. The rows come from
// transition_table.h, one at a time.
#ifndef MODDFA_TABLE_WRITER_H_
#define MODDFA_TABLE_WRITER_H_

#include "drawing.h"
#include "output_stream.h"
#include "run_parameters.h"

// REQUIRES: params passed the command-line checks.
picture_notes write_latex_table(output_stream* out, const run_parameters& params);

#endif  // MODDFA_TABLE_WRITER_H_

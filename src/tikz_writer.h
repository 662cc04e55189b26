// Writes the picture as a TikZ fragment (or, with params.standalone, a whole
// document) drawn with TikZ's automata library: one `state` node per state,
// state 0 accepting, the start arrow, and every loop and edge as the
// drawing's explicit Bezier curve with its label at the drawing's place.
// The geometry is the drawing's alone (picture_drawing.h); this unit only
// turns it into text, in millimetres rounded to hundredths. Routed
// pictures, too large to typeset, give TikZ only each edge's bend and
// leave the curve to it. A drawn run's marks and its text are tikz_run.h's.
//
// Labels are escaped so that any byte string compiles under pdflatex,
// xelatex and lualatex and shows the glyph the user typed: TeX's special
// characters, the ASCII characters that Computer Modern's OT1 encoding
// prints as other glyphs (< > | " and the quotes), the space (as a visible
// space), a comma symbol (so that no engine merges it with a separator into
// a low quote), control characters (in caret notation, ^M), and bytes
// above 127 (in TeX's notation, ^^e9, as visible text).
#ifndef MODDFA_TIKZ_WRITER_H_
#define MODDFA_TIKZ_WRITER_H_

#include <string_view>

#include "drawing.h"
#include "output_stream.h"
#include "picture_drawing.h"

// The picture (a whole document, with drawing.params.standalone). Pictures
// too large to typeset come routed (format_routing::by_route).
void write_tikz_picture(output_stream* out, const picture_drawing& drawing);

// What the tool says of the picture, its size as TeX measures it: the box
// between the corners as written.
picture_notes tikz_picture_notes(const picture_drawing& drawing);

// The TeX text that prints symbol byte c as the labels print it, for the
// other writers that set symbols in TeX.
std::string_view tikz_symbol_text(char c);

#endif  // MODDFA_TIKZ_WRITER_H_

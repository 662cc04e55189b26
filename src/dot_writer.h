// Writes the picture as a Graphviz DOT graph that carries the whole layout:
// every state pinned to the layout's centre (`pos="x,y!"`), every loop and
// edge given the layout's curve as its spline (`pos`) and its label's place
// (`lp`), so that `neato -n2` draws exactly the picture the TikZ writer
// draws. Plain `neato` keeps the pinned states and routes the edges itself;
// `dot` lays the graph out anew. Coordinates are points (72 per inch), the
// layout's millimetres moved so that its box starts at the origin.
//
// Graphviz draws an edge's arrowhead backwards from the end point of `pos`'s
// `e,` part, one arrowhead long, and the spline has to stop where the
// arrowhead begins; so each curve is cut (de Casteljau) an arrowhead's
// length before its end. Where a size is asked, each spline is written in
// pieces, cut where the curve turns in x or y and halved where a control
// point still strays, because Graphviz takes every control point into the
// graph's box: so what it draws keeps to the size asked. Every accepting
// state is a double circle whose outer circle is the layout's accepting
// circle. Where a run is drawn, the state it ends in has class "current"
// and a fill, every loop or edge it takes class "taken", a colour and a
// wider pen: Graphviz copies the class into the SVG it writes. Labels are
// DOT strings: `\` and `"` are escaped, control bytes and 127 written in
// caret notation (^A, ^?), and 0x80 to 0x9F as ^^80 to ^^9f; every other
// byte is written as it is and read as Latin-1 (a single byte above 127 is
// never UTF-8, and in a label every symbol stands alone). A DOT file is
// always complete: drawing.params.standalone changes nothing.
//
// Where the drawing is routed (drawing.h) the edges carry only their
// label: Graphviz routes them, and the text stays short enough to write at
// the speed of the GasTeX picture.
#ifndef MODDFA_DOT_WRITER_H_
#define MODDFA_DOT_WRITER_H_

#include "output_stream.h"
#include "picture_drawing.h"

// The graph. Pictures beyond max_placed_edges come routed
// (format_routing::by_itself).
void write_dot_graph(output_stream* out, const picture_drawing& drawing);

#endif  // MODDFA_DOT_WRITER_H_

// Writes the picture as one SVG 1.1 document drawn from the drawing
// (picture_drawing.h): a circle per state (state 0 with its accepting circle
// too) and its number, the start arrow, and a path per loop and edge along
// the drawing's curve, with an arrowhead marker and its label at the
// drawing's place. The geometry is the drawing's alone; this unit only
// turns it into text. No other program draws anything, so even the largest
// pictures carry every curve: they come row by row, never routed.
//
// Lengths are whole hundredths of a millimetre: the viewBox counts them
// from the drawing's upper left corner, with y growing downward, and width
// and height give the size in millimetres. Paths use one relative cubic
// command, whose offsets are differences of rounded points, so that every
// point lands exactly where its own rounding puts it.
//
// Every state is a group with id `qK` and class `state` (state 0: `state
// accepting`), every loop or edge a group with id `qJ-qK` and class `loop`
// or `edge` holding its path and its label, so that a script or a style
// sheet can find them. Paint is given as presentation attributes, which any
// style sheet overrides. Where a run is drawn, the state it ends in has the
// class `current` too, filled, and every loop or edge it takes `taken`,
// thick and coloured.
//
// Labels are text: `&`, `<`, `>` and the quotes are escaped, control bytes
// (which XML 1.0 cannot hold) are shown in caret notation (^A, ^?), a space
// as a visible space, Latin-1's control characters, which have no glyph, as
// ^^80 to ^^9f, and the other bytes above 127 as the Latin-1 characters
// they are, encoded in UTF-8. An SVG file is always complete:
// drawing.params.standalone changes nothing.
#ifndef MODDFA_SVG_WRITER_H_
#define MODDFA_SVG_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "drawing.h"
#include "output_stream.h"
#include "picture_drawing.h"

// The image. Its drawing is never routed (format_routing::none) and was
// made with svg_margin_mm.
void write_svg_picture(output_stream* out, const picture_drawing& drawing);

// What the tool says of the image, its size, margins included, as its
// width and height give it.
picture_notes svg_picture_notes(const picture_drawing& drawing);

// Room the image draws around the drawing's box on every side, for the
// outer halves of the lines at its edges; it also gives the empty picture
// a size, without which an image does not render. The image, margins
// included, keeps to the size asked.
inline constexpr double svg_margin_mm = 1;

// The writer's numbers, for tests: a coordinate (never negative in a
// picture, but written with its sign if it were), and a path command's
// argument, led by its sign or by a space. Each returns the end of the text
// and stores up to svg_number_room bytes.
inline constexpr std::size_t svg_number_room = 24;
char* append_svg_coordinate(char* p, std::int64_t value);
char* append_svg_step(char* p, std::int64_t value);

#endif  // MODDFA_SVG_WRITER_H_

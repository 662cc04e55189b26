// The TikZ text of a drawn run (run_parameters::read_digits): the styles
// that mark it, the slides each mark shows on, and the text under the
// picture. Inside a beamer frame (where \onslide is defined) slide k + 1
// shows the state after k digits filled, the loop or edge just taken thick
// in colour, and the reading so far under the picture; anywhere else the
// same file shows the run's end: the last state filled, every loop and
// edge taken marked, and the whole reading with its verdict. The run and
// its marks are the drawing's (picture_drawing.h); this unit only prints
// them.
#ifndef MODDFA_TIKZ_RUN_H_
#define MODDFA_TIKZ_RUN_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "drawing.h"
#include "output_stream.h"
#include "picture_drawing.h"
#include "run_parameters.h"

// The picture options that define the run's styles, each line led by a
// comma and a line feed.
void put_tikz_run_styles(output_stream* out);

// The slides of visits[first .. first + count), "2,4": one after each step.
void put_tikz_slides(output_stream* out, const std::vector<run_visit>& visits, std::uint32_t first,
                     std::uint32_t count);

// A state's options for the run, each led by a comma, as marked: nothing
// where the run never is in it.
void put_tikz_state_marks(output_stream* out, const picture_drawing& drawing,
                          const drawing_node_mark& mark);

// The node under the picture that tells the reading, slide by slide.
// REQUIRES: drawing.has_run, made with tells_run
void write_tikz_run_caption(output_stream* out, const picture_drawing& drawing,
                            const run_parameters& params);

#endif  // MODDFA_TIKZ_RUN_H_

// Which lines come near what a bend changed: the label search marks the
// cells around an edge's old and new line with a fresh stamp, then asks of
// every other line whether it meets a marked cell, so that only the labels
// of those lines are looked at again. Marking and asking both go segment by
// segment over the search's grid of cells, and the asking skips each chunk
// of segments whose bounds miss the marked cells.
#ifndef MODDFA_LINE_STAMPS_H_
#define MODDFA_LINE_STAMPS_H_

#include <cstdint>
#include <vector>

#include "cell_grid.h"
#include "geometry.h"
#include "label_search.h"

// Marks the cells within `reach` of the line's segments with `stamp`, and
// widens *marked to hold them.
void stamp_line(search_state* state, const std::vector<layout_point>& points, double reach,
                std::uint32_t stamp, cell_range* marked);

// Whether the line comes within `reach` of a cell marked with `stamp`.
// REQUIRES: `marked` holds every cell marked with `stamp`.
bool line_meets_stamp(search_state* state, const drawn_line& line, double reach,
                      std::uint32_t stamp, const cell_range& marked);

#endif  // MODDFA_LINE_STAMPS_H_

// How large a picture is and which unit makes it a given size: the box of
// a curve, the box its rows draw before any label search (cheap, to choose
// the unit by), and the unit at which the nodes' circle fits a width and a
// height while nodes, loops and labels keep their size. Nothing here writes.
#ifndef MODDFA_PICTURE_SIZE_H_
#define MODDFA_PICTURE_SIZE_H_

#include <cstdint>

#include "geometry.h"
#include "layout_data.h"
#include "residue_automaton.h"

// The unit, in millimetres, a picture is drawn at before it is fitted.
inline constexpr double preferred_unit = 0.78;

// The largest unit a picture of n states is drawn at, to make it readable:
// more where a size is asked, which dense pictures need.
inline double largest_unit(std::int32_t n, bool sized) {
  return (sized && n > 3 ? 2.5 : 1.5) * preferred_unit;
}

// Includes the curve's ends and extremes in *bounds.
void include_curve(const layout_curve& c, layout_bounds* bounds);

// The size of the picture as its rows draw it, before any search: within
// a few millimetres of the searched one. Labels wider than wrap_mm (if
// nonzero) count with their wrapped size.
// REQUIRES: automaton was made for layout's picture.
layout_point row_box_size(const residue_automaton& automaton, const picture_layout& layout,
                          double wrap_mm = 0);

// The spans of the node centres, per unit.
layout_point node_span_per_unit(const picture_layout& layout);

// The unit that makes a picture of this size at layout.unit `width` by
// `height` (either may be infinite): the nodes' spans scale with the unit,
// the rest (nodes, loops, labels) keeps its size.
double unit_for(const picture_layout& layout, layout_point size, double width, double height);

// A picture too large for the search, laid out row by row: its box the
// circle widened on every side by a loop and the widest label, at the unit
// that fits `width` by `height` (either may be infinite; none is sought
// where both are), at most `most` and at least `smallest`.
// REQUIRES: layout's nodes placed; automaton was made for its picture.
void fit_rows(const residue_automaton& automaton, double width, double height, double smallest,
              double most, picture_layout* layout);

#endif  // MODDFA_PICTURE_SIZE_H_

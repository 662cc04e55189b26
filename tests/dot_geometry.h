// Geometry for the tests of the DOT graphs: Graphviz's points as the
// layout's millimetres, and how far a point lies from a layout curve.
#ifndef MODDFA_TESTS_DOT_GEOMETRY_H_
#define MODDFA_TESTS_DOT_GEOMETRY_H_

#include "layout_rules.h"
#include "picture_layout.h"

inline constexpr double points_per_mm = 72 / 25.4;

// A graph's points, counted from the origin of its box, in the layout's
// millimetres.
struct graph_frame {
  layout_point lower_left;
  layout_point operator()(double x, double y) const {
    return {x / points_per_mm + lower_left.x, y / points_per_mm + lower_left.y};
  }
};

double distance(layout_point a, layout_point b);

// How far p lies from the curve, to well under a thousandth of a
// millimetre.
double distance_to_curve(const layout_curve& curve, layout_point p);

#endif  // MODDFA_TESTS_DOT_GEOMETRY_H_

/*
 * Checks layouts against the geometry they promise: nodes and labels kept apart, curves running
 * from border to border, and everything inside the bounding box. The helper lay_out makes
 * parameters, automaton and layout together, and rows_of lays out the same picture row by row with
 * the default curves. Pictures of up to 256 edges are placed by a search and store their edges in
 * the layout; larger ones store none and are laid out a transition row at a time. The search may
 * change curves, so tests of the default shapes read rows_of, while tests of the finished picture
 * read layout.edges.
 */
#include "picture_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edge_curves.h"
#include "layout_rules.h"
#include "node_circle.h"
#include "node_placement.h"
#include "readable_tables.h"
#include "residue_automaton.h"
#include "test_support.h"

namespace {

constexpr double pi = 3.141592653589793;
// There are 72.27 TeX points to an inch of 25.4 mm, so 8 pt come to about 2.81 mm.
constexpr double em_mm = 8 * 25.4 / 72.27;  // of the 8 pt label font

// A layout with the automaton its labels point into.
struct laid_out {
  run_parameters params;
  residue_automaton automaton;
  picture_layout layout;
};

std::unique_ptr<laid_out> lay_out(std::int32_t n, std::int32_t base,
                                  std::string_view alphabet = default_alphabet) {
  // The automaton is filled in at its final place on the heap before the layout is made from it.
  // Returning the pointer leaves both where they are, so labels that point into the automaton stay
  // valid as long as the struct lives.
  auto result = std::make_unique<laid_out>();
  result->params.coset_size = n;
  result->params.base = base;
  result->params.alphabet = alphabet;
  // With no states the automaton stays as default-made, and the layout is still asked for, which
  // is the path EmptyPicture takes.
  if (n > 0) result->automaton = make_residue_automaton(result->params);
  result->layout = make_picture_layout(result->params, result->automaton);
  return result;
}

std::string picture_name(std::int32_t n, std::int32_t base) {
  return "n = " + std::to_string(n) + ", b = " + std::to_string(base);
}

double distance(layout_point a, layout_point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double angle_of(layout_point from, layout_point to) {
  return std::atan2(to.y - from.y, to.x - from.x);
}

// The angle from direction a to direction b, in degrees in (-180, 180].
double turn_degrees(double a, double b) {
  // The plain difference can be off by a full turn, which the loops below take out: from 170 to
  // -170 degrees it is -340, which becomes 20, the short way round.
  double d = (b - a) * 180 / pi;
  while (d > 180) d -= 360;
  while (d <= -180) d += 360;
  return d;
}

// Asks for a single centre instead of reading layout.centres, which is empty for pictures past the
// grid size.
layout_point centre_of(const picture_layout& layout, std::int32_t i) {
  layout_point centre;
  layout_node_centres(layout, i, 1, &centre);
  return centre;
}

// State 0 is the accepting one, so its edges end on the larger accepting circle and not on the
// node's own.
double radius_of(const picture_layout& layout, std::int32_t i) {
  return i == 0 ? layout.accepting_radius : layout.node_radius;
}

// The default geometry of a whole picture, row by row, whichever path the
// picture takes.
std::vector<layout_edge> rows_of(const laid_out& picture) {
  std::vector<layout_edge> edges;
  auto row = std::make_unique<transition_row>();
  // Both rows are filled afresh for each state, so the edges are copied into the result before the
  // next state overwrites them. The result is ordered by source, and within a source as the
  // transition row is.
  auto laid = std::make_unique<layout_row>();
  for (std::int32_t k = 0; k < picture.params.coset_size; ++k) {
    build_transition_row(picture.automaton, k, row.get());
    layout_transition_row(picture.layout, k, *row, laid.get());
    edges.insert(edges.end(), laid->edges, laid->edges + laid->count);
  }
  return edges;
}

// ---- The promise on the pictures people read ------------------------------

class ReadablePictureTest : public testing::TestWithParam<std::pair<std::int32_t, std::int32_t>> {};

// The first five rules, which the label search keeps.
void RulesHoldTest(const picture_layout& layout) {
  EXPECT_TRUE(layout.placed);
  EXPECT_TRUE(layout.labels_clear);
  // All broken rules are gathered into one text, so that a single failure lists them together.
  std::string broken;
  for (const std::string& rule : broken_layout_rules(drawn_from_layout(layout), 0.1, 1, 5)) {
    broken += "\n  " + rule;
  }
  EXPECT_EQ(broken, "");
}

void FitsTextWidthTest(const picture_layout& layout) {
  EXPECT_LE(layout.upper_right.x - layout.lower_left.x, 120.0 + 1e-9);
}

// Every node, curve sample, label box and the start arrow lie in the box.
void BoundsHoldEverythingTest(const picture_layout& layout) {
  const auto inside = [&](layout_point p) {
    constexpr double slack = 1e-9;
    return p.x >= layout.lower_left.x - slack && p.x <= layout.upper_right.x + slack &&
           p.y >= layout.lower_left.y - slack && p.y <= layout.upper_right.y + slack;
  };
  const drawn_picture drawn = drawn_from_layout(layout, 48, 0);
  for (const drawn_node& node : drawn.nodes) {
    // The box has upright sides, so two opposite corners of the square around a node are enough to
    // show that the whole circle lies inside.
    EXPECT_TRUE(inside({node.centre.x - node.radius, node.centre.y - node.radius}));
    EXPECT_TRUE(inside({node.centre.x + node.radius, node.centre.y + node.radius}));
  }
  for (const drawn_edge& edge : drawn.edges) {
    for (const layout_point p : edge.line) EXPECT_TRUE(inside(p));
  }
  for (const drawn_label& label : drawn.labels) {
    const layout_box& box = label.box;
    EXPECT_TRUE(inside({box.centre.x - box.half_width, box.centre.y - box.half_height}));
    EXPECT_TRUE(inside({box.centre.x + box.half_width, box.centre.y + box.half_height}));
  }
}

// The edges are the transition rows', in their order, and run from border
// to border.
void EdgesFollowTheRowsTest(const laid_out& picture) {
  // Only sources, targets and labels are compared with the default rows, because the search may
  // have bent the curves another way. The ends are checked by their distance from the centres,
  // which holds wherever on the border an edge starts.
  const std::vector<layout_edge> rows = rows_of(picture);
  const std::vector<layout_edge>& edges = picture.layout.edges;
  ASSERT_EQ(edges.size(), rows.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const layout_edge& edge = edges[i];
    EXPECT_EQ(edge.source, rows[i].source);
    EXPECT_EQ(edge.target, rows[i].target);
    EXPECT_EQ(edge.label, rows[i].label);
    EXPECT_NEAR(distance(edge.curve.from, centre_of(picture.layout, edge.source)),
                radius_of(picture.layout, edge.source), 1e-9);
    EXPECT_NEAR(distance(edge.curve.to, centre_of(picture.layout, edge.target)),
                radius_of(picture.layout, edge.target), 1e-9);
  }
}

// Loops may be turned to make room, but still point away from the circle.
// With a height asked they may lie level, giving the circle their height,
// but never turn into it.
void LoopsPointOutwardTest(const picture_layout& layout, bool height_asked = false) {
  for (const layout_edge& edge : layout.edges) {
    if (edge.source != edge.target) continue;
    const layout_point centre = centre_of(layout, edge.source);
    // With a single state the direction from the circle's centre is not used; its loop is expected
    // to stand straight up.
    const double outward = layout.coset_size == 1 ? pi / 2 : angle_of(layout.circle_centre, centre);
    // Adds the two directions as unit vectors, because the mean of the angles fails where they
    // jump from 180 to -180: for 170 and -170 degrees the mean is 0, the opposite of the right
    // answer, while the vectors add up to 180.
    const double bisector = std::atan2(
        std::sin(angle_of(centre, edge.curve.from)) + std::sin(angle_of(centre, edge.curve.to)),
        std::cos(angle_of(centre, edge.curve.from)) + std::cos(angle_of(centre, edge.curve.to)));
    EXPECT_LE(std::fabs(turn_degrees(outward, bisector)), height_asked ? 90.0 + 1e-9 : 45.0)
        << "loop " << edge.source;
  }
}

// The helpers report with EXPECT, apart from one check of sizes, so a picture that breaks one
// promise is still tested against the others.
TEST_P(ReadablePictureTest, KeepsItsPromise) {
  const auto [n, base] = GetParam();
  const auto picture = lay_out(n, base);
  RulesHoldTest(picture->layout);
  FitsTextWidthTest(picture->layout);
  BoundsHoldEverythingTest(picture->layout);
  EdgesFollowTheRowsTest(*picture);
  LoopsPointOutwardTest(picture->layout);
}

std::vector<std::pair<std::int32_t, std::int32_t>> readable_pictures() {
  std::vector<std::pair<std::int32_t, std::int32_t>> pictures;
  // The table gives the base first and the largest n second, while the test parameter is n first
  // and then the base; the two must not be swapped when pictures are added.
  for (const auto& [base, largest] : readable_at_default_size) {
    for (std::int32_t n = 1; n <= largest; ++n) pictures.emplace_back(n, base);
  }
  return pictures;
}

// GoogleTest wants each generated name to be unique and made of letters and digits, hence names
// like Base2N7.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ReadablePictureTest, testing::ValuesIn(readable_pictures()),
    [](const testing::TestParamInfo<std::pair<std::int32_t, std::int32_t>>& info) {
      return "Base" + std::to_string(info.param.second) + "N" + std::to_string(info.param.first);
    });

// At a slide's 6 cm the same holds for smaller pictures, and each fits.
class SlidePictureTest : public testing::TestWithParam<std::pair<std::int32_t, std::int32_t>> {};

// Builds its picture by hand because lay_out takes no height, and the height must be in the
// parameters before the layout is made from them.
TEST_P(SlidePictureTest, KeepsItsPromiseIn6cm) {
  const auto [n, base] = GetParam();
  auto picture = std::make_unique<laid_out>();
  picture->params = parameters(n, base);
  picture->params.height_mm = 60;
  picture->automaton = make_residue_automaton(picture->params);
  picture->layout = make_picture_layout(picture->params, picture->automaton);
  RulesHoldTest(picture->layout);
  EXPECT_LE(picture->layout.upper_right.y - picture->layout.lower_left.y, 60 + 1e-9);
  BoundsHoldEverythingTest(picture->layout);
  EdgesFollowTheRowsTest(*picture);
  // A height is asked for, so loops may turn as far as 90 degrees from outward instead of 45.
  LoopsPointOutwardTest(picture->layout, true);
}

std::vector<std::pair<std::int32_t, std::int32_t>> slide_pictures() {
  std::vector<std::pair<std::int32_t, std::int32_t>> pictures;
  for (const auto& [base, largest] : readable_in_6cm) {
    for (std::int32_t n = 1; n <= largest; ++n) pictures.emplace_back(n, base);
  }
  return pictures;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SlidePictureTest, testing::ValuesIn(slide_pictures()),
    [](const testing::TestParamInfo<std::pair<std::int32_t, std::int32_t>>& info) {
      return "Base" + std::to_string(info.param.second) + "N" + std::to_string(info.param.first);
    });

// ---- Nodes ----------------------------------------------------------------

void GridCentresTest(std::int32_t n) {
  SCOPED_TRACE(picture_name(n, 1));
  const auto picture = lay_out(n, 1);  // loops only, quick to search
  const picture_layout& layout = picture->layout;
  std::vector<layout_point> centres(static_cast<std::size_t>(n));
  layout_node_centres(layout, 0, n, centres.data());
  for (std::int32_t i = 0; i < n; ++i) {
    // The centres are compared for exact equality, not within a tolerance: the layout has to give
    // the very same product of grid position and unit.
    const node_point grid = node_position(i, n);
    EXPECT_EQ(centres[static_cast<std::size_t>(i)].x, grid.x * layout.unit) << "state " << i;
    EXPECT_EQ(centres[static_cast<std::size_t>(i)].y, grid.y * layout.unit) << "state " << i;
  }
  // A series keeps its neighbours 28 mm apart, as long as the usual unit
  // would set them further apart; then the usual unit.
  if (n > 3 && n <= 24) {
    // On a circle of 60 units, four states are about 85 units apart, so 28 mm need a unit of about
    // 0.33. Twenty-four states are only about 15.7 units apart and would need about 1.8, so there
    // the usual unit, between 0.7 and 0.8, applies instead.
    const double neighbours = distance(centres[0], centres[1]);
    EXPECT_TRUE(std::fabs(neighbours - 28) < 1e-9 || layout.unit >= 0.7) << neighbours;
    EXPECT_LE(layout.unit, 0.8);
  }
}

TEST(PictureLayout, SmallPicturesSitOnTheGasTeXGrid) {
  for (const std::int32_t n : {1, 2, 3, 4, 5, 7, 12, 16, 24, 30, grid_coset_size})
    GridCentresTest(n);
}

// Larger pictures sit exactly on a circle, state 0 on top, counter-clockwise.
void CircleCentresTest(std::int32_t n, const std::vector<std::int32_t>& states) {
  SCOPED_TRACE(picture_name(n, 1));
  const auto picture = lay_out(n, 1);  // loops only, quick to search
  const picture_layout& layout = picture->layout;
  const double radius = 60 * layout.unit;
  for (const std::int32_t i : states) {
    // The division is done in double, since whole numbers would give 0 for every state. State 250
    // of 1000 is a quarter turn on from the top, at 180 degrees, so its x is 70 - 60 = 10 units.
    const double angle = 2 * pi * (static_cast<double>(i) / n) + pi / 2;
    const layout_point centre = centre_of(layout, i);
    // The tolerance grows with the radius, because these circles range from a few dozen states to
    // over two thousand million and doubles keep only a relative precision.
    EXPECT_NEAR(centre.x, 70 * layout.unit + radius * std::cos(angle), 1e-9 * radius) << i;
    EXPECT_NEAR(centre.y, 70 * layout.unit + radius * std::sin(angle), 1e-9 * radius) << i;
  }
}

TEST(PictureLayout, LargePicturesSitOnACircle) {
  CircleCentresTest(grid_coset_size + 1, {0, 1, 9, 18, 36});
  CircleCentresTest(1000, {0, 1, 250, 499, 500, 999});
  // States on both sides of 2048 are tried, and next on both sides of 4194304, which is 2048
  // squared. RowAtATimeTest holds the tables of turns to 2048 entries, so an angle put together
  // from such tables would pass from one entry to the next here.
  CircleCentresTest(2000000, {0, 1, 2047, 2048, 1000000, 1999999});
  CircleCentresTest(5000000, {4194303, 4194304, 4999999});
  CircleCentresTest(2147483647, {0, 1, 4194304, 1073741823, 2147483646});
}

// A circle stretched sideways moves each state away from the centre's
// vertical only, by the stretch, and no state nearer another than 1.5 mm.
TEST(PictureLayout, StretchedCircleWidensOnly) {
  for (const std::int32_t n : {2, 5, 8, 13, grid_coset_size}) {
    SCOPED_TRACE(picture_name(n, 2));
    const auto picture = lay_out(n, 2);
    picture_layout round = picture->layout;
    picture_layout stretched = round;
    stretched.stretch = 1.5;
    place_nodes(round.unit, &round);
    place_nodes(round.unit, &stretched);
    // place_nodes may choose a larger unit than the one asked when the states would come too
    // close. Were that to happen here, the two circles would differ in scale and the comparison
    // below would mean nothing.
    ASSERT_EQ(stretched.unit, round.unit);
    const double middle = 70 * round.unit;
    for (std::int32_t v = 0; v < n; ++v) {
      const layout_point r = centre_of(round, v);
      const layout_point s = centre_of(stretched, v);
      // A state 10 mm right of the middle moves to 15 mm right of it, and one on the middle line
      // stays where it is.
      EXPECT_NEAR(s.x - middle, 1.5 * (r.x - middle), 1e-9) << v;
      EXPECT_EQ(s.y, r.y) << v;
    }
    // A unit of 0 cannot be kept, as all states would fall on one point, so the unit is set by the
    // least distance between states alone.
    place_nodes(0, &stretched);  // as small as the states allow
    // The accepting circle is counted for every pair, also for those without state 0, so one bound
    // serves all.
    const double least = stretched.node_radius + stretched.accepting_radius + 1.5 - 1e-9;
    for (std::int32_t u = 0; u < n; ++u) {
      for (std::int32_t v = u + 1; v < n; ++v) {
        EXPECT_GE(distance(centre_of(stretched, u), centre_of(stretched, v)), least) << u << v;
      }
    }
  }
}

// Any two nodes keep 1.5 mm apart, the accepting circle counted.
void NodesApartTest(std::int32_t n) {
  SCOPED_TRACE(picture_name(n, 1));
  const auto picture = lay_out(n, 1);  // loops only, quick to search
  const picture_layout& layout = picture->layout;
  // Border to border at least 1.5 mm, with one of the two nodes taken to be the accepting one; the
  // small amount taken off allows for rounding.
  const double least = layout.node_radius + layout.accepting_radius + 1.5 - 1e-9;
  std::vector<layout_point> centres(static_cast<std::size_t>(n));
  layout_node_centres(layout, 0, n, centres.data());
  if (n <= grid_coset_size) {
    for (std::size_t i = 0; i < centres.size(); ++i) {
      for (std::size_t j = i + 1; j < centres.size(); ++j) {
        EXPECT_GE(distance(centres[i], centres[j]), least) << i << " and " << j;
      }
    }
  } else {
    // On a circle, neighbours are nearest.
    for (std::size_t i = 0; i < centres.size(); ++i) {
      // The remainder pairs the last state with state 0 and so closes the circle. ASSERT stops at
      // the first failure, which spares up to 100000 messages.
      ASSERT_GE(distance(centres[i], centres[(i + 1) % centres.size()]), least) << i;
    }
  }
}

TEST(PictureLayout, NodesNeverOverlap) {
  for (std::int32_t n = 2; n <= 80; ++n) NodesApartTest(n);
  NodesApartTest(100000);
}

// ---- Curves ---------------------------------------------------------------

// The loop leaves at 20 degrees counter-clockwise of the outward direction
// and comes back at 20 degrees clockwise of it, control points straight out
// from those border points, its tip some 8 mm beyond the border.
void DefaultLoopTest(const laid_out& picture, const layout_edge& loop) {
  const picture_layout& layout = picture.layout;
  const layout_point centre = centre_of(layout, loop.source);
  const double outward =
      picture.params.coset_size == 1 ? pi / 2 : angle_of(layout.circle_centre, centre);
  const double radius = radius_of(layout, loop.source);
  EXPECT_NEAR(distance(centre, loop.curve.from), radius, 1e-9);
  EXPECT_NEAR(distance(centre, loop.curve.to), radius, 1e-9);
  EXPECT_NEAR(turn_degrees(outward, angle_of(centre, loop.curve.from)), 20, 1e-6);
  EXPECT_NEAR(turn_degrees(outward, angle_of(centre, loop.curve.to)), -20, 1e-6);
  // The control point is seen from the border point at the same angle as the border point from the
  // centre, so the curve starts at a right angle to the border. The next line says the same of the
  // other end, looking outward from where the loop comes back.
  EXPECT_NEAR(turn_degrees(outward, angle_of(loop.curve.from, loop.curve.control1)), 20, 1e-6);
  EXPECT_NEAR(turn_degrees(outward, angle_of(loop.curve.to, loop.curve.control2)), -20, 1e-6);
  const layout_curve& c = loop.curve;
  // The point of a cubic curve at half its parameter, where the weights of the four points are 1,
  // 3, 3 and 1 eighths.
  const layout_point tip = {(c.from.x + 3 * c.control1.x + 3 * c.control2.x + c.to.x) / 8,
                            (c.from.y + 3 * c.control1.y + 3 * c.control2.y + c.to.y) / 8};
  EXPECT_GE(distance(centre, tip) - radius, 7.0);
  EXPECT_LE(distance(centre, tip) - radius, 10.0);
}

// The signed angle by which an edge leaves its chord, counter-clockwise
// positive, and the class of the edge it should reflect.
void DefaultEdgeTest(const laid_out& picture, const layout_edge& edge, bool reverse_exists) {
  const picture_layout& layout = picture.layout;
  const layout_point source = centre_of(layout, edge.source);
  const layout_point target = centre_of(layout, edge.target);
  const double chord = angle_of(source, target);
  // A cubic curve starts towards its first control point and ends coming from its second, so these
  // two directions are its slopes at the ends. Opposite angles to the chord make the edge a
  // symmetric arc.
  const double leaving = turn_degrees(chord, angle_of(edge.curve.from, edge.curve.control1));
  const double arriving = turn_degrees(chord, angle_of(edge.curve.control2, edge.curve.to));
  EXPECT_NEAR(leaving, turn_degrees(chord, angle_of(source, edge.curve.from)), 1e-6);
  EXPECT_NEAR(arriving, -leaving, 1e-6);
  // How far the circle's centre lies left of the chord.
  const double centre_side = ((target.x - source.x) * (layout.circle_centre.y - source.y) -
                              (target.y - source.y) * (layout.circle_centre.x - source.x)) /
                             distance(source, target);
  // Both edges of a pair leave to their own left. As they run in opposite directions, their left
  // sides are opposite too, so they bow away from each other and do not coincide.
  if (reverse_exists) {
    EXPECT_NEAR(leaving, 15, 1e-6) << "a reverse pair bends left";
  } else if (std::fabs(centre_side) < 0.02 * layout.circle_radius) {
    // Chords that pass within a fiftieth of the radius from the centre count as diameters. With
    // 300 states that takes in a chord one state off the exact diameter, which passes about 0.0105
    // radii from the centre.
    EXPECT_NEAR(leaving, 0, 1e-6) << "a diameter is straight";
  } else {
    // The angle has the sign of the side on which the centre lies, so the curve bows towards the
    // centre.
    EXPECT_NEAR(leaving, centre_side > 0 ? 15 : -15, 1e-6) << "a one-way edge bends inward";
  }
}

void DefaultCurvesTest(std::int32_t n, std::int32_t base) {
  SCOPED_TRACE(picture_name(n, base));
  const auto picture = lay_out(n, base);
  const std::vector<layout_edge> edges = rows_of(*picture);
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs(edges.size());
  // The binary search for the reverse edge needs these pairs sorted by source and then by target.
  // Sources rise because rows_of walks the states in order, and the search relies on the targets
  // rising within each row too.
  for (std::size_t i = 0; i < edges.size(); ++i) pairs[i] = {edges[i].source, edges[i].target};
  for (const layout_edge& edge : edges) {
    SCOPED_TRACE(std::to_string(edge.source) + "->" + std::to_string(edge.target));
    if (edge.source == edge.target) {
      DefaultLoopTest(*picture, edge);
    } else {
      DefaultEdgeTest(
          *picture, edge,
          std::binary_search(pairs.begin(), pairs.end(), std::pair{edge.target, edge.source}));
    }
  }
}

// At 5 states and base 10 each state leads to all five, so there every edge that is not a loop has
// its reverse. The cases of up to 256 edges are searched, which does not matter here, as rows_of
// gives the default curves in either case.
TEST(PictureLayout, DefaultCurvesFollowTheirRules) {
  DefaultCurvesTest(1, 2);
  DefaultCurvesTest(4, 2);
  DefaultCurvesTest(7, 2);
  DefaultCurvesTest(24, 2);
  DefaultCurvesTest(12, 3);
  DefaultCurvesTest(5, 10);
  DefaultCurvesTest(40, 2);
  DefaultCurvesTest(300, 7);
}

// The three kinds on the square of n = 4: 1->2 and 2->1 are a pair,
// 1->3 and 2->0 cross the centre, 0->1 and 3->2 go one way: 0->1
// counter-clockwise round the circle, with the centre on its left, 3->2
// clockwise, with the centre on its right.
TEST(PictureLayout, BendsOfTheSquare) {
  const auto picture = lay_out(4, 2);
  const std::vector<layout_edge> edges = rows_of(*picture);
  const std::pair<std::pair<std::int32_t, std::int32_t>, double> expected[] = {
      {{0, 1}, 15}, {{1, 2}, 15}, {{1, 3}, 0}, {{2, 0}, 0}, {{2, 1}, 15}, {{3, 2}, -15}};
  for (const auto& [pair, leaving] : expected) {
    // A copy under an ordinary name, because before C++20 a lambda may not capture a structured
    // binding.
    const std::pair<std::int32_t, std::int32_t> wanted = pair;
    const auto edge = std::find_if(edges.begin(), edges.end(), [&](const layout_edge& e) {
      return std::pair{e.source, e.target} == wanted;
    });
    ASSERT_NE(edge, edges.end());
    const double chord =
        angle_of(centre_of(picture->layout, pair.first), centre_of(picture->layout, pair.second));
    EXPECT_NEAR(turn_degrees(chord, angle_of(edge->curve.from, edge->curve.control1)), leaving,
                1e-6)
        << pair.first << "->" << pair.second;
  }
}

// ---- The start arrow ------------------------------------------------------

void StartArrowTest(std::int32_t n, std::int32_t base) {
  SCOPED_TRACE(picture_name(n, base));
  const auto picture = lay_out(n, base);
  const picture_layout& layout = picture->layout;
  const layout_point q0 = centre_of(layout, 0);
  EXPECT_NEAR(distance(q0, layout.start_to), layout.accepting_radius, 1e-9);
  EXPECT_NEAR(distance(layout.start_from, layout.start_to), 6, 1e-9);
  // Both ends are seen from state 0 at 150 degrees, so the arrow lies on a line through the centre
  // and meets the circle squarely.
  EXPECT_NEAR(angle_of(q0, layout.start_from) * 180 / pi, 150, 1e-6);
  EXPECT_NEAR(angle_of(q0, layout.start_to) * 180 / pi, 150, 1e-6);
  // Clear of state 0's loop and edges as drawn.
  drawn_picture drawn;
  drawn.nodes.push_back({q0, layout.accepting_radius});
  // The arrow is entered as an edge to state 0 with source -1, an index that no state has.
  drawn.edges.push_back({-1, 0, {layout.start_from, layout.start_to}});
  // A searched picture is judged by the curves the search settled on; a larger one stores no
  // edges, so its default curves are laid out here.
  const std::vector<layout_edge> edges = layout.placed ? layout.edges : rows_of(*picture);
  for (const layout_edge& edge : edges) {
    // Edges that do not touch state 0 are left out, which also keeps the test short for the larger
    // pictures.
    if (edge.source != 0 && edge.target != 0) continue;
    std::vector<layout_point> line;
    // 65 points, both ends included, turn each cubic curve into the line of points that the rules
    // work on.
    for (int i = 0; i <= 64; ++i) {
      const double t = i / 64.0;
      const double s = 1 - t;
      const layout_curve& c = edge.curve;
      line.push_back({s * s * s * c.from.x + 3 * s * s * t * c.control1.x +
                          3 * s * t * t * c.control2.x + t * t * t * c.to.x,
                      s * s * s * c.from.y + 3 * s * s * t * c.control1.y +
                          3 * s * t * t * c.control2.y + t * t * t * c.to.y});
    }
    drawn.edges.push_back({edge.source, edge.target, line});
  }
  // No labels were added to the picture, so only the arrow, the edges and the one node are
  // weighed. Comparing with an empty list makes a failure print the broken rules themselves.
  EXPECT_EQ(broken_layout_rules(drawn, 0, 1, 5), std::vector<std::string>{});
}

TEST(PictureLayout, StartArrowComesFromUpperLeft) {
  StartArrowTest(1, 2);
  StartArrowTest(2, 10);
  StartArrowTest(5, 2);
  StartArrowTest(24, 2);
  StartArrowTest(12, 3);
  StartArrowTest(6, 10);
  StartArrowTest(1000, 2);
  StartArrowTest(200, 16);
}

// ---- Edge cases -----------------------------------------------------------

TEST(PictureLayout, EmptyPicture) {
  const auto picture = lay_out(0, 2);
  const picture_layout& layout = picture->layout;
  EXPECT_EQ(layout.coset_size, 0);
  EXPECT_TRUE(layout.placed);
  EXPECT_TRUE(layout.labels_clear);
  EXPECT_TRUE(layout.edges.empty());
  // With nothing to draw, both corners of the box coincide, so the picture has neither width nor
  // height.
  EXPECT_EQ(layout.upper_right.x - layout.lower_left.x, 0);
  EXPECT_EQ(layout.upper_right.y - layout.lower_left.y, 0);
}

TEST(PictureLayout, SingleState) {
  for (const std::int32_t base : {1, 2, 10}) {
    SCOPED_TRACE(picture_name(1, base));
    const auto picture = lay_out(1, base);
    const picture_layout& layout = picture->layout;
    // Every symbol leads back to the only state, so even base 10 gives one loop with a joint label
    // and not ten. The reads of edges[0] below depend on this.
    ASSERT_EQ(layout.edges.size(), 1U);
    EXPECT_EQ(layout.edges[0].source, 0);
    EXPECT_EQ(layout.edges[0].target, 0);
    const layout_point q0 = centre_of(layout, 0);
    EXPECT_EQ(q0.x, 70 * layout.unit);
    // The state sits on top of the usual circle, 60 units above the centre at 70.
    EXPECT_EQ(q0.y, 130 * layout.unit);
    // The loop stands on top.
    EXPECT_NEAR(layout.edges[0].curve.from.x - q0.x, q0.x - layout.edges[0].curve.to.x, 1e-9);
    EXPECT_GT(layout.edges[0].curve.control1.y, q0.y + layout.accepting_radius);
    RulesHoldTest(layout);
  }
}

// ---- Large pictures -------------------------------------------------------

const std::string all_bytes = [] {
  std::string alphabet;
  // Byte 0 is left out, which leaves 255 different symbols, as many as the base of 255 below asks
  // for.
  for (int c = 1; c < 256; ++c) alphabet += static_cast<char>(c);
  return alphabet;
}();

// Rows of a large picture: laid out on demand, the rows' edges in the rows'
// order, from border to border; and the layout holds no per-state data.
void RowAtATimeTest(std::int32_t n, std::int32_t base, std::string_view alphabet) {
  SCOPED_TRACE(picture_name(n, base));
  const auto picture = lay_out(n, base, alphabet);
  const picture_layout& layout = picture->layout;
  EXPECT_FALSE(layout.placed);
  EXPECT_TRUE(layout.edges.empty());
  if (n > grid_coset_size) {
    EXPECT_TRUE(layout.centres.empty());
  }
  // The tables of turns stay within a fixed size whatever n is, so the memory of a layout does not
  // grow with its states.
  for (const auto& turns : layout.turns) EXPECT_LE(turns.size(), 2048U);
  auto row = std::make_unique<transition_row>();
  auto laid = std::make_unique<layout_row>();
  for (std::int32_t k = 0; k < n; ++k) {
    build_transition_row(picture->automaton, k, row.get());
    layout_transition_row(layout, k, *row, laid.get());
    ASSERT_EQ(laid->count, row->count) << "state " << k;
    for (std::int32_t i = 0; i < row->count; ++i) {
      const layout_edge& edge = laid->edges[i];
      // Labels are compared by address and length, not by text: the laid-out edge must point at
      // the row's own characters and not at a copy.
      ASSERT_TRUE(edge.source == k && edge.target == row->labels[i].target &&
                  edge.label.data() == row->labels[i].label.data() &&
                  edge.label.size() == row->labels[i].label.size())
          << "state " << k << ", edge " << i;
    }
    // The geometry is checked only at every 9973rd state to save time, 201 of the 2000000. State 0
    // is among them, so the picture of 17 states has its geometry checked once too.
    if (k % 9973 != 0) continue;
    for (std::int32_t i = 0; i < laid->count; ++i) {
      const layout_edge& edge = laid->edges[i];
      EXPECT_NEAR(distance(edge.curve.from, centre_of(layout, edge.source)),
                  radius_of(layout, edge.source), 1e-6);
      EXPECT_NEAR(distance(edge.curve.to, centre_of(layout, edge.target)),
                  radius_of(layout, edge.target), 1e-6);
      const layout_box& box = edge.label_box;
      EXPECT_GE(box.centre.x - box.half_width, layout.lower_left.x);
      EXPECT_LE(box.centre.x + box.half_width, layout.upper_right.x);
      EXPECT_GE(box.centre.y - box.half_height, layout.lower_left.y);
      EXPECT_LE(box.centre.y + box.half_height, layout.upper_right.y);
    }
  }
}

TEST(PictureLayout, LargePicturesGoRowByRow) {
  RowAtATimeTest(2000000, 2, default_alphabet);
  RowAtATimeTest(10000, 255, all_bytes);
  RowAtATimeTest(17, 16, default_alphabet);  // 272 edges: just past the search
}

TEST(PictureLayout, SearchThresholdCountsEdges) {
  // The limit counts edges, not states: 128 states at base 2, 16 at base 16 and 256 at base 1 all
  // make 256 edges and are searched, while 258 and 257 edges are too many.
  EXPECT_TRUE(lay_out(128, 2)->layout.placed);  // 256 edges
  EXPECT_FALSE(lay_out(129, 2)->layout.placed);
  EXPECT_TRUE(lay_out(16, 16)->layout.placed);
  EXPECT_TRUE(lay_out(256, 1)->layout.placed);
  EXPECT_FALSE(lay_out(257, 1)->layout.placed);
}

// ---- Label boxes ----------------------------------------------------------

// A state's single loop carries every symbol; its box holds the text as
// the wider of cmr8 and Times sets it (widths in em from their metrics).
void LabelBoxTest(std::string_view alphabet, double text_width_em) {
  SCOPED_TRACE(std::string(alphabet));
  // The base is the number of symbols, so the single loop is labelled with the whole alphabet.
  const auto picture = lay_out(1, static_cast<std::int32_t>(alphabet.size()), alphabet);
  const layout_box& box = picture->layout.edges[0].label_box;
  // The box must hold the text without being wasteful, at most 1.3 times its width plus half an
  // em. For the text 0, at 0.531 em, that is between about 1.49 and 3.35 mm.
  EXPECT_GE(2 * box.half_width, text_width_em * em_mm);
  EXPECT_LE(2 * box.half_width, (1.3 * text_width_em + 0.5) * em_mm);
  EXPECT_GE(2 * box.half_height, 1.0 * em_mm);  // 0.75 em above the baseline, 0.25 below
}

TEST(PictureLayout, LabelBoxesHoldTheirText) {
  constexpr double digit = 0.531;  // cmr8; Times 0.5
  constexpr double comma = 0.295;  // cmr8; Times 0.25
  LabelBoxTest("0", digit);
  // Symbols in a label are separated by commas, one fewer than there are symbols: ten digits and
  // nine commas come to 5.31 + 2.655 = 7.965 em.
  LabelBoxTest("0123456789", 10 * digit + 9 * comma);
  LabelBoxTest("MW", 0.973 + 1.091 + comma);
  LabelBoxTest("mw", 0.885 + 0.767 + comma);
  LabelBoxTest("GOQ", 0.834 + 2 * 0.826 + 2 * comma);
  LabelBoxTest("%#&", 0.885 + 0.885 + 0.826 + 2 * comma);
  LabelBoxTest("@+", 0.921 + 0.826 + comma);
  // Here the comma is itself a symbol, so the text holds two commas and a full stop, all of the
  // same width.
  LabelBoxTest(",.", 2 * 0.295 + comma);
}

}  // namespace

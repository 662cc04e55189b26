#include "reader_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.141592653589793;

// A straight line from `from`, `length` mm long at `degrees`, as points a
// millimetre apart.
std::vector<layout_point> line_from(layout_point from, double degrees, double length) {
  std::vector<layout_point> points;
  const double a = degrees * pi / 180;
  for (int i = 0; i <= static_cast<int>(length); ++i) {
    points.push_back({from.x + i * std::cos(a), from.y + i * std::sin(a)});
  }
  return points;
}

// Rule 8 on plain polylines: near and long runs as one, near but short or
// far or steep does not, nor anything near a state.
TEST(ReaderRules, LinesRunAsOneOnlyNearAndLongBeyondTheStates) {
  struct pair_case {
    std::string name;
    std::vector<layout_point> a;
    std::vector<layout_point> b;
    layout_point state;  // one state of radius 3.5, its zone 2 mm beyond
    bool as_one = false;
  };
  const layout_point far_away = {500, 500};
  const pair_case cases[] = {
      {"parallel 0.4 mm apart", line_from({0, 0}, 0, 20), line_from({0, 0.4}, 0, 20), far_away,
       true},
      {"parallel 0.8 mm apart", line_from({0, 0}, 0, 20), line_from({0, 0.8}, 0, 20), far_away,
       false},
      {"0.4 mm apart for 1 mm", line_from({0, 0}, 0, 20), line_from({9, 0.4}, 0, 1), far_away,
       false},
      {"crossing at 10 degrees", line_from({0, 0}, 0, 20), line_from({0, -1.76}, 10, 20), far_away,
       true},
      {"crossing at 40 degrees", line_from({0, 0}, 0, 20), line_from({2, -6.7}, 40, 20), far_away,
       false},
      {"parallel, but at a state",
       line_from({0, 0}, 0, 5),
       line_from({0, 0.4}, 0, 5),
       {2.5, 0.2},
       false},
      {"parallel, one end at a state",
       line_from({0, 0}, 0, 20),
       line_from({0, 0.4}, 0, 20),
       {-3, 0.2},
       true},
  };
  for (const pair_case& c : cases) {
    const std::vector<layout_point> centres = {c.state};
    const std::vector<double> radii = {3.5};
    const state_zones zones = {centres, radii, off_states_drawn_mm};
    EXPECT_EQ(lines_run_as_one(c.a, c.b, zones, beside_drawn_mm, longest_beside_drawn_mm), c.as_one)
        << c.name;
    EXPECT_EQ(lines_run_as_one(c.b, c.a, zones, beside_drawn_mm, longest_beside_drawn_mm), c.as_one)
        << c.name << ", the other way";
  }
}

}  // namespace

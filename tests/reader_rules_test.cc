#include "reader_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "label_search.h"
#include "picture_layout.h"
#include "residue_automaton.h"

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

// The search's lines come with their bounds by runs of segments, and rule 8
// on them must answer as on the bare polylines: curves bent this way and
// that past each other (near, crossing flat or steep, apart), each pair
// both ways, with a state among them.
TEST(ReaderRules, LinesRunAsOneTheSameWithKnownBounds) {
  std::vector<drawn_line> lines;
  for (int k = 0; k < 24; ++k) {
    const double lift = 0.05 * k;
    const double bend = (k % 5 - 2) * 1.5;
    const layout_point from = {k % 3 * 0.7, lift};
    const layout_point to = {20 - k % 4 * 0.9, lift + (k % 6 - 3) * 0.8};
    lines.push_back(sample_curve({from, {6, lift + bend}, {14, lift - bend + (k % 2) * 0.5}, to},
                                 curve_segments));
  }
  // And one of more segments than runs are held for, as a plain polyline is.
  drawn_line long_line;
  long_line.points = line_from({0, 0.3}, 0, 200);
  long_line.low = {0, 0.3};
  long_line.high = {200, 0.3};
  const std::vector<layout_point> centres = {{10, 0.5}};
  const std::vector<double> radii = {1};
  const state_zones zones = {centres, radii, 0.5};
  int as_one = 0;
  int apart = 0;
  for (std::size_t a = 0; a < lines.size(); ++a) {
    for (std::size_t b = 0; b < lines.size(); ++b) {
      if (a == b) continue;
      const bounded_line p = {lines[a].points, lines[a].chunk_low, lines[a].chunk_high};
      const bounded_line q = {lines[b].points, lines[b].chunk_low, lines[b].chunk_high};
      const bool plain = lines_run_as_one(lines[a].points, lines[b].points, zones, 0.3, 2.8);
      EXPECT_EQ(lines_run_as_one(p, q, zones, 0.3, 2.8), plain) << a << " beside " << b;
      (plain ? as_one : apart) += 1;
    }
    const bounded_line p = {lines[a].points, lines[a].chunk_low, lines[a].chunk_high};
    const bounded_line q = {long_line.points, long_line.chunk_low, long_line.chunk_high};
    EXPECT_EQ(lines_run_as_one(p, q, zones, 0.3, 2.8),
              lines_run_as_one(lines[a].points, long_line.points, zones, 0.3, 2.8))
        << a << " beside the long line";
  }
  // Both answers occur among the pairs.
  EXPECT_GT(as_one, 20);
  EXPECT_GT(apart, 20);
}

// Rule 6 on two one-digit labels' boxes: on one text line (overlapping by
// half a line or more) they read as one closer than 1.5 em, anywhere closer
// than 0.5 em. Graphviz sets 8 pt in PostScript points, a 72.27th larger
// than TeX's: a line that overlaps by half its height only at that size is
// one line too, since Graphviz draws it so.
TEST(ReaderRules, LabelsReadAsOneOnOneLineOrClose) {
  constexpr double em = label_em_mm;
  constexpr double digit = 0.25 * em;  // half a digit's width
  const layout_box left = {{0, 0}, digit + label_clearance_mm, label_half_height_mm};
  struct place_case {
    const char* what;
    double gap_x, offset_y;  // between the texts, and of the centres, in em
    bool as_one;
  };
  const place_case cases[] = {
      {"side by side, 1.4 em apart", 1.4, 0, true},
      {"side by side, 1.6 em apart", 1.6, 0, false},
      {"half a line up, 1.2 em apart", 1.2, 0.499, true},
      {"half a TeX line up, not half a PostScript one", 1.2, 0.5 * 72.27 / 72 - 0.0005, true},
      {"more than half a line up, 1.2 em apart", 1.2, 0.51, false},
      {"a line up, 0.4 em apart", 0, 1.4, true},
      {"a line up, 0.6 em apart", 0, 1.6, false},
  };
  for (const place_case& c : cases) {
    const layout_box right = {
        {2 * digit + c.gap_x * em, c.offset_y * em}, left.half_width, left.half_height};
    EXPECT_EQ(labels_read_as_one(left, right), c.as_one) << c.what;
    EXPECT_EQ(labels_read_as_one(right, left), c.as_one) << c.what;
  }
}

// The judgement's walk along a line passes over the cells that hold only
// that line's pieces: on whole pictures, with lines that do run as one,
// this must find the same pairs as looking at every cell.
TEST(ReaderRules, LinesAsOneTheSameWhenLoneCellsArePassedOver) {
  const struct {
    std::int32_t n;
    std::int32_t base;
  } pictures[] = {{7, 2}, {6, 3}, {32, 2}, {8, 8}, {128, 2}};
  std::size_t pairs = 0;
  for (const auto& picture : pictures) {
    SCOPED_TRACE("n = " + std::to_string(picture.n) + ", b = " + std::to_string(picture.base));
    run_parameters params;
    params.coset_size = picture.n;
    params.base = picture.base;
    const residue_automaton automaton = make_residue_automaton(params);
    const picture_layout layout = make_picture_layout(params, automaton);
    const auto passing = lines_as_one(layout, true);
    EXPECT_EQ(passing, lines_as_one(layout, false));
    pairs += passing.size();
  }
  EXPECT_GT(pairs, 100);
}

// Rule 7 on its boundary: two ends exactly the least angle apart meet,
// wherever around the state they lie, however atan2 rounds (the page's C
// library and the tool's round its last bit differently, and must agree).
TEST(ReaderRules, EndsExactlyTheLeastApartMeet) {
  run_parameters params;
  params.coset_size = 1;
  const residue_automaton automaton = make_residue_automaton(params);
  picture_layout layout = make_picture_layout(params, automaton);
  ASSERT_EQ(layout.edges.size(), 1U);
  std::vector<layout_point> centres(1);
  layout_node_centres(layout, 0, 1, centres.data());
  const auto around = [&](double degrees) {
    const double a = degrees * pi / 180;
    return layout_point{centres[0].x + 3.5 * std::cos(a), centres[0].y + 3.5 * std::sin(a)};
  };
  // Three ends (the loop's two and the start arrow's): the least is 15 degrees.
  for (int at = 0; at < 360; at += 7) {
    SCOPED_TRACE("at " + std::to_string(at) + " degrees");
    layout.edges[0].curve.from = around(at);
    layout.edges[0].curve.to = around(at + 180);
    layout.start_to = around(at + 15);
    EXPECT_EQ(judge_reader_rules(layout).ends_together, 1);
    layout.start_to = around(at + 15.01);
    EXPECT_EQ(judge_reader_rules(layout).ends_together, 0);
  }
}

}  // namespace

// The rule checker itself, on small drawn fixtures: a clean picture that
// keeps every rule, the same picture spoiled in each way a rule must
// catch, and near misses the reader's rules must let pass; and the borders
// it takes from a layout with other accepting states.
#include "layout_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "residue_automaton.h"
#include "test_support.h"

namespace {

constexpr double em_mm = 8 * 25.4 / 72.27;  // of the 8 pt label font

// Two nodes joined by one edge whose label sits above its middle, and a
// start arrow into node 0: every rule holds.
drawn_picture clean_fixture() {
  drawn_picture picture;
  picture.nodes = {{{0, 0}, 1}, {{10, 0}, 1}};
  picture.edges = {{0, 1, {{1, 0}, {5, 0}, {9, 0}}}, {-1, 0, {{-3, 3}, {-0.8, 0.6}}}};
  picture.labels = {{{{5, 1}, 0.5, 0.4}, 0}};
  return picture;
}

struct checker_case {
  const char* fault;
  void (*spoil)(drawn_picture*);
  const char* reported;
};

const checker_case checker_cases[] = {
    {"labels overlap",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, -3}, {1, -3}}});
       p->labels.push_back({{{5.6, 1.2}, 0.5, 0.4}, 2});
     },
     "the label of edge 0->1 overlaps the label of edge 1->0"},
    {"label on a node",
     [](drawn_picture* p) {
       p->labels[0].box.centre = {9.6, 1.0};
     },
     "the label of edge 0->1 overlaps node 1"},
    {"line through a node",
     [](drawn_picture* p) {
       p->nodes.push_back({{5, -0.5}, 1});
     },
     "edge 0->1 passes through node 2"},
    {"line across a label",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, 1}, {1, 1}}});
     },
     "edge 1->0 crosses the label of edge 0->1"},
    {"own line across its label",
     [](drawn_picture* p) {
       p->labels[0].box.centre = {5, 0.2};
     },
     "the label of edge 0->1 is crossed by its own line"},
    {"label nearer another line",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, 1.8}, {1, 1.8}}});
     },
     "the label of edge 0->1 lies as near to edge 1->0 as to its own line"},
    {"loop across the start arrow",
     [](drawn_picture* p) {
       p->edges.push_back({0, 0, {{-0.7, 0.7}, {-2, 0}, {-0.9, -0.4}}});
     },
     "loop 0 crosses the start arrow"},
    {"two labels side by side",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, -3}, {1, -3}}});
       p->labels.push_back({{{6.5, 1}, 0.5, 0.4}, 2});
     },
     "the label of edge 0->1 and the label of edge 1->0 read as one: 0.5 mm apart on one line"},
    {"two labels one above the other",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, -3}, {1, -3}}});
       p->labels.push_back({{{5, 2.3}, 0.5, 0.4}, 2});
     },
     "the label of edge 0->1 and the label of edge 1->0 read as one: 0.5 mm apart"},
    {"two ends at one point",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9.1, 0.5}, {5, 4}, {0.99, 0.14}}});
     },
     "edge 0->1 and edge 1->0 end 8 degrees apart at node 0"},
    {"two parallel curves",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, -0.4}, {1, -0.4}}});
     },
     "edge 0->1 and edge 1->0 run as one line for 4.1 mm"},
    {"a flat crossing",
     [](drawn_picture* p) {
       // 20 degrees across edge 0->1 at its middle: 3.5 mm within 0.6 mm.
       p->edges.push_back({1, 0, {{8, -1.092}, {2, 1.092}}});
     },
     "edge 0->1 and edge 1->0 run as one line for 3.5 mm"},
};

// Near misses of rules 6 to 8 that a reader still tells apart.
const checker_case reader_passes[] = {
    {"labels on one line 1.6 em apart",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, -3}, {1, -3}}});
       p->labels.push_back({{{6 + 1.6 * em_mm, 1}, 0.5, 0.4}, 2});
     },
     ""},
    {"labels half a line apart vertically, 0.6 em",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, -3}, {1, -3}}});
       p->labels.push_back({{{5.5, 1.8 + 0.6 * em_mm}, 0.5, 0.4}, 2});
     },
     ""},
    {"ends 20 degrees apart",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9.1, 0.5}, {5, 4}, {0.94, 0.34}}});
     },
     ""},
    {"a crossing at 30 degrees",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{8, -1.732}, {2, 1.732}}});
     },
     ""},
    {"a parallel line 0.7 mm away",
     [](drawn_picture* p) {
       p->edges.push_back({1, 0, {{9, -0.7}, {1, -0.7}}});
     },
     ""},
};

TEST(LayoutRules, CleanFixtureBreaksNone) {
  EXPECT_EQ(broken_layout_rules(clean_fixture(), 0.1), std::vector<std::string>{});
}

TEST(LayoutRules, EachFaultIsReported) {
  for (const checker_case& c : checker_cases) {
    drawn_picture picture = clean_fixture();
    c.spoil(&picture);
    const std::vector<std::string> broken = broken_layout_rules(picture, 0.1);
    EXPECT_NE(std::find(broken.begin(), broken.end(), c.reported), broken.end())
        << c.fault << ": not reported as \"" << c.reported << "\" but as\n"
        << testing::PrintToString(broken);
  }
}

TEST(LayoutRules, NearMissesOfTheReadersRulesPass) {
  for (const checker_case& c : reader_passes) {
    drawn_picture picture = clean_fixture();
    c.spoil(&picture);
    EXPECT_EQ(broken_layout_rules(picture, 0.1, 6, 8), std::vector<std::string>{}) << c.fault;
  }
}

TEST(LayoutRules, ClearanceKeepsLinesAway) {
  // The other line passes 0.3 above the label's box.
  drawn_picture picture = clean_fixture();
  picture.edges.push_back({1, 0, {{9, 1.7}, {1, 1.7}}});
  picture.edges[0].line = {{1, 0}, {5, 0.4}, {9, 0}};  // own line 0.2 below the box
  EXPECT_EQ(broken_layout_rules(picture, 0.2), std::vector<std::string>{});
  const std::vector<std::string> broken = broken_layout_rules(picture, 0.4);
  EXPECT_NE(std::find(broken.begin(), broken.end(), "edge 1->0 crosses the label of edge 0->1"),
            broken.end());
}

// A layout's drawing takes the accepting states' outer circle as their
// border: a label just inside an accepting state's outer circle lies on
// it, and one just outside state 0's node circle is clear of it where
// state 0 does not accept.
TEST(LayoutRules, AcceptingStatesBorderOnTheirOuterCircle) {
  struct border_case {
    std::int32_t state;
    bool on_it;
  };
  run_parameters params = parameters(3, 2);
  params.accepting = {1};
  const residue_automaton automaton = make_residue_automaton(params);
  const picture_layout layout = make_picture_layout(params, automaton);
  ASSERT_TRUE(layout.placed);
  ASSERT_GT(layout.accepting_radius, layout.node_radius);
  const double between = (layout.node_radius + layout.accepting_radius) / 2;
  for (const border_case c : {border_case{1, true}, border_case{0, false}}) {
    SCOPED_TRACE("state " + std::to_string(c.state));
    drawn_picture picture = drawn_from_layout(layout);
    // The first label moved above the state, its lower side `between`
    // off the centre.
    const layout_point centre = picture.nodes[static_cast<std::size_t>(c.state)].centre;
    layout_box& box = picture.labels[0].box;
    box.centre = {centre.x, centre.y + between + box.half_height};
    const std::vector<std::string> broken = broken_layout_rules(picture, 0, 1, 1);
    const std::string on_state = "the label of loop 0 overlaps node " + std::to_string(c.state);
    EXPECT_EQ(std::find(broken.begin(), broken.end(), on_state) != broken.end(), c.on_it)
        << testing::PrintToString(broken);
  }
}

}  // namespace

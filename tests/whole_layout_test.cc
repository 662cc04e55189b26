#include "whole_layout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "label_search.h"
#include "layout_rules.h"
#include "picture_layout.h"
#include "residue_automaton.h"

namespace {

// A picture's automaton and its final layout, whose nodes the tests lay
// out whole again.
struct placed_picture {
  std::string alphabet;
  run_parameters params;
  residue_automaton automaton;
  picture_layout layout;
};

// (Held by pointer: the parameters point into the alphabet.)
std::unique_ptr<placed_picture> placed(std::int32_t n, std::int32_t base) {
  auto picture = std::make_unique<placed_picture>();
  for (std::int32_t d = 0; d < base; ++d) picture->alphabet.push_back(static_cast<char>('!' + d));
  picture->params.coset_size = n;
  picture->params.base = base;
  if (base > 16) picture->params.alphabet = picture->alphabet;
  picture->automaton = make_residue_automaton(picture->params);
  picture->layout = make_picture_layout(picture->params, picture->automaton);
  return picture;
}

bool same_point(layout_point p, layout_point q) { return p.x == q.x && p.y == q.y; }

// Whether two layouts drew the same curves and put every label at the same
// place.
void expect_same_layout(const picture_layout& a, const picture_layout& b) {
  ASSERT_EQ(a.edges.size(), b.edges.size());
  for (std::size_t i = 0; i < a.edges.size(); ++i) {
    const layout_curve& p = a.edges[i].curve;
    const layout_curve& q = b.edges[i].curve;
    EXPECT_TRUE(same_point(p.from, q.from) && same_point(p.control1, q.control1) &&
                same_point(p.control2, q.control2) && same_point(p.to, q.to))
        << "curve " << i;
    EXPECT_TRUE(same_point(a.edges[i].label_box.centre, b.edges[i].label_box.centre))
        << "label " << i;
  }
  EXPECT_EQ(a.labels_astray, b.labels_astray);
  EXPECT_TRUE(same_point(a.lower_left, b.lower_left));
  EXPECT_TRUE(same_point(a.upper_right, b.upper_right));
}

// Pictures whose repairs go round in circles (3 states of many edges) or
// run long, in the styles the layout tries.
struct circling_case {
  std::int32_t n;
  std::int32_t base;
  whole_options how;
};

std::vector<circling_case> circling_cases() {
  whole_options usual;
  usual.spread_ends = false;
  whole_options slim = usual;
  slim.margins = slim_margins;
  slim.repair_always = true;
  whole_options wide = slim;
  wide.pair_turn = 25;
  wide.one_way_turn = 25;
  return {{3, 37, usual}, {3, 21, slim}, {4, 36, usual}, {12, 5, slim},
          {12, 5, wide},  {20, 3, wide}, {28, 2, wide}};
}

TEST(WholeLayout, PassingOverRepeatedRoundsChangesNothing) {
  int passed_over = 0;
  for (const circling_case& c : circling_cases()) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", b = " + std::to_string(c.base));
    const auto picture = placed(c.n, c.base);
    picture_layout passing = picture->layout;
    picture_layout searching = passing;
    whole_options search_all = c.how;
    search_all.pass_over = false;
    const whole_work passed = lay_out_whole(picture->automaton, c.how, &passing);
    const whole_work searched = lay_out_whole(picture->automaton, search_all, &searching);
    expect_same_layout(passing, searching);
    EXPECT_EQ(passed.work, searched.work);
    EXPECT_EQ(searched.rounds_passed_over, 0);
    passed_over += passed.rounds_passed_over;
  }
  // The cases do go round in circles.
  EXPECT_GT(passed_over, 0);
}

// The memos of the places' checks give every search the course it takes
// without them, to the work counted, in the styles and margins the layout
// tries: also where the repairs bend and take back lines round after round.
TEST(WholeLayout, RecallingChecksOfPlacesChangesNothing) {
  long recalled = 0;
  std::vector<circling_case> cases = circling_cases();
  // And the first style, its ends spread apart, as most pictures take it.
  for (const std::int32_t n : {9, 14}) cases.push_back({n, 2, whole_options{}});
  cases.push_back({8, 4, whole_options{}});
  for (const circling_case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", b = " + std::to_string(c.base));
    const auto picture = placed(c.n, c.base);
    picture_layout recalling = picture->layout;
    picture_layout checking = recalling;
    whole_options check_all = c.how;
    check_all.keep_memos = false;
    const whole_work with = lay_out_whole(picture->automaton, c.how, &recalling);
    const whole_work without = lay_out_whole(picture->automaton, check_all, &checking);
    expect_same_layout(recalling, checking);
    EXPECT_EQ(with.work, without.work);
    EXPECT_EQ(with.rounds_passed_over, without.rounds_passed_over);
    EXPECT_EQ(without.places_recalled, 0);
    recalled += with.places_recalled;
  }
  EXPECT_GT(recalled, 0);
}

// A try asked again is given again only where its budget gives the same
// course, and where its style differs only by a turn no line takes (a picture
// of loops has neither reverse pairs nor one-way edges; in 3 2 every edge has
// its reverse): each second try, asked after the first, must give what it
// gives laid out anew.
TEST(WholeLayout, ATryAskedAgainIsTheSameOrLaidOutAnew) {
  const struct {
    std::int32_t n;
    std::int32_t base;
    long first_budget;
    long second_budget;
    double first_turns;   // of reverse pairs and one-way edges
    double second_turns;  // of one-way edges, reverse pairs as first_turns
    bool given_again;
  } cases[] = {
      {20, 3, repair_work, repair_work / 2, 15, 15, false},  // cut short by the budget, either way
      {20, 3, repair_work / 2, repair_work, 15, 15, false},
      {20, 3, 0, repair_work, 15, 15, false},              // no repairs, then some
      {6, 2, repair_work, repair_work / 3, 15, 15, true},  // done well within either
      {6, 2, repair_work, 0, 15, 15, false},
      {12, 1, repair_work, repair_work, 25, 15, true},  // loops alone take no turn
      {3, 2, repair_work, repair_work, 25, 15, true},   // no one-way edge
      {20, 3, repair_work, repair_work, 25, 15, false},
      {12, 1, repair_work, repair_work, 15, 25, false},  // the usual style is not redrawn
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", b = " + std::to_string(c.base) + ", budgets " +
                 std::to_string(c.first_budget) + " then " + std::to_string(c.second_budget) +
                 ", turns " + std::to_string(c.first_turns) + " then " +
                 std::to_string(c.second_turns));
    const auto picture = placed(c.n, c.base);
    whole_options first;
    first.margins = slim_margins;
    first.spread_ends = false;
    first.repair_budget = c.first_budget;
    first.pair_turn = c.first_turns;
    first.one_way_turn = c.first_turns;
    whole_options second = first;
    second.repair_budget = c.second_budget;
    second.one_way_turn = c.second_turns;
    if (c.first_turns == 15) second.pair_turn = c.second_turns;
    last_whole_layout last;
    picture_layout again = picture->layout;
    lay_out_whole_unless_known(picture->automaton, first, &last, &again);
    const whole_work given = lay_out_whole_unless_known(picture->automaton, second, &last, &again);
    // What is given again leaves the last try as it was.
    EXPECT_EQ(last.options == first, c.given_again);
    picture_layout anew = picture->layout;
    const whole_work laid_out = lay_out_whole(picture->automaton, second, &anew);
    expect_same_layout(again, anew);
    EXPECT_EQ(given.work, laid_out.work);
  }
}

// Parting that bends no line must leave the try exactly as it is drawn
// without parting (the layout then skips the second), and parting that bends
// some must say so.
TEST(WholeLayout, PartingThatBendsNoLineIsTheTryAsDrawn) {
  const struct {
    std::int32_t n;
    std::int32_t base;
    bool parts;
  } cases[] = {{16, 4, false}, {15, 4, false}, {31, 2, true}, {28, 2, true}, {18, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", b = " + std::to_string(c.base));
    const auto picture = placed(c.n, c.base);
    whole_options drawn;
    drawn.repair_budget = repair_work / 10;
    drawn.cell_cost = 1;
    whole_options parted = drawn;
    parted.part_lines = true;
    picture_layout as_drawn = picture->layout;
    picture_layout as_parted = as_drawn;
    const whole_work drawn_work = lay_out_whole(picture->automaton, drawn, &as_drawn);
    const whole_work parted_work = lay_out_whole(picture->automaton, parted, &as_parted);
    EXPECT_FALSE(drawn_work.lines_parted);
    EXPECT_EQ(parted_work.lines_parted, c.parts);
    if (c.parts) continue;
    expect_same_layout(as_parted, as_drawn);
    EXPECT_EQ(parted_work.work, drawn_work.work);
  }
}

// Ends left meeting by a search (here one that never spread them) are
// spread once its labels are placed: fewer pairs meet, as the tests' own
// geometry judges it, and every other rule holds as well as before.
TEST(WholeLayout, EndsSpreadAfterTheSearchMeetLessAndKeepTheRules) {
  const struct {
    std::int32_t n;
    std::int32_t base;
  } cases[] = {{10, 4}, {12, 4}, {25, 2}, {11, 4}, {16, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", b = " + std::to_string(c.base));
    const auto picture = placed(c.n, c.base);
    whole_options gathered;
    gathered.spread_ends = false;
    picture_layout before = picture->layout;
    lay_out_whole(picture->automaton, gathered, &before);
    ASSERT_TRUE(before.labels_clear);
    picture_layout after = before;
    spread_ends_after(gathered, 96, &after);
    // With no lines to judge, nothing moves.
    picture_layout unmoved = before;
    spread_ends_after(gathered, 0, &unmoved);
    expect_same_layout(unmoved, before);
    const layout_rule_tally was = tally_layout_rules(drawn_from_layout(before));
    const layout_rule_tally is = tally_layout_rules(drawn_from_layout(after));
    ASSERT_GT(was.ends_together, 0U);
    EXPECT_LT(is.ends_together, was.ends_together);
    EXPECT_TRUE(after.labels_clear);
    EXPECT_EQ(is.labels_in_trouble, was.labels_in_trouble);
    EXPECT_EQ(is.line_breaks, 0U);
    EXPECT_LE(is.labels_as_one, was.labels_as_one);
    EXPECT_LE(is.double_lines, was.double_lines);
    // Only ends moved: every edge joins the same states, each end on its
    // state's border.
    for (std::size_t i = 0; i < after.edges.size(); ++i) {
      EXPECT_EQ(after.edges[i].source, before.edges[i].source);
      EXPECT_EQ(after.edges[i].target, before.edges[i].target);
    }
  }
}

}  // namespace

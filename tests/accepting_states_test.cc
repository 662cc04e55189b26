/*
 * Checks the set of accepting states from the text of --accept to the finished picture. The list
 * reader and the cursor are called directly, so their results are compared field by field.
 * Messages and pictures come from whole runs of the tool inside the test process, and the
 * accepting states are read back out of the printed text. A last group builds the drawing without
 * printing it and measures how far each curve's ends lie from the circle centres.
 */
#include "accepting_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "picture_drawing.h"
#include "picture_layout.h"
#include "test_support.h"

namespace {

using state_set = std::set<int>;

// A good list comes back sorted, whatever the order typed, with an empty entry. A faulty one has
// no residues at all, even where earlier entries were good, and quotes the offending entry as
// typed. Repeats are found by value and not by spelling: in "5,05" both are 5, and the quoted
// entry is "05".
TEST(AcceptingStates, ReadsAList) {
  struct {
    std::string text;
    residue_list_fault fault;
    std::string entry;
    std::vector<std::int32_t> residues;
  } const cases[] = {
      {"0", residue_list_fault::none, "", {0}},
      {"4,0,2", residue_list_fault::none, "", {0, 2, 4}},
      {"007", residue_list_fault::none, "", {7}},
      {"2147483647", residue_list_fault::none, "", {2147483647}},
      {"", residue_list_fault::empty, "", {}},
      {"1,", residue_list_fault::not_a_number, "", {}},
      {",1", residue_list_fault::not_a_number, "", {}},
      {"1,x,1", residue_list_fault::not_a_number, "x", {}},
      {"+1", residue_list_fault::not_a_number, "+1", {}},
      {"-1", residue_list_fault::not_a_number, "-1", {}},
      {" 1", residue_list_fault::not_a_number, " 1", {}},
      {"2147483648", residue_list_fault::out_of_range, "2147483648", {}},
      {"99999999999999999999", residue_list_fault::out_of_range, "99999999999999999999", {}},
      // The second occurrence, the first repeated in the order typed.
      {"3,1,2,1,3", residue_list_fault::repeated, "1", {}},
      {"5,05", residue_list_fault::repeated, "05", {}},
      // A repeat before another fault is the first fault typed.
      {"1,1,x", residue_list_fault::repeated, "1", {}},
      {"2,0,2,", residue_list_fault::repeated, "2", {}},
      {"4,4,2147483648", residue_list_fault::repeated, "4", {}},
      {"4,2147483648,4", residue_list_fault::out_of_range, "2147483648", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const residue_list list = read_residue_list(c.text);
    EXPECT_EQ(list.fault, c.fault);
    EXPECT_EQ(list.entry, c.entry);
    EXPECT_EQ(list.residues, c.residues);
  }
  // The limit itself counts as not below, since the states of N = 5 end at 4: of 0,4,5,9 the
  // answer is 5. An empty answer means that each entry fits. With a limit of 0 even residue 0 is
  // too large.
  EXPECT_EQ(first_residue_not_below("0,4,5,9", 5), "5");
  EXPECT_EQ(first_residue_not_below("0,4", 5), "");
  EXPECT_EQ(first_residue_not_below("0", 0), "0");
}

// The cursor keeps its place in the sorted set between calls, so k is asked in ascending order
// from 0. The walk goes on to 11, past the last member 9, to show that a used-up set answers no.
TEST(AcceptingStates, CursorWalksTheSet) {
  const std::vector<std::int32_t> set = {1, 4, 5, 9};
  std::size_t cursor = 0;
  std::string seen;
  for (std::int32_t k = 0; k < 12; ++k) seen += accepts_next(set, &cursor, k) ? 'a' : '.';
  EXPECT_EQ(seen, ".a..aa...a..");
}

// A failure of `args` after the name "tool": the one message `expected`.
void FailureTest(const std::vector<std::string>& args, const std::string& expected) {
  // The program name has to be argument 0, because the message starts with it.
  std::vector<std::string> whole = {"tool"};
  whole.insert(whole.end(), args.begin(), args.end());
  expect_failure(whole, "tool ERROR: " + expected + "\n");
}
TEST(AcceptingStates, Failures) {
  const std::string hint =
      " in --accept is not a residue; give numbers 0 to N-1 separated by commas";
  // An empty value after the equals sign counts as missing; the 5 that follows is not taken in its
  // place.
  FailureTest({"--accept=", "5"},
              "--accept needs residues separated by commas, such as --accept=0,2");
  FailureTest({"5", "--accept"},
              "--accept needs residues separated by commas, such as --accept=0,2");
  // Nothing stands between the two commas, so the quoted entry is a pair of quotes with nothing
  // inside.
  FailureTest({"--accept=1,,2", "5"}, "\"\"" + hint);
  FailureTest({"--accept=two", "5"}, "\"two\"" + hint);
  FailureTest({"--accept=-1", "5"}, "\"-1\"" + hint);
  FailureTest({"--accept=1,2,1", "5"}, "residue 1 is listed twice in --accept");
  FailureTest({"--accept=0,5", "5"}, "5 in --accept is not a residue of 5: the states are 0 to 4");
  // The bound is N, here 3, and not the base: 4 would be a digit in base 10 but is no state.
  FailureTest({"--accept=4", "3", "10"},
              "4 in --accept is not a residue of 3: the states are 0 to 2");
  // 3000000000 does not fit a signed 32-bit number, yet it gets the same message as any residue
  // that is too large for N, with its digits as typed.
  FailureTest({"--accept=3000000000", "5"},
              "3000000000 in --accept is not a residue of 5: the states are 0 to 4");
  // N = 0 has no states, so there is no range to name and the message has its own ending.
  FailureTest({"--accept=0", "0"}, "0 in --accept is not a residue of 0: there are no states");
  // The list's own faults come first, as every option's; the first of
  // several occurrences wins.
  FailureTest({"--accept=x", "-1"}, "\"x\"" + hint);
  // The later, valid occurrence does not make up for the earlier bad one.
  FailureTest({"--accept=1,1", "--accept=2", "5"}, "residue 1 is listed twice in --accept");
  FailureTest({"--accept=1,1,x", "5"}, "residue 1 is listed twice in --accept");
  FailureTest({"--accept=1,1,3000000000", "5"}, "residue 1 is listed twice in --accept");
}

// A failed run is reported with its error text and its output is still returned: the ASSERT macros
// cannot be used in a function that returns a value.
std::string output_of(const std::vector<std::string>& args) {
  std::vector<std::string> whole = {"moddfa"};
  whole.insert(whole.end(), args.begin(), args.end());
  const run_outcome outcome = run_in_process(whole);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return outcome.out;
}

// Accepting only state 0 is the default, so giving it explicitly must not change a single byte in
// these formats.
TEST(AcceptingStates, ZeroAloneIsTheAutomatonsOwn) {
  for (const std::string format : {"gastex", "tikz", "dot", "svg"}) {
    // The first element spells out its type because the type of the braced list is deduced from
    // it; the others can then be plain braces.
    for (const std::vector<std::string>& picture :
         {std::vector<std::string>{"1"}, {"5"}, {"12", "10"}, {"300", "3"}}) {
      std::vector<std::string> with = {"--format=" + format, "--accept=0"};
      with.insert(with.end(), picture.begin(), picture.end());
      std::vector<std::string> without = {"--format=" + format};
      without.insert(without.end(), picture.begin(), picture.end());
      EXPECT_EQ(output_of(with), output_of(without)) << format << " " << picture[0];
    }
  }
}

// In Nmarks, i is the start mark and r the accepting mark. With 2,1 state 0 keeps only i, and the
// nodes still come in state order. With 0,2 state 0 has both, and state 1 has no option at all.
TEST(AcceptingStates, GasTeXMarks) {
  EXPECT_EQ(
      output_of({"--accept=2,1", "3"}),
      lines({"\\begin{picture}(140,140)(0,0)", "\t\\node[Nmarks=i](q0)(70,130){0}",
             "\t\\node[Nmarks=r](q1)(18,40){1}", "\t\\node[Nmarks=r](q2)(121,40){2}", "",
             "\t\\drawloop(q0){0}", "\t\\drawedge[curvedepth=4.0](q0,q1){1}",
             "\t\\drawedge[curvedepth=4.0](q1,q0){1}", "\t\\drawedge[curvedepth=4.0](q1,q2){0}",
             "\t\\drawedge[curvedepth=4.0](q2,q1){0}", "\t\\drawloop(q2){1}", "\\end{picture}",
             ""}));
  const std::string both = output_of({"--accept=0,2", "3"});
  EXPECT_NE(both.find("\t\\node[Nmarks=ir](q0)(70,130){0}\n\t\\node(q1)(18,40){1}\n"
                      "\t\\node[Nmarks=r](q2)(121,40){2}\n"),
            std::string::npos);
}

// The states each format marks as accepting, read from its text: TikZ's
// `accepting` nodes, DOT's double circles, SVG's `accepting` groups with
// their second circle, GasTeX's r marks (state 0's start mark apart).
state_set read_accepting(const std::string& format, const std::string& text) {
  // The patterns are static so that they are compiled once, not on each of the many calls.
  static const std::regex tikz("\\\\node\\[state,accepting\\] \\(q([0-9]+)\\)");
  static const std::regex dot("  q([0-9]+) \\[shape=doublecircle, width=[0-9.]+, height=.*");
  static const std::regex svg(
      "<g id=\"q([0-9]+)\" class=\"state accepting\"><circle [^>]*/><circle .*");
  // The optional i lets state 0 match as "ir", while "i" alone, a start state that does not
  // accept, does not match.
  static const std::regex gastex("\t\\\\node\\[Nmarks=i?r\\]\\(q([0-9]+)\\).*");
  const std::regex& line_of = format == "tikz"  ? tikz
                              : format == "dot" ? dot
                              : format == "svg" ? svg
                                                : gastex;
  state_set states;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    // The last line may lack a line end; then to is the text's size, and from = to + 1 ends the
    // loop.
    if (to == std::string::npos) to = text.size();
    const std::string line = text.substr(from, to - from);
    std::smatch match;
    // The match must begin at the start of the line, but text may follow it, which regex_match
    // would refuse for TikZ's pattern.
    if (std::regex_search(line, match, line_of) && match.position(0) == 0) {
      states.insert(std::stoi(match[1]));
    }
    from = to + 1;
  }
  return states;
}

// Comparing whole sets catches a state marked wrongly as well as one left unmarked. The lists are
// partly unsorted, and 29999 is the last state of its picture.
TEST(AcceptingStates, EveryFormatShowsTheSet) {
  struct {
    std::vector<std::string> picture;
    std::string accept;
    state_set expected;
  } const cases[] = {
      {{"3"}, "1,2", {1, 2}},
      {{"5"}, "4,0,2", {0, 2, 4}},
      {{"7", "10"}, "6", {6}},
      {{"6", "3", "abc"}, "0,1,2,3,4,5", {0, 1, 2, 3, 4, 5}},
      {{"1"}, "0", {0}},
      // Laid out row by row, and (DOT, TikZ) routed.
      {{"300", "3"}, "7,299,150", {7, 150, 299}},
      {{"30000", "2"}, "29999,1", {1, 29999}},
  };
  for (const auto& c : cases) {
    for (const std::string format : {"gastex", "tikz", "dot", "svg"}) {
      SCOPED_TRACE(format + " " + c.picture[0] + " --accept=" + c.accept);
      std::vector<std::string> args = {"--format=" + format, "--accept=" + c.accept};
      args.insert(args.end(), c.picture.begin(), c.picture.end());
      EXPECT_EQ(read_accepting(format, output_of(args)), c.expected);
    }
  }
}

double distance(layout_point a, layout_point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Every curve ends on its target's border, the accepting circle where it
// accepts; the start arrow ends on state 0's; accepting neighbours keep
// their 1.5 mm.
void RadiiTest(std::int32_t n, std::int32_t base, const std::vector<std::int32_t>& accepting) {
  SCOPED_TRACE(std::to_string(n) + " " + std::to_string(base));
  run_parameters params = parameters(n, base);
  // The set goes straight into the parameters without the list reader, so callers pass it in
  // ascending order.
  params.accepting = accepting;
  const picture_drawing drawing = make_picture_drawing(
      params, choose_drawing_mode(params, format_routing::none), format_routing::none);
  const drawing_frame& frame = drawing.frame;
  const state_set set(accepting.begin(), accepting.end());
  // The radius at which a curve must stop depends on the state at that end, so an edge between an
  // accepting and a plain state has two different radii.
  const auto border = [&](std::int32_t k) {
    return set.count(k) > 0 ? frame.accepting_radius : frame.node_radius;
  };
  // Sized for all n states beforehand, because the centres are written through the raw pointer.
  std::vector<layout_point> centres(static_cast<std::size_t>(n));
  layout_node_centres(drawing.layout, 0, n, centres.data());
  EXPECT_NEAR(distance(centres[0], frame.start_to), border(0), 1e-9);
  auto buffer = std::make_unique<drawing_row_buffer>();
  for_each_row(drawing, buffer.get(), [&](const drawing_row& row) {
    for (std::int32_t i = 0; i < row.count; ++i) {
      const drawing_edge& edge = row.edges[i];
      EXPECT_NEAR(distance(centres[edge.target], edge.curve.to), border(edge.target), 1e-9)
          << edge.source << " -> " << edge.target;
      EXPECT_NEAR(distance(centres[edge.source], edge.curve.from), border(edge.source), 1e-9)
          << edge.source << " -> " << edge.target;
    }
    return true;
  });
  // A single state is its own neighbour at distance 0, so n = 1 is left out. The remainder makes
  // the last state and state 0 neighbours: for n = 5, k = 4 gives 0.
  for (std::int32_t k = 0; k < n && n > 1; ++k) {
    const std::int32_t next = (k + 1) % n;
    EXPECT_GE(distance(centres[k], centres[next]), border(k) + border(next) + 1.5 - 1e-9) << k;
  }
}

// The sets mix accepting and plain neighbours, as in 0,3,4,5 of 12, and also make every state
// accepting, where the larger circles leave the least room.
TEST(AcceptingStates, CurvesEndOnTheirCircles) {
  RadiiTest(3, 2, {1, 2});
  RadiiTest(5, 2, {1});
  RadiiTest(12, 10, {0, 3, 4, 5});
  const auto all = [](std::int32_t n) {
    std::vector<std::int32_t> states(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) states[static_cast<std::size_t>(k)] = k;
    return states;
  };
  RadiiTest(36, 2, all(36));
  RadiiTest(400, 2, all(400));
  RadiiTest(400, 2, {3, 399});
}

}  // namespace

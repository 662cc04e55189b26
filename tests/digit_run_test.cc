#include "digit_run.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

// The run worked out apart from the tool: each prefix's value in 128 bits
// (the table's digits are short enough), its residue taken at the end.
__extension__ using wide_number = unsigned __int128;

struct expected_run {
  std::vector<int> states;
  std::vector<std::string> values;
};

std::string decimal(wide_number value) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value > 0);
  return text;
}

expected_run run_of(int n, int base, const std::string& alphabet, const std::string& digits) {
  expected_run run;
  wide_number value = 0;
  run.states.push_back(0);
  run.values.emplace_back("0");
  for (const char c : digits) {
    value = value * static_cast<unsigned>(base) + alphabet.find(c);
    run.states.push_back(static_cast<int>(value % static_cast<unsigned>(n)));
    run.values.push_back(decimal(value));
  }
  return run;
}

struct run_case {
  int n;
  int base;
  std::string alphabet;
  std::string digits;
};

const std::vector<run_case>& run_cases() {
  static const std::vector<run_case> cases = {
      {5, 2, "01", "1011"},
      {3, 2, "01", "0"},
      {1, 2, "01", "110"},
      {7, 10, "0123456789", "20261219"},
      {12, 16, "0123456789ABCDEF", "FF0A"},
      {6, 3, "abc", "cabbacab"},
      {4, 1, "z", "zzz"},
      // Symbols that are special somewhere: TeX, XML, the comma.
      {5, 4, "%<,\\", "\\,<%%"},
      // A number beyond 64 bits, still told.
      {1009, 10, "0123456789", "123456789012345678901234567"},
  };
  return cases;
}

TEST(DigitRun, StatesAndValues) {
  for (const run_case& c : run_cases()) {
    SCOPED_TRACE(c.digits + " mod " + std::to_string(c.n));
    run_parameters params = parameters(c.n, c.base, c.alphabet);
    params.read_digits = c.digits;
    ASSERT_EQ(first_foreign_symbol(c.digits, c.alphabet, c.base), "");
    const digit_run run = make_digit_run(params);
    const expected_run expected = run_of(c.n, c.base, c.alphabet, c.digits);
    EXPECT_EQ(std::vector<int>(run.states.begin(), run.states.end()), expected.states);
    EXPECT_EQ(run.values, expected.values);
    ASSERT_EQ(run.digits.size(), c.digits.size());
    for (std::size_t i = 0; i < c.digits.size(); ++i) {
      EXPECT_EQ(run.digits[i], c.alphabet.find(c.digits[i]));
    }
  }
}

TEST(DigitRun, LongNumbersAreToldByTheirResidue) {
  run_parameters params = parameters(7, 10);
  const std::string digits(40, '9');
  params.read_digits = digits;
  const digit_run run = make_digit_run(params);
  EXPECT_EQ(run.values[30], std::string(30, '9'));
  EXPECT_EQ(run.values[31], "");
  EXPECT_EQ(run.values[40], "");
  // 10^6 = 1 mod 7, so 10^40 - 1 (forty nines) = 10^4 - 1 = 3 mod 7.
  EXPECT_EQ(run.states[40], 3);
  EXPECT_EQ(run_sentences(run, params, 40),
            (std::vector<std::string>{"Read 40 of 40 digits.",
                                      "its residue mod 7 is 3: the automaton is in state 3.",
                                      "Rejected: it ends in state 3, so the number is not "
                                      "divisible by 7."}));
}

TEST(DigitRun, Sentences) {
  run_parameters params = parameters(5, 2);
  params.read_digits = "1010";
  const digit_run run = make_digit_run(params);
  using lines = std::vector<std::string>;
  EXPECT_EQ(run_sentences(run, params, 0),
            lines{"Nothing read yet: the automaton starts in state 0."});
  EXPECT_EQ(run_sentences(run, params, 3),
            (lines{"Read 3 of 4 digits. The number so far is 5,",
                   "and 5 mod 5 = 0: the automaton is in state 0."}));
  EXPECT_EQ(run_sentences(run, params, 4).back(),
            "Accepted: it ends in state 0, so 10 is divisible by 5.");
  params.accepting = {1, 2};
  EXPECT_EQ(run_sentences(run, params, 4).back(),
            "Rejected: it ends in state 0, which does not accept.");
  params.read_digits = "1";
  EXPECT_EQ(run_sentences(make_digit_run(params), params, 1),
            (lines{"Read 1 of 1 digit. The number so far is 1,",
                   "and 1 mod 5 = 1: the automaton is in state 1.",
                   "Accepted: it ends in state 1, an accepting state."}));
}

TEST(DigitRun, ForeignSymbols) {
  EXPECT_EQ(first_foreign_symbol("0110", "01", 2), "");
  EXPECT_EQ(first_foreign_symbol("0120", "012", 2), "2");  // past the base's symbols
  EXPECT_EQ(first_foreign_symbol("ab\x01", "ab", 2), "\x01");
}

// A failure of `args` after the name "tool": the one message `expected`.
void FailureTest(const std::vector<std::string>& args, const std::string& expected) {
  std::vector<std::string> whole = {"tool"};
  whole.insert(whole.end(), args.begin(), args.end());
  expect_failure(whole, "tool ERROR: " + expected + "\n");
}
TEST(DigitRun, Failures) {
  FailureTest({"-f", "tikz", "--read=", "5"},
              "--read needs the digits to read, such as --read=1011");
  FailureTest({"-f", "tikz", "5", "--read"},
              "--read needs the digits to read, such as --read=1011");
  FailureTest({"--read=1011", "5"},
              "--read is for the formats tikz, dot and svg; the others cannot show the run");
  FailureTest({"-f", "svg", "--read=1021", "5"},
              "\"2\" in --read is not a digit of base 2: the digits are the alphabet's first 2 "
              "symbols");
  FailureTest({"-f", "dot", "--read=ab\tc", "5", "3", "abc"},
              "\"^I\" in --read is not a digit of base 3: the digits are the alphabet's first 3 "
              "symbols");
  FailureTest({"-f", "dot", "--read=\xe9", "5", "1", "a"},
              "\"^^e9\" in --read is not a digit of base 1: the digits are the alphabet's first 1 "
              "symbol");
  FailureTest({"-f", "tikz", "--read=0", "0"}, "--read needs states to run through, and N is 0");
}

// The slides each state is filled on and each loop or edge is taken on,
// read from a TikZ picture's text, and the state it marks at the end.
struct tikz_marks {
  std::map<int, std::set<int>> states;
  std::map<std::pair<int, int>, std::set<int>> edges;
  std::set<int> ends;
};

std::set<int> slide_set(const std::string& list) {
  std::set<int> slides;
  std::size_t from = 0;
  while (from < list.size()) {
    std::size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    slides.insert(std::stoi(list.substr(from, comma - from)));
    from = comma + 1;
  }
  return slides;
}

tikz_marks read_tikz_marks(const std::string& text) {
  static const std::regex node(
      R"re(\\node\[state(?:,accepting)?(?:,run now=\{([0-9,]+)\})?(,run end)?\] \(q([0-9]+)\).*)re");
  static const std::regex curve(
      R"re(\\draw\[->(?:,run took=\{([0-9,]+)\})?\] \(.*% q([0-9]+) -> q([0-9]+))re");
  static const std::regex routed(
      R"re(\\draw\[->(?:,run took=\{([0-9,]+)\})?\] \(q([0-9]+)\) to.*\{.*\} \((q([0-9]+))?\);)re");
  tikz_marks marks;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    const std::string line = text.substr(from, to - from);
    from = to + 1;
    // Only marked lines say anything (and the regular expressions are slow
    // on the largest pictures' many lines).
    if (line.find("run ") == std::string::npos) continue;
    std::smatch match;
    if (std::regex_match(line, match, node)) {
      const int state = std::stoi(match[3]);
      if (match[1].matched) marks.states[state] = slide_set(match[1]);
      if (match[2].matched) marks.ends.insert(state);
    } else if (std::regex_match(line, match, curve) && match[1].matched) {
      marks.edges[{std::stoi(match[2]), std::stoi(match[3])}] = slide_set(match[1]);
    } else if (std::regex_match(line, match, routed) && match[1].matched) {
      const int source = std::stoi(match[2]);
      marks.edges[{source, match[4].matched ? std::stoi(match[4]) : source}] = slide_set(match[1]);
    }
  }
  return marks;
}

// Slide k + 1 fills the state after k digits and marks the transition of
// the k-th digit; the run ends in the last state, and nothing else is
// marked. The picture's edges are those of the automaton, so a mark on an
// edge that is not drawn is not read back at all.
void MarksTest(const run_case& c, const std::vector<std::string>& options) {
  SCOPED_TRACE(c.digits + " mod " + std::to_string(c.n));
  std::vector<std::string> args = {"moddfa", "--format=tikz", "--read=" + c.digits};
  args.insert(args.end(), options.begin(), options.end());
  for (const std::string& operand : {std::to_string(c.n), std::to_string(c.base), c.alphabet}) {
    args.push_back(operand);
  }
  const run_outcome outcome = run_in_process(args);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const tikz_marks marks = read_tikz_marks(outcome.out);
  const expected_run expected = run_of(c.n, c.base, c.alphabet, c.digits);
  tikz_marks wanted;
  for (std::size_t k = 0; k < expected.states.size(); ++k) {
    const int slide = static_cast<int>(k) + 1;
    wanted.states[expected.states[k]].insert(slide);
    if (k > 0) wanted.edges[{expected.states[k - 1], expected.states[k]}].insert(slide);
  }
  wanted.ends = {expected.states.back()};
  EXPECT_EQ(marks.states, wanted.states);
  EXPECT_EQ(marks.edges, wanted.edges);
  EXPECT_EQ(marks.ends, wanted.ends);
  // The text under the picture: one \only per slide.
  const std::size_t slides = c.digits.size() + 1;
  EXPECT_NE(outcome.out.find("\\only<" + std::to_string(slides) + ">{"), std::string::npos);
  EXPECT_EQ(outcome.out.find("\\only<" + std::to_string(slides + 1) + ">{"), std::string::npos);
}

TEST(DigitRun, TikzMarksEverySlide) {
  for (const run_case& c : run_cases()) MarksTest(c, {});
  // Row by row, and routed (where TikZ draws the curves).
  MarksTest({300, 3, "012", "2101201"}, {});
  MarksTest({30000, 2, "01", "1100101011"}, {});
}

// The classes a DOT graph or an SVG image gives its states and edges:
// "current" states and "taken" loops and edges.
struct classed {
  std::set<int> current;
  std::set<std::pair<int, int>> taken;
};

classed read_classes(const std::string& text, bool svg) {
  static const std::regex dot_node(R"re(  q([0-9]+) \[.*class="current".*)re");
  static const std::regex dot_edge(R"re(  q([0-9]+) -> q([0-9]+) \[.*class="taken".*)re");
  static const std::regex svg_node(
      R"re(<g id="q([0-9]+)" class="state[a-z ]* current"><circle [^>]*fill="#fdb863".*)re");
  static const std::regex svg_edge(
      R"re(<g id="q([0-9]+)-q([0-9]+)" class="(?:edge|loop) taken"><path [^>]*)re"
      R"re(stroke="#b01c1c" stroke-width="55"/>.*)re");
  classed found;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    const std::string line = text.substr(from, to - from);
    from = to + 1;
    if (line.find("current") == std::string::npos && line.find("taken") == std::string::npos) {
      continue;
    }
    std::smatch match;
    if (std::regex_match(line, match, svg ? svg_node : dot_node)) {
      found.current.insert(std::stoi(match[1]));
    } else if (std::regex_match(line, match, svg ? svg_edge : dot_edge)) {
      found.taken.insert({std::stoi(match[1]), std::stoi(match[2])});
    }
  }
  return found;
}

TEST(DigitRun, DotAndSvgClasses) {
  for (const run_case& c : run_cases()) {
    const expected_run expected = run_of(c.n, c.base, c.alphabet, c.digits);
    classed wanted;
    wanted.current = {expected.states.back()};
    for (std::size_t k = 1; k < expected.states.size(); ++k) {
      wanted.taken.insert({expected.states[k - 1], expected.states[k]});
    }
    for (const std::string format : {"dot", "svg"}) {
      SCOPED_TRACE(format + " " + c.digits + " mod " + std::to_string(c.n));
      const run_outcome outcome =
          run_in_process({"moddfa", "--format=" + format, "--read=" + c.digits, std::to_string(c.n),
                          std::to_string(c.base), c.alphabet});
      ASSERT_EQ(outcome.status, 0) << outcome.err;
      const classed found = read_classes(outcome.out, format == "svg");
      EXPECT_EQ(found.current, wanted.current);
      EXPECT_EQ(found.taken, wanted.taken);
    }
  }
}

// Without --read nothing is marked, and the picture is as it was: the run
// adds marks and (TikZ) its text, and changes no curve.
TEST(DigitRun, TheRunChangesNoCurve) {
  for (const std::string format : {"tikz", "dot", "svg"}) {
    const run_outcome plain = run_in_process({"moddfa", "--format=" + format, "7", "3"});
    const run_outcome read =
        run_in_process({"moddfa", "--format=" + format, "--read=21", "7", "3"});
    EXPECT_EQ(plain.out.find("taken"), std::string::npos);
    EXPECT_EQ(plain.out.find("run "), std::string::npos);
    // Every path's geometry stays: the coordinates of each curve line.
    static const std::regex coordinates(
        R"re(\.\. controls \([^)]*\) and \([^)]*\)|d="M[^"]*"|pos="e,[^"]*")re");
    const auto curves = [](const std::string& text) {
      std::vector<std::string> found;
      for (std::sregex_iterator it(text.begin(), text.end(), coordinates), end; it != end; ++it) {
        found.push_back(it->str());
      }
      return found;
    };
    EXPECT_FALSE(curves(plain.out).empty()) << format;
    EXPECT_EQ(curves(plain.out), curves(read.out)) << format;
  }
}

}  // namespace

namespace {

// The residues of the state a TikZ picture names qK, from its label.
std::set<int> state_residues(const std::string& text, int k) {
  static const std::regex node(
      R"re(\\node\[state[^\]]*\] \(q([0-9]+)\) at \([^)]*\) \{([0-9,]+)\};)re");
  std::set<int> residues;
  for (std::sregex_iterator it(text.begin(), text.end(), node), end; it != end; ++it) {
    if (std::stoi((*it)[1]) == k) residues = slide_set((*it)[2]);
  }
  return residues;
}

}  // namespace

// Where --minimal merges states, the run is drawn through the classes but
// told in residues: the last slide's residue and verdict are the number's,
// and the state it ends in is the class that holds that residue.
TEST(DigitRun, MergedRunIsToldInResidues) {
  struct merged_case {
    int n;
    int base;
    std::string accept;
    std::string digits;
  };
  for (const merged_case& c : std::vector<merged_case>{{4, 2, "3", "11"},
                                                       {4, 2, "0", "1011"},
                                                       {12, 10, "0", "123"},
                                                       {6, 4, "2,5", "3210"},
                                                       {9, 3, "0,3", "2112"}}) {
    SCOPED_TRACE(c.digits + " mod " + std::to_string(c.n) + " accepting " + c.accept);
    const run_outcome outcome =
        run_in_process({"moddfa", "--format=tikz", "--minimal", "--accept=" + c.accept,
                        "--read=" + c.digits, std::to_string(c.n), std::to_string(c.base)});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const int residue = run_of(c.n, c.base, "0123456789", c.digits).states.back();
    const bool accepted = slide_set(c.accept).count(residue) > 0;
    const std::string end = outcome.out.substr(outcome.out.find("\\else\n"));
    EXPECT_NE(end.find(" mod " + std::to_string(c.n) + " = " + std::to_string(residue) +
                       ": the automaton is in state " + std::to_string(residue) + "."),
              std::string::npos)
        << end;
    EXPECT_NE(end.find(accepted ? "Accepted: it ends in state " + std::to_string(residue)
                                : "Rejected: it ends in state " + std::to_string(residue)),
              std::string::npos)
        << end;
    const tikz_marks marks = read_tikz_marks(outcome.out);
    ASSERT_EQ(marks.ends.size(), 1u);
    EXPECT_EQ(state_residues(outcome.out, *marks.ends.begin()).count(residue), 1u);
  }
}

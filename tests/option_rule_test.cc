// The rule for repeated and empty options: every occurrence is checked as it
// is read, the first failure is reported, and among valid occurrences the
// last wins; --help still wins over everything up to the alphabet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string formats = "gastex, tikz, dot, svg, table or markdown\n";
const std::string help_hint = "Try 't --help' for more information.\n";

struct option_case {
  std::vector<std::string> args;
  // Either the whole of standard error of a failed run, or, when empty, the
  // arguments of the run it must be the same as.
  std::string err;
  std::vector<std::string> same_as;
};

TEST(OptionRule, EmptyRepeatedAndMixedOptions) {
  const std::vector<option_case> cases = {
      // An empty format is a missing one, the option named as typed.
      {{"t", "-f", "", "5"}, "t ERROR: -f needs a format: " + formats, {}},
      {{"t", "--format", "", "5"}, "t ERROR: --format needs a format: " + formats, {}},
      {{"t", "--format=", "5"}, "t ERROR: --format needs a format: " + formats, {}},
      {{"t", "5", "--format", ""}, "t ERROR: --format needs a format: " + formats, {}},
      {{"t", "-sf", "", "5"}, "t ERROR: -f needs a format: " + formats, {}},
      // A failed occurrence is not mended by a later valid one.
      {{"t", "--format=bad", "--format=tikz", "5"},
       "t ERROR: unknown format bad; the formats are " + formats,
       {}},
      {{"t", "--format=", "--format=tikz", "5"},
       "t ERROR: --format needs a format: " + formats,
       {}},
      {{"t", "-f", "bad", "-f", "tikz", "5"},
       "t ERROR: unknown format bad; the formats are " + formats,
       {}},
      {{"t", "-f", "", "--format=dot", "5"}, "t ERROR: -f needs a format: " + formats, {}},
      {{"t", "5", "--format=bad", "--format=dot"},
       "t ERROR: unknown format bad; the formats are " + formats,
       {}},
      {{"t", "--format=tikz", "--format=bad", "5"},
       "t ERROR: unknown format bad; the formats are " + formats,
       {}},
      {{"t", "--standalone=x", "--standalone", "5"},
       "t ERROR: no value allowed in --standalone=x\n" + help_hint,
       {}},
      // The first failure in reading order, whatever its kind.
      {{"t", "--format=bad", "--bogus", "5"},
       "t ERROR: unknown format bad; the formats are " + formats,
       {}},
      {{"t", "--bogus", "--format=bad", "5"}, "t ERROR: unknown option --bogus\n" + help_hint, {}},
      {{"t", "--format=", "-x", "5"}, "t ERROR: --format needs a format: " + formats, {}},
      {{"t", "--version", "--format=bad"},
       "t ERROR: unknown format bad; the formats are " + formats,
       {}},
      // Option failures come before the operands' checks.
      {{"t", "-1", "--format="}, "t ERROR: --format needs a format: " + formats, {}},
      // Among valid occurrences the last wins.
      {{"t", "--format=tikz", "--format=dot", "5"}, "", {"t", "--format=dot", "5"}},
      {{"t", "-ftikz", "--format", "dot", "5"}, "", {"t", "--format=dot", "5"}},
      {{"t", "--format=dot", "-f", "gastex", "5"}, "", {"t", "5"}},
      {{"t", "-s", "--standalone", "-s", "5"}, "", {"t", "-s", "5"}},
      {{"t", "--version", "-V"}, "", {"t", "--version"}},
      // Help wins over every failure up to the alphabet.
      {{"t", "--format=bad", "--help"}, "", {"t", "--help"}},
      {{"t", "-f", "", "--help"}, "", {"t", "--help"}},
      {{"t", "--format=", "-h"}, "", {"t", "--help"}},
      {{"t", "--format=bad", "--format=", "5", "--help"}, "", {"t", "--help"}},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const run_outcome outcome = run_in_process(c.args);
    if (!c.err.empty()) {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, c.err);
      continue;
    }
    const run_outcome expected = run_in_process(c.same_as);
    EXPECT_EQ(expected.status, 0);
    EXPECT_EQ(outcome.status, expected.status);
    EXPECT_EQ(outcome.out, expected.out);
    EXPECT_EQ(outcome.err, expected.err);
  }
}

}  // namespace

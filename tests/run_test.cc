// Whole runs of the built binary: exact standard output, standard error and
// exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

void WholeRunTest(const std::vector<std::string>& arguments, int status, const std::string& out,
                  const std::string& err) {
  SCOPED_TRACE(::testing::PrintToString(arguments));
  const run_outcome outcome = run_moddfa_binary(arguments);
  EXPECT_EQ(outcome.status, status);
  EXPECT_EQ(outcome.out, out);
  EXPECT_EQ(outcome.err, err);
}

const std::string empty_picture =
    lines({"\\begin{picture}(140,140)(0,0)", "", "\\end{picture}", ""});

TEST(WholeRun, ThreeStates) {
  WholeRunTest(
      {"3"}, 0,
      lines({"\\begin{picture}(140,140)(0,0)", "\t\\node[Nmarks=ir](q0)(70,130){0}",
             "\t\\node(q1)(18,40){1}", "\t\\node(q2)(121,40){2}", "", "\t\\drawloop(q0){0}",
             "\t\\drawedge[curvedepth=4.0](q0,q1){1}", "\t\\drawedge[curvedepth=4.0](q1,q0){1}",
             "\t\\drawedge[curvedepth=4.0](q1,q2){0}", "\t\\drawedge[curvedepth=4.0](q2,q1){0}",
             "\t\\drawloop(q2){1}", "\\end{picture}", ""}),
      "");
}

TEST(WholeRun, SmallPictures) {
  WholeRunTest({"0"}, 0, empty_picture, "");
  WholeRunTest({"abc"}, 0, empty_picture, "");
  WholeRunTest({"4294967296x", "7"}, 1, "", "moddfa ERROR: 4294967296x is not a coset size\n");
  WholeRunTest(
      {"2", "2", "ab", "ignored", "-5"}, 0,
      lines({"\\begin{picture}(140,140)(0,0)", "\t\\node[Nmarks=ir](q0)(70,130){0}",
             "\t\\node(q1)(70,10){1}", "", "\t\\drawloop(q0){a}",
             "\t\\drawedge[curvedepth=4.0](q0,q1){b}", "\t\\drawedge[curvedepth=4.0](q1,q0){a}",
             "\t\\drawloop(q1){b}", "\\end{picture}", ""}),
      "");
}

TEST(WholeRun, FourStatesInBaseTen) {
  const run_outcome outcome = run_moddfa_binary({"4", "10"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  const std::string state_one = lines(
      {"\t\\drawedge[curvedepth=4.0](q1,q0){2,6}", "\t\\drawloop(q1){3,7}",
       "\t\\drawedge[curvedepth=4.0](q1,q2){0,4,8}", "\t\\drawedge[curvedepth=4.0](q1,q3){1,5,9}"});
  EXPECT_NE(
      outcome.out.find("{3,7}\n" + state_one + "\t\\drawedge[curvedepth=4.0](q2,q0){0,4,8}\n"),
      std::string::npos)
      << outcome.out;
  // Opening, 4 nodes, empty line, 16 transitions, closing, empty line.
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 24);
}

TEST(WholeRun, Failures) {
  WholeRunTest({}, 1, "", "moddfa ERROR: no coset size given\n");
  WholeRunTest({"-1", "-1"}, 1, "", "moddfa ERROR: -1 is not a coset size\n");
  WholeRunTest({"5", "x"}, 1, "",
               "moddfa ERROR: x is not a legal base of a numbering system\n"
               "   (must be a positive integer)\n");
  WholeRunTest({"5", "99"}, 1, "",
               "moddfa ERROR: for a base > 16, an alphabet must be specified!\n");
  WholeRunTest({"5", "3", "ab"}, 1, "",
               "moddfa ERROR: the alphabet has to be as big as the base\n");
  WholeRunTest({"5", "3", "abca"}, 1, "",
               "moddfa ERROR: the alphabet may not contain the same character "
               "multiple times\n");
}

TEST(WholeRun, FailedWriteIsAnError) {
  for (const char* n : {"3", "20000"}) {
    const run_outcome outcome = run_moddfa_binary({n}, "/dev/full");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "moddfa ERROR: write error: No space left on device\n");
  }
}

TEST(WholeRun, EmptyArgumentVector) {
  const run_outcome outcome = run_program(EXEC_WITHOUT_ARGUMENTS, {"exec", MODDFA_BINARY});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // Linux since 5.18 hands such a program one empty name instead.
  EXPECT_TRUE(outcome.err.empty() || outcome.err == " ERROR: no coset size given\n") << outcome.err;
}

}  // namespace

// Whole runs of the built binary: exact standard output, standard error and
// exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The checks are EXPECTs, so one call reports each result that differs. The trace names the
// arguments because a failure points at these lines, not at the calling test.
void WholeRunTest(const std::vector<std::string>& arguments, int status, const std::string& out,
                  const std::string& err) {
  SCOPED_TRACE(::testing::PrintToString(arguments));
  const run_outcome outcome = run_moddfa_binary(arguments);
  EXPECT_EQ(outcome.status, status);
  EXPECT_EQ(outcome.out, out);
  EXPECT_EQ(outcome.err, err);
}

// The blank line between nodes and transitions stays even when there are neither.
const std::string empty_picture =
    lines({"\\begin{picture}(140,140)(0,0)", "", "\\end{picture}", ""});

// With no base given, state k goes to (2k + d) mod 3 on digit d. From state 1, digit 0 leads to 2
// and digit 1 to 0, yet the edge to q0 comes first: a state's transitions are ordered by target,
// not by digit.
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
  // Text without leading digits counts as 0.
  WholeRunTest({"abc"}, 0, empty_picture, "");
  // 4294967296 is 2^32, which cut to 32 bits would be 0 and give the empty picture instead of this
  // error.
  WholeRunTest({"4294967296x", "7"}, 1, "", "moddfa ERROR: 4294967296x is not a coset size\n");
  // Symbols stand for digits by position, a for 0 and b for 1. Arguments after the alphabet change
  // nothing, not even one with a leading dash.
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
  // State 1 goes to (10 + d) mod 4, so digits 0, 4 and 8 all lead to 2 and share one edge.
  const std::string state_one = lines(
      {"\t\\drawedge[curvedepth=4.0](q1,q0){2,6}", "\t\\drawloop(q1){3,7}",
       "\t\\drawedge[curvedepth=4.0](q1,q2){0,4,8}", "\t\\drawedge[curvedepth=4.0](q1,q3){1,5,9}"});
  // The end of state 0's last line and state 2's first line frame the block, so an extra or
  // misplaced line for state 1 fails the search.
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
  // The first three symbols differ and would suffice for base 3; the repeated a after them is
  // still refused.
  WholeRunTest({"5", "3", "abca"}, 1, "",
               "moddfa ERROR: the alphabet may not contain the same character "
               "multiple times\n");
}

TEST(WholeRun, FailedWriteIsAnError) {
  // The small picture may fit in an output buffer and fail only at the final flush, while the
  // large one fails during the run.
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
  // Linux since 5.18 hands such a program one empty name instead, which
  // must be just as silent.
  EXPECT_EQ(outcome.err, "");
}

// The largest single argument Linux passes: 128 KiB with its zero byte.
const std::size_t largest_argument = 128 * 1024 - 1;

TEST(HostileArguments, HugeEntries) {
  std::string alphabet;
  // The bytes cycle through 1 to 255, leaving out 0, which would end the argument. Byte 1 returns
  // at index 255.
  for (std::size_t i = 0; i < largest_argument; ++i) alphabet += static_cast<char>(1 + i % 255);
  WholeRunTest({"3", "2", alphabet}, 1, "",
               "moddfa ERROR: the alphabet may not contain the same character multiple times\n");

  const std::string digits(largest_argument, '9');
  WholeRunTest({digits}, 1, "", "moddfa ERROR: " + digits + " is not a coset size\n");
  // Leading zeros must not count as overflow: the value is 17, just past the last base that needs
  // no alphabet.
  const std::string zeros = std::string(largest_argument - 2, '0') + "17";
  WholeRunTest({"1", zeros}, 1, "",
               "moddfa ERROR: for a base > 16, an alphabet must be specified!\n");
  WholeRunTest({std::string(largest_argument, ' ')}, 0, empty_picture, "");
}

TEST(HostileArguments, EveryByteAsASymbol) {
  std::string alphabet;
  for (int c = 1; c < 256; ++c) alphabet += static_cast<char>(c);
  const std::vector<std::string> arguments{"300", "255", alphabet};
  const run_outcome outcome = run_moddfa_binary(arguments);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // The bytes arrive unchanged through the argument vector.
  std::vector<std::string> args{"moddfa"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const run_outcome in_process = run_in_process(args);
  EXPECT_TRUE(outcome.out == in_process.out) << "the binary's picture differs";
  // Each of the 300 states has 255 one-symbol labels (a label may be a line
  // feed, so lines are not counted).
  std::size_t transitions = 0;
  // The pattern matches loops and edges alike. A label holding a line feed cannot match, since its
  // single symbol is followed by the closing brace.
  for (std::size_t at = 0; (at = outcome.out.find("\n\t\\draw", at)) != std::string::npos; ++at) {
    ++transitions;
  }
  EXPECT_EQ(transitions, 300u * 255u);
}

// A reader that goes away ends the run at once: by SIGPIPE, or by a
// write-error message where the signal is ignored.
TEST(HostileArguments, ClosedPipeStopsTheLargestPicture) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    // If the child kept this read end, the pipe would still have a reader after the parent closes
    // its own, and the child would block on a full pipe instead of getting SIGPIPE.
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    execl(MODDFA_BINARY, "moddfa", "2147483647", static_cast<char*>(nullptr));
    // Reached only if execl fails; 127 matches neither accepted ending below.
    _exit(127);
  }
  // While the parent holds a write end, read would never report end of file, even after the child
  // died.
  close(pipe_ends[1]);
  char head[100];
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = read(pipe_ends[0], head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // This must precede waitpid, or both processes could wait for each other.
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(std::string(head, got).substr(0, 29), "\\begin{picture}(140,140)(0,0)");
  EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
              (WIFEXITED(status) && WEXITSTATUS(status) == 1))
      << status;
}

TEST(HostileArguments, LargestPictureToAFullDevice) {
  const run_outcome outcome =
      run_moddfa_binary({"2147483647", "255", std::string(255, 'x')}, "/dev/full");
  // A repeated symbol: the checks come before any output.
  EXPECT_EQ(outcome.status, 1);
  // Over 21 thousand million transitions would follow, so the test ends soon only because the run
  // stops at a failed write.
  const run_outcome full = run_moddfa_binary({"2147483647", "10"}, "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "moddfa ERROR: write error: No space left on device\n");
}

}  // namespace

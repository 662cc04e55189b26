// Runs of the built binary under an address-space limit (RLIMIT_AS, as
// `prlimit --as` sets it), swept from the smallest limit at which the
// process starts at all up to where the whole picture is written: every run
// ends with status 1 and the out-of-memory message, or with status 0 and the
// whole picture, never with a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

constexpr std::size_t kib = 1024;
// Fine enough to land in every stage of a run: start-up, the layout's
// allocations, writing.
constexpr std::size_t limit_step = 16 * kib;
// No picture here needs more than this above start-up.
constexpr std::size_t mib = 1024 * kib;
constexpr std::size_t most_needed = 64 * mib;

// The built tool under the name "moddfa", with its address space limited
// to `limit` bytes.
run_outcome run_limited(std::size_t limit, const std::vector<std::string>& arguments,
                        const std::string& directory) {
  std::vector<std::string> args{"moddfa"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const std::vector<const char*> argv = argv_of(args);
  const std::string out_path = directory + "/out";
  const std::string err_path = directory + "/err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(125);
    execv(MODDFA_BINARY, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int wait_status = 0;
  run_outcome outcome;
  if (pid > 0 && waitpid(pid, &wait_status, 0) == pid) {
    outcome.status =
        WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  }
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  return outcome;
}

// The smallest limit, in steps, at which the binary starts and shows its
// version, or 0 if none up to most_needed does. Below it the static start-up
// itself fails, before any code of the tool runs.
std::size_t starting_limit(const std::string& directory) {
  for (std::size_t limit = 512 * kib; limit <= most_needed; limit += limit_step) {
    const run_outcome outcome = run_limited(limit, {"--version"}, directory);
    if (outcome.status == 0 && outcome.out == "moddfa " MODDFA_VERSION "\n") return limit;
  }
  return 0;
}

TEST(MemoryLimit, FailsWithAMessageOrWritesTheWholePicture) {
#ifdef MODDFA_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime reserves more address space than any limit here";
#endif
  const std::string directory = make_temporary_directory();
  ASSERT_FALSE(directory.empty());
  const std::size_t start = starting_limit(directory);
  ASSERT_NE(start, 0u) << "the binary did not start under any limit";

  // One picture per format, standalone ones, ones laid out row by row and
  // one whose curves are left to TikZ.
  const std::vector<std::vector<std::string>> pictures = {
      {"40", "3"},
      {"--format=tikz", "40", "3"},
      {"--format=dot", "40", "3"},
      {"--format=svg", "40", "3"},
      {"--format=svg", "3000", "3"},
      {"--standalone", "--format=tikz", "12", "3"},
      {"--standalone", "40", "3"},
      {"--format=dot", "3000", "3"},
      {"--format=tikz", "11000", "2"},
  };
  for (const std::vector<std::string>& picture : pictures) {
    SCOPED_TRACE(::testing::PrintToString(picture));
    const run_outcome whole = run_moddfa_binary(picture);
    ASSERT_EQ(whole.status, 0);
    // (A crowded picture comes with a remark on standard error.)
    int successes = 0;
    std::size_t limit = start;
    // Past the first whole picture, a few more steps: more room must not
    // break it again.
    for (; limit <= start + most_needed && successes < 4; limit += limit_step) {
      SCOPED_TRACE("limit " + std::to_string(limit / kib) + " KiB");
      const run_outcome outcome = run_limited(limit, picture, directory);
      if (outcome.status == 0) {
        EXPECT_EQ(outcome.out, whole.out);
        EXPECT_EQ(outcome.err, whole.err);
        ++successes;
        continue;
      }
      ASSERT_EQ(outcome.status, 1) << outcome.err;
      EXPECT_EQ(outcome.err, "moddfa ERROR: out of memory\n");
      // Whatever was written before memory ran out is the picture's start.
      EXPECT_EQ(whole.out.compare(0, outcome.out.size(), outcome.out), 0);
      EXPECT_LT(outcome.out.size(), whole.out.size());
    }
    EXPECT_EQ(successes, 4) << "no limit up to " << limit / kib << " KiB wrote the picture";
  }
}

}  // namespace

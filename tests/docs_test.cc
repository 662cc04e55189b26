// The manual page and the installed files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

const std::string manual_page = std::string(MODDFA_SOURCE_DIR) + "/docs/moddfa.1";

TEST(Docs, ManualPageHasNoWarnings) {
  const std::string scratch = make_temporary_directory();
  const std::string log = scratch + "/groff.out";
  if (run_command(scratch, {"sh", "-c", "command -v groff"}, log) != 0) {
    if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "groff is not installed";
    GTEST_SKIP() << "groff is not installed";
  }
  EXPECT_EQ(run_command(scratch, {"groff", "-man", "-ww", "-z", manual_page}, log), 0);
  EXPECT_EQ(read_file(log), "");
}

TEST(Docs, InstallPutsBinaryAndManualPageInThePrefix) {
  const std::string prefix = make_temporary_directory();
  const std::string log = prefix + "/install.out";
  ASSERT_EQ(
      run_command(prefix, {CMAKE_COMMAND, "--install", MODDFA_BUILD_DIR, "--prefix", prefix}, log),
      0)
      << read_file(log);
  EXPECT_EQ(read_file(prefix + "/share/man/man1/moddfa.1"), read_file(manual_page));
  const run_outcome installed = run_program(prefix + "/bin/moddfa", {"moddfa", "2", "2", "ab"});
  EXPECT_EQ(installed.status, 0);
  EXPECT_EQ(installed.err, "");
  EXPECT_EQ(installed.out, run_moddfa_binary({"2", "2", "ab"}).out);
  EXPECT_NE(installed.out.find("\t\\drawedge[curvedepth=4.0](q0,q1){b}\n"), std::string::npos);
  std::filesystem::remove_all(prefix);
}

}  // namespace

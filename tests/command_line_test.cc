#include "command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// A failed run writes exactly `expected_err`, nothing on standard output,
// and ends with status 1.
void FailureTest(const std::vector<std::string>& args, const std::string& expected_err) {
  SCOPED_TRACE(::testing::PrintToString(args));
  const run_outcome outcome = run_in_process(args);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, expected_err);
}

const std::string base_hint = "   (must be a positive integer)\n";

TEST(CommandLine, EveryFailureMessage) {
  FailureTest({"tool"}, "tool ERROR: no coset size given\n");
  FailureTest({"./bin/x y"}, "./bin/x y ERROR: no coset size given\n");
  FailureTest({""}, " ERROR: no coset size given\n");
  FailureTest({"tool", "-1"}, "tool ERROR: -1 is not a coset size\n");
  FailureTest({"tool", " -7zz"}, "tool ERROR:  -7zz is not a coset size\n");
  FailureTest({"tool", "3", "0"},
              "tool ERROR: 0 is not a legal base of a numbering system\n" + base_hint);
  FailureTest({"tool", "3", "-4"},
              "tool ERROR: -4 is not a legal base of a numbering system\n" + base_hint);
  FailureTest({"tool", "3", "ten"},
              "tool ERROR: ten is not a legal base of a numbering system\n" + base_hint);
  FailureTest({"tool", "3", "17"}, "tool ERROR: for a base > 16, an alphabet must be specified!\n");
  FailureTest({"tool", "3", "17", "0123456789ABCDEF"},
              "tool ERROR: the alphabet has to be as big as the base\n");
  FailureTest({"tool", "3", "1", ""}, "tool ERROR: the alphabet has to be as big as the base\n");
  FailureTest({"tool", "3", "2", "01x1"},
              "tool ERROR: the alphabet may not contain the same character "
              "multiple times\n");
  // U+00E9 and U+00E8 share their leading byte in UTF-8.
  FailureTest({"tool", "3", "2", "\xc3\xa9\xc3\xa8"},
              "tool ERROR: the alphabet may not contain the same character "
              "multiple times\n");
}

TEST(CommandLine, FirstFailedCheckWins) {
  FailureTest({"tool", "-1", "-1", "aa"}, "tool ERROR: -1 is not a coset size\n");
  FailureTest({"tool", "5", "0", "aa"},
              "tool ERROR: 0 is not a legal base of a numbering system\n" + base_hint);
  FailureTest({"tool", "5", "40"}, "tool ERROR: for a base > 16, an alphabet must be specified!\n");
  FailureTest({"tool", "5", "3", "aa"}, "tool ERROR: the alphabet has to be as big as the base\n");
}

// Numbers outside the signed 32-bit range fail their entry's check, quoting
// the entry as typed, instead of wrapping to another value.
TEST(CommandLine, OutOfRangeNumbersFail) {
  for (const std::string text :
       {"2147483648", "4294967296", "4294967299", "-2147483649", "99999999999999999999",
        "-99999999999999999999", "   00000000000000000000004294967296x"}) {
    FailureTest({"tool", text}, "tool ERROR: " + text + " is not a coset size\n");
    FailureTest({"tool", "3", text},
                "tool ERROR: " + text + " is not a legal base of a numbering system\n" + base_hint);
  }
}

void ConvertNumberTest(const std::string& text, bool fits, std::int32_t value) {
  SCOPED_TRACE(text);
  const converted_number converted = convert_number(text);
  EXPECT_EQ(converted.fits, fits);
  if (fits) {
    EXPECT_EQ(converted.value, value);
  }
}

TEST(CommandLine, ConvertNumber) {
  ConvertNumberTest("12", true, 12);
  ConvertNumberTest(" \t\n\v\f\r12abc", true, 12);
  ConvertNumberTest("+12", true, 12);
  ConvertNumberTest("-12", true, -12);
  ConvertNumberTest("-0", true, 0);
  ConvertNumberTest("007", true, 7);
  ConvertNumberTest("abc", true, 0);
  ConvertNumberTest("", true, 0);
  ConvertNumberTest("-", true, 0);
  ConvertNumberTest("+-3", true, 0);
  ConvertNumberTest("- 3", true, 0);
  ConvertNumberTest("1 2", true, 1);
  ConvertNumberTest("3.9", true, 3);
  ConvertNumberTest("0x1F", true, 0);
  // Only those six characters count as white space.
  ConvertNumberTest(
      "\xa0"
      "5",
      true, 0);
  ConvertNumberTest("2147483647", true, 2147483647);
  ConvertNumberTest("-2147483648", true, -2147483647 - 1);
  ConvertNumberTest("2147483648", false, 0);
  ConvertNumberTest("-2147483649", false, 0);
  ConvertNumberTest("18446744073709551616", false, 0);
  ConvertNumberTest(std::string(100000, '9'), false, 0);
  ConvertNumberTest(std::string(100000, '0') + "42", true, 42);
}

void ParseTest(const std::vector<std::string>& args, std::int32_t coset_size, std::int32_t base,
               const std::string& alphabet) {
  SCOPED_TRACE(::testing::PrintToString(args));
  const std::vector<const char*> argv = argv_of(args);
  run_parameters params;
  command_line_failure failure;
  ASSERT_TRUE(parse_command_line(static_cast<int>(args.size()), argv.data(), &params, &failure));
  EXPECT_EQ(params.coset_size, coset_size);
  EXPECT_EQ(params.base, base);
  EXPECT_EQ(params.alphabet, alphabet);
}

TEST(CommandLine, ParsedParameters) {
  ParseTest({"t", "3"}, 3, 2, "0123456789ABCDEF");
  ParseTest({"t", "abc"}, 0, 2, "0123456789ABCDEF");
  ParseTest({"t", "  12abc"}, 12, 2, "0123456789ABCDEF");
  ParseTest({"t", "2147483647"}, 2147483647, 2, "0123456789ABCDEF");
  ParseTest({"t", "5", "16"}, 5, 16, "0123456789ABCDEF");
  ParseTest({"t", "5", "1"}, 5, 1, "0123456789ABCDEF");
  ParseTest({"t", "2", "2", "ab"}, 2, 2, "ab");
  // An alphabet entry counts even when the base would fit the default one,
  // and it may be longer than the base.
  ParseTest({"t", "2", "3", "xyzw"}, 2, 3, "xyzw");
  ParseTest({"t", "2", "17", "0123456789abcdefg"}, 2, 17, "0123456789abcdefg");
  ParseTest({"t", "4", "2", "ab", "-1", "aa", ""}, 4, 2, "ab");
}

TEST(CommandLine, EmptyArgumentVector) {
  const char* argv[] = {nullptr};
  run_parameters params;
  command_line_failure failure;
  EXPECT_FALSE(parse_command_line(0, argv, &params, &failure));
  EXPECT_EQ(failure.check, failed_check::no_coset_size);

  const run_outcome outcome = run_in_process({});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLine, FailedWriteIsReported) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  std::string err_text;
  auto out = std::make_unique<output_stream>();
  auto err = std::make_unique<output_stream>();
  init_fd_stream(out.get(), full);  // run_moddfa closes it
  init_memory_stream(err.get(), &err_text);
  const char* argv[] = {"tool", "3", nullptr};
  EXPECT_EQ(run_moddfa(2, argv, out.get(), err.get()), 1);
  EXPECT_EQ(err_text, "tool ERROR: write error: No space left on device\n");
}

}  // namespace

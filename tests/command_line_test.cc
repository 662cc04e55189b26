/*
 * Checks how arguments become a run: the operands N, BASE and ALPHABET, the options around them,
 * and the message for each kind of mistake. Most tests run the whole tool in process and compare
 * its status and both outputs, so wording and line ends count. Where the output would not show a
 * value clearly, the parser or the number conversion is called directly. The order of the checks
 * is part of what is tested: many cases hold several mistakes and expect a particular one to be
 * reported.
 */
#include "command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "argument_values.h"
#include "test_support.h"
#include "tool_run.h"

namespace {

// Second line of the message for a bad base. It brings its own line end, so the cases that use it
// add none.
const std::string base_hint = "   (must be a positive integer)\n";

// Operands are quoted as typed, not as converted: " -7zz" is read as -7 but appears with its space
// and letters. "ten" has no digits, counts as 0 and so fails as a base.
TEST(CommandLine, EveryFailureMessage) {
  expect_failure({"tool"}, "tool ERROR: no coset size given\n");
  expect_failure({"./bin/x y"}, "./bin/x y ERROR: no coset size given\n");
  // With an empty program name the message begins with the space that follows the name.
  expect_failure({"", "-1"}, " ERROR: -1 is not a coset size\n");
  expect_failure({"tool", "-1"}, "tool ERROR: -1 is not a coset size\n");
  expect_failure({"tool", " -7zz"}, "tool ERROR:  -7zz is not a coset size\n");
  expect_failure({"tool", "3", "0"},
                 "tool ERROR: 0 is not a legal base of a numbering system\n" + base_hint);
  expect_failure({"tool", "3", "-4"},
                 "tool ERROR: -4 is not a legal base of a numbering system\n" + base_hint);
  expect_failure({"tool", "3", "ten"},
                 "tool ERROR: ten is not a legal base of a numbering system\n" + base_hint);
  // The default alphabet has 16 characters, so base 17 is the first that needs one of its own.
  expect_failure({"tool", "3", "17"},
                 "tool ERROR: for a base > 16, an alphabet must be specified!\n");
  // An alphabet was given here, so the complaint is its length: 16 characters for base 17.
  expect_failure({"tool", "3", "17", "0123456789ABCDEF"},
                 "tool ERROR: the alphabet has to be as big as the base\n");
  // An empty ALPHABET counts as given. It has 0 characters where base 1 needs 1, and the default
  // does not step in.
  expect_failure({"tool", "3", "1", ""}, "tool ERROR: the alphabet has to be as big as the base\n");
  // Base 2 uses only the first two characters, 0 and 1, but the whole alphabet is checked: the
  // second 1 is at the fourth place.
  expect_failure({"tool", "3", "2", "01x1"},
                 "tool ERROR: the alphabet may not contain the same character "
                 "multiple times\n");
  // U+00E9 and U+00E8 share their leading byte in UTF-8.
  expect_failure({"tool", "3", "2", "\xc3\xa9\xc3\xa8"},
                 "tool ERROR: the alphabet may not contain the same character "
                 "multiple times\n");
}

// The checks run in the order coset size, base, need for an alphabet, its length, its repeats. In
// the last case "aa" is both too short for base 3 and repetitive, and the length is reported.
TEST(CommandLine, FirstFailedCheckWins) {
  expect_failure({"tool", "-1", "-1", "aa"}, "tool ERROR: -1 is not a coset size\n");
  expect_failure({"tool", "5", "0", "aa"},
                 "tool ERROR: 0 is not a legal base of a numbering system\n" + base_hint);
  expect_failure({"tool", "5", "40"},
                 "tool ERROR: for a base > 16, an alphabet must be specified!\n");
  expect_failure({"tool", "5", "3", "aa"},
                 "tool ERROR: the alphabet has to be as big as the base\n");
}

// Numbers outside the signed 32-bit range fail their entry's check, quoting
// the entry as typed, instead of wrapping to another value.
TEST(CommandLine, OutOfRangeNumbersFail) {
  // Cut to 32 bits, 4294967299 would become 3 and 4294967296 would become 0, both accepted as N,
  // so a wrapped value would draw a wrong picture instead of failing. The last text has leading
  // zeros and a trailing letter, neither of which hides the overflow.
  for (const std::string text :
       {"2147483648", "4294967296", "4294967299", "-2147483649", "99999999999999999999",
        "-99999999999999999999", "   00000000000000000000004294967296x"}) {
    expect_failure({"tool", text}, "tool ERROR: " + text + " is not a coset size\n");
    expect_failure(
        {"tool", "3", text},
        "tool ERROR: " + text + " is not a legal base of a numbering system\n" + base_hint);
  }
}

// The value is compared only where the number fits; for the others the third argument is ignored.
void ConvertNumberTest(const std::string& text, bool fits, std::int32_t value) {
  SCOPED_TRACE(text);
  const converted_number converted = convert_number(text);
  EXPECT_EQ(converted.fits, fits);
  if (fits) {
    EXPECT_EQ(converted.value, value);
  }
}

// The rule is leading white space, at most one sign, then decimal digits up to the first other
// character. Without digits the result is 0, and that still fits: "+-3" and "- 3" give 0 because
// no digit follows the sign directly. "3.9" stops at the point and gives 3.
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
  // There is no hexadecimal: the digits end at x, which leaves 0.
  ConvertNumberTest("0x1F", true, 0);
  // Only those six characters count as white space.
  ConvertNumberTest(
      "\xa0"
      "5",
      true, 0);
  ConvertNumberTest("2147483647", true, 2147483647);
  // Written as a difference because 2147483648 does not fit an int, so the minus sign would be
  // applied to a wider type.
  ConvertNumberTest("-2147483648", true, -2147483647 - 1);
  ConvertNumberTest("2147483648", false, 0);
  ConvertNumberTest("-2147483649", false, 0);
  ConvertNumberTest("18446744073709551616", false, 0);
  // Very long input must neither wrap nor overflow on the way: 100000 nines do not fit, while
  // 100000 zeros before 42 do not count towards the size.
  ConvertNumberTest(std::string(100000, '9'), false, 0);
  ConvertNumberTest(std::string(100000, '0') + "42", true, 42);
}

// Parses without running, so large values such as N = 2147483647 can be checked without drawing
// anything.
void ParseTest(const std::vector<std::string>& args, std::int32_t coset_size, std::int32_t base,
               const std::string& alphabet) {
  SCOPED_TRACE(::testing::PrintToString(args));
  const std::vector<const char*> argv = argv_of(args);
  run_request request;
  command_line_failure failure;
  // A failed parse ends this helper, since the request would have nothing worth comparing. The
  // calling test goes on with its next case.
  ASSERT_TRUE(parse_command_line(static_cast<int>(args.size()), argv.data(), &request, &failure));
  ASSERT_EQ(request.action, requested_action::draw);
  const run_parameters& params = request.params;
  EXPECT_EQ(params.coset_size, coset_size);
  EXPECT_EQ(params.base, base);
  EXPECT_EQ(params.alphabet, alphabet);
}

TEST(CommandLine, ParsedParameters) {
  ParseTest({"t", "3"}, 3, 2, "0123456789ABCDEF");
  // Text without digits is N = 0, which is a legal coset size, unlike base 0.
  ParseTest({"t", "abc"}, 0, 2, "0123456789ABCDEF");
  ParseTest({"t", "  12abc"}, 12, 2, "0123456789ABCDEF");
  ParseTest({"t", "2147483647"}, 2147483647, 2, "0123456789ABCDEF");
  ParseTest({"t", "5", "16"}, 5, 16, "0123456789ABCDEF");
  // The alphabet keeps its full 16 characters even when the base uses fewer.
  ParseTest({"t", "5", "1"}, 5, 1, "0123456789ABCDEF");
  ParseTest({"t", "2", "2", "ab"}, 2, 2, "ab");
  // An alphabet entry counts even when the base would fit the default one,
  // and it may be longer than the base.
  ParseTest({"t", "2", "3", "xyzw"}, 2, 3, "xyzw");
  ParseTest({"t", "2", "17", "0123456789abcdefg"}, 2, 17, "0123456789abcdefg");
  // Reading stops at ALPHABET: the later "-1", "aa" and "" would each be a mistake in an operand's
  // place but are never looked at.
  ParseTest({"t", "4", "2", "ab", "-1", "aa", ""}, 4, 2, "ab");
  // Options leave the operands as they are; after N a dash starts an
  // operand, not a short option.
  ParseTest({"t", "--format=gastex", "3", "4", "-abc"}, 3, 4, "-abc");
  // Here "--" is what allows N to begin with a dash; "-0" is then plain 0.
  ParseTest({"t", "-s", "--", "-0", "3", "-xy"}, 0, 3, "-xy");
  // Two dashes before a digit do not make an option. As an operand "--5" has no digit after its
  // first sign, so N is 0.
  ParseTest({"t", "--5"}, 0, 2, "0123456789ABCDEF");
}

// No name at all, or the one empty name that Linux passes instead: a silent
// failure.
TEST(CommandLine, EmptyArgumentVector) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    const run_outcome outcome = run_in_process(args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
  }
}

// A run with options is the same run as `equivalent`, which has none.
void SameRunTest(const std::vector<std::string>& args, const std::vector<std::string>& equivalent) {
  // Status and both outputs are compared, so an option that leaked a warning would show even if
  // the picture were right.
  SCOPED_TRACE(::testing::PrintToString(args));
  const run_outcome outcome = run_in_process(args);
  const run_outcome expected = run_in_process(equivalent);
  EXPECT_EQ(outcome.status, expected.status);
  EXPECT_EQ(outcome.out, expected.out);
  EXPECT_EQ(outcome.err, expected.err);
}

TEST(CommandLine, OptionsInTheirPlaces) {
  // Long options before N and in the places of BASE and ALPHABET.
  SameRunTest({"t", "--format=gastex", "5"}, {"t", "5"});
  SameRunTest({"t", "5", "--format=gastex"}, {"t", "5"});
  // The separate value is used up by its option, so "abc" still lands in the place of ALPHABET.
  SameRunTest({"t", "5", "3", "--format", "gastex", "abc"}, {"t", "5", "3", "abc"});
  SameRunTest({"t", "-f", "gastex", "5"}, {"t", "5"});
  SameRunTest({"t", "-fgastex", "5", "3"}, {"t", "5", "3"});
  SameRunTest({"t", "--format", "gastex", "--format=gastex", "2", "2", "ab"},
              {"t", "2", "2", "ab"});
  // Short options only before N: after it they are operands, as before.
  SameRunTest({"t", "3", "4", "-abc"}, {"t", "3", "4", "-abc"});
  // After N, "-s" stands in the place of BASE, has no digits and fails as base 0 would.
  expect_failure({"t", "3", "-s"},
                 "t ERROR: -s is not a legal base of a numbering system\n" + base_hint);
  expect_failure({"t", "3", "-h"},
                 "t ERROR: -h is not a legal base of a numbering system\n" + base_hint);
  // Negative numbers are never options.
  expect_failure({"t", "-5"}, "t ERROR: -5 is not a coset size\n");
  // "--" ends the options; then every argument is an operand.
  expect_failure({"t", "--", "-5"}, "t ERROR: -5 is not a coset size\n");
  // After "--" even "--help" is an operand, and without digits it counts as N = 0.
  SameRunTest({"t", "--", "--help"}, {"t", "0"});
  expect_failure(
      {"t", "3", "--", "--format=gastex"},
      "t ERROR: --format=gastex is not a legal base of a numbering system\n" + base_hint);
  SameRunTest({"t", "--5"}, {"t", "0"});
  // After the alphabet everything is ignored, options too.
  SameRunTest({"t", "3", "2", "01", "--bogus", "--help", "-x"}, {"t", "3", "2", "01"});
  SameRunTest({"t", "3", "2", "01", "--", "--format=nothing"}, {"t", "3", "2", "01"});
}

// Ends the messages about unknown options and unwanted values. The name in it is the program name
// these cases pass, so it fits only runs started as "t".
const std::string help_hint = "Try 't --help' for more information.\n";

TEST(CommandLine, OptionFailures) {
  expect_failure({"t", "--frmat=tikz", "3"}, "t ERROR: unknown option --frmat=tikz\n" + help_hint);
  expect_failure({"t", "3", "--bogus"}, "t ERROR: unknown option --bogus\n" + help_hint);
  expect_failure({"t", "-x", "3"}, "t ERROR: unknown option -x\n" + help_hint);
  // Short options can be joined: s is known and x is not, and the message quotes the whole
  // argument.
  expect_failure({"t", "-sx", "3"}, "t ERROR: unknown option -sx\n" + help_hint);
  expect_failure({"t", "--standalone=yes", "3"},
                 "t ERROR: no value allowed in --standalone=yes\n" + help_hint);
  expect_failure({"t", "3", "--format"},
                 "t ERROR: --format needs a format: gastex, tikz, dot, svg, table or markdown\n");
  // An empty value is treated as a missing one, not as an unknown format.
  expect_failure({"t", "--format=", "3"},
                 "t ERROR: --format needs a format: gastex, tikz, dot, svg, table or markdown\n");
  // The message names the option in the form typed, -f and not --format.
  expect_failure({"t", "-f"},
                 "t ERROR: -f needs a format: gastex, tikz, dot, svg, table or markdown\n");
  // An argument that looks like an option is not taken as a value, so "-s" leaves -f without one.
  expect_failure({"t", "-f", "-s", "3"},
                 "t ERROR: -f needs a format: gastex, tikz, dot, svg, table or markdown\n");
  // Format names are matched with their case.
  expect_failure({"t", "--format=GasTeX", "3"},
                 "t ERROR: unknown format GasTeX; the formats are gastex, tikz, dot, svg, table or "
                 "markdown\n");
  // Option errors come before the checks of the operands, and the first
  // one is reported.
  expect_failure({"t", "-1", "--bogus", "--format=x"},
                 "t ERROR: unknown option --bogus\n" + help_hint);
  expect_failure(
      {"t", "--format=x", "--version"},
      "t ERROR: unknown format x; the formats are gastex, tikz, dot, svg, table or markdown\n");
}

// Follows the quoted value directly, so it begins with a space.
const std::string length_hint =
    " is not a length; give a positive number and mm, cm, in or pt, such as 6cm\n";

// A length is a plain positive decimal number with its unit attached, in lower case. Signs,
// exponents, hexadecimal, a second point and spaces are refused. Zero is refused too, and so is
// 5758mm, while 5757mm passes in the Sizes test.
TEST(CommandLine, SizeFailures) {
  // A bad length, quoted as typed.
  for (const std::string value :
       {"6", "cm", "6 cm", "6CM", "6km", "-6cm", "+6cm", "0mm", "0.0pt", "1e2mm", "6.5.1cm", ".cm",
        "0x10mm", "6cm ", "5758mm", "99999999999999999999in", "inf mm"}) {
    // With the equals sign the value belongs to the option whatever it looks like, so "-6cm"
    // reaches the length check here.
    expect_failure({"t", "--format=tikz", "--width=" + value, "3"},
                   "t ERROR: " + value + length_hint);
    // A separate value that looks like an option is not taken (see below).
    if (value[0] != '-') {
      expect_failure({"t", "--format=dot", "--height", value, "3"},
                     "t ERROR: " + value + length_hint);
    }
  }
  // No value, or one that looks like an option.
  expect_failure({"t", "--format=tikz", "--width=", "3"},
                 "t ERROR: --width needs a length: a number and mm, cm, in or pt, such as 6cm\n");
  expect_failure({"t", "--format=tikz", "3", "--height"},
                 "t ERROR: --height needs a length: a number and mm, cm, in or pt, such as 6cm\n");
  // As a separate argument "-6cm" looks like an option, so the complaint is a missing value, not a
  // bad length.
  expect_failure({"t", "--format=tikz", "--height", "-6cm", "3"},
                 "t ERROR: --height needs a length: a number and mm, cm, in or pt, such as 6cm\n");
  // GasTeX coordinates are fixed, whichever order the options come in.
  const std::string gastex_error =
      " is for the formats tikz, dot and svg; a GasTeX picture is scaled by \\unitlength\n";
  // No format is given, so the default, GasTeX, refuses the size.
  expect_failure({"t", "--height=6cm", "3"}, "t ERROR: --height" + gastex_error);
  expect_failure({"t", "--width=8cm", "--format=gastex", "--height=6cm", "3"},
                 "t ERROR: --width" + gastex_error);
  // These two cases fix the order: a size that the format refuses is reported before N is checked,
  // and with a format that takes sizes the bad N is reached.
  expect_failure({"t", "-f", "tikz", "--width=8cm", "-1"}, "t ERROR: -1 is not a coset size\n");
  expect_failure({"t", "--width=8cm", "-1"}, "t ERROR: --width" + gastex_error);
  // A table has no size at all.
  for (const char* format : {"--format=table", "--format=markdown"}) {
    expect_failure({"t", format, "--width=8cm", "3"},
                   "t ERROR: --width is for the formats tikz, dot and svg; a table has no size\n");
  }
  // Every occurrence is checked as it is read: the first failure counts,
  // even where a later valid one follows.
  expect_failure({"t", "--format=tikz", "--width=5", "--width=5cm", "3"},
                 "t ERROR: 5" + length_hint);
  // Both "x" and "y" are bad; the one typed first is reported.
  expect_failure({"t", "--format=tikz", "--width=5cm", "--width=x", "--height=y", "3"},
                 "t ERROR: x" + length_hint);
  expect_failure({"t", "--width=x", "--bogus", "3"}, "t ERROR: x" + length_hint);
}

// Sizes are kept in millimetres, and a size that was not given is 0. The tolerance allows for
// rounding in the conversion of units.
void SizeTest(const std::vector<std::string>& args, double width_mm, double height_mm) {
  SCOPED_TRACE(::testing::PrintToString(args));
  const std::vector<const char*> argv = argv_of(args);
  run_request request;
  command_line_failure failure;
  ASSERT_TRUE(parse_command_line(static_cast<int>(args.size()), argv.data(), &request, &failure));
  EXPECT_NEAR(request.params.width_mm, width_mm, 1e-9);
  EXPECT_NEAR(request.params.height_mm, height_mm, 1e-9);
}

TEST(CommandLine, Sizes) {
  SizeTest({"t", "--format=tikz", "3"}, 0, 0);
  SizeTest({"t", "--format=tikz", "--width=80mm", "3"}, 80, 0);
  SizeTest({"t", "--format=dot", "--height=6cm", "3"}, 0, 60);
  // 2 inches of 25.4 mm are 50.8 mm. A point is TeX's, 72.27 to the inch, so 72.27pt in the next
  // case is exactly 25.4 mm.
  SizeTest({"t", "--format=tikz", "--height", "2in", "3"}, 0, 50.8);
  SizeTest({"t", "--format=tikz", "--width=72.27pt", "3"}, 25.4, 0);
  // Digits may be missing on one side of the point, though not on both: .5cm is 5 mm and 7.cm is
  // 70 mm, while ".cm" is among the failures.
  SizeTest({"t", "--format=tikz", "--width=.5cm", "--height=7.cm", "3"}, 5, 70);
  SizeTest({"t", "--format=tikz", "--width=0012.50mm", "3"}, 12.5, 0);
  SizeTest({"t", "--format=tikz", "--width=5757mm", "3"}, 5757, 0);
  // Of valid occurrences the last counts; long options may stand after N.
  SizeTest({"t", "-ftikz", "--width=5cm", "3", "--width=7cm", "2"}, 70, 0);
  SizeTest({"t", "--height=1cm", "--format=dot", "--height=2cm", "3"}, 0, 20);
  // After the alphabet everything is ignored.
  SizeTest({"t", "--format=tikz", "3", "2", "01", "--width=bad"}, 0, 0);
}

// A font size: points from 6 to 24, a plain decimal number; 0 where none
// is given.
TEST(CommandLine, FontSizes) {
  // Uses EXPECT because a lambda that returns a value cannot use ASSERT. The sizes tried are exact
  // in binary, 10.5 included, so they are compared without a tolerance.
  const auto font_size = [](const std::vector<std::string>& args) {
    const std::vector<const char*> argv = argv_of(args);
    run_request request;
    command_line_failure failure;
    EXPECT_TRUE(parse_command_line(static_cast<int>(args.size()), argv.data(), &request, &failure))
        << ::testing::PrintToString(args);
    return request.params.font_size_pt;
  };
  EXPECT_EQ(font_size({"t", "--format=tikz", "3"}), 0);
  EXPECT_EQ(font_size({"t", "--format=tikz", "--font-size=11", "3"}), 11);
  EXPECT_EQ(font_size({"t", "--format=svg", "--font-size", "10.5", "3"}), 10.5);
  // Both limits are allowed, and the last of several occurrences counts.
  EXPECT_EQ(font_size({"t", "--format=dot", "--font-size=6", "3", "--font-size=24"}), 24);
  const std::string hint =
      " is not a font size; give a number of points from 6 to 24, such as 11\n";
  // As a double, 24.0000000000000001 rounds to exactly 24, so a limit tested only after conversion
  // would let it pass. It has to be refused for the digits typed, and leading zeros do not change
  // that.
  for (const std::string value :
       {"5", "5.99", "24.01", "25", "0", "11pt", "-11", "+11", "1e1", "eleven", "11 ", "1.1.1",
        "24.0000000000000001", "0024.00000000000000000001"}) {
    expect_failure({"t", "--format=tikz", "--font-size=" + value, "3"}, "t ERROR: " + value + hint);
  }
  expect_failure(
      {"t", "--format=dot", "--font-size=", "3"},
      "t ERROR: --font-size needs a size: a number of points from 6 to 24, such as 11\n");
  // GasTeX sets its labels in the document's font, and refuses it as it
  // refuses the sizes.
  expect_failure(
      {"t", "--font-size=11", "3"},
      "t ERROR: --font-size is for the formats tikz, dot and svg; a GasTeX picture's text "
      "is set by the document\n");
}

// Help is shown whatever else comes before or after it up to the alphabet.
TEST(CommandLine, HelpAndVersion) {
  const run_outcome help = run_in_process({"t", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // help begins with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: t [OPTION]... N [BASE [ALPHABET]]\n", 0), 0u) << help.out;
  // Help wins over bad operands, an unknown option before it, a bad format after it and --version.
  // In "--format --help" it is not taken as the format's value, and in "-sVh" it is found at the
  // end of joined short options.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"t", "-h"},
                                             {"t", "3", "--help"},
                                             {"t", "-1", "0", "--help"},
                                             {"t", "--bogus", "--help"},
                                             {"t", "--format", "--help"},
                                             {"t", "-sVh"},
                                             {"t", "--version", "--help", "--format=x"}}) {
    SameRunTest(args, {"t", "--help"});
  }
  const run_outcome version = run_in_process({"t", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // The line begins with the fixed name moddfa although the program was started as "t".
  EXPECT_EQ(version.out, "moddfa " MODDFA_VERSION "\n");
  SameRunTest({"t", "-V"}, {"t", "--version"});
  // The version is shown before N is checked, so the illegal -1 goes unmentioned.
  SameRunTest({"t", "-1", "--version"}, {"t", "--version"});
}

// The option may stand before N or among the operands. The fragment must appear byte for byte
// inside the document, so the wrapping cannot change the picture.
TEST(CommandLine, StandaloneWrapsTheSameFragment) {
  const run_outcome fragment = run_in_process({"t", "5", "3", "abc"});
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"t", "-s", "5", "3", "abc"}, {"t", "5", "--standalone", "3", "abc"}}) {
    const run_outcome document = run_in_process(args);
    EXPECT_EQ(document.status, 0);
    EXPECT_EQ(document.out.rfind("\\documentclass[border={", 0), 0u) << document.out;
    const std::size_t at = document.out.find("\\begin{picture}");
    // Stops here if there is no picture, because substr with npos would throw.
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(document.out.substr(at), fragment.out + "\\unskip\n\\end{document}\n");
  }
}

// Linux lets /dev/full be opened but fails each write to it with ENOSPC, so the error arises while
// writing. The messages go to memory, where the test can read them, and the status must be 1
// although the arguments are good.
TEST(CommandLine, FailedWriteIsReported) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  std::string err_text;
  auto out = std::make_unique<output_stream>();
  auto err = std::make_unique<output_stream>();
  init_fd_stream(out.get(), full);  // run_moddfa closes it
  init_memory_stream(err.get(), &err_text);
  // The closing null pointer is not counted, so the argument count passed is 2.
  const char* argv[] = {"tool", "3", nullptr};
  EXPECT_EQ(run_moddfa(2, argv, out.get(), err.get()), 1);
  EXPECT_EQ(err_text, "tool ERROR: write error: No space left on device\n");
}

}  // namespace

// The fuzz target's judge of the argument vector: a small reading of the
// option rule, with strtol reading the numbers, that says from the entries
// alone which run they ask for: none (a nameless run), the one failure and
// its message, help, the version, or a picture and all that it draws.
#ifndef MODDFA_FUZZ_ARGUMENT_JUDGE_H_
#define MODDFA_FUZZ_ARGUMENT_JUDGE_H_

#include <string>
#include <vector>

#include "option_judges.h"
#include "picture_formats.h"
#include "run_parameters.h"

enum class outcome { silent, failure, help, version, draw };

struct expectation {
  outcome kind = outcome::failure;
  std::string message;  // for a failure: all of standard error
  std::string format{picture_formats().front().name};
  bool standalone = false;
  // --minimal: the pictures draw the classes (expected_picture.h); the
  // tables are judged only whole.
  bool minimal = false;
  double width_mm = 0;
  double height_mm = 0;
  double font_size_pt = 0;  // 0 for the default
  long n = 0;
  long b = 2;
  std::string alphabet{default_alphabet};
  judged_accept accept;
  // --read's digits (the last valid occurrence's), empty where none: such
  // a picture is judged only whole and, in SVG, by its run's last state.
  std::string read;
};

expectation judge(const std::vector<std::string>& args);

#endif  // MODDFA_FUZZ_ARGUMENT_JUDGE_H_

// The options, in one table: each option's names, its value and how that
// value is checked and kept, the formats that take it, and its lines in
// --help. The scanner reads the options from here, the help lists them
// from here, and the tests check the manual page against it, so a new
// option is one line in the table, the check of its value, and the field
// that keeps it.
#ifndef MODDFA_COMMAND_OPTIONS_H_
#define MODDFA_COMMAND_OPTIONS_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "picture_formats.h"
#include "run_parameters.h"
#include "run_request.h"

// What the options set, kept as they are read: a later valid occurrence
// replaces an earlier one.
struct option_values {
  bool help = false;
  bool version = false;
  const picture_format* format = &picture_formats().front();
  // The fields the options set; the operands are filled in after the scan.
  run_parameters params;
  // --accept's list as typed, whose range is checked once N is read.
  std::string_view accept_text;
};

struct command_option {
  std::string_view long_name = {};   // "--format"
  std::string_view short_name = {};  // "-f", or empty for none
  // The value's name in --help ("FORMAT"), or empty for a flag.
  std::string_view value_name = {};
  // The description in --help, a line feed between its lines.
  std::string_view help = {};
  // Keeps the value (empty for a flag) in *values, or returns the failed
  // check, which quotes the value.
  // REQUIRES: value is not empty, unless the option is a flag
  failed_check (*take)(std::string_view value, option_values* values) = nullptr;
  // The failure, quoting the option as typed, when its value is missing or
  // empty.
  failed_check missing_value = failed_check::none;
  // The formats that take the option: those whose flag this names is set;
  // null for every format. A format that does not take it fails the run.
  bool picture_format::*formats = nullptr;
  // Why the other formats do not take it, the end of that failure's
  // message: the same for every format, or where each format has its own
  // reason, the field of the format's line that gives it.
  std::string_view refusal = {};
  std::string_view picture_format::*format_refusal = nullptr;
  // Whether --help lists the formats below the description.
  bool lists_formats = false;
};

// The scanner keeps a little state per option in fixed arrays.
inline constexpr std::size_t max_command_options = 24;

// Every option, in the order --help lists them.
std::span<const command_option> command_options();

#endif  // MODDFA_COMMAND_OPTIONS_H_

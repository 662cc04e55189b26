// What one command line asks for, as plain data: the checks in the order
// they are made, the failure of one, and the request that passed them. The
// scanner and the operand checks fill these; the messages and the run read
// them.
#ifndef MODDFA_RUN_REQUEST_H_
#define MODDFA_RUN_REQUEST_H_

#include <cstdint>
#include <string_view>

#include "picture_formats.h"
#include "run_parameters.h"

struct command_option;

// The checks, in the order they are made. The option checks come first,
// made on each option as it is read.
enum class failed_check {
  none,
  unknown_option,         // entry: the option as typed
  option_takes_no_value,  // entry: the option as typed, with its value
  missing_format,         // entry: the option that needs the value
  unknown_format,         // entry: the value
  missing_length,         // entry: the option that needs the value
  bad_length,             // entry: the value
  missing_font_size,      // entry: the option that needs the value
  bad_font_size,          // entry: the value
  option_needs_format,    // entry: the option the chosen format does not take
  missing_residues,       // entry: the option that needs the value
  not_a_residue,          // entry: the item of the list that is not a number
  repeated_residue,       // entry: the item's second occurrence
  missing_digits,         // entry: the option that needs the value
  no_coset_size,          // no N
  not_a_coset_size,       // N is negative or does not fit 32 bits
  not_a_legal_base,       // BASE is below 1 or does not fit 32 bits
  alphabet_needed,        // base above 16 and no ALPHABET
  alphabet_too_small,
  repeated_symbol,
  residue_out_of_range,  // entry: the item of --accept not below N; number: N
  read_needs_states,     // --read with N = 0
  foreign_digit,         // entry: the byte of --read that is no digit; number: BASE
};

struct command_line_failure {
  failed_check check = failed_check::none;
  std::string_view entry;  // the text quoted by the message, as typed
  // For option_needs_format: the option, whose table line names the
  // formats that take it and why the others do not, and the format chosen.
  const command_option* option = nullptr;
  const picture_format* format = nullptr;
  std::int32_t number = 0;  // see the checks
};

enum class requested_action { draw, show_help, show_version };

// What the command line asks for. For show_help and show_version nothing
// else is meaningful.
struct run_request {
  requested_action action = requested_action::draw;
  run_parameters params;
  const picture_format* format = nullptr;
};

#endif  // MODDFA_RUN_REQUEST_H_

// The command-line front end: reads `moddfa N [BASE [ALPHABET]]` into the
// run parameters, makes the checks in their fixed order, and runs the tool
// against a pair of streams. main is a thin shell around run_moddfa, so the
// whole tool can also run in-process on in-memory streams.
#ifndef MODDFA_COMMAND_LINE_H_
#define MODDFA_COMMAND_LINE_H_

#include <cstdint>
#include <string_view>

#include "output_stream.h"
#include "run_parameters.h"

// The checks, in the order they are made.
enum class failed_check {
  none,
  no_coset_size,     // no entry 1
  not_a_coset_size,  // entry 1 is negative or does not fit 32 bits
  not_a_legal_base,  // entry 2 is below 1 or does not fit 32 bits
  alphabet_needed,   // base above 16 and no alphabet entry
  alphabet_too_small,
  repeated_symbol,
};

struct command_line_failure {
  failed_check check = failed_check::none;
  std::string_view entry;  // the entry quoted by the message, as typed
};

// A number entry: leading white space, an optional sign and the decimal
// digits up to the first non-digit, as strtol reads them (no digits read as
// 0). `fits` is false when the value lies outside the signed 32-bit range.
struct converted_number {
  bool fits = true;
  std::int32_t value = 0;
};

converted_number convert_number(std::string_view text);

// Fills *params and returns true if every check passes; otherwise fills
// *failure with the first failed check and returns false. Writes nothing.
bool parse_command_line(int argc, const char* const* argv, run_parameters* params,
                        command_line_failure* failure);

// The failure's message, after the invocation name: " ERROR: ..." and its
// line feed (two lines for the base check).
void write_failure(output_stream* err, std::string_view invocation_name,
                   const command_line_failure& failure);

// The whole run: checks, then the picture on *out, or one message on *err.
// A failed write to *out, including its final flush and close, is reported
// on *err. Returns the exit status, 0 or 1.
int run_moddfa(int argc, const char* const* argv, output_stream* out, output_stream* err);

#endif  // MODDFA_COMMAND_LINE_H_

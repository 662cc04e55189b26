// The command-line front end: reads `moddfa [OPTION]... N [BASE [ALPHABET]]`
// into the run parameters, makes the checks in their fixed order, and runs
// the tool against a pair of streams. main is a thin shell around
// run_moddfa, so the whole tool can also run in-process on in-memory
// streams.
//
// Options are recognised so that every argument vector without them reads
// as it always has: a long option (`--` and a letter) before N or in the
// places of BASE and ALPHABET, where such a text could only fail a check; a
// short option (`-` and a letter) only before N, so that `-abc` stays an
// alphabet and `-5` a number; a bare `--` before the alphabet ends the
// options; everything after the alphabet is ignored. Every occurrence of
// an option is checked as it is read, the first failure is reported, and
// among valid occurrences the last wins.
#ifndef MODDFA_COMMAND_LINE_H_
#define MODDFA_COMMAND_LINE_H_

#include <cstdint>
#include <string_view>

#include "argument_values.h"
#include "output_stream.h"
#include "picture_formats.h"
#include "run_parameters.h"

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
  size_needs_format,      // entry: the size option given to a format without sizes
  no_coset_size,          // no N
  not_a_coset_size,       // N is negative or does not fit 32 bits
  not_a_legal_base,       // BASE is below 1 or does not fit 32 bits
  alphabet_needed,        // base above 16 and no ALPHABET
  alphabet_too_small,
  repeated_symbol,
};

struct command_line_failure {
  failed_check check = failed_check::none;
  std::string_view entry;  // the text quoted by the message, as typed
};

enum class requested_action { draw, show_help, show_version };

// What the command line asks for. For show_help and show_version nothing
// else is meaningful.
struct run_request {
  requested_action action = requested_action::draw;
  run_parameters params;
  const picture_format* format = nullptr;
};

// Fills *request and returns true if the options and every check pass, or
// if help or the version is asked for; otherwise fills *failure with the
// first failed check and returns false. Writes nothing.
bool parse_command_line(int argc, const char* const* argv, run_request* request,
                        command_line_failure* failure);

// The failure's message, after the invocation name: " ERROR: ..." and its
// line feed (two lines for the base check and an unknown option).
void write_failure(output_stream* err, std::string_view invocation_name,
                   const command_line_failure& failure);

// The lines, if any, that tell where the picture falls short, each after
// the invocation name.
void write_picture_notes(output_stream* err, std::string_view invocation_name,
                         const picture_notes& notes);

// The --help text and the --version line.
void write_help(output_stream* out, std::string_view invocation_name);
void write_version(output_stream* out);

// The whole run: checks, then the picture (or help, or version) on *out, or
// one message on *err. A failed write to *out, including its final flush
// and close, is reported on *err. Returns the exit status, 0 or 1.
int run_moddfa(int argc, const char* const* argv, output_stream* out, output_stream* err);

#endif  // MODDFA_COMMAND_LINE_H_

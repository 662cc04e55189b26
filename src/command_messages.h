// The words the tool says about a run rather than the picture: the message
// of a failed check, the remarks on where a picture falls short, the --help
// text (its options read from the table of options) and the --version
// line. Each message is whole lines, most after the invocation name.
#ifndef MODDFA_COMMAND_MESSAGES_H_
#define MODDFA_COMMAND_MESSAGES_H_

#include <string_view>

#include "drawing.h"
#include "output_stream.h"
#include "run_request.h"

// The failure's message, after the invocation name: " ERROR: ..." and its
// line feed (two lines for the base check and an unknown option).
// REQUIRES: failure.check != failed_check::none
void write_failure(output_stream* err, std::string_view invocation_name,
                   const command_line_failure& failure);

// The lines, if any, that tell where the picture falls short, each after
// the invocation name.
void write_picture_notes(output_stream* err, std::string_view invocation_name,
                         const picture_notes& notes);

// The --help text and the --version line.
void write_help(output_stream* out, std::string_view invocation_name);
void write_version(output_stream* out);

// The message of a failed write to standard output, for the errno `error`.
void write_output_failure(output_stream* err, std::string_view invocation_name, int error);

#endif  // MODDFA_COMMAND_MESSAGES_H_

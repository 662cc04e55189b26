// The whole run of the tool against a pair of streams: reads the command
// line, then writes the picture, the help or the version, or the one
// message of a failed check. main is a thin shell around run_moddfa, so the
// whole tool can also run in-process on in-memory streams (the tests, the
// fuzz target and the web page do).
#ifndef MODDFA_TOOL_RUN_H_
#define MODDFA_TOOL_RUN_H_

#include "output_stream.h"

// The whole run: checks, then the picture (or help, or version) on *out, or
// one message on *err. A failed write to *out, including its final flush
// and close, is reported on *err. Returns the exit status, 0 or 1.
int run_moddfa(int argc, const char* const* argv, output_stream* out, output_stream* err);

#endif  // MODDFA_TOOL_RUN_H_

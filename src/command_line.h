// The command line's reading: scans `moddfa [OPTION]... N [BASE [ALPHABET]]`
// against the table of options, then checks the operands, in their fixed
// order, into the run parameters. Writes nothing: a failure is a value the
// run words.
//
// Options are recognised so that every argument vector without them reads
// as it always has: a long option (`--` and a letter) before N or in the
// places of BASE and ALPHABET, where such a text could only fail a check; a
// short option (`-` and a letter) only before N, so that `-abc` stays an
// alphabet and `-5` a number; a bare `--` before the alphabet ends the
// options; everything after the alphabet is ignored. Every occurrence of
// an option is checked as it is read, the first failure is reported, and
// among valid occurrences the last wins. Help wins over everything.
#ifndef MODDFA_COMMAND_LINE_H_
#define MODDFA_COMMAND_LINE_H_

#include "run_request.h"

// Fills *request and returns true if the options and every check pass, or
// if help or the version is asked for; otherwise fills *failure with the
// first failed check and returns false.
bool parse_command_line(int argc, const char* const* argv, run_request* request,
                        command_line_failure* failure);

#endif  // MODDFA_COMMAND_LINE_H_

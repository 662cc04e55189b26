// The fuzz target's bounds on what one input may cost, and what it still
// checks of a picture too large to draw here: the last states' rows as the
// automaton and every drawing mode make them, and their places on the
// circle.
#ifndef MODDFA_FUZZ_LARGE_PICTURES_H_
#define MODDFA_FUZZ_LARGE_PICTURES_H_

#include "argument_judge.h"
#include "run_parameters.h"

// Whether drawing the picture costs too much for one input.
bool too_large(const expectation& e);

// The last states of a picture too large to draw here, up to the largest
// n: their rows, as the automaton and every drawing mode make them, and
// their places on the circle.
void check_last_states(const expectation& e, const run_parameters& params);

#endif  // MODDFA_FUZZ_LARGE_PICTURES_H_

// The fuzz target's checks of a TikZ picture, read as TeX reads it, so that
// balance and escapes are checked on tokens, not on bytes: one tikzpicture
// (in a document when standalone, the fragment's picture byte for byte),
// one state node per state with the accepting ones marked, and one
// transition line per label in the GasTeX picture's order, its symbols
// between commas, whether the line draws the layout's curve or leaves it to
// TikZ (`routed`).
#ifndef MODDFA_FUZZ_TIKZ_CHECKS_H_
#define MODDFA_FUZZ_TIKZ_CHECKS_H_

#include <string>
#include <vector>

#include "argument_judge.h"
#include "expected_picture.h"

void check_tikz(const std::string& text, const expectation& e, const expected_drawing& drawing,
                bool routed);

// A run's picture (--read): each state marked on the slides of the steps
// that reach it, the last one as the run's end, and each transition on the
// slides of the steps that take it; `run` the run's residues, step by step.
void check_tikz_run(const std::string& text, const expected_drawing& drawing,
                    const std::vector<long>& run);

#endif  // MODDFA_FUZZ_TIKZ_CHECKS_H_

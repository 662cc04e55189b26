// The fuzz target's checks of a GasTeX picture: the text is fixed but for
// the node coordinates, so it is read exactly, labels verbatim (they may
// hold any byte, line feeds included); a standalone document wraps the
// fragment byte for byte.
#ifndef MODDFA_FUZZ_GASTEX_CHECKS_H_
#define MODDFA_FUZZ_GASTEX_CHECKS_H_

#include <string>
#include <vector>

#include "argument_judge.h"
#include "expected_picture.h"

void check_gastex(const std::string& text, const expectation& e, const expected_drawing& drawing);

#endif  // MODDFA_FUZZ_GASTEX_CHECKS_H_

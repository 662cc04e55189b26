// The fuzz target's checks of an SVG image: the text is UTF-8 without
// control characters but line feeds, and every state and transition is
// one line, a group named by its states whose text shows its number or its
// symbols; the symbols are read back through the escapes, each symbol at
// its place between the commas. --standalone changes nothing.
#ifndef MODDFA_FUZZ_SVG_CHECKS_H_
#define MODDFA_FUZZ_SVG_CHECKS_H_

#include <string>
#include <vector>

#include "argument_judge.h"
#include "expected_picture.h"

void check_svg(const std::string& text, const expectation& e, const expected_drawing& drawing);

#endif  // MODDFA_FUZZ_SVG_CHECKS_H_

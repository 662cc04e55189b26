// The fuzz target's checks of a DOT graph, tokenized and parsed as Graphviz
// reads a graph: one digraph and nothing after it, one node per state with
// the accepting ones double circles, one start point and its edge into
// state 0, and one edge per label, its symbols as Graphviz shows them.
// --standalone changes nothing.
#ifndef MODDFA_FUZZ_DOT_CHECKS_H_
#define MODDFA_FUZZ_DOT_CHECKS_H_

#include <string>
#include <vector>

#include "argument_judge.h"
#include "expected_picture.h"

void check_dot(const std::string& text, const expectation& e, const expected_drawing& drawing,
               bool routed);

#endif  // MODDFA_FUZZ_DOT_CHECKS_H_

// What the fuzz target's judge expects a picture to draw, straight from
// the rule that digit d takes state k to (k * b + d) mod n: every
// transition, by source and then by target, each label the symbols of its
// digits joined by commas; and the writers called directly, for the checks
// that compare a picture with another drawing of it.
#ifndef MODDFA_FUZZ_EXPECTED_PICTURE_H_
#define MODDFA_FUZZ_EXPECTED_PICTURE_H_

#include <string>
#include <tuple>
#include <vector>

#include "argument_judge.h"
#include "run_parameters.h"

// One transition of the picture: the symbols of the digits from `source`
// to `target`, ascending, joined by commas.
struct expected_edge {
  long source;
  long target;
  std::string label;
  bool operator<(const expected_edge& other) const {
    return std::tie(source, target, label) < std::tie(other.source, other.target, other.label);
  }
  bool operator==(const expected_edge& other) const = default;
};

// The transitions of state k, by target.
std::vector<expected_edge> expected_row(const expectation& e, long k);

// Every transition, by source and then by target.
std::vector<expected_edge> expected_edges(const expectation& e);

// The parameters the judge's run draws with, --standalone as given here.
run_parameters parameters_of(const expectation& e, bool standalone);

// The format's writer called directly: to compare a standalone document
// with the fragment it wraps, and to draw TikZ and DOT pictures with their
// curves left to TikZ or Graphviz (`routed`), which the tool does only for
// pictures far larger than an input here may ask for.
std::string written_picture(const expectation& e, bool standalone, bool routed);

#endif  // MODDFA_FUZZ_EXPECTED_PICTURE_H_

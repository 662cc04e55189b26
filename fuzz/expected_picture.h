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

// All a picture draws: its states, each with its name and whether it
// accepts, and its transitions, by source and then by target. With
// --minimal the states are the classes of residues that no digit string
// tells apart, found here by refining the accepting split until every
// digit keeps each class within one class (Moore's method), numbered by
// their least residue and named by their residues joined by commas (cut
// after the first few, ending in ",...", to keep a name within 20 bytes);
// otherwise the residues, named by their numbers.
struct expected_drawing {
  long states = 0;
  std::vector<std::string> names;
  std::vector<bool> accepting;
  std::vector<expected_edge> edges;
  // Per residue, the state it is drawn as (-1 for a residue no digit
  // string reaches).
  std::vector<long> state_of;
};

expected_drawing expected_drawing_of(const expectation& e);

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

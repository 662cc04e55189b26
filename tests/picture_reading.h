// Reading a GasTeX picture back: the transitions its lines draw, for tests
// that check a picture's meaning or compare another format against it.
#ifndef MODDFA_TESTS_PICTURE_READING_H_
#define MODDFA_TESTS_PICTURE_READING_H_

#include <string>
#include <vector>

// One \drawloop or \drawedge line: its states and its label as written.
struct read_edge {
  int source = 0;
  int target = 0;
  std::string label;
};

// The lines of `text`, without their line feeds.
std::vector<std::string> text_lines(const std::string& text);

// The transition lines of a GasTeX picture, in the order written. Fails the
// calling test on a transition line that is not well formed.
std::vector<read_edge> read_gastex_edges(const std::string& text);

#endif  // MODDFA_TESTS_PICTURE_READING_H_

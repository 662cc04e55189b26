// Reads the automaton back from the picture text alone and checks that it
// accepts exactly the digit strings whose value is divisible by n.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "picture_reading.h"
#include "test_support.h"

namespace {

__extension__ typedef unsigned __int128 uint128;

struct read_automaton {
  int states = 0;
  int start = -1;  // the node marked as start and accepting
  std::vector<std::map<char, int>> next;
};

// Parses the node and transition lines; fails the test on a malformed
// transition line, or on a (state, symbol) pair with no or two targets.
read_automaton read_picture(const std::string& text, const std::string& symbols) {
  read_automaton automaton;
  for (const std::string& line : text_lines(text)) {
    if (line.rfind("\t\\node", 0) == 0) {
      if (line.rfind("\t\\node[Nmarks=ir](q", 0) == 0) automaton.start = automaton.states;
      ++automaton.states;
    }
  }
  automaton.next.resize(static_cast<std::size_t>(automaton.states));
  for (const read_edge& edge : read_gastex_edges(text)) {
    for (std::size_t i = 0; i < edge.label.size(); i += 2) {
      if (i + 1 < edge.label.size()) {
        EXPECT_EQ(edge.label[i + 1], ',') << edge.label;
      }
      auto& moves = automaton.next.at(static_cast<std::size_t>(edge.source));
      EXPECT_TRUE(moves.emplace(edge.label[i], edge.target).second)
          << "second target from " << edge.source << ": " << edge.label;
    }
  }
  for (int k = 0; k < automaton.states; ++k) {
    EXPECT_EQ(automaton.next[static_cast<std::size_t>(k)].size(), symbols.size()) << "state " << k;
  }
  return automaton;
}

void DivisibilityTest(int n, int b, const std::string& alphabet, std::mt19937* random) {
  SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b));
  const run_outcome run =
      run_in_process({"moddfa", std::to_string(n), std::to_string(b), alphabet});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string symbols = alphabet.substr(0, static_cast<std::size_t>(b));
  const read_automaton automaton = read_picture(run.out, symbols);
  ASSERT_EQ(automaton.states, n);
  ASSERT_EQ(automaton.start, 0);
  if (::testing::Test::HasFailure()) return;

  // Short enough that the value fits 128 bits exactly.
  const int max_length = b == 1 ? 30 : static_cast<int>(127 / std::log2(b));
  std::uniform_int_distribution<int> length_of(0, max_length);
  std::uniform_int_distribution<int> digit_of(0, b - 1);
  for (int trial = 0; trial < 200; ++trial) {
    uint128 value = 0;
    int state = automaton.start;
    std::string digits;
    for (int length = length_of(*random); length > 0; --length) {
      const int digit = digit_of(*random);
      value = value * static_cast<unsigned>(b) + static_cast<unsigned>(digit);
      const char symbol = alphabet[static_cast<std::size_t>(digit)];
      digits += symbol;
      state = automaton.next[static_cast<std::size_t>(state)].at(symbol);
    }
    ASSERT_EQ(state == 0, value % static_cast<unsigned>(n) == 0) << "digits " << digits;
  }
}

TEST(Meaning, AcceptsExactlyTheMultiples) {
  // Printable bytes other than the separator, so labels split unambiguously.
  std::string wide;
  for (int c = 1; c < 256; ++c) {
    if (c != ',' && c != '\n') wide += static_cast<char>(c);
  }
  std::mt19937 random(20261218);
  for (int n : {1, 2, 3, 4, 5, 7, 10, 12, 13, 64, 97, 250}) {
    for (int b : {1, 2, 3, 10, 16}) DivisibilityTest(n, b, "0123456789ABCDEF", &random);
    for (int b : {7, 36, 100, 253}) DivisibilityTest(n, b, wide, &random);
  }
}

}  // namespace

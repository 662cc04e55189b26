// Rounds of repairs that go round in circles. A round of the label search's
// repairs is a function of what it starts from: every line's shape (its turn
// and its ends' shifts), every label's candidates, and how often each label
// was tried, of which only the order of the labels in trouble counts. Where
// a round starts from the shapes, order and candidates of an earlier one, and every
// label in trouble since then was tried as often again, the rounds between
// repeat, and go on repeating until the rounds or the work run out: no such
// search will succeed. The repairs then pass over the whole repeats they
// would make and count the work those would have counted, so that the search
// ends as it would have, sooner. (Where the ends are still kept apart, the
// work itself decides when they are gathered, and nothing is passed over.)
// Nothing here writes.
#ifndef MODDFA_REPEATED_ROUNDS_H_
#define MODDFA_REPEATED_ROUNDS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "label_search.h"

// What one round started from, and which labels it found in trouble.
struct round_start {
  int round = 0;
  long work = 0;
  std::vector<double> shapes;
  std::vector<std::uint32_t> grid_order;  // the lines by when they were last gridded
  std::uint64_t candidates_digest = 0;
  std::vector<int> attempts;
  std::vector<bool> troubled;
};

// The rounds since the search last started afresh.
struct round_history {
  std::vector<round_start> rounds;
};

// Records the start of round `round`.
void record_round_start(const search_state& state, int round, const std::vector<int>& attempts,
                        round_history* history);

// Records that label i is in trouble in the round last recorded.
void record_trouble(std::size_t i, round_history* history);

// Where the round about to start (the one last recorded) begins as an
// earlier one did and repeats it, passes over as many whole repeats as the
// rounds up to `last_round` and the work below `budget` allow: advances
// *round, the work and the attempts by as much. Returns whether it did.
bool pass_over_repeats(search_state* state, int last_round, long budget, int* round,
                       std::vector<int>* attempts, round_history* history);

#endif  // MODDFA_REPEATED_ROUNDS_H_

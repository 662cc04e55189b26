#include "repeated_rounds.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

std::uint64_t mixed(std::uint64_t digest, double value) {
  return (digest ^ std::bit_cast<std::uint64_t>(value)) * 1099511628211ULL;
}

std::uint64_t mixed(std::uint64_t digest, std::size_t value) {
  return (digest ^ static_cast<std::uint64_t>(value)) * 1099511628211ULL;
}

}  // namespace

void record_round_start(const search_state& state, int round, const std::vector<int>& attempts,
                        round_history* history) {
  round_start start;
  start.round = round;
  start.work = state.work;
  for (const search_edge& edge : state.edges) {
    start.shapes.push_back(edge.turn);
    start.shapes.push_back(edge.source_shift);
    start.shapes.push_back(edge.target_shift);
  }
  start.grid_order.resize(state.gridded_at.size());
  for (std::size_t i = 0; i < start.grid_order.size(); ++i) {
    start.grid_order[i] = static_cast<std::uint32_t>(i);
  }
  std::sort(
      start.grid_order.begin(), start.grid_order.end(),
      [&](std::uint32_t a, std::uint32_t b) { return state.gridded_at[a] < state.gridded_at[b]; });
  // The candidates follow from the shapes; they are digested all the same,
  // so that a repeat is told by everything a round looks at.
  std::uint64_t digest = 14695981039346656037ULL;
  for (std::size_t i = 0; i < state.candidates.size(); ++i) {
    digest = mixed(digest, state.candidates[i].size());
    for (const candidate& c : state.candidates[i]) {
      digest = mixed(mixed(mixed(digest, c.centre.x), c.centre.y), c.cost);
    }
    digest = mixed(digest, state.near_misses[i].size());
    for (const near_miss& miss : state.near_misses[i]) {
      digest = mixed(mixed(mixed(digest, miss.place.centre.x), miss.place.centre.y), miss.blocker);
    }
  }
  start.candidates_digest = digest;
  start.attempts = attempts;
  start.troubled.assign(attempts.size(), false);
  history->rounds.push_back(std::move(start));
}

void record_trouble(std::size_t i, round_history* history) {
  history->rounds.back().troubled[i] = true;
}

bool pass_over_repeats(search_state* state, int last_round, long budget, int* round,
                       std::vector<int>* attempts, round_history* history) {
  const std::vector<round_start>& rounds = history->rounds;
  const round_start& now = rounds.back();
  for (std::size_t q = 0; q + 1 < rounds.size(); ++q) {
    const round_start& then = rounds[q];
    if (then.candidates_digest != now.candidates_digest || then.shapes != now.shapes ||
        then.grid_order != now.grid_order) {
      continue;
    }
    // Every label in trouble since then was tried as often again; the others
    // were not tried at all.
    std::vector<bool> troubled(attempts->size(), false);
    for (std::size_t r = q; r + 1 < rounds.size(); ++r) {
      for (std::size_t i = 0; i < troubled.size(); ++i) {
        if (rounds[r].troubled[i]) troubled[i] = true;
      }
    }
    int again = -1;
    bool uniform = true;
    for (std::size_t i = 0; i < troubled.size() && uniform; ++i) {
      const int more = (*attempts)[i] - then.attempts[i];
      if (!troubled[i]) {
        uniform = more == 0;
      } else if (again < 0) {
        again = more;
      } else {
        uniform = more == again;
      }
    }
    if (!uniform || again <= 0) return false;
    const int period = now.round - then.round;
    const long period_work = now.work - then.work;
    // A repeat is passed over where every round of it would start: within
    // the rounds, and with the work below the budget (the work grows, so
    // its last round tells).
    const long last_round_work = rounds[rounds.size() - 2].work - then.work;
    long repeats = 0;
    while (now.round + (repeats + 1) * period - 1 < last_round &&
           now.work + repeats * period_work + last_round_work < budget) {
      ++repeats;
    }
    if (repeats == 0) return false;
    *round += static_cast<int>(repeats) * period;
    state->work += repeats * period_work;
    for (std::size_t i = 0; i < troubled.size(); ++i) {
      if (troubled[i]) (*attempts)[i] += static_cast<int>(repeats) * again;
    }
    // The round about to start starts as `now` did: the history begins there.
    round_start kept = std::move(history->rounds.back());
    kept.round = *round;
    kept.work = state->work;
    kept.attempts = *attempts;
    history->rounds.clear();
    history->rounds.push_back(std::move(kept));
    return true;
  }
  return false;
}

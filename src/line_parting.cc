#include "line_parting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "end_spreading.h"
#include "reader_rules.h"

namespace {

// The search's lines are polylines of 32 pieces and the drawing rounds its
// coordinates: the parting keeps a little inside rule 8.
constexpr double beside_margin_mm = 0.05;
constexpr double longest_margin_mm = 0.25;
// The bends tried off the rules' choice, nearest first, in degrees.
constexpr double turn_offsets[] = {10, -10, 20, -20, 30, -30};

struct rule_lengths {
  double beside = 0;
  double longest = 0;
  state_zones zones;
};

rule_lengths lengths_of(const search_state& state) {
  const double m = state.layout->magnification;
  rule_lengths lengths;
  lengths.beside = beside_drawn_mm / m + beside_margin_mm;
  lengths.longest = longest_beside_drawn_mm / m - longest_margin_mm;
  lengths.zones = {state.node_centres, state.node_radii, off_states_drawn_mm / m};
  return lengths;
}

// How many other lines edge i runs as one with, counted up to `enough`.
std::int32_t beside_count(const search_state& state, std::size_t i, const rule_lengths& lengths,
                          std::int32_t enough) {
  const drawn_line& own = state.edges[i].line;
  const double reach = lengths.beside;
  std::int32_t count = 0;
  for (std::size_t j = 0; j < state.edges.size() && count < enough; ++j) {
    const drawn_line& other = state.edges[j].line;
    if (j == i || other.high.x < own.low.x - reach || other.low.x > own.high.x + reach ||
        other.high.y < own.low.y - reach || other.low.y > own.high.y + reach) {
      continue;
    }
    if (lines_run_as_one(own.points, other.points, lengths.zones, lengths.beside,
                         lengths.longest)) {
      ++count;
    }
  }
  return count;
}

void bend_to(search_state* state, std::size_t i, double turn) {
  state->edges[i].turn = turn;
  redraw(state, i);
}

}  // namespace

void part_double_lines(search_state* state) {
  const rule_lengths lengths = lengths_of(*state);
  const std::size_t edges = state->layout->edges.size();
  for (std::size_t i = 0; i < edges; ++i) {
    search_edge& edge = state->edges[i];
    if (edge.loop) continue;
    std::int32_t least = beside_count(*state, i, lengths, INT32_MAX);
    if (least == 0) continue;
    const double kept = edge.turn;
    const std::int32_t near_ends = ends_near(*state, i);
    double best = kept;
    for (const double offset : turn_offsets) {
      const double turn = edge.first_turn + offset;
      // A reverse pair must bulge apart.
      if (turn == kept || (edge.reverse && turn <= 0) || std::fabs(turn) > 45) continue;
      bend_to(state, i, turn);
      if (!line_is_clear(state, i) || ends_near(*state, i) > near_ends) continue;
      const std::int32_t count = beside_count(*state, i, lengths, least);
      if (count < least) {
        least = count;
        best = turn;
        if (count == 0) break;
      }
    }
    bend_to(state, i, best);
    // The search's repairs bend from here, and gathering ends returns here.
    edge.first_turn = best;
  }
}

#include "line_parting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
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
// The most pairs of lines running as one that are parted after the search.
constexpr std::size_t most_pairs_left = 8;

struct rule_lengths {
  double beside = 0;
  double longest = 0;
  state_zones zones;
};

// The rule's lengths, with the margins above or (judged) as the judgement
// takes them.
rule_lengths lengths_of(const search_state& state, bool judged = false) {
  const double m = state.layout->magnification;
  rule_lengths lengths;
  lengths.beside = beside_drawn_mm / m + (judged ? 0 : beside_margin_mm);
  lengths.longest = longest_beside_drawn_mm / m - (judged ? 0 : longest_margin_mm);
  lengths.zones = {state.node_centres, state.node_radii, off_states_drawn_mm / m};
  return lengths;
}

static_assert(chunk_segments == bounded_line_run);

bounded_line bounded(const drawn_line& line) {
  return {line.points, line.chunk_low, line.chunk_high};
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
    if (lines_run_as_one(bounded(own), bounded(other), lengths.zones, lengths.beside,
                         lengths.longest)) {
      ++count;
    }
  }
  return count;
}

// A shape of an edge: its bend and how far each end was moved.
struct edge_shape {
  double turn = 0;
  double source_shift = 0;
  double target_shift = 0;
};

void draw_as(search_state* state, std::size_t i, const edge_shape& shape) {
  search_edge& edge = state->edges[i];
  edge.turn = shape.turn;
  edge.source_shift = shape.source_shift;
  edge.target_shift = shape.target_shift;
  redraw(state, i);
}

// The shapes tried for edge i off `kept`, until `tried` takes one: the
// whole bend turned by each offset; then (of three ways) one end turned
// alone, which leaves the other where the ends were spread (where a whole
// bend brings that end near another line's, one end alone often parts the
// lines). A reverse pair keeps bulging apart.
template <typename try_shape>
void for_shapes(const search_edge& edge, const edge_shape& kept, double first_turn, int ways,
                try_shape&& tried) {
  for (int way = 0; way < ways; ++way) {
    for (const double offset : turn_offsets) {
      edge_shape shape = kept;
      if (way == 0) shape.turn = first_turn + offset;
      if (way == 1) shape.source_shift += offset;
      if (way == 2) shape.target_shift -= offset;
      const double source_turn = shape.turn + shape.source_shift;
      const double target_turn = shape.turn - shape.target_shift;
      if (way == 0 ? shape.turn == kept.turn || (edge.reverse && shape.turn <= 0) ||
                         std::fabs(shape.turn) > 45
                   : (edge.reverse && (source_turn <= 0 || target_turn <= 0)) ||
                         std::fabs(source_turn) > 45 || std::fabs(target_turn) > 45) {
        continue;
      }
      if (tried(shape)) return;
    }
  }
}

}  // namespace

std::vector<std::size_t> lines_beside(const search_state& state,
                                      std::span<const std::vector<layout_point>> fine,
                                      std::size_t i) {
  // As the parting after the search measures them (see part_lines_left).
  constexpr double counted_longer_mm = 0.5;
  rule_lengths lengths = lengths_of(state, true);
  lengths.beside += beside_margin_mm;
  lengths.longest += counted_longer_mm - longest_margin_mm;
  // The search's coarse polylines, with room to spare, find the lines
  // worth measuring finely (their pieces lie within hundredths of a
  // millimetre of the curves, their runs within half a piece).
  constexpr double coarse_beside_mm = 0.1;
  constexpr double coarse_shorter_mm = 0.6;
  const drawn_line& own = state.edges[i].line;
  const double reach = lengths.beside + coarse_beside_mm;
  std::vector<std::size_t> beside;
  for (std::size_t j = 0; j < fine.size(); ++j) {
    const drawn_line& other = state.edges[j].line;
    if (j == i || other.high.x < own.low.x - reach || other.low.x > own.high.x + reach ||
        other.high.y < own.low.y - reach || other.low.y > own.high.y + reach) {
      continue;
    }
    if (lines_run_as_one(bounded(own), bounded(other), lengths.zones, reach,
                         lengths.longest - coarse_shorter_mm) &&
        lines_run_as_one(fine[i], fine[j], lengths.zones, lengths.beside, lengths.longest)) {
      beside.push_back(j);
    }
  }
  return beside;
}

void part_lines_left(search_state* state) {
  const std::vector<std::pair<std::size_t, std::size_t>> pairs = lines_as_one(*state->layout);
  // Where many pairs run as one, parting a few does not make the picture
  // keep the rule, and costs as much as a try.
  if (pairs.empty() || pairs.size() > most_pairs_left) return;
  // On the judgement's fine pieces, lines_run_as_one counts a run two
  // quarter pieces longer than the judgement does.
  constexpr double counted_longer_mm = 0.5;
  rule_lengths judged = lengths_of(*state, true);
  judged.longest += counted_longer_mm;
  rule_lengths lengths = judged;
  lengths.beside += beside_margin_mm;
  lengths.longest -= longest_margin_mm;
  std::vector<layout_edge>& edges = state->layout->edges;
  // Every line as the judgement holds it (the coarse polylines of the search
  // find runs where the drawing has none), with its bounds.
  struct fine_line {
    std::vector<layout_point> points;
    layout_point low, high;
  };
  const auto fine = [](const layout_curve& c) {
    fine_line line{line_as_judged(c), {1e300, 1e300}, {-1e300, -1e300}};
    for (const layout_point p : line.points) {
      line.low = {std::min(line.low.x, p.x), std::min(line.low.y, p.y)};
      line.high = {std::max(line.high.x, p.x), std::max(line.high.y, p.y)};
    }
    return line;
  };
  std::vector<fine_line> lines;
  lines.reserve(edges.size() + 1);
  for (const layout_edge& edge : edges) lines.push_back(fine(edge.curve));
  const layout_point start_from = state->layout->start_from;
  const layout_point start_to = state->layout->start_to;
  lines.push_back(fine({start_from, start_from, start_to, start_to}));
  const auto beside = [&](std::size_t i, std::size_t j, const rule_lengths& by) {
    const fine_line& own = lines[i];
    const fine_line& other = lines[j];
    if (other.high.x < own.low.x - by.beside || other.low.x > own.high.x + by.beside ||
        other.high.y < own.low.y - by.beside || other.low.y > own.high.y + by.beside) {
      return false;
    }
    return lines_run_as_one(own.points, other.points, by.zones, by.beside, by.longest);
  };
  // How many other lines line i runs as one with, with the margins and as
  // judged (which only lines within the margins can).
  const auto beside_lines = [&](std::size_t i) {
    std::pair<std::int32_t, std::int32_t> count;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j == i || !beside(i, j, lengths)) continue;
      ++count.first;
      if (beside(i, j, judged)) ++count.second;
    }
    return count;
  };
  std::vector<bool> parted(edges.size() + 1, false);
  std::size_t pairs_left = pairs.size();
  // Tries edge i, which runs as one with `partner`: true where it is parted.
  const auto part = [&](std::size_t i, std::size_t partner) {
    search_edge& edge = state->edges[i];
    if (i >= edges.size() || edge.loop) return false;
    // How many lines it runs as one with as it is, counted once a shape
    // parts it from its partner.
    std::pair<std::int32_t, std::int32_t> before = {-1, -1};
    const std::int32_t near_ends = ends_near(*state, i);
    const edge_shape kept = {edge.turn, edge.source_shift, edge.target_shift};
    const layout_box kept_box = edges[i].label_box;
    fine_line kept_line = lines[i];
    std::vector<layout_box> kept_boxes;
    // (Drawing a line puts its label at its middle: it goes back.)
    const auto draw_in_grid = [&](const edge_shape& shape) {
      grid_line(state, i, true);
      draw_as(state, i, shape);
      grid_line(state, i, false);
      edges[i].label_box = kept_box;
    };
    bool done = false;
    for_shapes(edge, kept, kept.turn, 3, [&](const edge_shape& shape) {
      draw_in_grid(shape);
      if (!line_is_clear(state, i) || ends_near(*state, i) > near_ends) return false;
      lines[i] = fine(edges[i].curve);
      if (beside(i, partner, lengths)) return false;
      if (before.first < 0) {
        std::swap(lines[i], kept_line);
        before = beside_lines(i);
        std::swap(lines[i], kept_line);
      }
      const std::pair<std::int32_t, std::int32_t> now = beside_lines(i);
      if (now.first > before.first || now.second > before.second) return false;
      // The labels the line now crowds, its own among them, find places
      // anew, or the shape is given up.
      kept_boxes.clear();
      kept_boxes.reserve(edges.size());
      for (const layout_edge& e : edges) kept_boxes.push_back(e.label_box);
      done = true;
      for (std::size_t j = 0; j < edges.size() && done; ++j) {
        if (!label_holds(state, j)) done = place_label_again(state, j);
      }
      // And the judgement finds fewer pairs.
      if (done) {
        const std::size_t now_judged = lines_as_one(*state->layout).size();
        done = now_judged < pairs_left;
        if (done) pairs_left = now_judged;
      }
      if (!done) {
        for (std::size_t j = 0; j < edges.size(); ++j) edges[j].label_box = kept_boxes[j];
      }
      return done;
    });
    if (!done) {
      draw_in_grid(kept);
      lines[i] = kept_line;
    }
    return done;
  };
  for (const auto& [a, b] : pairs) {
    // (A pair may have been parted with another.)
    if ((parted[a] || parted[b]) && !beside(a, b, judged)) continue;
    if (part(a, b)) {
      parted[a] = true;
    } else if (part(b, a)) {
      parted[b] = true;
    }
  }
}

void part_double_lines(search_state* state) {
  const rule_lengths lengths = lengths_of(*state);
  const std::size_t edges = state->layout->edges.size();
  for (std::size_t i = 0; i < edges; ++i) {
    search_edge& edge = state->edges[i];
    if (edge.loop) continue;
    std::int32_t least = beside_count(*state, i, lengths, INT32_MAX);
    if (least == 0) continue;
    const edge_shape kept = {edge.turn, edge.source_shift, edge.target_shift};
    const std::int32_t near_ends = ends_near(*state, i);
    edge_shape best = kept;
    for_shapes(edge, kept, edge.first_turn, 1, [&](const edge_shape& shape) {
      draw_as(state, i, shape);
      if (!line_is_clear(state, i) || ends_near(*state, i) > near_ends) return false;
      const std::int32_t count = beside_count(*state, i, lengths, least);
      if (count < least) {
        least = count;
        best = shape;
      }
      return count == 0;
    });
    draw_as(state, i, best);
    // The search's repairs bend from here, and gathering ends returns here.
    edge.first_turn = best.turn;
  }
}

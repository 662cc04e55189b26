#include "line_parting.h"

#include <algorithm>
#include <array>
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
// On the judgement's fine pieces, lines_run_as_one counts a run two
// quarter pieces longer than the judgement does.
constexpr double counted_longer_mm = 0.5;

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

// Where two lines come near each other: the stretches of their fine
// pieces that may lie within reach of the other, and whether every pair of
// their coarse segments near each other crosses steeply.
struct near_stretches {
  std::span<const layout_point> fine_a;
  std::span<const layout_point> fine_b;
  bool steep = true;
};

// The sine of the flattest crossing whose lines stay within the rule's
// 0.65 mm of each other for no more than 2.3 mm, short of its 2.55
// (segments that cross at the angle a within d of each other run beside
// each other for at most 2 d / sin a; over such runs the curves bend a
// degree or two).
constexpr double steep_sine = 0.58;  // 35 degrees

// The stretch of `fine` (the curve that `coarse` samples, as the judgement
// holds it) over coarse segments first to last, and one piece more each
// side, which lies beyond reach of the other line.
std::span<const layout_point> fine_stretch(const drawn_line& coarse,
                                           std::span<const layout_point> fine, std::size_t first,
                                           std::size_t last) {
  if (fine.size() < 2) return {};
  // The coarse line's samples are even in the curve's parameter, as the
  // fine line's are, and its arrowhead's three points come last.
  const double curve_pieces = static_cast<double>(coarse.points.size() - 4);
  const double pieces = static_cast<double>(fine.size() - 1);
  const double from = std::min(1.0, static_cast<double>(first) / curve_pieces);
  const double to = std::min(1.0, static_cast<double>(last + 1) / curve_pieces);
  const double low = std::max(0.0, std::floor(from * pieces) - 1);
  const double high = std::min(pieces, std::ceil(to * pieces) + 1);
  if (high <= low) return {};
  return fine.subspan(static_cast<std::size_t>(low), static_cast<std::size_t>(high - low) + 1);
}

// Lines a and b (coarse as the search holds them, fine as the judgement
// does) where their coarse segments come within `reach`: a crossing's run
// is a few millimetres of lines a hundred long.
near_stretches part_near(const drawn_line& a, std::span<const layout_point> fine_a,
                         const drawn_line& b, std::span<const layout_point> fine_b, double reach) {
  const auto near = [reach](layout_point low, layout_point high, layout_point other_low,
                            layout_point other_high) {
    return other_high.x >= low.x - reach && other_low.x <= high.x + reach &&
           other_high.y >= low.y - reach && other_low.y <= high.y + reach;
  };
  const auto low_of = [](layout_point p, layout_point q) {
    return layout_point{std::min(p.x, q.x), std::min(p.y, q.y)};
  };
  const auto high_of = [](layout_point p, layout_point q) {
    return layout_point{std::max(p.x, q.x), std::max(p.y, q.y)};
  };
  near_stretches near_parts;
  std::size_t first_a = SIZE_MAX;
  std::size_t last_a = 0;
  std::size_t first_b = SIZE_MAX;
  std::size_t last_b = 0;
  const std::size_t segments_a = a.points.size() - 1;
  const std::size_t segments_b = b.points.size() - 1;
  constexpr double steep_sine2 = steep_sine * steep_sine;
  // The segments near each other, through the runs of segments that are.
  for (std::size_t k = 0; k < a.chunk_low.size(); ++k) {
    if (!near(a.chunk_low[k], a.chunk_high[k], b.low, b.high)) continue;
    for (std::size_t m = 0; m < b.chunk_low.size(); ++m) {
      if (!near(a.chunk_low[k], a.chunk_high[k], b.chunk_low[m], b.chunk_high[m])) continue;
      for (std::size_t s = k * chunk_segments; s < std::min(segments_a, (k + 1) * chunk_segments);
           ++s) {
        const layout_point p = a.points[s];
        const layout_point q = a.points[s + 1];
        const layout_point low = low_of(p, q);
        const layout_point high = high_of(p, q);
        const layout_point along = minus(q, p);
        for (std::size_t t = m * chunk_segments; t < std::min(segments_b, (m + 1) * chunk_segments);
             ++t) {
          const layout_point u = b.points[t];
          const layout_point v = b.points[t + 1];
          if (!near(low, high, low_of(u, v), high_of(u, v))) continue;
          first_a = std::min(first_a, s);
          last_a = std::max(last_a, s);
          first_b = std::min(first_b, t);
          last_b = std::max(last_b, t);
          const layout_point other_along = minus(v, u);
          const double sine_lengths = cross(along, other_along);
          if (sine_lengths * sine_lengths <
              steep_sine2 * (along.x * along.x + along.y * along.y) *
                  (other_along.x * other_along.x + other_along.y * other_along.y)) {
            near_parts.steep = false;
          }
        }
      }
    }
  }
  if (first_a == SIZE_MAX) return near_parts;
  near_parts.fine_a = fine_stretch(a, fine_a, first_a, last_a);
  near_parts.fine_b = fine_stretch(b, fine_b, first_b, last_b);
  return near_parts;
}

// How lines are measured for rule 8 where they come near each other: a
// little inside the rule as the judgement measures it, where the search's
// coarse polylines come within `reach`.
struct fine_measure {
  rule_lengths lengths;
  double reach = 0;
};

fine_measure fine_measure_of(const search_state& state) {
  // The coarse polylines' pieces lie within hundredths of a millimetre of
  // the curves.
  constexpr double coarse_beside_mm = 0.1;
  fine_measure measure;
  measure.lengths = lengths_of(state, true);
  measure.lengths.beside += beside_margin_mm;
  measure.lengths.longest += counted_longer_mm - longest_margin_mm;
  measure.reach = measure.lengths.beside + coarse_beside_mm;
  return measure;
}

// Whether lines i and j run as one, on their pieces `fine` (as
// line_as_judged holds them, the start arrow last).
bool fine_beside(const search_state& state, const fine_measure& measure,
                 std::span<const std::vector<layout_point>> fine, std::size_t i, std::size_t j) {
  const drawn_line& own = state.edges[i].line;
  const drawn_line& other = state.edges[j].line;
  const double reach = measure.reach;
  if (j == i || other.high.x < own.low.x - reach || other.low.x > own.high.x + reach ||
      other.high.y < own.low.y - reach || other.low.y > own.high.y + reach) {
    return false;
  }
  const near_stretches near = part_near(own, fine[i], other, fine[j], reach);
  if (near.steep || near.fine_a.empty() || near.fine_b.empty()) return false;
  const rule_lengths& lengths = measure.lengths;
  // Only the states whose zones meet the stretches can end a run there
  // (as many as a short array holds; else all of them).
  layout_point low = near.fine_a.front();
  layout_point high = low;
  for (const std::span<const layout_point> stretch : {near.fine_a, near.fine_b}) {
    for (const layout_point p : stretch) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
  }
  constexpr std::size_t most_zones = 8;
  std::array<layout_point, most_zones> centres;
  std::array<double, most_zones> radii;
  std::size_t zones = 0;
  const state_zones& all = lengths.zones;
  for (std::size_t v = 0; v < all.centres.size() && zones <= most_zones; ++v) {
    const double r = all.radii[v] + all.off_mm;
    const layout_point c = all.centres[v];
    if (c.x + r < low.x || c.x - r > high.x || c.y + r < low.y || c.y - r > high.y) continue;
    if (zones < most_zones) {
      centres[zones] = c;
      radii[zones] = all.radii[v];
    }
    ++zones;
  }
  const state_zones near_zones =
      zones <= most_zones ? state_zones{{centres.data(), zones}, {radii.data(), zones}, all.off_mm}
                          : all;
  return lines_run_as_one(near.fine_a, near.fine_b, near_zones, lengths.beside, lengths.longest);
}

}  // namespace

std::vector<std::size_t> lines_beside(const search_state& state,
                                      std::span<const std::vector<layout_point>> fine,
                                      std::size_t i) {
  const fine_measure measure = fine_measure_of(state);
  std::vector<std::size_t> lines;
  for (std::size_t j = 0; j < fine.size(); ++j) {
    if (fine_beside(state, measure, fine, i, j)) lines.push_back(j);
  }
  return lines;
}

void part_lines_left(search_state* state) {
  const std::vector<std::pair<std::size_t, std::size_t>> pairs = lines_as_one(*state->layout);
  // Where many pairs run as one, parting a few does not make the picture
  // keep the rule, and costs as much as a try.
  if (pairs.empty() || pairs.size() > most_pairs_left) return;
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
  using beside_count = std::pair<std::int32_t, std::int32_t>;
  const auto beside_lines = [&](std::size_t i) {
    beside_count count;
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
  // A shape that parts the pair but leaves the line beside another, as many
  // pairs as before, is kept where that other line is parted from it in
  // turn (`chained` deep): a bend that parts a flat crossing often brings
  // the line beside a neighbour, which a turn of its own then parts.
  const auto part = [&](auto& self, std::size_t i, std::size_t partner, int chained) -> bool {
    search_edge& edge = state->edges[i];
    if (i >= edges.size() || edge.loop) return false;
    // How many lines it runs as one with as it is, counted once a shape
    // parts it from its partner.
    beside_count before = {-1, -1};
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
    // The ends of other lines turned aside for a shape, and how many lines
    // each ran beside before.
    std::vector<turned_end> turned;
    std::vector<beside_count> turned_before;
    std::vector<beside_count> known_before;  // per line, once counted
    const auto give_up = [&] {
      put_ends_back(state, turned);
      for (const turned_end& t : turned) lines[t.line] = fine(t.curve);
      turned.clear();
      return false;
    };
    const auto worse = [](beside_count now, beside_count was) {
      return now.first > was.first || now.second > was.second;
    };
    for_shapes(edge, kept, kept.turn, 3, [&](const edge_shape& shape) {
      draw_in_grid(shape);
      if (!line_is_clear(state, i)) return false;
      // Where the shape brings an end near another line's, that end is
      // turned aside: a bend that parts a flat crossing often meets a
      // neighbour's end.
      if (ends_near(*state, i) > near_ends &&
          (chained == 0 || !turn_ends_aside(state, i, &turned) ||
           ends_near(*state, i) > near_ends)) {
        return give_up();
      }
      lines[i] = fine(edges[i].curve);
      if (beside(i, partner, lengths)) return give_up();
      // (What the lines ran beside is counted as they were.)
      turned_before.clear();
      std::swap(lines[i], kept_line);
      if (before.first < 0) before = beside_lines(i);
      if (!turned.empty() && known_before.empty()) known_before.assign(lines.size(), {-1, -1});
      for (const turned_end& t : turned) {
        if (known_before[t.line].first < 0) known_before[t.line] = beside_lines(t.line);
        turned_before.push_back(known_before[t.line]);
      }
      std::swap(lines[i], kept_line);
      for (const turned_end& t : turned) lines[t.line] = fine(edges[t.line].curve);
      for (std::size_t t = 0; t < turned.size(); ++t) {
        if (worse(beside_lines(turned[t].line), turned_before[t])) return give_up();
      }
      if (worse(beside_lines(i), before)) return give_up();
      // The labels the line now crowds, its own among them, find places
      // anew, or the shape is given up.
      kept_boxes.clear();
      for (const layout_edge& e : edges) kept_boxes.push_back(e.label_box);
      done = true;
      for (std::size_t j = 0; j < edges.size() && done; ++j) {
        if (!label_holds(state, j)) done = place_label_again(state, j);
      }
      // And the judgement finds fewer pairs.
      if (done) {
        const auto now_pairs = lines_as_one(*state->layout);
        const std::size_t now_judged = now_pairs.size();
        done = now_judged < pairs_left;
        if (!done && chained > 0 && now_judged == pairs_left) {
          for (std::size_t k = 0; k < now_pairs.size() && !done; ++k) {
            const auto [a, b] = now_pairs[k];
            if (a == i || b == i) done = self(self, a == i ? b : a, i, chained - 1);
          }
        }
        // (A chained parting lowered it already.)
        if (done) pairs_left = std::min(pairs_left, now_judged);
      }
      if (!done) {
        for (std::size_t j = 0; j < edges.size(); ++j) edges[j].label_box = kept_boxes[j];
        give_up();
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
    if (part(part, a, b, 1)) {
      parted[a] = true;
    } else if (part(part, b, a, 1)) {
      parted[b] = true;
    }
  }
}

void part_double_lines(search_state* state) {
  const std::vector<layout_edge>& laid = state->layout->edges;
  const std::size_t edges = laid.size();
  // Counted on the lines as the judgement holds them: the search's coarse
  // polylines, walked in quarter pieces of 3 mm, take crossings as steep
  // as 50 degrees for runs, and parting by them bent lines that ran beside
  // none and left others that did.
  std::vector<std::vector<layout_point>> fine = lines_as_judged(*state->layout);
  const fine_measure measure = fine_measure_of(*state);
  const auto beside = [&](std::size_t i, std::size_t j) {
    return fine_beside(*state, measure, fine, i, j);
  };
  // Which pairs run as one, each measured once, and how many each line is in.
  const std::size_t lines = edges + 1;
  std::vector<bool> pair(lines * lines, false);
  std::vector<std::int32_t> pairs_of(lines, 0);
  const auto set_pair = [&](std::size_t i, std::size_t j, bool is) {
    if (pair[i * lines + j] == is) return;
    pair[i * lines + j] = pair[j * lines + i] = is;
    pairs_of[i] += is ? 1 : -1;
    pairs_of[j] += is ? 1 : -1;
  };
  for (std::size_t i = 0; i < lines; ++i) {
    for (std::size_t j = i + 1; j < lines; ++j) {
      if (beside(i, j)) set_pair(i, j, true);
    }
  }
  for (std::size_t i = 0; i < edges; ++i) {
    search_edge& edge = state->edges[i];
    if (edge.loop || pairs_of[i] == 0) continue;
    std::int32_t least = pairs_of[i];
    const edge_shape kept = {edge.turn, edge.source_shift, edge.target_shift};
    const std::int32_t near_ends = ends_near(*state, i);
    edge_shape best = kept;
    // The lines the best shape runs beside (all of them: a shape is only
    // better where every line was measured).
    std::vector<std::size_t> found;
    std::vector<std::size_t> best_found;
    for_shapes(edge, kept, edge.first_turn, 3, [&](const edge_shape& shape) {
      draw_as(state, i, shape);
      // (The ends first: they are the cheaper to look at.)
      if (ends_near(*state, i) > near_ends || !line_is_clear(state, i)) return false;
      fine[i] = line_as_judged(laid[i].curve);
      // (The lines it ran beside first: a shape that parts it from too few
      // is known the sooner.)
      found.clear();
      for (const bool was : {true, false}) {
        for (std::size_t j = 0; j < lines && std::cmp_less(found.size(), least); ++j) {
          if (pair[i * lines + j] == was && beside(i, j)) found.push_back(j);
        }
      }
      const auto count = static_cast<std::int32_t>(found.size());
      if (count < least) {
        least = count;
        best = shape;
        best_found = found;
      }
      return count == 0;
    });
    draw_as(state, i, best);
    fine[i] = line_as_judged(laid[i].curve);
    if (best.turn != kept.turn || best.source_shift != kept.source_shift ||
        best.target_shift != kept.target_shift) {
      for (std::size_t j = 0; j < lines; ++j) {
        if (j != i) {
          set_pair(i, j, std::find(best_found.begin(), best_found.end(), j) != best_found.end());
        }
      }
    }
    // The search's repairs bend from here, and gathering ends returns here.
    edge.first_turn = best.turn;
  }
}

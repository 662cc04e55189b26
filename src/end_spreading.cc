#include "end_spreading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry.h"
#include "line_parting.h"
#include "reader_rules.h"

namespace {

constexpr double pi = 3.141592653589793;
// The ends are spread a degree beyond the rule, and a bend is refused once
// it brings them within half a degree of it: room for the rounding of the
// coordinates written.
constexpr double spread_margin_degrees = 1;
constexpr double kept_margin_degrees = 0.5;
// What an end that must not move weighs against one that may.
constexpr double fixed_weight = 1e6;
// The most an end is turned alone, once the labels are placed, in degrees.
constexpr double most_end_turn_degrees = 30;
// Once the labels are placed, the most lines moved whose tries are judged
// whole (the other lines beside them, the labels' places): each costs about
// half a millisecond where a picture has 64 lines.
constexpr std::size_t most_lines_judged = 96;

double degrees_of(layout_point d) { return std::atan2(d.y, d.x) * 180 / pi; }

// The angle from a to b counter-clockwise, 0 to 360.
double counter_clockwise(double a, double b) {
  const double turn = std::fmod(b - a, 360.0);
  return turn < 0 ? turn + 360 : turn;
}

// The angle from a to b, -180 to 180.
double signed_turn(double a, double b) {
  const double turn = counter_clockwise(a, b);
  return turn > 180 ? turn - 360 : turn;
}

layout_point end_point(const search_state& state, line_end_ref end) {
  if (end.line == state.layout->edges.size()) return state.layout->start_to;
  const layout_curve& curve = state.layout->edges[end.line].curve;
  return end.at_target ? curve.to : curve.from;
}

double end_degrees(const search_state& state, std::int32_t at, line_end_ref end) {
  return degrees_of(minus(end_point(state, end), state.node_centres[static_cast<std::size_t>(at)]));
}

// An end around a state: the direction its line leaves toward (its other
// state; its own place for loops and the start arrow), where it is, and
// how much it resists moving.
struct spread_end {
  double toward = 0;
  double natural = 0;
  double weight = 1;
  line_end_ref end;
};

// The closest positions to `wanted` (weighted) that never decrease: pools
// of neighbours that would, each at its weighted mean.
std::vector<double> nondecreasing_fit(const std::vector<double>& wanted,
                                      const std::vector<double>& weights) {
  struct pool {
    double weighted_sum = 0;
    double weight = 0;
    std::size_t count = 0;
  };
  std::vector<pool> pools;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    pools.push_back({weights[i] * wanted[i], weights[i], 1});
    while (pools.size() > 1) {
      const pool& last = pools.back();
      const pool& before = pools[pools.size() - 2];
      if (before.weighted_sum / before.weight <= last.weighted_sum / last.weight) break;
      const pool merged = {before.weighted_sum + last.weighted_sum, before.weight + last.weight,
                           before.count + last.count};
      pools.pop_back();
      pools.back() = merged;
    }
  }
  std::vector<double> fitted;
  for (const pool& p : pools) fitted.insert(fitted.end(), p.count, p.weighted_sum / p.weight);
  return fitted;
}

void spread_at(search_state* state, std::int32_t v) {
  const std::vector<line_end_ref>& refs = state->ends_at[static_cast<std::size_t>(v)];
  const std::size_t k = refs.size();
  if (k < 2) return;
  const std::size_t lines = state->layout->edges.size();
  const layout_point centre = state->node_centres[static_cast<std::size_t>(v)];
  std::vector<spread_end> ends;
  for (const line_end_ref end : refs) {
    spread_end e;
    e.end = end;
    e.natural = end_degrees(*state, v, end);
    e.toward = e.natural;
    if (end.line == lines || state->edges[end.line].loop) {
      e.weight = fixed_weight;
    } else {
      const layout_edge& edge = state->layout->edges[end.line];
      const std::int32_t other = end.at_target ? edge.source : edge.target;
      e.toward = degrees_of(minus(state->node_centres[static_cast<std::size_t>(other)], centre));
    }
    ends.push_back(e);
  }
  std::sort(ends.begin(), ends.end(), [](const spread_end& a, const spread_end& b) {
    if (a.toward != b.toward) return a.toward < b.toward;
    return signed_turn(a.toward, a.natural) < signed_turn(b.toward, b.natural);
  });
  // Cut the circle open at an end that stays, or else in the widest gap
  // between the directions.
  std::size_t first = 0;
  double widest = -1;
  for (std::size_t i = 0; i < k; ++i) {
    if (ends[i].weight == fixed_weight) {
      first = i;
      break;
    }
    const double gap = counter_clockwise(ends[(i + k - 1) % k].toward, ends[i].toward);
    if (gap > widest) {
      widest = gap;
      first = i;
    }
  }
  std::rotate(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(first), ends.end());
  const bool closed = ends[0].weight == fixed_weight;
  // Unrolled: the directions counted on from the first, each end beside its
  // direction; a fixed first end closes the circle again at its copy.
  const double least = least_end_degrees(k) + spread_margin_degrees;
  std::vector<double> unrolled;
  std::vector<double> wanted;
  std::vector<double> weights;
  double toward = ends[0].toward;
  for (std::size_t i = 0; i <= k; ++i) {
    if (i == k && !closed) break;
    const spread_end& e = ends[i % k];
    if (i > 0) toward += counter_clockwise(ends[i - 1].toward, e.toward);
    if (i == k) toward = ends[0].toward + 360;
    const double at = toward + signed_turn(e.toward, e.natural);
    unrolled.push_back(at);
    wanted.push_back(at - static_cast<double>(i) * least);
    weights.push_back(e.weight);
  }
  const std::vector<double> fitted = nondecreasing_fit(wanted, weights);
  for (std::size_t i = 0; i < k; ++i) {
    const spread_end& e = ends[i];
    if (e.weight == fixed_weight) continue;
    const double shift = fitted[i] + static_cast<double>(i) * least - unrolled[i];
    search_edge& drawn = state->edges[e.end.line];
    (e.end.at_target ? drawn.target_shift : drawn.source_shift) += shift;
  }
}

// The nearest turns of `end` at state v, one each way within
// most_end_turn_degrees (or beyond it, where none is), that set it `apart`
// from every other end there; the smaller first.
std::array<double, 2> nearest_turns_apart(const search_state& state, std::int32_t v,
                                          line_end_ref end, double apart) {
  const std::vector<line_end_ref>& refs = state.ends_at[static_cast<std::size_t>(v)];
  const double at = end_degrees(state, v, end);
  const auto apart_from_others = [&](double place, double by) {
    for (const line_end_ref other : refs) {
      if (other.line != end.line && degrees_apart(place, end_degrees(state, v, other)) < by) {
        return false;
      }
    }
    return true;
  };
  std::array<double, 2> turns = {most_end_turn_degrees + 1, -most_end_turn_degrees - 1};
  for (const line_end_ref other : refs) {
    if (other.line == end.line) continue;
    const double from = end_degrees(state, v, other);
    for (const double place : {from + apart, from - apart}) {
      const double turn = signed_turn(at, place);
      if (std::fabs(turn) > most_end_turn_degrees || !apart_from_others(place, apart - 1e-9)) {
        continue;
      }
      double& nearest = turns[turn >= 0 ? 0 : 1];
      if (std::fabs(turn) < std::fabs(nearest)) nearest = turn;
    }
  }
  if (std::fabs(turns[1]) < std::fabs(turns[0])) std::swap(turns[0], turns[1]);
  return turns;
}

double& shift_of(search_state* state, line_end_ref end) {
  search_edge& drawn = state->edges[end.line];
  return end.at_target ? drawn.target_shift : drawn.source_shift;
}

}  // namespace

void index_ends(search_state* state) {
  const picture_layout& layout = *state->layout;
  state->ends_at.assign(static_cast<std::size_t>(layout.coset_size), {});
  for (std::size_t i = 0; i < layout.edges.size(); ++i) {
    const auto line = static_cast<std::uint32_t>(i);
    state->ends_at[static_cast<std::size_t>(layout.edges[i].source)].push_back({line, false});
    state->ends_at[static_cast<std::size_t>(layout.edges[i].target)].push_back({line, true});
  }
  if (layout.coset_size > 0) {
    state->ends_at[0].push_back({static_cast<std::uint32_t>(layout.edges.size()), true});
  }
}

void spread_ends(search_state* state) {
  for (std::int32_t v = 0; v < state->layout->coset_size; ++v) spread_at(state, v);
  for (std::size_t i = 0; i < state->layout->edges.size(); ++i) {
    const search_edge& drawn = state->edges[i];
    if (drawn.source_shift != 0 || drawn.target_shift != 0) redraw(state, i);
  }
}

void gather_ends(search_state* state) {
  state->steer_ends = false;
  state->ends_kept = false;
  for (std::size_t i = 0; i < state->layout->edges.size(); ++i) {
    search_edge& drawn = state->edges[i];
    if (drawn.source_shift == 0 && drawn.target_shift == 0 && drawn.turn == drawn.first_turn) {
      continue;
    }
    grid_line(state, i, true);
    drawn.source_shift = 0;
    drawn.target_shift = 0;
    drawn.turn = drawn.first_turn;
    redraw(state, i);
    grid_line(state, i, false);
  }
}

std::int32_t ends_near(const search_state& state, std::size_t i) {
  const layout_edge& edge = state.layout->edges[i];
  std::int32_t near = 0;
  for (const bool at_target : {false, true}) {
    const std::int32_t v = at_target ? edge.target : edge.source;
    const std::vector<line_end_ref>& refs = state.ends_at[static_cast<std::size_t>(v)];
    const double least = least_end_degrees(refs.size()) + kept_margin_degrees;
    const double own = end_degrees(state, v, {static_cast<std::uint32_t>(i), at_target});
    for (const line_end_ref other : refs) {
      if (other.line == i) continue;
      if (degrees_apart(own, end_degrees(state, v, other)) < least) ++near;
    }
  }
  return near;
}

void spread_ends_left(search_state* state, std::size_t lines_judged) {
  const std::size_t most_judged = std::min(lines_judged, most_lines_judged);
  std::vector<layout_edge>& edges = state->layout->edges;
  const std::size_t lines = edges.size();
  std::vector<layout_box> kept_boxes;
  std::vector<turned_end> moved;
  std::size_t judged = 0;
  std::vector<drawn_line> moved_lines;  // as they were and are
  // Every line as the judgement of rule 8 holds it, and the lines each
  // runs beside as the ends stand (counted where asked).
  std::vector<std::vector<layout_point>> fine = lines_as_judged(*state->layout);
  std::vector<std::vector<std::size_t>> beside(lines);
  std::vector<bool> beside_known(lines, false);
  const auto beside_now = [&](std::size_t i) {
    if (!beside_known[i]) beside[i] = lines_beside(*state, fine, i);
    beside_known[i] = true;
  };
  const auto shift_of = [&](line_end_ref end) -> double& { return ::shift_of(state, end); };
  // Notes the ends about to move, as they are.
  const auto note = [&](line_end_ref end) {
    moved.push_back({end.line, end.at_target, shift_of(end), edges[end.line].curve,
                     state->edges[end.line].line, edges[end.line].label_box});
  };
  // (Drawing a line puts its label at its middle: it goes back.)
  const auto draw_in_grid = [&](std::size_t i) {
    grid_line(state, i, true);
    redraw(state, i);
    grid_line(state, i, false);
    edges[i].label_box = kept_boxes[i];
  };
  // Draws the ends noted as they now are, and keeps them where their lines
  // keep off the states, run beside no more lines than before, and every
  // label they now crowd finds a place anew; else puts them back.
  const auto keep_if_rules_hold = [&](const auto& better) {
    for (const turned_end& m : moved) draw_in_grid(m.line);
    bool kept = better();
    for (std::size_t m = 0; m < moved.size() && kept; ++m) {
      kept = line_is_clear(state, moved[m].line);
    }
    if (kept) judged += moved.size();
    // (What they ran beside is counted on the lines as they were.)
    if (kept) {
      for (turned_end& m : moved) std::swap(state->edges[m.line].line, m.drawn);
      for (const turned_end& m : moved) beside_now(m.line);
      for (turned_end& m : moved) std::swap(state->edges[m.line].line, m.drawn);
    }
    // No line runs beside one it did not.
    for (const turned_end& m : moved) fine[m.line] = line_as_judged(edges[m.line].curve);
    for (std::size_t m = 0; m < moved.size() && kept; ++m) {
      const std::vector<std::size_t> now = lines_beside(*state, fine, moved[m].line);
      const std::vector<std::size_t>& was = beside[moved[m].line];
      kept = std::includes(was.begin(), was.end(), now.begin(), now.end());
    }
    if (kept) {
      moved_lines.clear();
      for (const turned_end& m : moved) {
        moved_lines.push_back(m.drawn);
        moved_lines.push_back(state->edges[m.line].line);
      }
      kept = place_labels_again(state, moved_lines);
    }
    if (kept) {
      // Only lines near those moved run beside other lines now.
      for (std::size_t j = 0; j < lines; ++j) {
        const drawn_line& line = state->edges[j].line;
        for (const drawn_line& m : moved_lines) {
          if (line.low.x <= m.high.x + 1 && line.high.x >= m.low.x - 1 &&
              line.low.y <= m.high.y + 1 && line.high.y >= m.low.y - 1) {
            beside_known[j] = false;
            break;
          }
        }
      }
      return true;
    }
    // Each line as it was, to the bit.
    put_ends_back(state, moved);
    for (const turned_end& m : moved) fine[m.line] = line_as_judged(m.curve);
    for (std::size_t j = 0; j < lines; ++j) edges[j].label_box = kept_boxes[j];
    return false;
  };
  const auto keep_boxes = [&] {
    kept_boxes.clear();
    for (const layout_edge& e : edges) kept_boxes.push_back(e.label_box);
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int32_t v = 0; v < state->layout->coset_size; ++v) {
      if (judged >= most_judged) return;
      const std::vector<line_end_ref>& refs = state->ends_at[static_cast<std::size_t>(v)];
      const double least = least_end_degrees(refs.size());
      const auto meeting = [&](double margin) {
        std::int32_t pairs = 0;
        for (std::size_t a = 0; a < refs.size(); ++a) {
          for (std::size_t b = a + 1; b < refs.size(); ++b) {
            if (refs[a].line != refs[b].line &&
                degrees_apart(end_degrees(*state, v, refs[a]), end_degrees(*state, v, refs[b])) <
                    least + margin) {
              ++pairs;
            }
          }
        }
        return pairs;
      };
      if (meeting(0) == 0) continue;
      // First all the state's ends spread at once, as before the search.
      if (pass == 0) {
        moved.clear();
        for (const line_end_ref end : refs) {
          if (end.line != lines && !state->edges[end.line].loop) note(end);
        }
        keep_boxes();
        spread_at(state, v);
        keep_if_rules_hold([] { return true; });
        continue;
      }
      // Then one end that meets another at a time, turned to the nearest
      // place on either side where it meets none, within a bound.
      const double apart = least + spread_margin_degrees;
      for (const line_end_ref end : refs) {
        if (end.line == lines || state->edges[end.line].loop) continue;
        const double at = end_degrees(*state, v, end);
        const auto apart_from_others = [&](double place, double by) {
          for (const line_end_ref other : refs) {
            if (other.line != end.line &&
                degrees_apart(place, end_degrees(*state, v, other)) < by) {
              return false;
            }
          }
          return true;
        };
        if (apart_from_others(at, least)) continue;
        for (const double turn : nearest_turns_apart(*state, v, end, apart)) {
          if (std::fabs(turn) > most_end_turn_degrees || judged >= most_judged) continue;
          const std::int32_t before = meeting(kept_margin_degrees);
          moved.clear();
          note(end);
          keep_boxes();
          shift_of(end) += turn;
          if (keep_if_rules_hold([&] { return meeting(kept_margin_degrees) < before; })) break;
        }
      }
    }
  }
}

bool turn_ends_aside(search_state* state, std::size_t i, std::vector<turned_end>* turned) {
  std::vector<layout_edge>& edges = state->layout->edges;
  const std::size_t lines = edges.size();
  for (const bool at_target : {false, true}) {
    const std::int32_t v = at_target ? edges[i].target : edges[i].source;
    const std::vector<line_end_ref>& refs = state->ends_at[static_cast<std::size_t>(v)];
    const double least = least_end_degrees(refs.size());
    const line_end_ref own = {static_cast<std::uint32_t>(i), at_target};
    const auto near_own = [&](line_end_ref other) {
      return degrees_apart(end_degrees(*state, v, own), end_degrees(*state, v, other)) <
             least + kept_margin_degrees;
    };
    for (const line_end_ref other : refs) {
      if (other.line == i || !near_own(other)) continue;
      // Loops and the start arrow stay.
      if (other.line == lines || state->edges[other.line].loop) return false;
      search_edge& drawn = state->edges[other.line];
      turned->push_back({other.line, other.at_target, shift_of(state, other),
                         edges[other.line].curve, drawn.line, edges[other.line].label_box});
      const turned_end& was = turned->back();
      bool apart = false;
      for (const double turn :
           nearest_turns_apart(*state, v, other, least + spread_margin_degrees)) {
        if (std::fabs(turn) > most_end_turn_degrees) continue;
        grid_line(state, other.line, true);
        shift_of(state, other) = was.shift + turn;
        redraw(state, other.line);
        grid_line(state, other.line, false);
        // (Drawing a line puts its label at its middle: it goes back.)
        edges[other.line].label_box = was.label_box;
        apart = line_is_clear(state, other.line) && !near_own(other);
        if (apart) break;
      }
      if (!apart) return false;
    }
  }
  return true;
}

void put_ends_back(search_state* state, const std::vector<turned_end>& turned) {
  std::vector<layout_edge>& edges = state->layout->edges;
  // The last turned first: an end turned twice goes back to where it began.
  for (auto t = turned.rbegin(); t != turned.rend(); ++t) {
    grid_line(state, t->line, true);
    shift_of(state, {static_cast<std::uint32_t>(t->line), t->at_target}) = t->shift;
    redraw(state, t->line);
    edges[t->line].curve = t->curve;
    state->edges[t->line].line = t->drawn;
    edges[t->line].label_box = t->label_box;
    set_reach(state, t->line);
    grid_line(state, t->line, false);
  }
}

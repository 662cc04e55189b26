#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "end_spreading.h"
#include "label_assignment.h"
#include "label_search.h"
#include "line_stamps.h"
#include "reader_rules.h"
#include "repeated_rounds.h"

namespace {

// The most rounds of repairs in one search.
constexpr int repair_rounds = 50;
// The most repairs for labels that read as one, once all have places, and
// the share of the repairs' work they may spend (an eighth).
constexpr int apart_repairs = 8;
constexpr long apart_share = 8;

// The other turns to try for edge i, nearest first.
// With `away` nonzero, only those that turn that way (counter-clockwise
// positive) from the present turn.
std::vector<double> other_turns(const search_edge& edge, int away = 0) {
  std::vector<double> turns;
  if (edge.loop) {
    for (const double d : {-15.0, 15.0, -30.0, 30.0, -45.0, 45.0}) turns.push_back(d);
  } else {
    for (const double d : {10.0, -5.0, 20.0, -10.0, 5.0, 30.0, 15.0, 25.0}) {
      const double turn = edge.first_turn < 0   ? edge.first_turn - d
                          : edge.first_turn > 0 ? edge.first_turn + d
                                                : d;
      // A reverse pair must bulge apart.
      if ((edge.reverse && turn <= 0) || std::fabs(turn) > 45) continue;
      turns.push_back(turn);
    }
  }
  turns.erase(std::remove(turns.begin(), turns.end(), edge.turn), turns.end());
  if (edge.turn != edge.first_turn) turns.insert(turns.begin(), edge.first_turn);
  if (away != 0) {
    std::erase_if(turns, [&](double turn) { return (turn - edge.turn) * away <= 0; });
  }
  return turns;
}

// Which way edge e should turn to move off label i's places: the places it
// alone blocks or, without such, the middle of label i's curve.
int away_from(const search_state& state, std::size_t e, std::size_t i) {
  layout_point at = {0, 0};
  int count = 0;
  for (const near_miss& miss : state.near_misses[i]) {
    if (miss.blocker != e) continue;
    at = plus_times(at, 1, miss.place.centre);
    ++count;
  }
  at = count > 0 ? times(1.0 / count, at) : bezier_point(state.layout->edges[i].curve, 0.5);
  const layout_edge& edge = state.layout->edges[e];
  const layout_point source = state.node_centres[static_cast<std::size_t>(edge.source)];
  const layout_point reference =
      state.edges[e].loop
          ? outward_of(*state.layout, source)
          : minus(state.node_centres[static_cast<std::size_t>(edge.target)], source);
  // A place to the left wants the line turned clockwise, and so on.
  return cross(reference, minus(at, source)) > 0 ? -1 : 1;
}

std::size_t homeless(const search_state& state) {
  std::size_t count = 0;
  for (const auto& found : state.candidates) count += found.empty() ? 1 : 0;
  return count;
}

// What bend() changed, to take it back.
struct bend_undo {
  std::size_t edge = 0;
  double turn = 0;
  std::vector<std::pair<std::size_t, std::vector<candidate>>> candidates;
  std::vector<std::pair<std::size_t, std::vector<near_miss>>> near_misses;
  // The cells' versions before the bend, and the last version it gave.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> version_log;
  std::uint32_t version_clock = 0;
  std::vector<layout_point> points;  // the line before it
};

// Gives edge i `turn` and recomputes the candidates it can change. Returns
// false (with nothing changed) if the new line runs into a node or the
// start arrow. A trial (undone soon) finds only what the score asks: how
// many places (up to scored_places) label `trial` has, and whether each
// other label has one. Without `undo`, the bend is not to be taken back.
bool bend(search_state* state, std::size_t i, double turn, bend_undo* undo,
          std::size_t trial = SIZE_MAX) {
  search_edge& edge = state->edges[i];
  const double kept = edge.turn;
  const std::vector<layout_point> old_points = edge.line.points;
  const std::int32_t near_ends = state->ends_kept ? ends_near(*state, i) : 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> version_log;
  const std::uint32_t clock_before = state->version_clock;
  state->version_log = &version_log;
  grid_line(state, i, true);
  edge.turn = turn;
  redraw(state, i);
  // Nor may it bring its ends nearer other lines' (rule 7).
  if (!line_is_clear(state, i) || (state->ends_kept && ends_near(*state, i) > near_ends)) {
    edge.turn = kept;
    redraw(state, i);
    grid_line(state, i, false);
    state->version_log = nullptr;
    // (A line drawn before the search may come out of its redraw otherwise.)
    if (same_polyline(edge.line.points, old_points)) restore_versions(state, version_log);
    return false;
  }
  grid_line(state, i, false);
  state->version_log = nullptr;
  if (undo != nullptr) {
    undo->version_log = std::move(version_log);
    undo->version_clock = state->version_clock;
    state->open_since = clock_before;
    state->open_until = state->version_clock;
    undo->points = old_points;
    undo->edge = i;
    undo->turn = kept;
    undo->candidates.clear();
    undo->near_misses.clear();
  }
  // A label is affected where its places come near the old or the new line.
  const std::uint32_t stamp = ++state->stamp;
  const double line_reach = own_line_reach_mm + nearer_margin_mm;
  cell_range marked;
  stamp_line(state, old_points, line_reach, stamp, &marked);
  stamp_line(state, edge.line.points, line_reach, stamp, &marked);
  for (std::size_t j = 0; j < state->candidates.size(); ++j) {
    const layout_box& box = state->layout->edges[j].label_box;
    const double place_reach = 2 * std::max(box.half_width, box.half_height) + label_gaps_mm[2];
    if (j != i && !line_meets_stamp(state, state->edges[j].line, place_reach, stamp, marked)) {
      continue;
    }
    if (undo != nullptr) undo->candidates.emplace_back(j, state->candidates[j]);
    std::vector<candidate>& found = state->candidates[j];
    if (trial == SIZE_MAX || j == trial || j == i) {
      // A trial counts the places of the label in trouble, up to
      // scored_places, and asks of the bent edge's own only whether it has
      // one.
      if (undo != nullptr) undo->near_misses.emplace_back(j, state->near_misses[j]);
      find_candidates(state, j,
                      trial == SIZE_MAX ? most_candidates : (j == trial ? scored_places : 1));
      continue;
    }
    // Any other label only needs one place. Places can only change by the
    // bent line: a free one may lose it, one that the line alone kept it
    // from may gain it.
    const auto free = [&](const candidate& c) { return place_is_free(state, j, c); };
    const auto kept = std::find_if(found.begin(), found.end(), free);
    if (kept != found.end()) {
      found.assign(1, *kept);
      continue;
    }
    found.clear();
    for (const near_miss& miss : state->near_misses[j]) {
      if (miss.blocker == i && free(miss.place)) {
        found.push_back(miss.place);
        break;
      }
    }
  }
  return true;
}

void undo_bend(search_state* state, bend_undo* undo) {
  const std::size_t i = undo->edge;
  // Where nothing else changed the grid since, its cells hold again what
  // they held before the bend, and bear the versions they bore.
  const bool untouched = state->version_clock == undo->version_clock;
  grid_line(state, i, true);
  state->edges[i].turn = undo->turn;
  redraw(state, i);
  grid_line(state, i, false);
  if (untouched && same_polyline(state->edges[i].line.points, undo->points)) {
    restore_versions(state, undo->version_log);
  }
  for (auto& [j, found] : undo->candidates) state->candidates[j] = std::move(found);
  for (auto& [j, misses] : undo->near_misses) state->near_misses[j] = std::move(misses);
}

// How good the candidates are for a round of repairs: fewer labels without
// a place, then more places for the labels in trouble.
struct repair_score {
  std::size_t homeless = 0;
  std::size_t places = 0;
  bool better_than(const repair_score& other) const {
    return homeless < other.homeless || (homeless == other.homeless && places > other.places);
  }
};

repair_score score_of(const search_state& state, const std::vector<std::size_t>& trouble) {
  repair_score score;
  score.homeless = homeless(state);
  for (const std::size_t i : trouble)
    score.places += std::min(state.candidates[i].size(), scored_places);
  return score;
}

// Bends label worst's own line, or one of the lines in its way, as far as
// that gives it more places without leaving another label none. Returns
// whether it bent one (*undo takes it back; without undo, it is kept).
bool repair_bend(search_state* state, std::size_t worst, bend_undo* undo) {
  const std::size_t labels = state->layout->edges.size();
  // Bend its own line, or one of the lines in its way.
  std::vector<std::size_t> lines = {worst};
  for (const std::size_t line : blocking_lines(state, worst)) {
    if (line < labels && lines.size() < 4) lines.push_back(line);
  }
  const std::vector<std::size_t> trouble = {worst};
  repair_score best = score_of(*state, trouble);
  std::size_t best_line = labels;
  double best_turn = 0;
  bend_undo trial;
  // Lines in the way turn away from the label; only where none of that
  // helps, toward it.
  for (std::size_t l = 0; l < 2 * lines.size() - 1; ++l) {
    const std::size_t line = lines[l < lines.size() ? l : l - lines.size() + 1];
    if (l == lines.size() && best_line < labels) break;
    const int away = (l < lines.size() ? 1 : -1) * away_from(*state, line, worst);
    for (const double turn : other_turns(state->edges[line], l == 0 ? 0 : away)) {
      if (!bend(state, line, turn, &trial, worst)) continue;
      const repair_score score = score_of(*state, trouble);
      undo_bend(state, &trial);
      if (score.better_than(best)) {
        best = score;
        best_line = line;
        best_turn = turn;
      }
    }
  }
  return best_line < labels && bend(state, best_line, best_turn, undo);
}

// Where the places allow labels off each other but no set in which no two
// read as one (rule 6), the line of a label in the way, or one in its
// line's way, is bent as the repairs do, a few times within `budget`; a
// bend that leaves no set at all is taken back. Only while the ends are
// kept apart: once they are gathered rule 7 breaks anyway, and the bends
// would only bring lines together. *choice is the last set found, one
// that keeps labels apart where there is one.
void repair_apart(search_state* state, long budget, std::vector<std::size_t>* choice) {
  const std::size_t labels = state->layout->edges.size();
  std::vector<int> attempts(labels, 0);
  for (int repair = 0;; ++repair) {
    std::vector<std::size_t> apart;
    label_assignment apart_assignment(*state, true);
    if (apart_assignment.solve(&apart, 20000)) {
      *choice = apart;
      return;
    }
    if (repair == apart_repairs || !state->steer_ends || state->work >= budget) return;
    // The label left without a place most often, among those tried least.
    const std::vector<int>& stuck = apart_assignment.stuck();
    std::size_t worst = labels;
    for (std::size_t i = 0; i < labels; ++i) {
      if (stuck[i] == 0) continue;
      if (worst == labels || attempts[i] < attempts[worst] ||
          (attempts[i] == attempts[worst] && stuck[i] > stuck[worst])) {
        worst = i;
      }
    }
    if (worst == labels) return;
    ++attempts[worst];
    bend_undo undo;
    if (!repair_bend(state, worst, &undo)) continue;
    label_assignment assignment(*state, false);
    if (homeless(*state) > 0 || !assignment.solve(&apart, 20000)) {
      undo_bend(state, &undo);
      return;
    }
    *choice = apart;
  }
}

}  // namespace

// Searches label places, bending curves where that is needed. Returns
// whether every label found a place.
bool search_labels(search_state* state, long repair_budget) {
  const std::size_t labels = state->layout->edges.size();
  for (std::size_t i = 0; i < labels; ++i) grid_line(state, i, false);
  grid_line(state, labels, false);
  // Lines through a state are bent off it, keeping their ends apart where
  // some bend does.
  const auto clear_lines = [&] {
    for (std::size_t i = 0; i < labels; ++i) {
      for (const bool kept : {state->steer_ends, false}) {
        state->ends_kept = kept;
        for (const double turn : other_turns(state->edges[i])) {
          if (line_is_clear(state, i) || bend(state, i, turn, nullptr)) break;
        }
      }
    }
    state->ends_kept = state->steer_ends;
  };
  // The ends gathered again, the search starts afresh.
  const auto gather = [&] {
    gather_ends(state);
    clear_lines();
  };
  clear_lines();
  const auto find_all_candidates = [&] {
    state->candidates.assign(labels, {});
    state->near_misses.assign(labels, {});
    for (std::size_t i = 0; i < labels; ++i) find_candidates(state, i);
  };
  find_all_candidates();
  // Repairs stop after so many rounds or so much work, and do not start
  // where a quarter of the labels have no place: such pictures are beyond
  // reading anyway (unless it is the ends spread that leave them none). Nor
  // where more labels have none than there are rounds: a round gives a
  // place to a label or two, and of the pictures of up to 256 edges no
  // search that began with 30 labels or more without one ever placed them
  // all, while such searches took most of the densest pictures' time.
  const auto too_many_homeless = [&] {
    const std::size_t without_place = homeless(*state);
    return (without_place > labels / 4 && !state->repair_always) ||
           without_place > static_cast<std::size_t>(repair_rounds);
  };
  if (state->steer_ends && too_many_homeless()) {
    gather();
    find_all_candidates();
  }
  const bool hopeless = too_many_homeless();
  state->repairs_needed = homeless(*state) > 0;
  const long budget = hopeless ? 0 : state->work + repair_budget;
  std::vector<std::size_t> choice;
  std::vector<int> attempts(labels, 0);
  // The first repairs keep the ends spread apart; where they find no
  // places, the ends are gathered again and the repairs start afresh with
  // the work left.
  const long ends_budget = state->work + repair_budget / 8;
  const long work_before = state->work;
  state->budget_needed = 0;
  round_history history;
  for (int round = 0; round < repair_rounds; ++round) {
    if (state->work >= budget) {
      if (!hopeless) state->budget_needed = -1;
      break;
    }
    if (state->budget_needed >= 0) {
      state->budget_needed = state->steer_ends ? -1 : state->work - work_before + 1;
    }
    if (state->steer_ends && (round == 6 || state->work >= ends_budget)) {
      gather();
      find_all_candidates();
      std::fill(attempts.begin(), attempts.end(), 0);
    }
    // Rounds that would only repeat earlier ones are passed over, their
    // work counted (repeated_rounds.h).
    if (!state->steer_ends && state->pass_over) {
      record_round_start(*state, round, attempts, &history);
      const int start = round;
      if (pass_over_repeats(state, repair_rounds, budget, &round, &attempts, &history)) {
        state->rounds_passed_over += round - start;
        state->budget_needed = -1;
        if (round == repair_rounds || state->work >= budget) break;
      }
    }
    std::vector<int> stuck(labels, 0);
    if (homeless(*state) == 0) {
      // Labels that keep off each other; where some set does, one in which
      // no two read as one either (rule 6), if the places allow it.
      label_assignment assignment(*state, false);
      if (assignment.solve(&choice, 20000)) {
        // (Its repairs' course depends on the budget, as every search's
        // does while the ends are kept apart.)
        repair_apart(state, std::min(budget, state->work + repair_budget / apart_share), &choice);
        for (std::size_t i = 0; i < labels; ++i) {
          state->layout->edges[i].label_box.centre = state->candidates[i][choice[i]].centre;
        }
        return true;
      }
      stuck = assignment.stuck();
    }
    // The label in the worst trouble, among those tried least: no place
    // at all, or most often left without one by the assignment.
    std::size_t worst = labels;
    const auto trouble_of = [&](std::size_t i) {
      return state->candidates[i].empty() ? 1000000 : stuck[i];
    };
    for (std::size_t i = 0; i < labels; ++i) {
      if (trouble_of(i) == 0) continue;
      if (!state->steer_ends && state->pass_over) record_trouble(i, &history);
      if (worst == labels || attempts[i] < attempts[worst] ||
          (attempts[i] == attempts[worst] && trouble_of(i) > trouble_of(worst))) {
        worst = i;
      }
    }
    if (worst == labels) break;
    ++attempts[worst];
    repair_bend(state, worst, nullptr);
  }
  // No full solution. Each label, fewest candidates first, takes its best
  // place clear of those placed before; failing that, the nearest place
  // along its line that keeps it off the nodes and those labels, however
  // near other lines.
  std::vector<std::size_t> order(labels);
  for (std::size_t i = 0; i < labels; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return state->candidates[a].size() < state->candidates[b].size();
  });
  std::vector<layout_box> placed;
  for (const std::size_t i : order) {
    layout_box& box = state->layout->edges[i].label_box;
    bool found_place = false;
    for (const candidate& c : state->candidates[i]) {
      layout_box trial = box;
      trial.centre = c.centre;
      if (std::all_of(placed.begin(), placed.end(), [&](const layout_box& other) {
            return box_gap(trial, other) >= state->margins.between;
          })) {
        box.centre = c.centre;
        found_place = true;
        break;
      }
    }
    if (!found_place && !place_off_nodes_and_labels(state, i, placed, &box)) {
      state->stranded = true;
    }
    placed.push_back(box);
  }
  return false;
}

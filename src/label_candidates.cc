// The label search's places: where a label may go along its line, what the
// nodes, its own line and the other lines make of each, and the best of them
// as its candidates.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "label_search.h"

bool off_nodes(search_state* state, const layout_box& box) {
  bool free = true;
  const double node_reach = largest_node_radius(*state) + state->margins.node;
  for_cells(
      state->nodes,
      {box.centre.x - box.half_width - node_reach, box.centre.y - box.half_height - node_reach},
      {box.centre.x + box.half_width + node_reach, box.centre.y + box.half_height + node_reach},
      [&](const std::vector<std::uint32_t>& cell) {
        for (const std::uint32_t v : cell) {
          const double least = state->node_radii[v] + state->margins.node;
          if (point_box_distance2(state->node_centres[v], box) < least * least) free = false;
        }
      });
  return free;
}

namespace {

// The distance from the box to the line, or own_line_reach_mm where it is
// farther. The chunk nearest the box goes first: every other chunk farther
// than the nearest segment found is passed over (which chunks are looked at
// changes only how soon the least distance is found, not what it is).
double own_line_distance(const drawn_line& line, const layout_box& box) {
  const std::vector<layout_point>& points = line.points;
  double own2 = own_line_reach_mm * own_line_reach_mm;
  constexpr std::size_t most_chunks = 16;
  const std::size_t chunks = line.chunk_low.size();
  double gaps[most_chunks] = {};
  for (std::size_t c = 0; c < chunks && c < most_chunks; ++c) {
    gaps[c] = bounds_box_gap2(line.chunk_low[c], line.chunk_high[c], box);
  }
  const auto look_at = [&](std::size_t c) {
    const std::size_t end = std::min(points.size(), c * chunk_segments + chunk_segments + 1);
    for (std::size_t s = c * chunk_segments + 1; s < end; ++s) {
      const layout_point a = points[s - 1];
      const layout_point b = points[s];
      if (bounds_box_gap2({std::min(a.x, b.x), std::min(a.y, b.y)},
                          {std::max(a.x, b.x), std::max(a.y, b.y)}, box) < own2) {
        own2 = std::min(own2, segment_box_distance2(a, b, box));
      }
    }
  };
  const std::size_t gapped = std::min(chunks, most_chunks);
  std::size_t nearest = 0;
  for (std::size_t c = 1; c < gapped; ++c) {
    if (gaps[c] < gaps[nearest]) nearest = c;
  }
  if (gapped > 0 && gaps[nearest] < own2) look_at(nearest);
  for (std::size_t c = 0; c < gapped; ++c) {
    if (c != nearest && gaps[c] < own2) look_at(c);
  }
  // Lines of more chunks than that (none are drawn so) are looked at whole.
  for (std::size_t c = most_chunks; c < chunks; ++c) {
    if (bounds_box_gap2(line.chunk_low[c], line.chunk_high[c], box) < own2) look_at(c);
  }
  return std::sqrt(own2);
}

// What the nodes and its own line make of a place of label i, which
// depends on nothing else: the distance to that line where the box keeps off
// the nodes and lies near its line but clear of it, else own_blocked.
constexpr double own_blocked = -1;
constexpr double own_unknown = -2;

double own_line_part(search_state* state, std::size_t i, const layout_box& box) {
  if (!off_nodes(state, box)) return own_blocked;
  const double own = own_line_distance(state->edges[i].line, box);
  if (own < own_line_clearance_mm || own >= own_line_reach_mm) return own_blocked;
  return own;
}

// The rest of check_place: the other lines, given the distance to its own.
place_check other_lines_check(search_state* state, std::size_t i, const layout_box& box,
                              double own) {
  const double least = std::max(state->margins.line, own + state->margins.nearer);
  // Other lines keep out of the box grown by `least` (square corners: a
  // little stricter than the distance, and much cheaper).
  layout_box grown = box;
  grown.half_width += least;
  grown.half_height += least;
  std::size_t blocker = SIZE_MAX;
  bool second_blocker = false;
  for_cells(state->segments,
            {box.centre.x - box.half_width - least, box.centre.y - box.half_height - least},
            {box.centre.x + box.half_width + least, box.centre.y + box.half_height + least},
            [&](const std::vector<grid_segment>& cell) {
              if (second_blocker) return;
              state->work += static_cast<long>(cell.size()) + state->cell_cost;
              for (const grid_segment& segment : cell) {
                const std::size_t e = segment.edge;
                if (e == i || e == blocker) continue;
                if (bounds_meet_box(segment, grown) &&
                    segment_meets_box(segment_start(segment), segment_end(segment), grown)) {
                  if (blocker != SIZE_MAX) {
                    second_blocker = true;  // no single bend frees the place
                    return;
                  }
                  blocker = e;
                }
              }
            });
  if (second_blocker) return {false, SIZE_MAX, blocker};
  return {blocker == SIZE_MAX, blocker, blocker};
}

}  // namespace

place_check check_place(search_state* state, std::size_t i, const layout_box& box) {
  ++state->work;
  const double own = own_line_part(state, i, box);
  if (own == own_blocked) return {};
  return other_lines_check(state, i, box, own);
}

namespace {

// A cost for a free place of label i: how much nearer (in mm) than
// line_clearance_mm + crowd_reach_mm the nearest other line comes. A label
// close to other lines, as at a crossing, is harder to tell apart.
double crowding(search_state* state, std::size_t i, const layout_box& box) {
  const double reach = line_clearance_mm + crowd_reach_mm;
  layout_box grown = box;
  grown.half_width += reach;
  grown.half_height += reach;
  double nearest2 = reach * reach;
  for_cells(
      state->segments, {grown.centre.x - grown.half_width, grown.centre.y - grown.half_height},
      {grown.centre.x + grown.half_width, grown.centre.y + grown.half_height},
      [&](const std::vector<grid_segment>& cell) {
        state->work += static_cast<long>(cell.size()) + state->cell_cost;
        for (const grid_segment& segment : cell) {
          if (segment.edge == i || !bounds_meet_box(segment, grown)) {
            continue;
          }
          nearest2 = std::min(
              nearest2, segment_box_distance2(segment_start(segment), segment_end(segment), box));
        }
      });
  return reach - std::sqrt(nearest2);
}

// Calls place(box, cost) for every place tried for label i.
template <typename Place>
void for_places(const search_state& state, std::size_t i, Place place,
                std::span<const double> gaps = label_gaps_mm) {
  static constexpr double edge_places[] = {0.5,  0.46, 0.54, 0.42, 0.58, 0.38, 0.62, 0.34,
                                           0.66, 0.3,  0.7,  0.26, 0.74, 0.22, 0.78, 0.18,
                                           0.82, 0.14, 0.86, 0.1,  0.9,  0.07, 0.93};
  static constexpr double loop_places[] = {0.5,  0.46, 0.54, 0.42, 0.58, 0.38, 0.62, 0.34,
                                           0.66, 0.3,  0.7,  0.26, 0.74, 0.22, 0.78};
  const layout_edge& edge = state.layout->edges[i];
  const search_edge& drawn = state.edges[i];
  layout_box box = edge.label_box;
  const layout_curve& curve = edge.curve;
  // The side the curve bulges to (loops: away from their node).
  double preferred = drawn.turn < 0 ? -1 : 1;
  if (drawn.loop) {
    const layout_point tip = bezier_point(curve, 0.5);
    const layout_point normal = left_normal(bezier_tangent(curve, 0.5));
    const layout_point centre = state.node_centres[static_cast<std::size_t>(edge.source)];
    preferred = (normal.x * (tip.x - centre.x) + normal.y * (tip.y - centre.y)) > 0 ? 1 : -1;
  }
  const std::span<const double> places =
      drawn.loop ? std::span<const double>(loop_places) : std::span<const double>(edge_places);
  for (std::size_t g = 0; g < gaps.size(); ++g) {
    for (const double t : places) {
      const layout_point at = bezier_point(curve, t);
      const layout_point normal = left_normal(bezier_tangent(curve, t));
      for (const double side : {preferred, -preferred}) {
        if (drawn.loop && side != preferred) continue;
        const layout_point d = times(side, normal);
        box.centre = plus_times(at, box_reach(box.half_width, box.half_height, d) + gaps[g], d);
        // Near the middle, on the outer side, close, and rather near the
        // source than at the arrowhead; and not widening the picture.
        const double widening = std::max({box.centre.x + box.half_width - state.frame_right,
                                          state.frame_left - (box.centre.x - box.half_width), 0.0});
        const double cost = 4 * std::fabs(t - 0.5) + (t > 0.5 ? 1.5 * (t - 0.5) : 0) +
                            (side == preferred ? 0 : 0.6) + 0.8 * static_cast<double>(g) +
                            0.3 * widening;
        place(box, cost);
      }
    }
  }
}

// Label i's crowding at `box` into *found, and the work it counted.
void crowding_into(search_state* state, std::size_t i, const layout_box& box, place_memo* found) {
  const long work_before = state->work;
  found->crowding = crowding(state, i, box);
  found->crowding_work = state->work - work_before;
  found->crowding_known = true;
}

// What the other lines make of label i's place at `box`, `own` off its
// line, and, with `crowded`, where it is free its crowding, into *found.
void checked_place(search_state* state, std::size_t i, const layout_box& box, double own,
                   bool crowded, place_memo* found) {
  const long work_before = state->work;
  const place_check check = other_lines_check(state, i, box, own);
  found->free = check.free;
  found->only_blocker = check.only_blocker;
  found->work = state->work - work_before;
  if (check.free && crowded) crowding_into(state, i, box, found);
}

// What the other lines make of place k of label i, at `box` and `own` off
// its line, and, with `crowded`, where it is free its crowding: recalled
// where no cell the checks look at changed since (place_memos.h), else found
// and kept. Either way the work is counted as the checks count it.
place_memo other_lines_memo(search_state* state, std::size_t i, std::size_t k,
                            const layout_box& box, double own, bool crowded) {
  place_memo& memo = state->edges[i].memos[k];
  const auto latest_of_blocks = [&] {
    if (!memo.blocks_known) {
      // The cells of the farther of the two looks, and a little more, so
      // that however each rounds its box the cells lie within.
      const double least = std::max(state->margins.line, own + state->margins.nearer);
      const double reach = std::max(least, line_clearance_mm + crowd_reach_mm) + 1e-6;
      memo.blocks = blocks_of(cells_meeting(
          state->segments,
          {box.centre.x - box.half_width - reach, box.centre.y - box.half_height - reach},
          {box.centre.x + box.half_width + reach, box.centre.y + box.half_height + reach}));
      memo.blocks_known = true;
    }
    return latest_version(state->segment_versions, memo.blocks);
  };
  std::uint32_t latest = 0;
  if (memo.taken != 0) {
    latest = latest_of_blocks();
    if (memo_holds(memo, latest)) {
      ++state->places_recalled;
      state->work += memo.work;
      if (crowded && memo.free) {
        // (While the memo holds, the crowding is what it was then.)
        if (memo.crowding_known) {
          state->work += memo.crowding_work;
        } else {
          crowding_into(state, i, box, &memo);
        }
      }
      return memo;
    }
  }
  place_memo found;
  checked_place(state, i, box, own, crowded, &found);
  // Cells that the last bend changed may go back to earlier versions.
  const bool open = state->version_clock == state->open_until;
  if (open && memo.taken == 0) latest = latest_of_blocks();
  if (!open || latest <= state->open_since) {
    found.taken = state->version_clock;
    found.blocks_known = memo.blocks_known;
    found.blocks = memo.blocks;
    memo = found;
  }
  return found;
}

}  // namespace

bool box_is_free(search_state* state, std::size_t i, const layout_box& box) {
  return check_place(state, i, box).free;
}

bool place_is_free(search_state* state, std::size_t i, const candidate& place) {
  search_edge& drawn = state->edges[i];
  layout_box box = state->layout->edges[i].label_box;
  box.centre = place.centre;
  const std::size_t k = place.place;
  if (!state->keep_memos || k >= drawn.places.size() ||
      std::bit_cast<std::uint64_t>(drawn.places[k].centre.x) !=
          std::bit_cast<std::uint64_t>(place.centre.x) ||
      std::bit_cast<std::uint64_t>(drawn.places[k].centre.y) !=
          std::bit_cast<std::uint64_t>(place.centre.y)) {
    return box_is_free(state, i, box);
  }
  // As check_place, with what the nodes and its own line make of the place
  // kept, and the other lines' memo.
  ++state->work;
  double& own = drawn.place_own[k];
  if (own == own_unknown) own = own_line_part(state, i, box);
  if (own == own_blocked) return false;
  return other_lines_memo(state, i, k, box, own, false).free;
}

// Finds label i's candidates, the best `most` of them.
void find_candidates(search_state* state, std::size_t i, std::size_t most) {
  std::vector<candidate>& found = state->candidates[i];
  found.clear();
  std::vector<near_miss>& misses = state->near_misses[i];
  misses.clear();
  search_edge& drawn = state->edges[i];
  if (!drawn.places_known) {
    std::vector<candidate>& places = drawn.places;
    places.clear();
    for_places(*state, i, [&](const layout_box& box, double cost) {
      places.push_back({box.centre, cost});
    });
    std::stable_sort(places.begin(), places.end(),
                     [](const candidate& a, const candidate& b) { return a.cost < b.cost; });
    drawn.place_own.assign(places.size(), own_unknown);
    drawn.memos.assign(places.size(), {});
    drawn.places_known = true;
    drawn.places_turn = drawn.turn;
    drawn.places_source_shift = drawn.source_shift;
    drawn.places_target_shift = drawn.target_shift;
  }
  layout_box box = state->layout->edges[i].label_box;
  for (std::size_t k = 0; k < drawn.places.size(); ++k) {
    const candidate& place = drawn.places[k];
    // Near twins of a kept place add nothing to the assignment's choice.
    if (std::any_of(found.begin(), found.end(), [&](const candidate& kept) {
          return std::fabs(kept.centre.x - place.centre.x) < twin_distance_mm &&
                 std::fabs(kept.centre.y - place.centre.y) < twin_distance_mm;
        })) {
      continue;
    }
    box.centre = place.centre;
    // As check_place, with what the nodes and its own line make of the
    // place kept from the last look.
    ++state->work;
    double& own = drawn.place_own[k];
    if (own == own_unknown) own = own_line_part(state, i, box);
    if (own == own_blocked) continue;
    place_memo check;
    if (state->keep_memos) {
      check = other_lines_memo(state, i, k, box, own, true);
    } else {
      checked_place(state, i, box, own, true, &check);
    }
    const candidate kept = {place.centre, place.cost, static_cast<std::uint32_t>(k)};
    if (check.free) found.push_back({place.centre, place.cost + check.crowding, kept.place});
    if (check.only_blocker != SIZE_MAX) misses.push_back({kept, check.only_blocker});
    if (found.size() == most) break;
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const candidate& a, const candidate& b) { return a.cost < b.cost; });
}

namespace {

// The lines in order of how many entries of `blockers` name them.
std::vector<std::size_t> most_named(std::vector<std::size_t> blockers) {
  std::vector<std::pair<int, std::size_t>> counted;
  std::sort(blockers.begin(), blockers.end());
  for (std::size_t a = 0; a < blockers.size();) {
    std::size_t b = a;
    while (b < blockers.size() && blockers[b] == blockers[a]) ++b;
    counted.push_back({-static_cast<int>(b - a), blockers[a]});
    a = b;
  }
  std::sort(counted.begin(), counted.end());
  std::vector<std::size_t> lines(counted.size());
  for (std::size_t i = 0; i < counted.size(); ++i) lines[i] = counted[i].second;
  return lines;
}

}  // namespace

// The lines worth bending for label i, besides its own: those that alone
// keep it from most places, then those most often in its way at all.
std::vector<std::size_t> blocking_lines(search_state* state, std::size_t i) {
  std::vector<std::size_t> alone;
  for (const near_miss& miss : state->near_misses[i]) alone.push_back(miss.blocker);
  std::vector<std::size_t> lines = most_named(alone);
  if (lines.size() > 2) lines.resize(2);
  std::vector<std::size_t> first;
  for_places(*state, i, [&](const layout_box& box, double) {
    const std::size_t blocker = check_place(state, i, box).first_blocker;
    if (blocker != SIZE_MAX) first.push_back(blocker);
  });
  for (const std::size_t line : most_named(first)) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

bool place_off_nodes_and_labels(search_state* state, std::size_t i,
                                const std::vector<layout_box>& placed, layout_box* box) {
  // Where no place keeps every rule, a label may stand further off its line.
  static constexpr double far_gaps_mm[] = {
      label_gap_mm,     label_gap_mm + 0.6, label_gap_mm + 1.4, label_gap_mm + 2.5,
      label_gap_mm + 4, label_gap_mm + 6,   label_gap_mm + 9,   label_gap_mm + 13};
  // Only placed boxes near the trials can be in the way: a trial's box
  // stands within its width and height and the farthest gap off the curve.
  const layout_edge& edge = state->layout->edges[i];
  const double reach = 2 * (edge.label_box.half_width + edge.label_box.half_height) +
                       far_gaps_mm[7] + state->margins.between;
  const boxes_by_x& near = gather_boxes_near(placed, edge.curve, reach, &state->near_placed);
  double best_cost = std::numeric_limits<double>::infinity();
  for_places(
      *state, i,
      [&](const layout_box& trial, double cost) {
        if (cost >= best_cost) return;
        if (!keeps_gap(near, trial, state->margins.between) || !off_nodes(state, trial)) return;
        best_cost = cost;
        box->centre = trial.centre;
      },
      far_gaps_mm);
  return best_cost < std::numeric_limits<double>::infinity();
}

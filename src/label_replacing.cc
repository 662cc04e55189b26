// The labels placed anew once the search is done, where a line moved after
// it (line_parting.h, end_spreading.h): which labels no longer keep the
// search's rules, and places for them that do, off the other labels.
// Nothing here writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "label_assignment.h"
#include "label_search.h"
#include "reader_rules.h"

// Overlap with other labels is not tested here, so a true result covers only nodes, lines and
// narrower text; callers compare label boxes themselves.
bool label_holds(search_state* state, std::size_t j) {
  const layout_box& box = state->layout->edges[j].label_box;
  return off_nodes(state, box) && box_is_free(state, j, box) && holds_narrow_text(state, j, box);
}

bool place_label_again(search_state* state, std::size_t i) {
  std::vector<layout_edge>& edges = state->layout->edges;
  // This replaces label i's candidate list even when no place is then accepted; its box changes
  // only on success.
  find_candidates(state, i);
  for (const candidate& c : state->candidates[i]) {
    layout_box box = edges[i].label_box;
    box.centre = c.centre;
    bool apart = holds_narrow_text(state, i, box);
    for (std::size_t j = 0; j < edges.size() && apart; ++j) {
      // The j == i test comes first so that the label's own old box, still in the layout, cannot
      // rule out a new place.
      apart = j == i || (box_gap(box, edges[j].label_box) >= state->margins.between &&
                         !labels_read_as_one(box, edges[j].label_box));
    }
    if (apart) {
      edges[i].label_box = box;
      return true;
    }
  }
  return false;
}

bool place_labels_again(search_state* state, std::span<const drawn_line> moved) {
  std::vector<layout_edge>& edges = state->layout->edges;
  const std::size_t labels = edges.size();
  // The labels out of place (only those near what moved can be), and those
  // whose boxes lie where they may go.
  const double near = own_line_reach_mm + nearer_margin_mm + line_clearance_mm;
  // Comparing bounds of chunks rather than segments may report a line that is not really near,
  // which costs only a full check in label_holds.
  const auto near_moved = [&](const layout_box& box) {
    const layout_point low = {box.centre.x - box.half_width - near,
                              box.centre.y - box.half_height - near};
    const layout_point high = {box.centre.x + box.half_width + near,
                               box.centre.y + box.half_height + near};
    for (const drawn_line& line : moved) {
      for (std::size_t k = 0; k < line.chunk_low.size(); ++k) {
        if (line.chunk_low[k].x <= high.x && line.chunk_high[k].x >= low.x &&
            line.chunk_low[k].y <= high.y && line.chunk_high[k].y >= low.y) {
          return true;
        }
      }
    }
    return false;
  };
  std::vector<bool> unsettled(labels, false);
  std::vector<std::size_t> out_of_place;
  for (std::size_t j = 0; j < labels; ++j) {
    if (!near_moved(edges[j].label_box)) continue;
    if (!label_holds(state, j)) out_of_place.push_back(j);
  }
  if (out_of_place.empty()) return true;
  constexpr double reach = labels_read_reach_mm;
  for (std::size_t j = 0; j < labels; ++j) {
    const layout_box& box = edges[j].label_box;
    for (const std::size_t i : out_of_place) {
      const search_edge& other = state->edges[i];
      // A label whose widened box meets the area where a displaced label's candidates can lie
      // might block it, so it is freed to move as well.
      if (box.centre.x + box.half_width + reach >= other.reach_low.x &&
          box.centre.x - box.half_width - reach <= other.reach_high.x &&
          box.centre.y + box.half_height + reach >= other.reach_low.y &&
          box.centre.y - box.half_height - reach <= other.reach_high.y) {
        unsettled[j] = true;
        break;
      }
    }
  }
  // The others stay where they are.
  for (std::size_t j = 0; j < labels; ++j) {
    std::vector<candidate>& places = state->candidates[j];
    if (!unsettled[j]) {
      // A single candidate at the present centre pins the label, yet the assignment still keeps
      // the freed labels off it.
      places.assign(1, {edges[j].label_box.centre, 0});
      continue;
    }
    find_candidates(state, j);
    std::erase_if(places, [&](const candidate& c) {
      layout_box box = edges[j].label_box;
      box.centre = c.centre;
      return !holds_narrow_text(state, j, box);
    });
    // No box has changed yet at this point, but the candidate lists have.
    if (places.empty()) return false;
  }
  // Counted before any box moves, as the limit for the second attempt below.
  const std::int32_t as_one = labels_as_one(edges);
  std::vector<layout_box> kept;
  kept.reserve(labels);
  for (const layout_edge& e : edges) kept.push_back(e.label_box);
  std::vector<std::size_t> choice;
  // The first pass accepts only sets in which no two labels read as one. The second drops that
  // demand but is held to the old count: with 2 such pairs before, a set with 2 is kept and one
  // with 3 is undone.
  for (const bool apart : {true, false}) {
    label_assignment assignment(*state, apart);
    if (!assignment.solve(&choice, 20000)) continue;
    for (std::size_t j = 0; j < labels; ++j) {
      // For a pinned label the only choice is index 0, which gives its old centre back.
      edges[j].label_box.centre = state->candidates[j][choice[j]].centre;
    }
    // No more labels that read as one than before.
    if (apart || labels_as_one(edges) <= as_one) return true;
    for (std::size_t j = 0; j < labels; ++j) edges[j].label_box = kept[j];
  }
  return false;
}

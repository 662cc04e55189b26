/*
 * Flattens the candidate places of all labels into one numbering, links places of different labels
 * that clash, and searches for one place per label. The constructor finds the clashes once. The
 * search then blocks the rivals of each place it tries and unblocks them as it backs out, so the
 * block counts end each solve as they began.
 */
#include "label_assignment.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "cell_grid.h"
#include "label_metrics.h"
#include "reader_rules.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

// Places that keep labels apart lie at the edge of what the search allows
// more often than the first that keep them off each other.
bool holds_narrow_text(search_state* state, std::size_t i, layout_box box) {
  // The box carries the clearance on each side, so it comes off before the width is cut to three
  // quarters; the floor of 0.1 keeps the half width positive.
  box.half_width = std::max(0.75 * (box.half_width - label_clearance_mm), 0.1);
  box.half_height -= label_clearance_mm;
  return box_is_free(state, i, box);
}

label_assignment::label_assignment(search_state& state, bool apart)
    : between_(state.margins.between) {
  const std::size_t labels = state.candidates.size();
  std::vector<layout_box> boxes;
  std::vector<bool> narrow_fails;
  layout_point low = {infinity, infinity};
  layout_point high = {-infinity, -infinity};
  for (std::size_t i = 0; i < labels; ++i) {
    // Offsets into the flat numbering: labels with 3 and 2 candidates give 0, 3 and, after the
    // loop, a closing 5, so first_[i + 1] ends label i's range even for the last label.
    first_.push_back(owner_.size());
    layout_box box = state.layout->edges[i].label_box;
    std::size_t unfit = 0;
    for (const candidate& c : state.candidates[i]) {
      owner_.push_back(i);
      box.centre = c.centre;
      boxes.push_back(box);
      narrow_fails.push_back(apart && !holds_narrow_text(&state, i, box));
      unfit += narrow_fails.back() ? 1 : 0;
      low = {std::min(low.x, c.centre.x), std::min(low.y, c.centre.y)};
      high = {std::max(high.x, c.centre.x), std::max(high.y, c.centre.y)};
    }
    available_.push_back(state.candidates[i].size() - unfit);
  }
  first_.push_back(owner_.size());
  conflicts_.resize(owner_.size());
  blocked_.assign(owner_.size(), 0);
  // A place unfit for narrower text stays blocked.
  for (std::size_t g = 0; g < owner_.size(); ++g) blocked_[g] = narrow_fails[g] ? 1 : 0;
  stuck_.assign(labels, 0);
  // Without candidates the bounds are still infinite and no grid can be laid over them.
  if (owner_.empty()) return;
  // Pairs that overlap, found through a grid of the boxes.
  cell_grid<std::uint32_t> grid;
  init_grid(low, high, 4, &grid);
  double widest = 0;
  for (std::size_t g = 0; g < owner_.size(); ++g) {
    const layout_box& box = boxes[g];
    widest = std::max({widest, box.half_width, box.half_height});
    for_cells(grid, box.centre, box.centre, [&](std::vector<std::uint32_t>& cell) {
      cell.push_back(static_cast<std::uint32_t>(g));
    });
  }
  // Boxes are filed under their centres alone, so the look must span two half sizes plus the
  // widest gap that counts as a clash.
  const double reach = 2 * widest + (apart ? std::max(between_, labels_read_reach_mm) : between_);
  for (std::size_t a = 0; a < owner_.size(); ++a) {
    const layout_point at = boxes[a].centre;
    for_cells(grid, {at.x - reach, at.y - reach}, {at.x + reach, at.y + reach},
              [&](const std::vector<std::uint32_t>& cell) {
                for (const std::uint32_t b : cell) {
                  if (b > a && owner_[b] != owner_[a] &&
                      (box_gap(boxes[a], boxes[b]) < between_ ||
                       (apart && labels_read_as_one(boxes[a], boxes[b])))) {
                    conflicts_[a].push_back(b);
                    conflicts_[b].push_back(a);
                  }
                }
              });
  }
}

// Stuck counts add up over calls, and after a failure the choice holds leftovers.
bool label_assignment::solve(std::vector<std::size_t>* choice, long budget) {
  choice->assign(available_.size(), 0);
  placed_.assign(available_.size(), false);
  budget_ = budget;
  return place(choice, 0);
}

void label_assignment::block(std::size_t g, bool on) {
  for (const std::size_t other : conflicts_[g]) {
    // Only a count's first block and last unblock change availability: 0 to 1 takes a place away,
    // 1 to 2 does not.
    if (on && blocked_[other]++ == 0) --available_[owner_[other]];
    if (!on && --blocked_[other] == 0) ++available_[owner_[other]];
  }
}

bool label_assignment::place(std::vector<std::size_t>* choice, std::size_t done) {
  if (done == placed_.size()) return true;
  if (--budget_ < 0) return false;
  std::size_t next = placed_.size();
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    if (!placed_[i] && (next == placed_.size() || available_[i] < available_[next])) next = i;
  }
  if (available_[next] == 0) {
    ++stuck_[next];
    return false;
  }
  placed_[next] = true;
  for (std::size_t g = first_[next]; g < first_[next + 1]; ++g) {
    if (blocked_[g] != 0) continue;
    (*choice)[next] = g - first_[next];
    block(g, true);
    const bool solved = place(choice, done + 1);
    // Undone even on success, which leaves the counts fit for another solve.
    block(g, false);
    if (solved) return true;
    if (budget_ < 0) break;
  }
  placed_[next] = false;
  return false;
}

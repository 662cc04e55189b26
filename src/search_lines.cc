// The search's lines: each curve sampled as a polyline with its bounds,
// kept in the segment grid (each cell's version with it), redrawn at a new turn (taking up the
// places kept for that shape), and checked clear of the nodes it does not join.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "label_search.h"

namespace {

// Turns an edge's curve into a polyline with bounds, and keeps that polyline's segments filed by
// cell in the segment grid. A redraw rebuilds the curve from the edge's current turn and shifts,
// samples it, swaps the kept places and widens the bounds by the label's reach, but leaves the
// grid alone. The grid finds an edge's cells from its present polyline, so a gridded line has to
// be taken out before it is redrawn and added again afterwards. Block versions change with either
// step and can be put back from a log.
constexpr double pi = 3.141592653589793;

// Needs at least one point. Neighbouring chunks share their boundary point, so each segment lies
// whole within one chunk: with 4 segments to a chunk, 9 points give chunks 0..4 and 4..8, and
// point 8 starts none.
void bound_line(drawn_line* line) {
  const std::vector<layout_point>& points = line->points;
  line->low = line->high = points.front();
  line->chunk_low.clear();
  line->chunk_high.clear();
  for (std::size_t first = 0; first + 1 < points.size(); first += chunk_segments) {
    layout_point low = points[first];
    layout_point high = points[first];
    for (std::size_t p = first; p <= first + chunk_segments && p < points.size(); ++p) {
      low = {std::min(low.x, points[p].x), std::min(low.y, points[p].y)};
      high = {std::max(high.x, points[p].x), std::max(high.y, points[p].y)};
    }
    line->chunk_low.push_back(low);
    line->chunk_high.push_back(high);
    line->low = {std::min(line->low.x, low.x), std::min(line->low.y, low.y)};
    line->high = {std::max(line->high.x, high.x), std::max(line->high.y, high.y)};
  }
}

}  // namespace

// The curve's polyline, then its arrowhead's barbs, drawn from the tip and
// back.
drawn_line sample_curve(const layout_curve& curve, int segments) {
  // Needs segments >= 1, since 0 would divide 0 by 0. The result holds segments + 4 points: the
  // samples, then barb, tip and barb, so the arrowhead counts in the bounds and in every test on
  // the polyline.
  drawn_line line;
  for (int i = 0; i <= segments; ++i) {
    line.points.push_back(bezier_point(curve, static_cast<double>(i) / segments));
  }
  layout_point back = minus(curve.control2, curve.to);
  // With the second control point on the tip there is no end direction to take, and scaling by the
  // zero length would divide by zero; the chord back to the start stands in.
  if (back.x == 0 && back.y == 0) back = minus(curve.from, curve.to);
  back = times(arrow_length_mm / std::hypot(back.x, back.y), back);
  const layout_point side = times(0.5, left_normal(back));
  line.points.push_back(plus_times(plus_times(curve.to, 1, back), 1, side));
  line.points.push_back(curve.to);
  line.points.push_back(plus_times(plus_times(curve.to, 1, back), -1, side));
  bound_line(&line);
  return line;
}

// Adds (or with remove, takes away) edge i's segments in the grid.
void grid_line(search_state* state, std::size_t i, bool remove) {
  const std::vector<layout_point>& points = state->edges[i].line.points;
  const auto edge = static_cast<std::uint32_t>(i);
  if (!remove) {
    // Only adding stamps the edge; removal leaves the stamp of its last addition.
    if (state->gridded_at.size() <= i) state->gridded_at.resize(i + 1, 0);
    state->gridded_at[i] = ++state->grid_clock;
  }
  // One fresh version for every cell this changes; once they run out, the
  // memos are no longer recalled.
  if (state->version_clock == UINT32_MAX) state->keep_memos = false;
  const std::uint32_t version = ++state->version_clock;
  cell_range last_blocks;
  for (std::size_t s = 1; s < points.size(); ++s) {
    const layout_point a = points[s - 1];
    const layout_point b = points[s];
    const grid_segment segment = make_grid_segment(a, b, edge);
    const cell_range cells = cells_meeting(state->segments, segment.low, segment.high);
    const cell_range blocks = blocks_of(cells);
    // (Most segments lie in the blocks of the one before.)
    if (s == 1 || blocks.x0 != last_blocks.x0 || blocks.x1 != last_blocks.x1 ||
        blocks.y0 != last_blocks.y0 || blocks.y1 != last_blocks.y1) {
      for_blocks(state->segment_versions, blocks, [&](std::size_t index, std::uint32_t& was) {
        // A line can come back to a block it left earlier. The block already carries this call's
        // version then, so it is logged once, with the value it had before the call.
        if (was == version) return;
        if (state->version_log != nullptr) {
          state->version_log->push_back({static_cast<std::uint32_t>(index), was});
        }
        was = version;
      });
      last_blocks = blocks;
    }
    for_cells_in(state->segments, cells, [&](std::vector<grid_segment>& cell) {
      if (remove) {
        // This drops all of the edge's segments in the cell at once, so later segments meeting the
        // same cell find nothing left. Adding has no such check: gridding an edge twice would
        // store its segments twice.
        std::erase_if(cell, [&](const grid_segment& g) { return g.edge == edge; });
      } else {
        cell.push_back(segment);
      }
    });
  }
}

// Compares bit patterns, so 0.0 and -0.0 differ and a NaN equals itself; polylines of different
// lengths are unequal.
bool same_polyline(const std::vector<layout_point>& a, const std::vector<layout_point>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](layout_point p, layout_point q) {
    return std::bit_cast<std::uint64_t>(p.x) == std::bit_cast<std::uint64_t>(q.x) &&
           std::bit_cast<std::uint64_t>(p.y) == std::bit_cast<std::uint64_t>(q.y);
  });
}

void restore_versions(search_state* state,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& log) {
  // Newest first, so that a block logged more than once ends at its oldest value: entries (7, 3)
  // and (7, 10) write 10, then 3. The clock is not turned back, so numbers given out since are not
  // issued again by this, and the segments in the cells are left to the caller.
  for (auto change = log.rbegin(); change != log.rend(); ++change) {
    state->segment_versions.versions[change->first] = change->second;
  }
}

void set_reach(search_state* state, std::size_t i) {
  const layout_box& box = state->layout->edges[i].label_box;
  // Twice the larger half extent is the label's longer side: half extents 3 and 1 give 6 before
  // the gaps and margins are added. Reads the line's bounds, so the line must be sampled first.
  const double reach = 2 * std::max(box.half_width, box.half_height) + label_gaps_mm[2] +
                       own_line_reach_mm + nearer_margin_mm;
  search_edge& edge = state->edges[i];
  edge.reach_low = {edge.line.low.x - reach, edge.line.low.y - reach};
  edge.reach_high = {edge.line.high.x + reach, edge.line.high.y + reach};
}

layout_point outward_of(const picture_layout& layout, layout_point centre) {
  const layout_point d = minus(centre, layout.circle_centre);
  const double length = std::hypot(d.x, d.y);
  // The single state of n = 1 sits on top of the circle.
  return length > 0 ? times(1 / length, d) : layout_point{0, 1};
}

namespace {

// The most shapes of one line whose places are kept.
constexpr std::size_t kept_shapes = 12;

bool same_shape(const line_places& kept, const search_edge& drawn) {
  // Exact comparison of the inputs a redraw varies. Node centres, radii and the label's size also
  // shape the line but are not compared, so kept places hold only while those stay the same.
  return kept.turn == drawn.turn && kept.source_shift == drawn.source_shift &&
         kept.target_shift == drawn.target_shift;
}

// Keeps the places of the line's shape as it was and takes up those of its
// new shape, where they were kept.
void recall_places(search_edge* drawn) {
  std::vector<line_places>& kept = drawn->earlier_places;
  if (drawn->places_known) {
    // The front entry is the one put away longest ago, because a recalled shape leaves the list
    // and rejoins at its end.
    if (kept.size() == kept_shapes) kept.erase(kept.begin());
    // Filed under the places' own turn and shifts, as the edge's current ones already describe the
    // new shape.
    kept.push_back({drawn->places_turn, drawn->places_source_shift, drawn->places_target_shift,
                    std::move(drawn->places), std::move(drawn->place_own),
                    std::move(drawn->memos)});
  }
  // The places have been moved away or were never known; this stays false unless a kept shape
  // matches.
  drawn->places_known = false;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (!same_shape(kept[k], *drawn)) continue;
    drawn->places = std::move(kept[k].places);
    drawn->place_own = std::move(kept[k].place_own);
    drawn->memos = std::move(kept[k].memos);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(k));
    drawn->places_known = true;
    drawn->places_turn = drawn->turn;
    drawn->places_source_shift = drawn->source_shift;
    drawn->places_target_shift = drawn->target_shift;
    return;
  }
}

}  // namespace

// Redraws edge i with its current turn.
void redraw(search_state* state, std::size_t i) {
  layout_edge& edge = state->layout->edges[i];
  search_edge& drawn = state->edges[i];
  const layout_point source = state->node_centres[static_cast<std::size_t>(edge.source)];
  const double source_radius = state->node_radii[static_cast<std::size_t>(edge.source)];
  const double angle = drawn.turn * pi / 180;
  if (drawn.loop) {
    const layout_point outward =
        turned(outward_of(*state->layout, source), std::cos(angle), std::sin(angle));
    make_loop(source, source_radius, outward, edge.label_box.half_width, edge.label_box.half_height,
              state->layout->loop_reach, &edge);
  } else {
    const layout_point target = state->node_centres[static_cast<std::size_t>(edge.target)];
    const double target_radius = state->node_radii[static_cast<std::size_t>(edge.target)];
    if (drawn.source_shift != 0 || drawn.target_shift != 0) {
      // The shifts, in degrees, alter the two ends separately: turn 10 with shifts 5 and 3 leaves
      // the source at 15 and meets the target at 7. Loops ignore the shifts.
      make_edge_with_turns(source, source_radius, target, target_radius,
                           angle + drawn.source_shift * pi / 180,
                           angle - drawn.target_shift * pi / 180, edge.label_box.half_width,
                           edge.label_box.half_height, &edge);
    } else {
      make_edge(lanes_of(source), source_radius, lanes_of(target), target_radius,
                lanes_of(minus(target, source)),
                1 / std::hypot(target.x - source.x, target.y - source.y), std::cos(angle),
                std::sin(angle), edge.label_box.half_width, edge.label_box.half_height, &edge);
    }
  }
  drawn.line = sample_curve(edge.curve, curve_segments);
  recall_places(&drawn);
  set_reach(state, i);
}

// Whether edge i's line keeps off the nodes it does not join and off the
// start arrow.
bool line_is_clear(search_state* state, std::size_t i) {
  const layout_edge& edge = state->layout->edges[i];
  const std::vector<layout_point>& points = state->edges[i].line.points;
  // The largest radius makes the cell search wide enough for any node; the exact test below uses
  // each node's own radius.
  const double reach = largest_node_radius(*state) + state->margins.passing;
  bool clear = true;
  for (std::size_t s = 1; s < points.size() && clear; ++s) {
    const layout_point a = points[s - 1];
    const layout_point b = points[s];
    for_cells(state->nodes, {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach},
              {std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach},
              [&](const std::vector<std::uint32_t>& cell) {
                for (const std::uint32_t v : cell) {
                  const auto state_number = static_cast<std::int32_t>(v);
                  if (state_number == edge.source || state_number == edge.target) continue;
                  const double least = state->node_radii[v] + state->margins.passing;
                  // Squared distances avoid a root. With radius 5 and margin 1, a node centre 6
                  // away is still clear and one 5.9 away is not.
                  if (point_segment_distance2(state->node_centres[v], a, b) < least * least) {
                    clear = false;
                  }
                }
              });
  }
  // The start arrow is the last search edge. Only crossing it counts, barbs included; no distance
  // from it is required.
  const std::vector<layout_point>& start = state->edges.back().line.points;
  for (std::size_t s = 1; s < points.size() && clear; ++s) {
    for (std::size_t t = 1; t < start.size(); ++t) {
      if (segments_cross(points[s - 1], points[s], start[t - 1], start[t])) clear = false;
    }
  }
  return clear;
}

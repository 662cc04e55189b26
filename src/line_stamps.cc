#include "line_stamps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cell_grid.h"

// Marks the cells within `reach` of the line's segments with `stamp`, and
// widens *marked to hold them.
void stamp_line(search_state* state, const std::vector<layout_point>& points, double reach,
                std::uint32_t stamp, cell_range* marked) {
  for (std::size_t s = 1; s < points.size(); ++s) {
    const layout_point a = points[s - 1];
    const layout_point b = points[s];
    const cell_range cells =
        cells_meeting(state->stamps, {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach},
                      {std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach});
    *marked = joined_cells(*marked, cells);
    for_cells_in(state->stamps, cells,
                 [&](std::vector<std::uint32_t>& cell) { cell.assign(1, stamp); });
  }
}

// Whether the line comes within `reach` of a cell marked with `stamp`. Only
// the cells in `marked` can bear it, so each segment looks at those of its
// cells alone, and a line whose cells all lie elsewhere at none.
bool line_meets_stamp(search_state* state, const drawn_line& line, double reach,
                      std::uint32_t stamp, const cell_range& marked) {
  const cell_range near_line =
      common_cells(marked, cells_meeting(state->stamps, {line.low.x - reach, line.low.y - reach},
                                         {line.high.x + reach, line.high.y + reach}));
  if (near_line.x0 > near_line.x1 || near_line.y0 > near_line.y1) return false;
  const std::vector<layout_point>& points = line.points;
  bool meets = false;
  // A chunk of segments whose bounds miss the marked cells holds none that
  // meets them.
  for (std::size_t c = 0; c < line.chunk_low.size() && !meets; ++c) {
    const cell_range near_chunk = common_cells(
        near_line,
        cells_meeting(state->stamps, {line.chunk_low[c].x - reach, line.chunk_low[c].y - reach},
                      {line.chunk_high[c].x + reach, line.chunk_high[c].y + reach}));
    if (near_chunk.x0 > near_chunk.x1 || near_chunk.y0 > near_chunk.y1) continue;
    const std::size_t end = std::min(points.size(), c * chunk_segments + chunk_segments + 1);
    for (std::size_t s = c * chunk_segments + 1; s < end && !meets; ++s) {
      const layout_point a = points[s - 1];
      const layout_point b = points[s];
      const cell_range cells = common_cells(
          near_chunk,
          cells_meeting(state->stamps, {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach},
                        {std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach}));
      for_cells_in(state->stamps, cells, [&](const std::vector<std::uint32_t>& cell) {
        if (!cell.empty() && cell[0] == stamp) meets = true;
      });
    }
  }
  return meets;
}

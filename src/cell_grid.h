// A uniform grid of cells over a part of the plane, each cell listing what
// lies in or near it, so that a query looks at its neighbourhood only. The
// label search keeps its lines, nodes and candidate boxes in such grids.
#ifndef MODDFA_CELL_GRID_H_
#define MODDFA_CELL_GRID_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry.h"

template <typename Entry>
struct cell_grid {
  layout_point origin;
  double cell = 1;
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  std::vector<std::vector<Entry>> cells;
};

template <typename Entry>
inline void init_grid(layout_point low, layout_point high, double cell, cell_grid<Entry>* grid) {
  // At most 256 cells a side, however large the picture.
  cell = std::max({cell, (high.x - low.x) / 256, (high.y - low.y) / 256});
  grid->origin = low;
  grid->cell = cell;
  grid->columns = static_cast<std::int32_t>((high.x - low.x) / cell) + 1;
  grid->rows = static_cast<std::int32_t>((high.y - low.y) / cell) + 1;
  grid->cells.assign(static_cast<std::size_t>(grid->columns) * static_cast<std::size_t>(grid->rows),
                     {});
}

// The cells a box meets, as column and row index ranges (inclusive); empty
// where x0 > x1 or y0 > y1.
struct cell_range {
  std::int32_t x0 = 0;
  std::int32_t x1 = -1;
  std::int32_t y0 = 0;
  std::int32_t y1 = -1;
};

// The cells meeting the box from low to high (those at the grid's edge for
// parts beyond it). (Always inlined: left out of line, it made the label
// checks that call it most some 2% of a dense picture's time slower.)
template <typename Entry>
[[gnu::always_inline]] inline cell_range cells_meeting(const cell_grid<Entry>& grid,
                                                       layout_point low, layout_point high) {
  const auto clamp_index = [](double v, std::int32_t size) {
    return static_cast<std::int32_t>(std::clamp(v, 0.0, static_cast<double>(size - 1)));
  };
  return {clamp_index((low.x - grid.origin.x) / grid.cell, grid.columns),
          clamp_index((high.x - grid.origin.x) / grid.cell, grid.columns),
          clamp_index((low.y - grid.origin.y) / grid.cell, grid.rows),
          clamp_index((high.y - grid.origin.y) / grid.cell, grid.rows)};
}

// The cells in both ranges.
inline cell_range common_cells(const cell_range& a, const cell_range& b) {
  return {std::max(a.x0, b.x0), std::min(a.x1, b.x1), std::max(a.y0, b.y0), std::min(a.y1, b.y1)};
}

// The smallest range holding both.
inline cell_range joined_cells(const cell_range& a, const cell_range& b) {
  if (a.x0 > a.x1 || a.y0 > a.y1) return b;
  return {std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1)};
}

// Calls visit(cell list) for every cell of the range.
template <typename Entry, typename Visit>
inline void for_cells_in(cell_grid<Entry>& grid, const cell_range& range, Visit visit) {
  for (std::int32_t y = range.y0; y <= range.y1; ++y) {
    for (std::int32_t x = range.x0; x <= range.x1; ++x) {
      visit(grid.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.columns) +
                       static_cast<std::size_t>(x)]);
    }
  }
}

// Calls visit(cell list) for every cell meeting the box from low to high.
template <typename Entry, typename Visit>
inline void for_cells(cell_grid<Entry>& grid, layout_point low, layout_point high, Visit visit) {
  for_cells_in(grid, cells_meeting(grid, low, high), visit);
}

#endif  // MODDFA_CELL_GRID_H_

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

// Calls visit(cell list) for every cell meeting the box from low to high.
template <typename Entry, typename Visit>
inline void for_cells(cell_grid<Entry>& grid, layout_point low, layout_point high, Visit visit) {
  const auto clamp_index = [](double v, std::int32_t size) {
    return static_cast<std::int32_t>(std::clamp(v, 0.0, static_cast<double>(size - 1)));
  };
  const std::int32_t x0 = clamp_index((low.x - grid.origin.x) / grid.cell, grid.columns);
  const std::int32_t x1 = clamp_index((high.x - grid.origin.x) / grid.cell, grid.columns);
  const std::int32_t y0 = clamp_index((low.y - grid.origin.y) / grid.cell, grid.rows);
  const std::int32_t y1 = clamp_index((high.y - grid.origin.y) / grid.cell, grid.rows);
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) {
      visit(grid.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.columns) +
                       static_cast<std::size_t>(x)]);
    }
  }
}

#endif  // MODDFA_CELL_GRID_H_

// What the label search found of a label's places against the other lines,
// kept until a cell of the segment grid that the check looks at changes.
// Every cell of that grid (by blocks; see version_grid) bears a version: the search's version clock
// when the cell last changed, or, where a bend is taken back, the version it bore before the bend
// (the same segments again, if listed in another order). A memo is taken at a time of that clock;
// while no cell its checks look at bears a later version, they hold what they held then, and the
// checks would find what they found and count the same work: whether a place is free, which single
// line alone is in its way, how crowded it is and the work counted depend on which segments the
// cells hold, not on their order. Of a bend that may still be taken back, only memos that look at
// no cell it changed are kept, since those cells go back to earlier versions. The repairs bend a
// line and take it back many times over, and most places lie far from the line bent. Nothing here
// writes but the memos.
#ifndef MODDFA_PLACE_MEMOS_H_
#define MODDFA_PLACE_MEMOS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cell_grid.h"

// What the check of one place against the other lines found.
struct place_memo {
  std::uint32_t taken = 0;  // the version clock when it was kept; 0: never
  bool blocks_known = false;
  cell_range blocks;  // those holding the cells its checks look at
  bool free = false;
  std::size_t only_blocker = SIZE_MAX;
  long work = 0;  // what the check counted
  // Where free and it was asked: the crowding, and the work it counted.
  bool crowding_known = false;
  double crowding = 0;
  long crowding_work = 0;
};

// The versions, kept by blocks of cells, 2^version_shift cells a side: a
// place's checks look at a block or four rather than at some nine cells,
// and a bend changes few more places' blocks than their cells.
inline constexpr int version_shift = 1;

struct version_grid {
  std::int32_t columns = 1;  // blocks in a row
  std::vector<std::uint32_t> versions;
};

// Sets up the blocks over a grid of `columns` by `rows` cells, all at 0.
inline void init_versions(std::int32_t columns, std::int32_t rows, version_grid* grid) {
  grid->columns = ((columns - 1) >> version_shift) + 1;
  const std::int32_t block_rows = ((rows - 1) >> version_shift) + 1;
  grid->versions.assign(
      static_cast<std::size_t>(grid->columns) * static_cast<std::size_t>(block_rows), 0);
}

// The blocks holding the cells.
inline cell_range blocks_of(const cell_range& cells) {
  return {cells.x0 >> version_shift, cells.x1 >> version_shift, cells.y0 >> version_shift,
          cells.y1 >> version_shift};
}

// Calls visit(index, version) for every block of the range.
template <typename Visit>
inline void for_blocks(version_grid& grid, const cell_range& blocks, Visit visit) {
  for (std::int32_t y = blocks.y0; y <= blocks.y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.columns);
    for (std::int32_t x = blocks.x0; x <= blocks.x1; ++x) {
      const std::size_t index = row + static_cast<std::size_t>(x);
      visit(index, grid.versions[index]);
    }
  }
}

// The latest version that a block of `blocks` bears.
inline std::uint32_t latest_version(const version_grid& grid, const cell_range& blocks) {
  std::uint32_t latest = 0;
  const auto columns = static_cast<std::size_t>(grid.columns);
  const std::uint32_t* row = grid.versions.data() + static_cast<std::size_t>(blocks.y0) * columns;
  for (std::int32_t y = blocks.y0; y <= blocks.y1; ++y, row += columns) {
    for (std::int32_t x = blocks.x0; x <= blocks.x1; ++x) latest = std::max(latest, row[x]);
  }
  return latest;
}

// Whether a memo still holds where the latest version of its cells is `latest`.
inline bool memo_holds(const place_memo& memo, std::uint32_t latest) {
  return memo.taken != 0 && latest <= memo.taken;
}

#endif  // MODDFA_PLACE_MEMOS_H_

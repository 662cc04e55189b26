// Writes a long run of lines, such as one line per state or one row of
// edges per state, as blocks of consecutive items that worker threads make
// side by side while the calling thread writes the finished blocks in
// order. Each block is made by the same function that would write the whole
// run at once, so the bytes are exactly those of one pass; only the time
// differs. A handful of blocks are in flight at a time, each a few hundred
// KiB, so memory stays flat however long the run. Small runs, and machines
// or settings with a single worker, take the one pass on the calling
// thread.
#ifndef MODDFA_BLOCK_WRITER_H_
#define MODDFA_BLOCK_WRITER_H_

#include <cstddef>
#include <cstdint>

#include "output_stream.h"

// Writes the lines of items [first, end) to out. Called from several
// threads at once, so it may share only what it reads.
using block_function = void (*)(output_stream* out, std::int32_t first, std::int32_t end,
                                const void* context);

// Writes the lines of items [0, count) to out, in order, as
// write(out, 0, count, context) would. bytes_per_item is an estimate of
// one item's share of the text; it sizes the blocks. Stops early, leaving
// the failure in out->error, once a write to out fails.
// REQUIRES: write(out, a, b) followed by write(out, b, c) writes what
// write(out, a, c) writes, for all a <= b <= c.
void write_in_blocks(output_stream* out, std::int32_t count, std::size_t bytes_per_item,
                     block_function write, const void* context);

// The same for any callable f(out, first, end).
template <class function>
void write_in_blocks(output_stream* out, std::int32_t count, std::size_t bytes_per_item,
                     const function& write) {
  write_in_blocks(
      out, count, bytes_per_item,
      [](output_stream* o, std::int32_t first, std::int32_t end, const void* context) {
        (*static_cast<const function*>(context))(o, first, end);
      },
      &write);
}

// The number of worker threads write_in_blocks starts: by default one per
// processor this process may run on, at most max_block_workers. Zero or
// one means every run is written on the calling thread. For tests and
// benchmarks that compare the two.
constexpr int max_block_workers = 8;
int block_worker_count();
void set_block_worker_count(int workers);

#endif  // MODDFA_BLOCK_WRITER_H_

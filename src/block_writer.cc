#include "block_writer.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace {

// A block's text is about this long: long enough that handing it over
// costs little next to making it, short enough that the blocks in flight
// take a few MiB at most.
constexpr std::size_t block_bytes = std::size_t{256} << 10;

// Runs shorter than this many blocks are written on the calling thread:
// starting threads would cost more than they save.
constexpr std::int64_t least_parallel_blocks = 8;

int processors_available() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

int default_worker_count() {
  const int processors = processors_available();
  return processors < max_block_workers ? processors : max_block_workers;
}

std::atomic<int> worker_setting{-1};  // -1 until set or first asked for

// A place in the ring of blocks the workers fill and the writer empties.
// Block b is made in slot b % slot count, once the block before it there
// has been written: a slot is free for one block at a time, in order, so a
// worker that took a later block cannot overtake one that waits for the
// same slot.
struct block_slot {
  std::int64_t free_for = 0;  // the block that may be made here next
  std::int64_t ready = -1;    // the block whose text this holds, if any
  // Signalled when either changes. Only the writer and the one worker whose
  // block is next here ever wait on it: one shared signal woke every
  // thread at every change, and the wake-ups cost more than the work.
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  std::string text;
};

struct block_run {
  std::int32_t count = 0;
  std::int32_t items_per_block = 1;
  std::int64_t blocks = 0;
  block_function write = nullptr;
  const void* context = nullptr;

  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  std::int64_t next_block = 0;  // the next block a worker takes
  bool stopped = false;         // the writer gave up: stop making blocks
  std::unique_ptr<block_slot[]> slots;
  std::int64_t slot_count = 0;
};

struct lock_guard {
  explicit lock_guard(pthread_mutex_t* m) : mutex(m) { pthread_mutex_lock(mutex); }
  ~lock_guard() { pthread_mutex_unlock(mutex); }
  lock_guard(const lock_guard&) = delete;
  lock_guard& operator=(const lock_guard&) = delete;
  pthread_mutex_t* mutex;
};

// Takes blocks in order, waits for each one's slot to be free for it, and
// makes the block's text there. The lowest block not yet written always has
// its slot free, so the run cannot stall.
void* make_blocks(void* argument) {
  block_run* run = static_cast<block_run*>(argument);
  // The stream's buffer is too large for a thread's stack to be safe.
  std::unique_ptr<output_stream> stream(new output_stream);
  for (;;) {
    std::int64_t block;
    block_slot* slot;
    {
      lock_guard lock(&run->mutex);
      if (run->stopped || run->next_block == run->blocks) return nullptr;
      block = run->next_block++;
      slot = &run->slots[block % run->slot_count];
      while (slot->free_for != block && !run->stopped) {
        pthread_cond_wait(&slot->changed, &run->mutex);
      }
      if (run->stopped) return nullptr;
    }
    const std::int64_t first = block * run->items_per_block;
    const std::int64_t end =
        first + run->items_per_block < run->count ? first + run->items_per_block : run->count;
    slot->text.clear();
    init_memory_stream(stream.get(), &slot->text);
    run->write(stream.get(), static_cast<std::int32_t>(first), static_cast<std::int32_t>(end),
               run->context);
    flush_output(stream.get());
    lock_guard lock(&run->mutex);
    slot->ready = block;
    pthread_cond_broadcast(&slot->changed);
  }
}

}  // namespace

int block_worker_count() {
  int workers = worker_setting.load();
  if (workers < 0) {
    workers = default_worker_count();
    worker_setting.store(workers);
  }
  return workers;
}

void set_block_worker_count(int workers) {
  if (workers < 0) workers = 0;
  if (workers > max_block_workers) workers = max_block_workers;
  worker_setting.store(workers);
}

void write_in_blocks(output_stream* out, std::int32_t count, std::size_t bytes_per_item,
                     block_function write, const void* context) {
  if (count <= 0 || out->error != 0) return;
  if (bytes_per_item == 0) bytes_per_item = 1;
  block_run run;
  run.count = count;
  const std::size_t per_block = block_bytes / bytes_per_item;
  run.items_per_block = per_block == 0 ? 1
                        : per_block > static_cast<std::size_t>(count)
                            ? count
                            : static_cast<std::int32_t>(per_block);
  run.blocks = (std::int64_t{count} + run.items_per_block - 1) / run.items_per_block;
  run.write = write;
  run.context = context;

  const int workers = block_worker_count();
  if (workers <= 1 || run.blocks < least_parallel_blocks) {
    write(out, 0, count, context);
    return;
  }
  run.slot_count = 2 * std::int64_t{workers};
  run.slots.reset(new block_slot[static_cast<std::size_t>(run.slot_count)]);
  for (std::int64_t i = 0; i < run.slot_count; ++i) {
    run.slots[i].free_for = i;
    run.slots[i].text.reserve(block_bytes + block_bytes / 4);
  }

  // Signals go to this thread, as they would without the workers: they
  // start with every signal blocked.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t threads[max_block_workers];
  int started = 0;
  while (started < workers && pthread_create(&threads[started], nullptr, make_blocks, &run) == 0) {
    ++started;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  if (started == 0) {
    // No thread to be had: one pass here, as on a single processor.
    write(out, 0, count, context);
    return;
  }
  for (std::int64_t block = 0; block < run.blocks; ++block) {
    block_slot* slot = &run.slots[block % run.slot_count];
    {
      lock_guard lock(&run.mutex);
      while (slot->ready != block) pthread_cond_wait(&slot->changed, &run.mutex);
    }
    put_block(out, slot->text);
    lock_guard lock(&run.mutex);
    slot->ready = -1;
    slot->free_for = block + run.slot_count;
    pthread_cond_broadcast(&slot->changed);
    if (out->error != 0) {
      // Every waiting worker waits on some slot: wake them all to stop.
      run.stopped = true;
      for (std::int64_t i = 0; i < run.slot_count; ++i)
        pthread_cond_broadcast(&run.slots[i].changed);
      break;
    }
  }
  for (int i = 0; i < started; ++i) pthread_join(threads[i], nullptr);
}

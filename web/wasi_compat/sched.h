// WASI's sched.h plus the processor count, which in the single-threaded
// WebAssembly module is always one (see pthread.h here).
#ifndef MODDFA_WEB_SCHED_H_
#define MODDFA_WEB_SCHED_H_

#include_next <sched.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  unsigned long bits;
} cpu_set_t;

#define CPU_COUNT(set) __builtin_popcountl((set)->bits)

static inline int sched_getaffinity(int pid, unsigned long size, cpu_set_t* set) {
  (void)pid;
  (void)size;
  set->bits = 1;
  return 0;
}

#ifdef __cplusplus
}
#endif

#endif  // MODDFA_WEB_SCHED_H_

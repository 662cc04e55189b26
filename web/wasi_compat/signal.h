// Signal masks for the single-threaded WebAssembly module, where nothing
// delivers signals (see pthread.h here).
#ifndef MODDFA_WEB_SIGNAL_H_
#define MODDFA_WEB_SIGNAL_H_

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  unsigned long bits;
} sigset_t;

#define SIG_BLOCK 0
#define SIG_UNBLOCK 1
#define SIG_SETMASK 2

static inline int sigfillset(sigset_t* set) {
  set->bits = ~0UL;
  return 0;
}
static inline int sigemptyset(sigset_t* set) {
  set->bits = 0;
  return 0;
}

#ifdef __cplusplus
}
#endif

#endif  // MODDFA_WEB_SIGNAL_H_

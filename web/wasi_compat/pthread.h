// The page's WebAssembly module runs on one thread: WASI without threads
// has no pthread.h. These stand-ins let the tool's sources build unchanged.
// Creating a thread always fails (EAGAIN), which the block writer already
// handles by writing on the calling thread; the locks and signals then
// guard nothing and do nothing.
#ifndef MODDFA_WEB_PTHREAD_H_
#define MODDFA_WEB_PTHREAD_H_

#include <errno.h>
#include <signal.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long pthread_t;
typedef struct {
  int unused;
} pthread_attr_t;
typedef struct {
  int unused;
} pthread_mutex_t;
typedef struct {
  int unused;
} pthread_cond_t;

#define PTHREAD_MUTEX_INITIALIZER \
  { 0 }
#define PTHREAD_COND_INITIALIZER \
  { 0 }

static inline int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                 void* (*start)(void*), void* argument) {
  (void)thread;
  (void)attr;
  (void)start;
  (void)argument;
  return EAGAIN;
}
static inline int pthread_join(pthread_t thread, void** result) {
  (void)thread;
  (void)result;
  return ESRCH;
}
static inline int pthread_mutex_lock(pthread_mutex_t* mutex) {
  (void)mutex;
  return 0;
}
static inline int pthread_mutex_unlock(pthread_mutex_t* mutex) {
  (void)mutex;
  return 0;
}
// Nothing else could ever signal, so a wait would never end: never reached
// while no thread starts.
static inline int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
  (void)cond;
  (void)mutex;
  __builtin_trap();
}
static inline int pthread_cond_broadcast(pthread_cond_t* cond) {
  (void)cond;
  return 0;
}
static inline int pthread_sigmask(int how, const sigset_t* set, sigset_t* previous) {
  (void)how;
  (void)set;
  if (previous) sigemptyset(previous);
  return 0;
}

#ifdef __cplusplus
}
#endif

#endif  // MODDFA_WEB_PTHREAD_H_

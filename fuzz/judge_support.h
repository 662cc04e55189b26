// What every part of the fuzz target's judge shares: a broken promise
// stops the run, named on standard error, for libFuzzer to keep the input.
#ifndef MODDFA_FUZZ_JUDGE_SUPPORT_H_
#define MODDFA_FUZZ_JUDGE_SUPPORT_H_

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

inline void expect(bool holds, const char* promise) {
  if (!holds) broken(promise);
}

#endif  // MODDFA_FUZZ_JUDGE_SUPPORT_H_

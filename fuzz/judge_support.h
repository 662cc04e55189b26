// What every part of the fuzz target's judge shares: a broken promise
// stops the run, named on standard error, for libFuzzer to keep the input;
// and the small readings of text that its checks all make.
#ifndef MODDFA_FUZZ_JUDGE_SUPPORT_H_
#define MODDFA_FUZZ_JUDGE_SUPPORT_H_

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

inline void expect(bool holds, const char* promise) {
  if (!holds) broken(promise);
}

inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}
inline bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

inline bool read_state(std::string_view text, std::size_t* at, long* value) {
  const std::size_t start = *at;
  *value = 0;
  while (*at < text.size() && is_digit(text[*at]) && *at - start < 10) {
    *value = *value * 10 + (text[*at] - '0');
    ++*at;
  }
  return *at > start && (*at == start + 1 || text[start] != '0');
}

#endif  // MODDFA_FUZZ_JUDGE_SUPPORT_H_

// The pictures whose labels keep all five rules of layout_rules.h, as the
// README and the manual page state: by base, the largest number of states,
// at the default size and at a slide's --height=6cm.
#ifndef MODDFA_TESTS_READABLE_TABLES_H_
#define MODDFA_TESTS_READABLE_TABLES_H_

#include <utility>

inline constexpr std::pair<int, int> readable_at_default_size[] = {
    {2, 32}, {3, 16}, {4, 12}, {10, 7}, {16, 6}};
inline constexpr std::pair<int, int> readable_in_6cm[] = {
    {2, 12}, {3, 8}, {4, 6}, {10, 3}, {16, 3}};

#endif  // MODDFA_TESTS_READABLE_TABLES_H_

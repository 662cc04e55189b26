// The pictures whose labels keep the first five rules of layout_rules.h, as
// the README and the manual page state: by base, the largest number of
// states, at the default size and at a slide's --height=6cm.
#ifndef MODDFA_TESTS_READABLE_TABLES_H_
#define MODDFA_TESTS_READABLE_TABLES_H_

#include <utility>

inline constexpr std::pair<int, int> readable_at_default_size[] = {
    {2, 32}, {3, 16}, {4, 12}, {10, 7}, {16, 6}};
inline constexpr std::pair<int, int> readable_in_6cm[] = {
    {2, 12}, {3, 8}, {4, 6}, {10, 3}, {16, 3}};

// The pictures the three rules of a reader are judged on: by base, the
// largest number of states, at the default size and at --height=6cm.
inline constexpr std::pair<int, int> judged_at_default_size[] = {
    {2, 32}, {3, 16}, {4, 12}, {10, 8}, {16, 6}};
inline constexpr std::pair<int, int> judged_in_6cm[] = {{2, 12}, {3, 8}, {4, 6}, {10, 4}, {16, 3}};

// At --height=6cm --font-size=11, for a slide: the pictures judged, and
// those that keep the first five rules (by base, the largest n).
inline constexpr std::pair<int, int> judged_in_6cm_at_11pt[] = {{2, 8}, {3, 6}, {10, 3}};
inline constexpr std::pair<int, int> readable_in_6cm_at_11pt[] = {{2, 8}, {3, 6}, {10, 3}};

// Those of them that keep all eight rules, both as the layout judges its
// own geometry (so that the tool says nothing of them) and as Graphviz
// draws them; as {base, n}. Every other picture of the tables breaks one,
// and the tool says which on standard error.
inline constexpr std::pair<int, int> all_rules_at_default_size[] = {
    {2, 1},  {2, 2},  {2, 3},  {2, 4},  {2, 5},  {2, 6},  {2, 7},  {2, 8},  {2, 9},  {2, 10},
    {2, 11}, {2, 12}, {2, 13}, {2, 14}, {2, 15}, {2, 16}, {2, 17}, {2, 18}, {2, 19}, {2, 20},
    {2, 21}, {3, 1},  {3, 2},  {3, 3},  {3, 4},  {3, 5},  {3, 6},  {3, 7},  {3, 8},  {3, 9},
    {3, 10}, {3, 11}, {3, 12}, {3, 13}, {3, 14}, {3, 15}, {3, 16}, {4, 1},  {4, 2},  {4, 3},
    {4, 4},  {4, 5},  {4, 6},  {4, 7},  {4, 8},  {4, 9},  {10, 1}, {10, 2}, {10, 3}, {10, 4},
    {10, 5}, {10, 6}, {16, 1}, {16, 2}, {16, 3}, {16, 4}, {16, 5}};
inline constexpr std::pair<int, int> all_rules_in_6cm_at_11pt[] = {
    {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6},  {2, 7},  {2, 8}, {3, 1},
    {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {10, 1}, {10, 2}, {10, 3}};
inline constexpr std::pair<int, int> all_rules_in_6cm[] = {
    {2, 1},  {2, 2}, {2, 3}, {2, 4}, {2, 5},  {2, 6},  {2, 7},  {2, 8},  {2, 9},  {2, 10}, {2, 11},
    {2, 12}, {3, 1}, {3, 2}, {3, 3}, {3, 4},  {3, 5},  {3, 6},  {3, 7},  {3, 8},  {4, 1},  {4, 2},
    {4, 3},  {4, 4}, {4, 5}, {4, 6}, {10, 1}, {10, 2}, {10, 3}, {10, 4}, {16, 1}, {16, 2}, {16, 3}};

#endif  // MODDFA_TESTS_READABLE_TABLES_H_

/*
 * Checks the minimal automaton for residues modulo n in base b against answers reached
 * independently: a second algorithm written here, the language itself read string by string, and a
 * few cases worked out by hand. Built and expected classes both become a partition, a set of
 * residue sets, so comparing them ignores how either side numbers its classes. That numbering is
 * checked separately, because the language check starts from class 0. Random accepting sets come
 * from generators with fixed seeds, so a failing case comes back on the next run.
 */
#include "minimal_automaton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using residues = std::vector<std::int32_t>;
using partition = std::set<std::set<std::int32_t>>;

std::int32_t step(std::int32_t k, std::int32_t d, std::int32_t n, std::int32_t b) {
  // Appending digit d to a string of value k gives k * b + d; with n = 4 and b = 2, residue 3 and
  // digit 1 give 7 % 4 = 3. The product is formed in 64 bits, and the remainder, being below n,
  // fits 32 again.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(k) * b + d) % n);
}

// Moore's partition refinement on the explicit automaton's reachable
// states, independent of the unit's method: split classes by acceptance,
// then by the classes their digits lead to, until nothing splits.
partition moore_classes(std::int32_t n, std::int32_t b, const residues& accepting) {
  std::vector<bool> reached(static_cast<std::size_t>(n), false);
  // The search starts at 0, the value of the empty string. In base 1 the only digit is 0, so
  // nothing else is reached and the other residues belong to no class. The loop goes by index
  // because push_back may move the queue's storage.
  std::vector<std::int32_t> queue = {0};
  reached[0] = true;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (std::int32_t d = 0; d < b; ++d) {
      const std::int32_t t = step(queue[i], d, n, b);
      if (!reached[static_cast<std::size_t>(t)]) {
        reached[static_cast<std::size_t>(t)] = true;
        queue.push_back(t);
      }
    }
  }
  const std::set<std::int32_t> accepts(accepting.begin(), accepting.end());
  std::vector<std::int32_t> block(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    block[static_cast<std::size_t>(k)] = accepts.count(k) == 1 ? 1 : 0;
  }
  // No round can yield 0 blocks, as residue 0 is always queued, so the first round never ends the
  // loop.
  std::size_t blocks = 0;
  while (true) {
    std::map<std::vector<std::int32_t>, std::int32_t> numbers;
    std::vector<std::int32_t> next(static_cast<std::size_t>(n));
    for (const std::int32_t k : queue) {
      // With its own block in front, a residue can only part from its block and never join
      // another. For n = 4, b = 2, accepting {0}, the blocks 1,0,0,0 give the signatures (1,1,0),
      // (0,0,0), (0,1,0), (0,0,0), hence {0}, {1,3}, {2}.
      std::vector<std::int32_t> signature = {block[static_cast<std::size_t>(k)]};
      for (std::int32_t d = 0; d < b; ++d) {
        signature.push_back(block[static_cast<std::size_t>(step(k, d, n, b))]);
      }
      next[static_cast<std::size_t>(k)] =
          numbers.emplace(signature, static_cast<std::int32_t>(numbers.size())).first->second;
    }
    block = next;
    // Since rounds only split, an unchanged count means an unchanged partition.
    if (numbers.size() == blocks) break;
    blocks = numbers.size();
  }
  std::map<std::int32_t, std::set<std::int32_t>> by_block;
  for (const std::int32_t k : queue) by_block[block[static_cast<std::size_t>(k)]].insert(k);
  partition classes;
  for (const auto& [number, members] : by_block) classes.insert(members);
  return classes;
}

partition classes_of(const minimal_automaton& automaton) {
  // A class without members would show up as an empty set, which moore_classes never yields.
  partition classes;
  for (std::int32_t c = 0; c < automaton.class_count; ++c) {
    const auto members = class_members(automaton, c);
    classes.emplace(members.begin(), members.end());
  }
  return classes;
}

// Every digit string of up to `length` digits, read from the start class,
// ends in an accepting class exactly when its value modulo n is accepting.
void expect_language(const minimal_automaton& automaton, const residues& accepting, int length) {
  const std::int32_t n = automaton.coset_size;
  const std::int32_t b = automaton.base;
  const std::set<std::int32_t> accepts(accepting.begin(), accepting.end());
  // (class reached, value mod n) of every string of the current length.
  std::vector<std::pair<std::int32_t, std::int32_t>> strings = {{0, 0}};
  // Length 0 is the empty string, which checks the start class itself.
  for (int l = 0; l <= length; ++l) {
    for (const auto& [c, value] : strings) {
      ASSERT_EQ(automaton.accepting[static_cast<std::size_t>(c)] != 0, accepts.count(value) == 1)
          << "a string of length " << l << " with value " << value << " mod " << n;
    }
    if (l == length) break;
    std::vector<std::pair<std::int32_t, std::int32_t>> longer;
    for (const auto& [c, value] : strings) {
      for (std::int32_t d = 0; d < b; ++d) {
        longer.emplace_back(class_target(automaton, c, d), step(value, d, n, b));
      }
    }
    strings.swap(longer);
  }
}

// The accepting sets tried for each n: the default, none, all, and a few
// others, periodic or not.
std::vector<residues> accepting_sets(std::int32_t n, std::mt19937* random) {
  std::vector<residues> sets = {{0}, {}};
  residues all;
  for (std::int32_t k = 0; k < n; ++k) all.push_back(k);
  sets.push_back(all);
  // The guards keep every entry below n: {1, 3} needs n of at least 4. For n = 1 several of the
  // sets coincide.
  if (n > 1) sets.push_back({n - 1});
  if (n > 3) sets.push_back({1, 3});
  residues even;
  for (std::int32_t k = 0; k < n; k += 2) even.push_back(k);
  sets.push_back(even);
  for (int i = 0; i < 3; ++i) {
    residues some;
    for (std::int32_t k = 0; k < n; ++k) {
      if ((*random)() % 3 == 0) some.push_back(k);
    }
    sets.push_back(some);
  }
  return sets;
}

TEST(MinimalAutomaton, ClassesAreMooresAndAcceptTheSameLanguage) {
  std::mt19937 random(27);
  for (std::int32_t n = 1; n <= 40; ++n) {
    for (const std::int32_t b : {1, 2, 3, 4, 6, 7, 10, 12, 16, 45}) {
      for (const residues& accepting : accepting_sets(n, &random)) {
        SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b) + ", " +
                     std::to_string(accepting.size()) + " accepting");
        const minimal_automaton automaton = make_minimal_automaton(n, b, accepting);
        ASSERT_EQ(classes_of(automaton), moore_classes(n, b, accepting));
        // Numbered by least residue: residue 0's class is the start.
        for (std::int32_t c = 0; c < automaton.class_count; ++c) {
          const auto members = class_members(automaton, c);
          for (const std::int32_t k : members) {
            EXPECT_EQ(automaton.class_of[static_cast<std::size_t>(k)], c);
          }
          // Least residues that rise from class to class put residue 0 in class 0, where
          // expect_language starts.
          if (c > 0) {
            EXPECT_LT(class_members(automaton, c - 1)[0], members[0]);
          }
        }
        // The number of strings grows as b^length, so larger bases get shorter ones: 2^7 = 128,
        // 7^4 = 2401, 45^3 = 91125.
        const int length = b == 1 ? 5 : b <= 3 ? 7 : b <= 7 ? 4 : 3;
        expect_language(automaton, accepting, length);
      }
    }
  }
}

// Larger n, where the windows take several doublings and the lengths with
// b^L < n are many.
TEST(MinimalAutomaton, LargerCosetSizesAgreeWithMoore) {
  std::mt19937 random(5);
  for (const auto& [n, b] : {std::pair{1024, 2},
                             {768, 2},
                             {1000, 10},
                             {729, 3},
                             {972, 6},
                             {1155, 2},
                             {640, 4},
                             {250, 10}}) {
    for (const residues& accepting : accepting_sets(n, &random)) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b) + ", " +
                   std::to_string(accepting.size()) + " accepting");
      const minimal_automaton automaton = make_minimal_automaton(n, b, accepting);
      ASSERT_EQ(classes_of(automaton), moore_classes(n, b, accepting));
    }
  }
}

TEST(MinimalAutomaton, KnownAnswers) {
  struct known {
    std::int32_t n;
    std::int32_t b;
    residues accepting;
    partition classes;
  };
  const known cases[] = {
      // Binary numbers divisible by 4: 1 and 3 both lead to 2 and 3.
      {4, 2, {0}, {{0}, {1, 3}, {2}}},
      {10, 10, {0}, {{0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
      {6, 2, {0}, {{0}, {1, 4}, {2, 5}, {3}}},
      {5, 2, {0}, {{0}, {1}, {2}, {3}, {4}}},
      {5, 1, {0}, {{0}}},
      {6, 3, {}, {{0, 1, 2, 3, 4, 5}}},
  };
  for (const known& c : cases) {
    const minimal_automaton automaton = make_minimal_automaton(c.n, c.b, c.accepting);
    EXPECT_EQ(classes_of(automaton), c.classes) << c.n << " " << c.b;
  }
  EXPECT_TRUE(is_already_minimal(make_minimal_automaton(5, 2, residues{0})));
  EXPECT_FALSE(is_already_minimal(make_minimal_automaton(4, 2, residues{0})));
  // One class remains here, yet four of the five residues are unreachable and dropped, so the
  // automaton was not minimal before.
  EXPECT_FALSE(is_already_minimal(make_minimal_automaton(5, 1, residues{0})));
}

// A class's row groups its digits by target class, in ascending order.
TEST(MinimalAutomaton, ClassRowsGroupDigitsByTarget) {
  const std::string alphabet = "0123456789ABCDEF";
  for (const auto& [n, b] : {std::pair{4, 2}, {12, 10}, {36, 16}, {9, 3}}) {
    const minimal_automaton automaton = make_minimal_automaton(n, b, residues{0});
    // One row serves every class in turn, so anything left over from the previous class would show
    // as a mismatch.
    auto row = std::make_unique<class_row>();
    for (std::int32_t c = 0; c < automaton.class_count; ++c) {
      build_class_row(automaton, alphabet, c, row.get());
      // For n = 9, b = 3 the classes are {0}, {1,2,4,5,7,8} and {3,6}; class 1 goes to class 2 on
      // digit 0 and to itself on 1 and 2, so its row is 1: "1,2", then 2: "0".
      std::map<std::int32_t, std::string> expected;
      for (std::int32_t d = 0; d < b; ++d) {
        std::string& label = expected[class_target(automaton, c, d)];
        if (!label.empty()) label += ',';
        label += alphabet[static_cast<std::size_t>(d)];
      }
      std::map<std::int32_t, std::string> got;
      for (std::int32_t i = 0; i < row->transitions.count; ++i) {
        const transition_label& entry = row->transitions.labels[i];
        // Strict ascent also rules out two entries for one target, which the map below would hide
        // by overwriting.
        if (i > 0) {
          EXPECT_LT(row->transitions.labels[i - 1].target, entry.target);
        }
        got[entry.target] = std::string(entry.label);
      }
      EXPECT_EQ(got, expected) << n << " " << b << " class " << c;
    }
  }
}

}  // namespace

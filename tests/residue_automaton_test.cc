#include "residue_automaton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "minimal_automaton.h"

namespace {

using label_list = std::vector<std::pair<std::int32_t, std::string>>;

label_list row_of(const run_parameters& params, std::int32_t k) {
  const residue_automaton automaton = make_residue_automaton(params);
  auto row = std::make_unique<transition_row>();
  build_transition_row(automaton, k, row.get());
  label_list labels;
  for (std::int32_t i = 0; i < row->count; ++i) {
    const transition_label& entry = row->labels[i];
    labels.emplace_back(entry.target, std::string(entry.label));
  }
  return labels;
}

// The row straight from the definition: digit d goes to (k*b + d) mod n, and
// digits with one target share a label in ascending digit order.
label_list reference_row(const run_parameters& params, std::int32_t k) {
  std::map<std::int32_t, std::string> by_target;
  for (std::int32_t d = 0; d < params.base; ++d) {
    const auto target = static_cast<std::int32_t>((static_cast<std::int64_t>(k) * params.base + d) %
                                                  params.coset_size);
    std::string& label = by_target[target];
    if (!label.empty()) label += ',';
    label += params.alphabet[static_cast<std::size_t>(d)];
  }
  return {by_target.begin(), by_target.end()};
}

void RowMatchesDefinitionTest(const run_parameters& params, std::int32_t k) {
  SCOPED_TRACE("n = " + std::to_string(params.coset_size) + ", b = " + std::to_string(params.base) +
               ", k = " + std::to_string(k));
  EXPECT_EQ(row_of(params, k), reference_row(params, k));
}

const std::string long_alphabet = [] {
  std::string alphabet;
  for (int c = 1; c < 256; ++c) alphabet += static_cast<char>(c);
  return alphabet;
}();

TEST(ResidueAutomaton, RowsMatchTheDefinition) {
  for (std::int32_t n = 1; n <= 40; ++n) {
    for (std::int32_t b : {1, 2, 3, 5, 7, 10, 16, 39, 40, 41, 80, 255}) {
      for (std::int32_t k = 0; k < n; ++k) {
        RowMatchesDefinitionTest({n, b, long_alphabet}, k);
      }
    }
  }
  // Large states, where k*b overflows 32 bits.
  for (std::int32_t n : {2147483647, 1000000007, 65536}) {
    for (std::int32_t k : {0, 1, n / 2, n - 2, n - 1}) {
      RowMatchesDefinitionTest({n, 255, long_alphabet}, k);
      RowMatchesDefinitionTest({n, 10, long_alphabet}, k);
    }
  }
}

TEST(ResidueAutomaton, RandomLargeRowsMatchTheDefinition) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> coset_size_of(1, 2147483647);
  for (int trial = 0; trial < 3000; ++trial) {
    const std::int32_t n = coset_size_of(random);
    const std::int32_t k = std::uniform_int_distribution<std::int32_t>(0, n - 1)(random);
    const std::int32_t b = std::uniform_int_distribution<std::int32_t>(1, 255)(random);
    RowMatchesDefinitionTest({n, b, long_alphabet}, k);
  }
}

// The rows as the writers walk them, each moved on from the one before:
// from `first` (built) through first + count - 1.
std::vector<label_list> walked_rows(const residue_automaton& automaton, std::int32_t first,
                                    std::int32_t count) {
  auto row = std::make_unique<transition_row>();
  std::vector<label_list> rows;
  for (std::int32_t k = first; k < first + count; ++k) {
    if (k == first) {
      build_transition_row(automaton, k, row.get());
    } else {
      next_transition_row(automaton, k, row.get());
    }
    label_list labels;
    for (std::int32_t i = 0; i < row->count; ++i) {
      labels.emplace_back(row->labels[i].target, std::string(row->labels[i].label));
    }
    rows.push_back(std::move(labels));
  }
  return rows;
}

// Moved on, rows stay those of the definition: across the rows whose
// targets wrap past n - 1, bases above n and twice n, one state, and
// the largest n, where k*b overflows 32 bits.
TEST(ResidueAutomaton, RowsMovedOnMatchTheDefinition) {
  const auto expect_walk = [](const run_parameters& params, std::int32_t first,
                              std::int32_t count) {
    const std::vector<label_list> rows = walked_rows(make_residue_automaton(params), first, count);
    for (std::int32_t j = 0; j < count; ++j) {
      ASSERT_EQ(rows[static_cast<std::size_t>(j)], reference_row(params, first + j))
          << "n = " << params.coset_size << ", b = " << params.base << ", k = " << first + j;
    }
  };
  for (std::int32_t n = 1; n <= 40; ++n) {
    for (std::int32_t b : {1, 2, 3, 5, 7, 10, 16, 39, 40, 41, 80, 255}) {
      expect_walk({n, b, long_alphabet}, 0, n);
    }
  }
  for (std::int32_t b : {2, 10, 255}) {
    expect_walk({2147483647, b, long_alphabet}, 2147483647 - 600, 600);
    expect_walk({1000000007, b, long_alphabet}, 1000000007 / 2 - 300, 600);
  }
}

// The minimal automaton's given rows are never moved on by arithmetic:
// each is its own.
TEST(ResidueAutomaton, GivenRowsWalkedAreTheirOwn) {
  run_parameters params{12, 10, default_alphabet};
  params.accepting = {0, 6};
  params.minimal = true;
  const drawn_automaton drawn = make_drawn_automaton(params);
  ASSERT_TRUE(drawn.merged);
  const residue_automaton& automaton = drawn.automaton;
  const std::vector<label_list> rows = walked_rows(automaton, 0, automaton.coset_size);
  for (std::int32_t k = 0; k < automaton.coset_size; ++k) {
    auto row = std::make_unique<transition_row>();
    build_transition_row(automaton, k, row.get());
    label_list labels;
    for (std::int32_t i = 0; i < row->count; ++i) {
      labels.emplace_back(row->labels[i].target, std::string(row->labels[i].label));
    }
    EXPECT_EQ(rows[static_cast<std::size_t>(k)], labels) << k;
  }
}

TEST(ResidueAutomaton, ExampleRows) {
  EXPECT_EQ(row_of({1, 2, default_alphabet}, 0), (label_list{{0, "0,1"}}));
  EXPECT_EQ(row_of({4, 10, default_alphabet}, 0),
            (label_list{{0, "0,4,8"}, {1, "1,5,9"}, {2, "2,6"}, {3, "3,7"}}));
  EXPECT_EQ(row_of({4, 10, default_alphabet}, 1),
            (label_list{{0, "2,6"}, {1, "3,7"}, {2, "0,4,8"}, {3, "1,5,9"}}));
  EXPECT_EQ(row_of({3, 2, default_alphabet}, 0), (label_list{{0, "0"}, {1, "1"}}));
  EXPECT_EQ(row_of({3, 2, default_alphabet}, 1), (label_list{{0, "1"}, {2, "0"}}));
  EXPECT_EQ(row_of({3, 2, default_alphabet}, 2), (label_list{{1, "0"}, {2, "1"}}));
  // Wrapped targets come first; symbols past the base never appear.
  EXPECT_EQ(row_of({5, 3, "abcdef"}, 1), (label_list{{0, "c"}, {3, "a"}, {4, "b"}}));
  EXPECT_EQ(row_of({6, 1, "q"}, 4), (label_list{{4, "q"}}));
  // A comma symbol is appended like any other.
  EXPECT_EQ(row_of({1, 3, ",a}"}, 0), (label_list{{0, ",,a,}"}}));
}

// The residue arithmetic without a division agrees with the division, up
// to the largest n and every base, and "leads back" with the digits' rule.
TEST(ResidueAutomaton, ResidueArithmetic) {
  for (const std::int64_t n :
       {std::int64_t{1}, std::int64_t{7}, std::int64_t{1000003}, std::int64_t{INT32_MAX}}) {
    const double inverse = 1.0 / static_cast<double>(n);
    for (const std::int64_t b : {1, 2, 10, 255}) {
      for (const std::int64_t t : {std::int64_t{0}, n / 3, n / 2, n - 1}) {
        const std::int64_t residue = times_base_mod(t, b, n, inverse);
        ASSERT_EQ(residue, t * b % n) << n << " " << b << " " << t;
        for (const std::int64_t k : {std::int64_t{0}, n / 2, n - 1}) {
          bool some_digit = false;
          for (std::int64_t d = 0; d < b; ++d) some_digit = some_digit || (t * b + d) % n == k;
          EXPECT_EQ(leads_back(k, residue, n, b), some_digit) << n << " " << b << " " << t;
        }
      }
    }
  }
}

// The state loops end at the largest n, visit every state once in order,
// and stop when asked.
TEST(ResidueAutomaton, StateBatchesCoverEveryStateAndStop) {
  for (const std::int32_t n : {0, 1, 255, 256, 257, INT32_MAX}) {
    std::int64_t next = 0;
    std::int64_t batches = 0;
    for_each_state_batch(n, 256, [&](std::int32_t first, std::int32_t count) {
      EXPECT_EQ(first, next);
      EXPECT_TRUE(count >= 1 && count <= 256);
      next = std::int64_t{first} + count;
      ++batches;
      return true;
    });
    EXPECT_EQ(next, n);
    EXPECT_EQ(batches, (std::int64_t{n} + 255) / 256);
  }
  int calls = 0;
  for_each_state_batch(1000, 10, [&](std::int32_t, std::int32_t) { return ++calls < 3; });
  EXPECT_EQ(calls, 3);
  const residue_automaton automaton = make_residue_automaton({5, 2, default_alphabet});
  std::vector<std::int32_t> sources;
  for_each_transition_row(automaton, [&](std::int32_t k, const transition_row& row) {
    sources.push_back(k);
    return row.count == 2;
  });
  EXPECT_EQ(sources, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

}  // namespace

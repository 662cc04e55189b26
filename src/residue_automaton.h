// The automaton that reads base-b digits, most significant first, and tracks
// the residue modulo n: digit d takes state k to (k*b + d) mod n.
//
// From state k the b digits reach the consecutive residues (k*b) mod n,
// (k*b + 1) mod n, ..., so the digits that share a target are those that
// agree modulo n, whatever k is. Their comma-separated labels are therefore
// built once per run (the residue_automaton), and a row only rotates them
// onto its targets. A row holds just its non-empty labels, at most
// min(n, b) of them, so memory does not grow with n.
#ifndef MODDFA_RESIDUE_AUTOMATON_H_
#define MODDFA_RESIDUE_AUTOMATON_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run_parameters.h"

// One label of a row: the digits from the row's source state to `target`.
struct transition_label {
  std::int32_t target;
  std::string_view label;  // points into the residue_automaton's labels
};

// An automaton's rows as given, not computed: the minimal automaton's
// classes, whose targets follow no arithmetic. Row k is labels[starts[k]
// .. starts[k + 1] - 1], in ascending target order; the labels point into
// `text`.
struct given_rows {
  std::vector<std::int32_t> starts;
  std::vector<transition_label> labels;
  std::string text;
  // Each state's name, where it is not its number: a class's residues
  // joined by commas.
  std::vector<std::string> names;
};

struct residue_automaton {
  std::int32_t coset_size = 0;
  std::int32_t base = 0;
  std::int32_t width = 0;         // min(n, b), the number of labels
  double inverse_coset_size = 0;  // 1.0 / n, to find (k * b) mod n without a division
  // labels[j] lists, in ascending order and separated by ",", the symbols of
  // the digits d < b with d mod n == j; j < min(n, b). With given rows,
  // every distinct label of theirs, for the layout to measure.
  std::vector<std::string> labels;
  // The rows, where they are given (the states are then 0 .. coset_size -
  // 1 of that automaton); null for the residues' own.
  std::shared_ptr<const given_rows> rows;
};

// The number of loops and edges.
std::int64_t transition_count(const residue_automaton& automaton);

// Whether given row t has an edge to k.
// REQUIRES: 0 <= k, t < the rows' state count
bool given_row_leads_to(const given_rows& rows, std::int32_t t, std::int32_t k);

// A row has at most min(n, b) labels, and the checks leave b <= 255: an
// alphabet has no more distinct non-zero bytes.
constexpr std::int32_t max_row_labels = 255;

// The transitions of one source state: every target that some digit reaches,
// in ascending target order, each once, in labels[0 .. count - 1]. Fixed
// storage: a row is rebuilt for every state and never allocates.
struct transition_row {
  std::int32_t count = 0;
  // The target of digit 0 where the row is the residues' own and its
  // targets run up from it without wrapping past n - 1 (labels in digit
  // order); -1 otherwise.
  std::int64_t first_target = -1;
  transition_label labels[max_row_labels];
};

// (t * b) mod n, where inverse_n is 1.0 / n, without a division: a 64-bit
// division cost more than the rest of a row. t * b < 2^39 is exact as a
// double, and the quotient from the inverse is off by at most one, which
// the corrections mend.
// REQUIRES: 0 <= t < n, 1 <= b <= 255
[[gnu::always_inline]] inline std::int64_t times_base_mod(std::int64_t t, std::int64_t b,
                                                          std::int64_t n, double inverse_n) {
  const std::int64_t product = t * b;
  std::int64_t rest =
      product - static_cast<std::int64_t>(static_cast<double>(product) * inverse_n) * n;
  if (rest < 0) {
    rest += n;
  } else if (rest >= n) {
    rest -= n;
  }
  return rest;
}

// Whether some digit leads from state t back to state k, given
// t_times_b = (t * b) mod n: the digits reach (t*b + d) mod n for d < b,
// so one does exactly when (k - t*b) mod n < b.
// REQUIRES: 0 <= k, t_times_b < n
[[gnu::always_inline]] inline bool leads_back(std::int64_t k, std::int64_t t_times_b,
                                              std::int64_t n, std::int64_t b) {
  std::int64_t back = k - t_times_b;
  if (back < 0) back += n;
  return back < b;
}

// REQUIRES: params.coset_size >= 1 and params passed the command-line checks.
residue_automaton make_residue_automaton(const run_parameters& params);

// Replaces the contents of *row with the transitions of state k.
// REQUIRES: 0 <= k < automaton.coset_size
void build_transition_row(const residue_automaton& automaton, std::int32_t k, transition_row* row);

// Replaces *row, the row of state k - 1, with the row of state k. The
// residues' rows of two consecutive states mostly differ only in their
// targets, each b further on: those rows are moved along rather than built
// anew (building every row cost the largest pictures of base 2 6 to 10%
// more instructions).
// REQUIRES: 1 <= k < automaton.coset_size; *row holds the row of state
// k - 1 (from build_transition_row or this)
[[gnu::always_inline]] inline void next_transition_row(const residue_automaton& automaton,
                                                       std::int32_t k, transition_row* row) {
  const std::int64_t n = automaton.coset_size;
  std::int64_t first = row->first_target + automaton.base;
  if (first >= n) first -= n;
  if (row->first_target < 0 || first + automaton.width > n) {
    build_transition_row(automaton, k, row);
    return;
  }
  row->first_target = first;
  for (std::int32_t i = 0; i < row->count; ++i) {
    row->labels[i].target = static_cast<std::int32_t>(first + i);
  }
}

// Calls visit(first, count) for the consecutive batches of at most
// `batch` states that make up states 0 .. n - 1, in order, while visit
// returns true. The counter is 64 bits wide, so n up to 2^31 - 1 ends.
template <typename Visit>
void for_each_state_batch(std::int32_t n, std::int32_t batch, Visit visit) {
  for (std::int64_t first = 0; first < n; first += batch) {
    const std::int64_t count = n - first < batch ? n - first : batch;
    if (!visit(static_cast<std::int32_t>(first), static_cast<std::int32_t>(count))) return;
  }
}

// Calls visit(k, row) with the transition row of every state k, in
// ascending order, while visit returns true. One row is held at a time.
template <typename Visit>
void for_each_transition_row(const residue_automaton& automaton, Visit visit) {
  transition_row row;  // about 6 KiB, rebuilt for every state
  for (std::int64_t k = 0; k < automaton.coset_size; ++k) {
    if (k == 0) {
      build_transition_row(automaton, 0, &row);
    } else {
      next_transition_row(automaton, static_cast<std::int32_t>(k), &row);
    }
    if (!visit(static_cast<std::int32_t>(k), static_cast<const transition_row&>(row))) return;
  }
}

#endif  // MODDFA_RESIDUE_AUTOMATON_H_

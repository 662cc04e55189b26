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
#include <string>
#include <string_view>
#include <vector>

#include "run_parameters.h"

struct residue_automaton {
  std::int32_t coset_size = 0;
  std::int32_t base = 0;
  std::int32_t width = 0;         // min(n, b), the number of labels
  double inverse_coset_size = 0;  // 1.0 / n, to find (k * b) mod n without a division
  // labels[j] lists, in ascending order and separated by ",", the symbols of
  // the digits d < b with d mod n == j; j < min(n, b).
  std::vector<std::string> labels;
};

// One label of a row: the digits from the row's source state to `target`.
struct transition_label {
  std::int32_t target;
  std::string_view label;  // points into the residue_automaton's labels
};

// A row has at most min(n, b) labels, and the checks leave b <= 255: an
// alphabet has no more distinct non-zero bytes.
constexpr std::int32_t max_row_labels = 255;

// The transitions of one source state: every target that some digit reaches,
// in ascending target order, each once, in labels[0 .. count - 1]. Fixed
// storage: a row is rebuilt for every state and never allocates.
struct transition_row {
  std::int32_t count = 0;
  transition_label labels[max_row_labels];
};

// The most targets a row can have: one per digit, and no more than there
// are states. Writers size their blocks of rows by it.
inline std::size_t most_row_targets(const run_parameters& params) {
  return static_cast<std::size_t>(params.base < params.coset_size ? params.base
                                                                  : params.coset_size);
}

// REQUIRES: params.coset_size >= 1 and params passed the command-line checks.
residue_automaton make_residue_automaton(const run_parameters& params);

// Replaces the contents of *row with the transitions of state k.
// REQUIRES: 0 <= k < automaton.coset_size
void build_transition_row(const residue_automaton& automaton, std::int32_t k, transition_row* row);

#endif  // MODDFA_RESIDUE_AUTOMATON_H_

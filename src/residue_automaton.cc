/*
 * Joins the digits' symbols once into one label per residue, then writes each state's row as views
 * of those labels, which must therefore outlive the row unchanged. Where given rows are attached,
 * they replace the arithmetic, both in the count and in building a row.
 */
#include "residue_automaton.h"

#include <algorithm>

residue_automaton make_residue_automaton(const run_parameters& params) {
  residue_automaton automaton;
  automaton.coset_size = params.coset_size;
  automaton.base = params.base;
  automaton.width = std::min(params.coset_size, params.base);
  automaton.inverse_coset_size = 1.0 / params.coset_size;
  automaton.labels.resize(static_cast<std::size_t>(automaton.width));
  for (std::int32_t d = 0; d < params.base; ++d) {
    // With n = 3 and b = 10, digits 0, 3, 6 and 9 share entry 0; the index stays below width even
    // when b < n.
    std::string& label = automaton.labels[static_cast<std::size_t>(d % params.coset_size)];
    // Only emptiness decides on the separator, so a comma symbol is
    // appended like any other.
    if (!label.empty()) label += ',';
    label += params.alphabet[static_cast<std::size_t>(d)];
  }
  return automaton;
}

std::int64_t transition_count(const residue_automaton& automaton) {
  if (automaton.rows) return static_cast<std::int64_t>(automaton.rows->labels.size());
  // Widened before multiplying, since the product can exceed 32 bits.
  return std::int64_t{automaton.coset_size} * automaton.width;
}

bool given_row_leads_to(const given_rows& rows, std::int32_t t, std::int32_t k) {
  const auto first = rows.labels.begin() + rows.starts[static_cast<std::size_t>(t)];
  const auto last = rows.labels.begin() + rows.starts[static_cast<std::size_t>(t) + 1];
  // The binary search relies on each given row's ascending target order.
  const auto at = std::lower_bound(
      first, last, k,
      [](const transition_label& label, std::int32_t v) { return label.target < v; });
  return at != last && at->target == k;
}

void build_transition_row(const residue_automaton& automaton, std::int32_t k, transition_row* row) {
  if (automaton.rows) {
    const given_rows& given = *automaton.rows;
    const auto first = static_cast<std::size_t>(given.starts[static_cast<std::size_t>(k)]);
    const auto last = static_cast<std::size_t>(given.starts[static_cast<std::size_t>(k) + 1]);
    // The row's fixed array holds max_row_labels entries, so no given row may be longer.
    std::copy(given.labels.begin() + static_cast<std::ptrdiff_t>(first),
              given.labels.begin() + static_cast<std::ptrdiff_t>(last), row->labels);
    row->count = static_cast<std::int32_t>(last - first);
    // Makes next_transition_row build the next row anew instead of shifting these targets.
    row->first_target = -1;
    return;
  }
  const std::int64_t n = automaton.coset_size;
  const std::int64_t width = automaton.width;
  // The target of digit 0; digit d reaches (first + d) mod n.
  const std::int64_t first = times_base_mod(k, automaton.base, n, automaton.inverse_coset_size);
  const std::string* const labels = automaton.labels.data();
  transition_label* entry = row->labels;
  std::int32_t count = 0;
  // Targets that wrapped past n - 1 are the smallest, so they come first.
  const std::int64_t wrapped = first + width - n;
  // With n = 5, b = 3 and k = 3, first is 4 and wrapped 2: targets 0 and 1 take labels 1 and 2,
  // then target 4 takes label 0.
  for (std::int64_t target = 0; target < wrapped; ++target) {
    entry[count++] = {static_cast<std::int32_t>(target), labels[target + n - first]};
  }
  const std::int64_t last = std::min(first + width, n);
  for (std::int64_t target = first; target < last; ++target) {
    entry[count++] = {static_cast<std::int32_t>(target), labels[target - first]};
  }
  row->count = count;
  // A row ending exactly at n - 1 has wrapped == 0 and still counts as unwrapped.
  row->first_target = wrapped > 0 ? -1 : first;
}

// The transition table, for the table formats: one row per state (per
// class, for the minimal automaton), the target of every digit in digit
// order, and the marks of the start and the accepting states. The residue
// automaton's rows are made as they are asked for, one at a time, so a
// table of any n takes linear time and flat memory; the minimal automaton
// holds its classes. Nothing here writes but the state names.
#ifndef MODDFA_TRANSITION_TABLE_H_
#define MODDFA_TRANSITION_TABLE_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "minimal_automaton.h"
#include "output_stream.h"
#include "residue_automaton.h"
#include "run_parameters.h"

struct transition_table {
  std::int32_t states = 0;  // rows: the residues, or the classes
  std::int32_t base = 0;
  std::string_view alphabet;
  // Of the residue automaton: its size and 1/n, for the rows.
  std::int32_t coset_size = 0;
  double inverse_coset_size = 0;
  std::vector<std::int32_t> accepting;  // ascending
  // Of the minimal automaton, where one was asked for and it merges
  // states; otherwise the rows are the residues themselves.
  bool merged = false;
  minimal_automaton minimal;
};

// REQUIRES: params passed the command-line checks.
transition_table make_transition_table(const run_parameters& params);

// Whether the state (row) accepts; state 0 is the start.
// REQUIRES: 0 <= state < table.states
bool table_state_accepts(const transition_table& table, std::int32_t state);

// The last state number a column of names showed, and its text: a row's
// targets follow each other by one (but where they wrap past n - 1), and
// so do one row's last and the next row's first, and the states down the
// table, so a name is mostly the last one's text advanced, not formatted.
struct name_text {
  std::int64_t value = -2;  // none yet
  decimal_text text{};
};

// The most bytes append_state_name stores for a state's number.
constexpr std::size_t state_number_room = 16;

// A class's residues joined by commas, for append_state_name.
char* append_class_name(output_stream* out, char* p, const transition_table& table,
                        std::int32_t state, std::size_t after);

// Appends the state's name at p, its number or its class's residues joined
// by commas, and returns the end, with room left for `after` more bytes.
// *last is the column's last number, which the residues' rows advance.
// REQUIRES: p lies in the buffer with state_number_room + after bytes of
// room; 0 <= state < table.states; after <= max_reserve - state_number_room - 1
inline char* append_state_name(output_stream* out, char* p, const transition_table& table,
                               std::int32_t state, name_text* last, std::size_t after) {
  if (table.merged) return append_class_name(out, p, table, state, after);
  if (state != last->value) {
    last->text = decimal_text_after(last->text, last->value, static_cast<std::uint32_t>(state));
    last->value = state;
  }
  return append_decimal_text(p, last->text);
}

// The longest row: a target per digit.
struct table_row {
  std::int32_t targets[max_row_labels];
};

// Calls visit(state, row) for every state in ascending order, row.targets[d]
// the state digit d leads to, while visit returns true.
template <typename Visit>
void for_each_table_row(const transition_table& table, Visit visit) {
  table_row row;
  const std::int64_t n = table.coset_size;
  for (std::int64_t k = 0; k < table.states; ++k) {
    const auto state = static_cast<std::int32_t>(k);
    if (table.merged) {
      for (std::int32_t d = 0; d < table.base; ++d) {
        row.targets[d] = class_target(table.minimal, state, d);
      }
    } else {
      std::int64_t target = times_base_mod(k, table.base, n, table.inverse_coset_size);
      for (std::int32_t d = 0; d < table.base; ++d) {
        row.targets[d] = static_cast<std::int32_t>(target);
        if (++target == n) target = 0;
      }
    }
    if (!visit(state, static_cast<const table_row&>(row))) return;
  }
}

#endif  // MODDFA_TRANSITION_TABLE_H_

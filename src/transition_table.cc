#include "transition_table.h"

#include "accepting_states.h"

transition_table make_transition_table(const run_parameters& params) {
  transition_table table;
  table.base = params.base;
  table.alphabet = params.alphabet;
  table.coset_size = params.coset_size;
  table.states = params.coset_size;
  table.accepting = params.accepting;
  if (params.coset_size == 0) return table;
  table.inverse_coset_size = 1.0 / params.coset_size;
  if (params.minimal) {
    table.minimal = make_minimal_automaton(params);
    table.merged = !is_already_minimal(table.minimal);
    if (table.merged) {
      table.states = table.minimal.class_count;
    } else {
      table.minimal = {};  // the residues are the classes
    }
  }
  return table;
}

bool table_state_accepts(const transition_table& table, std::int32_t state) {
  if (table.merged) return table.minimal.accepting[static_cast<std::size_t>(state)] != 0;
  return is_accepting(table.accepting, state);
}

char* append_class_name(output_stream* out, char* p, const transition_table& table,
                        std::int32_t state, std::size_t after) {
  bool first = true;
  for (const std::int32_t k : class_members(table.minimal, state)) {
    p = ensure_room(out, p, 1 + state_number_room + after);
    if (!first) *p++ = ',';
    p = append_decimal(p, static_cast<std::uint32_t>(k));
    first = false;
  }
  return p;
}

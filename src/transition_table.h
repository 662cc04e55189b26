// The transition table, for the table formats: one row per state (per
// class, for the minimal automaton), the target of every digit in digit
// order, and the marks of the start and the accepting states. The residue
// automaton's rows are made as they are asked for, one at a time, so a
// table of any n takes linear time and flat memory; the minimal automaton
// holds its classes. The rows are written here, once for both formats,
// under the markup each format hands.
#ifndef MODDFA_TRANSITION_TABLE_H_
#define MODDFA_TRANSITION_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "minimal_automaton.h"
#include "output_stream.h"
#include "run_parameters.h"

struct transition_table {
  std::int32_t states = 0;  // rows: the residues, or the classes
  std::int32_t base = 0;
  std::string_view alphabet;
  std::vector<std::int32_t> accepting;  // ascending
  // Of the minimal automaton, where one was asked for and it merges
  // states; otherwise the rows are the residues themselves.
  bool merged = false;
  minimal_automaton minimal;
};

// REQUIRES: params passed the command-line checks.
transition_table make_transition_table(const run_parameters& params);

// The fixed texts a table format sets around its cells, each up to
// markup_text_room bytes: stored as a whole block, a copy of a known size
// that is inlined, and advanced by its length.
constexpr std::size_t markup_text_room = 24;

struct markup_text {
  char bytes[markup_text_room]{};
  std::size_t length = 0;

  template <std::size_t size>
  constexpr markup_text(const char (&text)[size]) : length(size - 1) {
    static_assert(size - 1 <= markup_text_room, "a markup text fits its block");
    for (std::size_t i = 0; i + 1 < size; ++i) bytes[i] = text[i];
  }
};

// A row is its marks (ended by the separator before the state's name),
// the state's name, `between` and a target's name per digit, and the end.
struct table_markup {
  markup_text start_accepting;
  markup_text start;
  markup_text accepting;
  markup_text plain;
  markup_text between;
  markup_text row_end;
};

// Writes every row of the table, states in ascending order.
// REQUIRES: markup.between and markup.row_end hold at most 8 bytes each
void write_table_rows(output_stream* out, const transition_table& table,
                      const table_markup& markup);

#endif  // MODDFA_TRANSITION_TABLE_H_

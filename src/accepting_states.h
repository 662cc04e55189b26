// The accepting states of a run: the residues given to --accept, read from
// their text and checked, and the questions the layout and the writers ask
// of them. The set is kept sorted (its size is what the user typed, never
// n), so that the largest pictures stay linear in time and flat in memory:
// nodes come in ascending order and walk the set with a cursor, and a
// single question is a binary search.
#ifndef MODDFA_ACCEPTING_STATES_H_
#define MODDFA_ACCEPTING_STATES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Why a list of residues was refused, and the text to quote.
enum class residue_list_fault : std::uint8_t {
  none,
  empty,         // no residue at all (entry: nothing)
  not_a_number,  // entry: the item, as typed (possibly empty)
  out_of_range,  // entry: the item; checked against n
  repeated,      // entry: the second occurrence
};

struct residue_list {
  residue_list_fault fault = residue_list_fault::none;
  std::string_view entry;
  std::vector<std::int32_t> residues;  // ascending, each once, when fault is none
};

// Reads "R[,R...]": each R decimal digits alone (no sign, no space). The
// first fault in the order typed wins; a number of 2^31 or more is out of
// range for any n. The range below n is checked apart, once N is read.
residue_list read_residue_list(std::string_view text);

// The first item of `text` (a list read without a fault), in the order
// typed, that is not a residue of n states; empty if every one is.
std::string_view first_residue_not_below(std::string_view text, std::int32_t n);

// Whether `state` is in the sorted set.
bool is_accepting(const std::vector<std::int32_t>& accepting, std::int32_t state);

// Whether the set is the automaton's own: state 0 alone.
inline bool only_zero_accepts(const std::vector<std::int32_t>& accepting) {
  return accepting.size() == 1 && accepting[0] == 0;
}

// Whether `state` accepts, for states asked in ascending order: *cursor
// (an index into the set, 0 at first) walks the set along, so that all
// states cost n plus the set's size.
inline bool accepts_next(const std::vector<std::int32_t>& accepting, std::size_t* cursor,
                         std::int32_t state) {
  std::size_t at = *cursor;
  while (at < accepting.size() && accepting[at] < state) ++at;
  *cursor = at;
  return at < accepting.size() && accepting[at] == state;
}

#endif  // MODDFA_ACCEPTING_STATES_H_

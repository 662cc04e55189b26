// The minimal automaton of the residue automaton: the reachable residues
// merged into classes of states that no digit string tells apart, for any
// set of accepting residues.
//
// Rather than refining a partition over all n*b transitions, it uses what
// the family gives: from state k, the digit strings of length L reach the
// b^L consecutive residues from k*b^L on. So k and k' are told apart by a
// string of length L exactly when the accepting pattern differs on the
// windows of b^L residues starting at k*b^L and k'*b^L. Once b^L >= n a
// window covers every residue, and the windows agree exactly when the
// pattern is the same shifted by (k - k')*b^L, that is when (k - k')*b^L is
// a multiple of the pattern's least period d (a divisor of n); that holds
// for every longer L once it holds for the first. The classes are thus
// those of the few lengths with b^L < n (the windows ranked exactly, by
// doubling their lengths, as suffix sorting does) and of (k*b^L0) mod d:
// time O(n log n), memory a few arrays of n.
//
// Classes are numbered by their least residue, so residue 0's class, the
// start, is class 0. With base 1 only residue 0 is reachable, and the
// minimal automaton has that one state.
#ifndef MODDFA_MINIMAL_AUTOMATON_H_
#define MODDFA_MINIMAL_AUTOMATON_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "residue_automaton.h"
#include "run_parameters.h"

struct minimal_automaton {
  std::int32_t coset_size = 0;
  std::int32_t base = 0;
  std::int32_t class_count = 0;
  // Per residue, its class; -1 for a residue no digit string reaches.
  std::vector<std::int32_t> class_of;
  // Class c's residues, ascending: members[member_starts[c] ..
  // member_starts[c + 1] - 1].
  std::vector<std::int32_t> member_starts;
  std::vector<std::int32_t> members;
  // Per class, whether it accepts.
  std::vector<std::uint8_t> accepting;
};

// REQUIRES: n >= 1, 1 <= b <= 255; every accepting residue in 0 .. n - 1.
minimal_automaton make_minimal_automaton(std::int32_t n, std::int32_t b,
                                         std::span<const std::int32_t> accepting);

// The minimal automaton of the run's residue automaton.
// REQUIRES: params passed the command-line checks; params.coset_size >= 1.
minimal_automaton make_minimal_automaton(const run_parameters& params);

// Whether every residue is a class of its own (in the residues' order):
// the automaton is minimal already.
bool is_already_minimal(const minimal_automaton& automaton);

// The class that digit d leads class c to.
// REQUIRES: 0 <= c < class_count, 0 <= d < base
std::int32_t class_target(const minimal_automaton& automaton, std::int32_t c, std::int32_t d);

// The transitions of class c grouped by target class as a picture draws
// them: targets ascending, each label its digits' symbols joined by commas,
// the labels held in the row itself.
struct class_row {
  transition_row transitions;  // labels point into `text`
  char text[2 * max_row_labels];
};

// REQUIRES: 0 <= c < class_count; alphabet holds at least `base` symbols.
void build_class_row(const minimal_automaton& automaton, std::string_view alphabet, std::int32_t c,
                     class_row* row);

// The longest name a picture gives a class: a longer list of residues is
// cut after the first few and ends in ",..." (a node cannot hold thousands
// of residues; the tables name every class in full).
inline constexpr std::size_t max_picture_name_bytes = 20;

// The classes as an automaton of class_count states with given rows, which
// the layout draws as it draws the residues'; the states are named by their
// classes (see max_picture_name_bytes).
// REQUIRES: alphabet holds at least `base` symbols.
residue_automaton make_class_automaton(const minimal_automaton& automaton,
                                       std::string_view alphabet);

// What a picture of the run draws: with --minimal, where it merges
// states, the classes as an automaton of their own (given rows, named
// states) and the run's parameters for its m states, the accepting ones
// being the accepting classes; otherwise the residue automaton and the
// run's own parameters.
struct drawn_automaton {
  bool merged = false;
  residue_automaton automaton;  // of no state where n = 0
  run_parameters params;
  // Of a merged automaton: each residue's class, for what is told in
  // residues (a run's states).
  std::vector<std::int32_t> class_of;
};

// REQUIRES: params passed the command-line checks.
drawn_automaton make_drawn_automaton(const run_parameters& params);

// The residues of class c.
inline std::span<const std::int32_t> class_members(const minimal_automaton& automaton,
                                                   std::int32_t c) {
  const auto at = static_cast<std::size_t>(c);
  const auto first = static_cast<std::size_t>(automaton.member_starts[at]);
  const auto last = static_cast<std::size_t>(automaton.member_starts[at + 1]);
  return std::span<const std::int32_t>(automaton.members).subspan(first, last - first);
}

#endif  // MODDFA_MINIMAL_AUTOMATON_H_

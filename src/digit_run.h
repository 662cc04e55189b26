// The automaton's run on the digits given to --read: the state after each
// digit, the digit read at each step, and the number read so far with its
// residue, as the slides and the page tell them. Computed once from the
// run parameters; nothing here writes.
#ifndef MODDFA_DIGIT_RUN_H_
#define MODDFA_DIGIT_RUN_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run_parameters.h"

// Numbers read so far are told in decimal up to this many digits; longer
// ones only by their residue.
inline constexpr std::size_t max_told_value_digits = 30;

struct digit_run {
  // states[k]: the state after the first k digits; states[0] = 0.
  std::vector<std::int32_t> states;
  // digits[k]: the value of the (k+1)-th digit read.
  std::vector<std::uint8_t> digits;
  // values[k]: the number the first k digits make, in decimal, or empty
  // where it has more than max_told_value_digits digits.
  std::vector<std::string> values;
};

// What is told after the first k digits, one line each, as the page tells
// it: how far the reading has got, the number so far and its residue, and
// after the last digit the verdict by the accepting states.
// REQUIRES: run made from params; k < run.states.size()
std::vector<std::string> run_sentences(const digit_run& run, const run_parameters& params,
                                       std::size_t k);

// The most lines run_sentences gives.
inline constexpr std::size_t max_run_sentences = 3;

// The first byte of `digits` that is not one of the first `base` symbols
// of `alphabet`, as a one-byte view into `digits`; empty if there is none.
std::string_view first_foreign_symbol(std::string_view digits, std::string_view alphabet,
                                      std::int32_t base);

// REQUIRES: params passed the command-line checks, params.coset_size >= 1
// and every byte of params.read_digits is a symbol (first_foreign_symbol
// found none).
digit_run make_digit_run(const run_parameters& params);

#endif  // MODDFA_DIGIT_RUN_H_

// The fuzz target's judge of the options that say what the automaton
// marks (--accept), how large its text is (--font-size) and which run it
// draws (--read), read from
// their rules alone: each value's
// syntax and message, the checks that wait for N, and what the picture
// then shows.
#ifndef MODDFA_FUZZ_OPTION_JUDGES_H_
#define MODDFA_FUZZ_OPTION_JUDGES_H_

#include <string>
#include <vector>

// --accept as the judge keeps it: the last valid occurrence's list as
// typed (empty where none was given) and its residues, ascending.
struct judged_accept {
  std::string typed;
  std::vector<long> residues = {0};
};

// Reads one occurrence of --accept (`given` false where no value came with
// it) and keeps it in *accept; returns its failure's message, or "" where
// it is valid. `head` begins every message.
std::string judge_accept_value(const std::string& head, bool given, const std::string& value,
                               judged_accept* accept);

// The check that waits for N: the message for the first residue typed
// that is not below n, or "".
std::string judge_accept_range(const std::string& head, const judged_accept& accept, long n);

bool judged_accepting(const judged_accept& accept, long state);

// Reads one occurrence of --font-size and keeps its points in *points;
// returns its failure's message, or "".
std::string judge_font_size_value(const std::string& head, bool given, const std::string& value,
                                  double* points);

// Reads one occurrence of --read and keeps its digits in *digits;
// returns its failure's message, or "".
std::string judge_read_value(const std::string& head, bool given, const std::string& value,
                             std::string* digits);

// The checks that wait for the operands: N = 0, then the first digit that
// is not one of the alphabet's first b symbols; the message, or "".
std::string judge_read_digits(const std::string& head, const std::string& digits, long n, long b,
                              const std::string& alphabet);

// The states of the run on `digits`, digit by digit from state 0 (the
// first) to the one it ends in (the last).
// REQUIRES: judge_read_digits found no fault
std::vector<long> judged_run(const std::string& digits, long n, long b,
                             const std::string& alphabet);

// The state the run on `digits` ends in, digit by digit from state 0.
// REQUIRES: judge_read_digits found no fault
long judged_run_end(const std::string& digits, long n, long b, const std::string& alphabet);

#endif  // MODDFA_FUZZ_OPTION_JUDGES_H_

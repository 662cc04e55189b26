// The fuzz target's judge of the options that say what the automaton
// marks (--accept) and how large its text is (--font-size), read from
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

#endif  // MODDFA_FUZZ_OPTION_JUDGES_H_

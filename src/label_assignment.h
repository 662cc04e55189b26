// The label search's assignment: one place per label, from the places the
// search found (label_search.h), with no two labels overlapping and, where
// asked, none that read as one (rule 6, reader_rules.h). A backtracking
// search with forward checking takes the most constrained label first and
// each label's cheapest place that is still open. Nothing here writes.
#ifndef MODDFA_LABEL_ASSIGNMENT_H_
#define MODDFA_LABEL_ASSIGNMENT_H_

#include <cstddef>
#include <vector>

#include "label_search.h"

// Chooses one candidate per label with no two labels overlapping, and with
// `apart`, none that read as one. Returns false when the search found none
// within its budget; `stuck` then counts, per label, how often it had no
// candidate left.
class label_assignment {
 public:
  // REQUIRES: state's candidates found for every label.
  label_assignment(search_state& state, bool apart);
  bool solve(std::vector<std::size_t>* choice, long budget);
  const std::vector<int>& stuck() const { return stuck_; }

 private:
  void block(std::size_t g, bool on);
  bool place(std::vector<std::size_t>* choice, std::size_t done);

  std::vector<std::size_t> owner_;  // the label of each candidate
  std::vector<std::size_t> first_;  // each label's first candidate
  std::vector<std::vector<std::size_t>> conflicts_;
  std::vector<int> blocked_;            // by how many placed labels
  std::vector<std::size_t> available_;  // unblocked candidates per label
  std::vector<bool> placed_;
  std::vector<int> stuck_;
  long budget_ = 0;
  double between_ = 0;  // the least gap between two labels
};

#endif  // MODDFA_LABEL_ASSIGNMENT_H_

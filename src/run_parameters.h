// The checked command line of one run, shared by every unit.
#ifndef MODDFA_RUN_PARAMETERS_H_
#define MODDFA_RUN_PARAMETERS_H_

#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr std::string_view default_alphabet = "0123456789ABCDEF";

struct run_parameters {
  std::int32_t coset_size = 0;  // n >= 0; the states are 0 .. n-1
  std::int32_t base = 2;        // b >= 1 and b <= alphabet.size()
  // Byte d is the symbol of digit d; no byte occurs twice. Points into the
  // argument vector or at default_alphabet, both of which outlive the run.
  std::string_view alphabet = default_alphabet;
  // A complete document instead of a fragment to \input (where the format
  // has fragments at all).
  bool standalone = false;
  // The box the picture must fit in, in millimetres; 0 where none is asked
  // (the readable formats then keep to an article's line).
  double width_mm = 0;
  double height_mm = 0;
  // The readable formats' text size in points; 0 for the default, 8. The
  // picture is drawn in proportion: states, loops, arrowheads and lines.
  double font_size_pt = 0;
  // The accepting states, ascending, each once, each below n; state 0 is
  // the start whether it accepts or not. Its size is bounded by the
  // argument vector, never by n.
  std::vector<std::int32_t> accepting = {0};
  // The digits whose run is drawn (symbols of the alphabet's first b
  // bytes, most significant first); empty where no run is drawn.
  std::string_view read_digits = {};
  // The minimal automaton of the same language instead: the residues
  // merged into classes that no digit string tells apart.
  bool minimal = false;
};

#endif  // MODDFA_RUN_PARAMETERS_H_

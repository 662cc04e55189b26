/*
 * Runs an automaton whose state is the residue of the number read so far, and words each step in
 * English. One pass keeps two records of every prefix: its residue in integers, and its decimal
 * text, multiplied out as a string so that long inputs cannot overflow it. Foreign symbols must be
 * ruled out before the run is made, because the run uses the looked-up digit without testing for
 * -1. The sentences only read the finished run.
 */
#include "digit_run.h"

#include <array>

#include "accepting_states.h"

namespace {

// The digit each byte stands for, or -1.
std::array<int, 256> digit_values(std::string_view alphabet, std::int32_t base) {
  std::array<int, 256> values{};
  values.fill(-1);
  // Without the cast, bytes above 127 would index negatively where char is signed.
  for (std::int32_t d = 0; d < base; ++d) values[static_cast<unsigned char>(alphabet[d])] = d;
  return values;
}

// *decimal (most significant digit first) times b plus d.
void multiply_add(std::string* decimal, std::int32_t b, std::int32_t d) {
  std::int32_t carry = d;
  for (auto at = decimal->rbegin(); at != decimal->rend(); ++at) {
    // "15" times 16 plus 15: 5 * 16 + 15 = 95 leaves 5 and carries 9, 1 * 16 + 9 = 25 leaves 5 and
    // carries 2, giving "255".
    const std::int32_t product = (*at - '0') * b + carry;
    *at = static_cast<char>('0' + product % 10);
    carry = product / 10;
  }
  // In bases above 10 the carry can have several digits, so they go in front lowest first.
  while (carry > 0) {
    decimal->insert(decimal->begin(), static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
  // No leading zeros: 0 is "0", and 0 times b plus 0 stays "0".
  while (decimal->size() > 1 && decimal->front() == '0') decimal->erase(decimal->begin());
}

}  // namespace

std::string_view first_foreign_symbol(std::string_view digits, std::string_view alphabet,
                                      std::int32_t base) {
  const std::array<int, 256> values = digit_values(alphabet, base);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (values[static_cast<unsigned char>(digits[i])] < 0) return digits.substr(i, 1);
  }
  return {};
}

digit_run make_digit_run(const run_parameters& params) {
  const std::array<int, 256> values = digit_values(params.alphabet, params.base);
  const std::int64_t n = params.coset_size;
  digit_run run;
  run.states.push_back(0);
  run.values.emplace_back("0");
  std::string value = "0";
  bool told = true;
  for (const char c : params.read_digits) {
    const int digit = values[static_cast<unsigned char>(c)];
    run.digits.push_back(static_cast<std::uint8_t>(digit));
    // The previous residue is enough: in base 2 with n = 3, the digits 101 give states 0, 1, 2, 2.
    // The product is taken in 64 bits because it can exceed 32.
    run.states.push_back(
        static_cast<std::int32_t>((run.states.back() * std::int64_t{params.base} + digit) % n));
    // Once too long, value is no longer updated, so telling must not resume.
    if (told) {
      multiply_add(&value, params.base, digit);
      told = value.size() <= max_told_value_digits;
    }
    run.values.push_back(told ? value : std::string());
  }
  return run;
}

std::vector<std::string> run_sentences(const digit_run& run, const run_parameters& params,
                                       std::size_t k) {
  const std::size_t m = run.digits.size();
  const std::string n = std::to_string(params.coset_size);
  const std::string state = std::to_string(run.states[k]);
  std::vector<std::string> lines;
  if (k == 0) {
    lines.emplace_back("Nothing read yet: the automaton starts in state 0.");
  } else {
    // Empty means too long to tell, not zero, which is "0".
    const std::string& value = run.values[k];
    lines.push_back("Read " + std::to_string(k) + " of " + std::to_string(m) +
                    (m == 1 ? " digit." : " digits.") +
                    (value.empty() ? "" : " The number so far is " + value + ","));
    lines.push_back(value.empty() ? "its residue mod " + n + " is " + state +
                                        ": the automaton is in state " + state + "."
                                  : "and " + value + " mod " + n + " = " + state +
                                        ": the automaton is in state " + state + ".");
  }
  // With no digits given, only the starting line is told, without a verdict.
  if (k == m && m > 0) {
    const bool accepted = is_accepting(params.accepting, run.states[k]);
    const std::string it = run.values[k].empty() ? "the number" : run.values[k];
    // Acceptance amounts to divisibility only when state 0 alone accepts.
    if (only_zero_accepts(params.accepting)) {
      lines.push_back(accepted
                          ? "Accepted: it ends in state 0, so " + it + " is divisible by " + n + "."
                          : "Rejected: it ends in state " + state + ", so " + it +
                                " is not divisible by " + n + ".");
    } else {
      lines.push_back(accepted
                          ? "Accepted: it ends in state " + state + ", an accepting state."
                          : "Rejected: it ends in state " + state + ", which does not accept.");
    }
  }
  return lines;
}

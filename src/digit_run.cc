#include "digit_run.h"

#include <array>

namespace {

// The digit each byte stands for, or -1.
std::array<int, 256> digit_values(std::string_view alphabet, std::int32_t base) {
  std::array<int, 256> values{};
  values.fill(-1);
  for (std::int32_t d = 0; d < base; ++d) values[static_cast<unsigned char>(alphabet[d])] = d;
  return values;
}

// *decimal (most significant digit first) times b plus d.
void multiply_add(std::string* decimal, std::int32_t b, std::int32_t d) {
  std::int32_t carry = d;
  for (auto at = decimal->rbegin(); at != decimal->rend(); ++at) {
    const std::int32_t product = (*at - '0') * b + carry;
    *at = static_cast<char>('0' + product % 10);
    carry = product / 10;
  }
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
    run.states.push_back(
        static_cast<std::int32_t>((run.states.back() * std::int64_t{params.base} + digit) % n));
    if (told) {
      multiply_add(&value, params.base, digit);
      told = value.size() <= max_told_value_digits;
    }
    run.values.push_back(told ? value : std::string());
  }
  return run;
}

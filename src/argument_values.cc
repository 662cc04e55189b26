#include "argument_values.h"

#include <cstddef>
#include <limits>

converted_number convert_number(std::string_view text) {
  std::size_t at = 0;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (at < text.size() && is_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Magnitudes above 2^31 fit neither sign; stop growing there so that any
  // number of digits is read without overflow.
  constexpr std::uint64_t beyond = std::uint64_t{1} << 32;
  std::uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (magnitude < beyond) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
    }
  }
  constexpr std::uint64_t max_positive = std::numeric_limits<std::int32_t>::max();
  if (magnitude > max_positive + (negative ? 1 : 0)) return {false, 0};
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return {true, static_cast<std::int32_t>(value)};
}

namespace {

// Digits with at most one point: no sign, exponent or other spelling; -1
// for any other text. Read by hand rather than by from_chars, which the
// WebAssembly build's C++ library lacks for doubles: the digits as an
// integer, the point as a power of ten. Up to 15 significant digits both
// are exact, so the one division rounds correctly; further digits lie far
// below what a picture can show.
double convert_decimal(std::string_view number) {
  std::size_t points = 0;
  std::size_t digits = 0;
  std::uint64_t significand = 0;
  int significant = 0;
  int scale = 0;  // the value is significand * 10^scale
  for (const char c : number) {
    if (c == '.') {
      ++points;
      continue;
    }
    if (c < '0' || c > '9') return -1;
    ++digits;
    if (significant < 15) {
      significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
      if (significand > 0) ++significant;
      if (points > 0) --scale;
    } else if (points == 0) {
      ++scale;
    }
  }
  if (digits == 0 || points > 1) return -1;
  double value = static_cast<double>(significand);
  for (; scale > 0; --scale) value *= 10;
  double divisor = 1;
  for (; scale < 0; ++scale) divisor *= 10;
  return value / divisor;
}

}  // namespace

double convert_length(std::string_view text) {
  struct unit {
    std::string_view name;
    double mm;
  };
  static constexpr unit units[] = {{"mm", 1}, {"cm", 10}, {"in", 25.4}, {"pt", 25.4 / 72.27}};
  for (const unit& u : units) {
    if (text.size() <= u.name.size() || !text.ends_with(u.name)) continue;
    const double mm = convert_decimal(text.substr(0, text.size() - u.name.size())) * u.mm;
    // TeX's largest dimension is just under 16384 pt.
    constexpr double largest_mm = 16383 * 25.4 / 72.27;
    return mm > 0 && mm <= largest_mm ? mm : 0;
  }
  return 0;
}

double convert_font_size(std::string_view text) {
  const double points = convert_decimal(text);
  // The digits past the fifteenth are dropped, so a text just above the
  // largest size reads as the largest: any digit but 0 after its point is
  // above it.
  const std::size_t point = text.find('.');
  if (points == largest_font_size_pt && point != std::string_view::npos &&
      text.find_first_not_of('0', point + 1) != std::string_view::npos) {
    return 0;
  }
  return points >= smallest_font_size_pt && points <= largest_font_size_pt ? points : 0;
}

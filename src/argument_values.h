// The values of the command line's entries: numbers read as strtol reads
// them (within the signed 32-bit range), and lengths with their units. Pure
// functions of the text; the checks that use them are the command line's.
#ifndef MODDFA_ARGUMENT_VALUES_H_
#define MODDFA_ARGUMENT_VALUES_H_

#include <cstdint>
#include <string_view>

// A number entry: leading white space, an optional sign and the decimal
// digits up to the first non-digit, as strtol reads them (no digits read as
// 0). `fits` is false when the value lies outside the signed 32-bit range.
struct converted_number {
  bool fits = true;
  std::int32_t value = 0;
};

converted_number convert_number(std::string_view text);

// A length such as 6cm, 80mm, 2.5in or 120pt: a positive decimal number
// (digits, at most one point) and its unit, in millimetres; 0 for any
// other text, or a length beyond what TeX can hold (about 5.7 m).
double convert_length(std::string_view text);

// A font size in points, such as 11 or 10.5: a decimal number (as above,
// with no unit) from smallest_font_size_pt to largest_font_size_pt; 0 for
// any other text.
inline constexpr double smallest_font_size_pt = 6;
inline constexpr double largest_font_size_pt = 24;
double convert_font_size(std::string_view text);

#endif  // MODDFA_ARGUMENT_VALUES_H_

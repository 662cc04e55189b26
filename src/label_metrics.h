// How much room a label's text takes: one rule for every format, a label
// being as wide as the sum of its bytes' widths in the font it is set in,
// and two tables of those widths. The readable formats (TikZ, DOT) set
// labels at label_font_size_pt in whatever font the engine has, so their
// table holds, per byte, at least what Computer Modern at 8 pt and Times
// draw; the GasTeX picture sets them in Computer Modern Roman at 10 pt, and
// its table holds that font's widths (only the standalone page's margins
// depend on it).
#ifndef MODDFA_LABEL_METRICS_H_
#define MODDFA_LABEL_METRICS_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// The fonts the readable writers must use for the layout's sizes to hold:
// labels in label_font_size_pt points, state numbers in node_font_size_pt.
inline constexpr double label_font_size_pt = 8;
inline constexpr double node_font_size_pt = 8;

// A TeX point in millimetres.
inline constexpr double point_mm = 25.4 / 72.27;

// The readable formats' label box: its text's half height (text is at most
// 0.75 em above the baseline and 0.25 em below, parentheses and brackets in
// both fonts) and the clearance around the text, inside the box.
inline constexpr double label_em_mm = label_font_size_pt * point_mm;
inline constexpr double label_clearance_mm = 0.25;
inline constexpr double label_half_height_mm = 0.5 * label_em_mm + label_clearance_mm;

// Per byte, its width in some unit.
using byte_width_table = std::array<double, 256>;

// The width of the label's text, in the table's unit.
[[gnu::always_inline]] inline double text_width(const byte_width_table& widths,
                                                std::string_view label) {
  double width = 0;
  for (const char c : label) width += widths[static_cast<unsigned char>(c)];
  return width;
}

// The readable formats' widths, in mm.
extern const byte_width_table readable_byte_widths_mm;

// Half the width of a readable label's box, in mm.
[[gnu::always_inline]] inline double label_half_width(std::string_view label) {
  return 0.5 * text_width(readable_byte_widths_mm, label) + label_clearance_mm;
}

// The half height of a readable label's box of `lines` lines: the first
// line's em, and the line pitch (1.2 em, as the writers set it) for each
// further one.
inline constexpr double label_line_pitch_em = 1.2;

inline double label_half_height(std::int32_t lines) {
  return label_half_height_mm +
         0.5 * label_line_pitch_em * label_em_mm * static_cast<double>(lines - 1);
}

// Breaks a readable label after its separators into lines of about equal
// width, about as few as keep each line within `wrap_mm`:
// appends the byte offsets where lines begin to `breaks`. Returns the
// number of lines and sets *widest to the widest line's width in mm.
std::int32_t wrap_label(std::string_view label, double wrap_mm, std::vector<std::uint32_t>* breaks,
                        double* widest);

// The same for a label of one byte, as most are.
[[gnu::always_inline]] inline double symbol_half_width(char c) {
  return 0.5 * readable_byte_widths_mm[static_cast<unsigned char>(c)] + label_clearance_mm;
}

// Computer Modern Roman's widths at 10 pt, in points.
extern const byte_width_table gastex_byte_widths_pt;

// A GasTeX label's width and height, in mm.
double gastex_label_width(std::string_view label);
double gastex_label_height(std::string_view label);

#endif  // MODDFA_LABEL_METRICS_H_

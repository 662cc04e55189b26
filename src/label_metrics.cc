#include "label_metrics.h"

#include <algorithm>
#include <cmath>

#include "shown_bytes.h"

namespace {

// Width in em of one byte of a readable label: at least what cmr8
// (Computer Modern at 8 pt, whose glyphs are wider than at 10 pt) and Times
// draw, rounded up. TeX's special characters, which the writers escape into
// one glyph, get the widest of theirs (# and %). Control bytes and 127 are
// written as a caret and a character, bytes above 127 (by the TikZ writer;
// the DOT writer's Latin-1 glyphs are narrower) as two carets and two hex
// digits.
constexpr double byte_width_em(unsigned char c) {
  if (is_caret_byte(c)) return 0.9 + 1.12;
  if (c > 0x7F) return 2 * 0.9 + 2 * 0.65;
  if (c == ' ' || c == 'W' || c == '|') return 1.12;  // | is an em dash in OT1
  if (c == 'M' || c == 'm' || c == 'w' || c == '@') return 1.0;
  if (c == '#' || c == '$' || c == '%' || c == '&' || c == '~' || c == '_' || c == '^' ||
      c == '\\' || c == '{' || c == '}') {
    return 0.9;
  }
  if ((c >= 'A' && c <= 'Z') || c == '+' || c == '=') return 0.86;
  if (c == ',' || c == '.' || c == ':' || c == ';' || c == '!' || c == '\'' || c == '`' ||
      c == '[' || c == ']') {
    return 0.35;
  }
  return 0.65;  // digits (0.531), other letters (at most 0.59) and the rest
}

constexpr byte_width_table make_readable_widths() {
  byte_width_table widths{};
  for (int c = 0; c < 256; ++c) {
    widths[c] = byte_width_em(static_cast<unsigned char>(c)) * label_em_mm;
  }
  return widths;
}

// Computer Modern Roman at 10 pt: digits are 5 pt wide, commas 2.78 pt,
// letters as in the font; any other byte is taken as 7 pt, a wide glyph.
constexpr byte_width_table make_gastex_widths() {
  constexpr double lower[26] = {5.0,  5.56, 4.44, 5.56, 4.44, 3.06, 5.0,  5.56, 2.78,
                                3.06, 5.28, 2.78, 8.33, 5.56, 5.0,  5.56, 5.28, 3.92,
                                3.94, 3.89, 5.56, 5.28, 7.22, 5.28, 5.28, 4.44};
  constexpr double upper[26] = {7.5,  7.08, 7.22, 7.64, 6.81,  6.53, 7.85, 7.5,  3.61,
                                5.14, 7.78, 6.25, 9.17, 7.5,   7.78, 6.81, 7.78, 7.36,
                                5.56, 7.22, 7.5,  7.5,  10.28, 7.5,  7.5,  6.11};
  byte_width_table widths{};
  for (int c = 0; c < 256; ++c) {
    widths[c] = c == ','               ? 2.78
                : c >= '0' && c <= '9' ? 5.0
                : c >= 'a' && c <= 'z' ? lower[c - 'a']
                : c >= 'A' && c <= 'Z' ? upper[c - 'A']
                                       : 7.0;
  }
  return widths;
}

}  // namespace

constexpr byte_width_table readable_byte_widths_mm = make_readable_widths();
constexpr byte_width_table gastex_byte_widths_pt = make_gastex_widths();

double gastex_label_width(std::string_view label) {
  return text_width(gastex_byte_widths_pt, label) * point_mm;
}

// Commas also reach below the baseline.
double gastex_label_height(std::string_view label) {
  return label.find(',') == std::string_view::npos ? 2.3 : 3.0;
}

std::int32_t wrap_label(std::string_view label, double wrap_mm, std::vector<std::uint32_t>* breaks,
                        double* widest) {
  const byte_width_table& widths = readable_byte_widths_mm;
  const double wanted_lines = std::ceil(text_width(widths, label) / wrap_mm);
  const double target = text_width(widths, label) / wanted_lines;
  std::int32_t lines = 1;
  double line = 0;
  *widest = 0;
  for (std::size_t i = 0; i < label.size(); i += 2) {
    // A symbol and the separator after it.
    double piece = widths[static_cast<unsigned char>(label[i])];
    if (i + 1 < label.size()) piece += widths[static_cast<unsigned char>(label[i + 1])];
    if (line > 0 && line + 0.5 * piece > target) {
      breaks->push_back(static_cast<std::uint32_t>(i));
      *widest = std::max(*widest, line);
      ++lines;
      line = 0;
    }
    line += piece;
  }
  *widest = std::max(*widest, line);
  return lines;
}

// Lengths as short, locale-free decimal text for the readable formats:
// rounded to hundredths, with the fraction's trailing zeros (and a bare
// point) dropped, so 12.5 is "12.5", 3 is "3" and -0.004 is "0". A
// coordinate is a rounding, a division by 100 and table look-ups for the
// whole millimetres (four digits at a time) and the fraction, each stored
// with one word store: digit arithmetic measured twice as slow, and these
// numbers make up most of a TikZ or DOT picture. A table of the last four
// digits (80 KB, a tenth of the page's module) saved only 1% of the
// largest node-heavy pictures' instructions.
#ifndef MODDFA_HUNDREDTHS_TEXT_H_
#define MODDFA_HUNDREDTHS_TEXT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output_stream.h"

// The most bytes append_hundredths stores (it writes fewer), rounded up: a
// sign, up to 13 digits and the fraction's 4-byte store.
constexpr std::size_t max_hundredths_store = 24;

namespace hundredths_text_detail {

// ".dd" with its trailing zeros dropped, for the 100 fractions (empty for
// 0).
constexpr std::array<short_text, 100> make_fraction_texts() {
  std::array<short_text, 100> texts{};
  for (std::uint32_t f = 0; f < 100; ++f) {
    const std::uint32_t tens = '0' + f / 10;
    const std::uint32_t ones = '0' + f % 10;
    const std::uint32_t length = f == 0 ? 0 : f % 10 == 0 ? 2 : 3;
    texts[f] = {'.' | (tens << 8) | (ones << 16), length};
  }
  return texts;
}

inline constexpr std::array<short_text, 100> fraction_texts = make_fraction_texts();

}  // namespace hundredths_text_detail

// `mm` in hundredths, rounded to the nearest (ties to even), as
// append_hundredths writes it.
// REQUIRES: |mm| < 10^13 (the rounding needs |mm * 100| < 2^51)
inline std::int64_t hundredths_of(double mm) {
  // Adding and removing 1.5 * 2^52 rounds to an integer in the current
  // (nearest) mode, without a call into the math library.
  constexpr double shift = 6755399441055744.0;
  return static_cast<std::int64_t>((mm * 100.0 + shift) - shift);
}

// Writes `mm` rounded to the nearest hundredth (ties to even) at p and
// returns the end. Stores up to max_hundredths_store bytes, so the caller
// must have that much room.
// REQUIRES: |mm| < 10^13
inline char* append_hundredths(char* p, double mm) {
  using namespace hundredths_text_detail;
  const std::int64_t hundredths = hundredths_of(mm);
  *p = '-';
  p += hundredths < 0 ? 1 : 0;
  const std::uint64_t magnitude = hundredths < 0
                                      ? std::uint64_t{0} - static_cast<std::uint64_t>(hundredths)
                                      : static_cast<std::uint64_t>(hundredths);
  const std::uint64_t whole = magnitude / 100;
  const auto fraction = static_cast<std::size_t>(magnitude - whole * 100);
  p = append_whole_number(p, whole);
  return append_short_text(p, fraction_texts[fraction]);
}

#endif  // MODDFA_HUNDREDTHS_TEXT_H_

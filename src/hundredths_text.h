// Lengths as short, locale-free decimal text for the readable formats:
// rounded to hundredths, with the fraction's trailing zeros (and a bare
// point) dropped, so 12.5 is "12.5", 3 is "3" and -0.004 is "0". A
// coordinate is a rounding, a division by 100 and table look-ups for the
// whole millimetres (four digits at a time) and the fraction, each stored
// with one word store: digit arithmetic measured twice as slow, and these
// numbers make up most of a TikZ or DOT picture.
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

// A text of up to four bytes in the low bytes of a word, and its length.
struct short_text {
  std::uint32_t text;
  std::uint32_t length;
};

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

// 0 to 9999 in plain decimal.
constexpr std::array<short_text, 10000> make_whole_texts() {
  std::array<short_text, 10000> texts{};
  for (std::uint32_t w = 0; w < 10000; ++w) {
    std::uint32_t text = 0;
    std::uint32_t length = 0;
    std::uint32_t rest = w;
    do {
      text = (text << 8) | ('0' + rest % 10);
      rest /= 10;
      ++length;
    } while (rest != 0);
    texts[w] = {text, length};
  }
  return texts;
}

// 0 to 9999 as four digits, zero-padded.
constexpr std::array<std::uint32_t, 10000> make_padded_texts() {
  std::array<std::uint32_t, 10000> texts{};
  for (std::uint32_t w = 0; w < 10000; ++w) {
    texts[w] = ('0' + w / 1000) | (('0' + w / 100 % 10) << 8) | (('0' + w / 10 % 10) << 16) |
               (('0' + w % 10) << 24);
  }
  return texts;
}

inline constexpr std::array<short_text, 100> fraction_texts = make_fraction_texts();
inline constexpr std::array<short_text, 10000> whole_texts = make_whole_texts();
inline constexpr std::array<std::uint32_t, 10000> padded_texts = make_padded_texts();

inline char* append_short_text(char* p, const short_text& text) {
  std::memcpy(p, &text.text, 4);
  return p + text.length;
}

// Whole parts of 10^8 mm (100 km) and more, which no picture a TeX engine
// can typeset reaches: digit by digit.
[[gnu::noinline]] inline char* append_large_whole(char* p, std::uint64_t whole) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (count > 0) *p++ = digits[--count];
  return p;
}

}  // namespace hundredths_text_detail

// Writes `mm` rounded to the nearest hundredth (ties to even) at p and
// returns the end. Stores up to max_hundredths_store bytes, so the caller
// must have that much room.
// REQUIRES: |mm| < 10^13 (the rounding needs |mm * 100| < 2^51)
inline char* append_hundredths(char* p, double mm) {
  using namespace hundredths_text_detail;
  // Adding and removing 1.5 * 2^52 rounds to an integer in the current
  // (nearest) mode, without a call into the math library.
  constexpr double shift = 6755399441055744.0;
  const auto hundredths = static_cast<std::int64_t>((mm * 100.0 + shift) - shift);
  *p = '-';
  p += hundredths < 0 ? 1 : 0;
  const std::uint64_t magnitude = hundredths < 0
                                      ? std::uint64_t{0} - static_cast<std::uint64_t>(hundredths)
                                      : static_cast<std::uint64_t>(hundredths);
  const std::uint64_t whole = magnitude / 100;
  const auto fraction = static_cast<std::size_t>(magnitude - whole * 100);
  if (whole < 10000) {
    p = append_short_text(p, whole_texts[whole]);
  } else if (whole < 100000000) {
    const std::uint64_t high = whole / 10000;
    p = append_short_text(p, whole_texts[high]);
    std::memcpy(p, &padded_texts[whole - high * 10000], 4);
    p += 4;
  } else {
    p = append_large_whole(p, whole);
  }
  return append_short_text(p, fraction_texts[fraction]);
}

#endif  // MODDFA_HUNDREDTHS_TEXT_H_

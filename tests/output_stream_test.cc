#include "output_stream.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string reference_decimal(std::uint32_t value) {
  char text[16];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

std::string text_of(const decimal_text& text) {
  char stored[32];
  char* end = append_decimal_text(stored, text);
  return std::string(stored, end);
}

// Values around every power of ten, where the length changes, the ends of
// the range, and a random sample.
std::vector<std::uint32_t> interesting_values() {
  std::vector<std::uint32_t> values;
  for (std::uint64_t power = 1; power <= 10000000000ULL; power *= 10) {
    for (std::int64_t delta = -3; delta <= 3; ++delta) {
      const std::int64_t value = static_cast<std::int64_t>(power) + delta;
      if (value >= 0 && value <= 4294967295LL) values.push_back(static_cast<std::uint32_t>(value));
    }
  }
  for (std::uint32_t value = 0; value < 100000; ++value) values.push_back(value);
  values.push_back(4294967295U);
  values.push_back(4294967294U);
  values.push_back(2147483647U);
  std::mt19937 random(1);
  for (int i = 0; i < 200000; ++i) values.push_back(static_cast<std::uint32_t>(random()));
  return values;
}

// Both makers of a number's text in registers: by arithmetic and from the
// tables.
TEST(OutputStream, DecimalTextMatchesToChars) {
  const struct {
    const char* name;
    decimal_text (*make)(std::uint32_t);
  } makers[] = {
      {"to_decimal_text", [](std::uint32_t value) { return to_decimal_text(value); }},
      {"whole_number_text", [](std::uint32_t value) { return whole_number_text(value); }},
  };
  const std::vector<std::uint32_t> values = interesting_values();
  for (const auto& maker : makers) {
    for (std::uint32_t value : values) {
      ASSERT_EQ(text_of(maker.make(value)), reference_decimal(value)) << maker.name << " " << value;
    }
  }
}

// Counting on by one, where the length grows and the carry runs over
// nines; texts of more than eight digits always take the carry's path.
TEST(OutputStream, CountingTextCountsOn) {
  for (std::uint32_t value : interesting_values()) {
    if (value == 4294967295U) continue;
    counting_text counting = counting_text_of(to_decimal_text(value));
    count_on(&counting, value);
    ASSERT_EQ(text_of(counting.text), reference_decimal(value + 1)) << value;
  }
  // Long runs of increments, as the writers make them, across five to
  // seven digits and across eight to nine.
  const struct {
    std::uint32_t first;
    std::uint32_t end;
  } runs[] = {{99990, 1000100}, {99999000, 100001000}};
  for (const auto& run : runs) {
    counting_text counting = counting_text_of(to_decimal_text(run.first));
    for (std::uint32_t value = run.first; value < run.end; ++value) {
      ASSERT_EQ(text_of(counting.text), reference_decimal(value));
      count_on(&counting, value);
    }
  }
}

// Every power of ten up to the largest 64-bit one and the numbers around
// it, where the number of four-digit pieces changes, the ends of the
// range, and a random sample of every width.
TEST(OutputStream, WholeNumberMatchesToChars) {
  std::vector<std::uint64_t> values = {0,
                                       9,
                                       10,
                                       99999999,
                                       100000000,
                                       2147483647,
                                       4294967295,
                                       9999999999999999,
                                       10000000000000000,
                                       18446744073709551615ULL};
  for (std::uint64_t power = 1; power <= 10000000000000000000ULL; power *= 10) {
    for (std::uint64_t delta = 0; delta <= 3; ++delta) {
      values.push_back(power + delta);
      values.push_back(power - delta);
    }
    if (power == 10000000000000000000ULL) break;
  }
  for (std::uint64_t value = 0; value < 20000; ++value) values.push_back(value);
  std::mt19937_64 random(1);
  for (int i = 0; i < 200000; ++i) values.push_back(random() >> (random() % 64));
  for (const std::uint64_t value : values) {
    char reference[24];
    char* const reference_end = std::to_chars(reference, reference + sizeof reference, value).ptr;
    char text[32];
    char* const end = append_whole_number(text, value);
    ASSERT_EQ(std::string(text, end), std::string(reference, reference_end)) << value;
  }
}

// A text larger than the buffer arrives whole and in order, whether it is
// put at once or piece by piece.
TEST(OutputStream, LongTextsPassThroughTheBuffer) {
  constexpr int count = 40000;  // about four buffers
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i) + ";";
  EXPECT_EQ(written([&](output_stream* out) { put_text(out, text); }), text);
  EXPECT_EQ(written([&](output_stream* out) {
              for (int i = 0; i < count; ++i) {
                put_decimal(out, static_cast<std::uint64_t>(i));
                put_text(out, ";");
              }
            }),
            text);
}

}  // namespace

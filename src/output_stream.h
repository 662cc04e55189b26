// A byte sink with one fixed buffer in front of a file descriptor or, for
// tests and in-process runs, a string. Lines are assembled directly in the
// buffer and integers are formatted here, in registers and from tables of
// digits, so nothing depends on the locale. The first failed write is
// remembered (as its errno) and everything after it is dropped, so callers
// check once, at the end or between large steps, instead of after every
// piece. Writes to a full descriptor wait until it takes bytes again, even
// when it is non-blocking.
#ifndef MODDFA_OUTPUT_STREAM_H_
#define MODDFA_OUTPUT_STREAM_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

constexpr std::size_t output_buffer_size = 1 << 16;

// The most room a caller may ask ensure_room for; larger texts go through
// put_text, which splits them. A TikZ line whose label holds every byte
// takes about 6.5 KiB.
constexpr std::size_t max_reserve = 8192;

struct output_stream {
  int fd = -1;                    // destination when memory is null
  std::string* memory = nullptr;  // destination for in-memory streams
  int error = 0;                  // errno of the first failed write, else 0
  std::size_t used = 0;
  char data[output_buffer_size];
};

// Streams that write to a descriptor and to a string.
void init_fd_stream(output_stream* out, int fd);
void init_memory_stream(output_stream* out, std::string* memory);

// Hands the buffered bytes to the destination. Returns false if this or
// any earlier write failed.
bool flush_output(output_stream* out);

// Marks the bytes up to `end` (inside the room ensure_room gave) as
// written.
inline void commit_output(output_stream* out, const char* end) {
  out->used = static_cast<std::size_t>(end - out->data);
}

// For loops that write many lines: they keep their write position in a
// local pointer, which stores through char pointers cannot alias as they can
// `used`, and commit once at the end. ensure_room makes room for `size` bytes
// at p, flushing the bytes before it if needed, and returns the position to
// write at.
// REQUIRES: p lies in the buffer at or after `used`; size <= max_reserve
inline char* ensure_room(output_stream* out, char* p, std::size_t size) {
  if (static_cast<std::size_t>(out->data + output_buffer_size - p) >= size) return p;
  commit_output(out, p);
  flush_output(out);
  return out->data + out->used;
}

inline char* write_position(output_stream* out) { return out->data + out->used; }

void put_text(output_stream* out, std::string_view text);

// Copies `text` to `dest` and returns the end of the copy.
inline char* append_text(char* dest, std::string_view text) {
  std::memcpy(dest, text.data(), text.size());
  return dest + text.size();
}

// Appends `text`, of any length, at p inside a line being assembled, and
// leaves room for `after` more bytes; returns the position to write at.
// For the few texts that may outgrow any reserve (a class's name).
// REQUIRES: as ensure_room; after <= max_reserve
inline char* append_any_text(output_stream* out, char* p, std::string_view text,
                             std::size_t after) {
  if (text.size() + after <= max_reserve) {
    p = ensure_room(out, p, text.size() + after);
    return append_text(p, text);
  }
  commit_output(out, p);
  put_text(out, text);
  return ensure_room(out, write_position(out), after);
}

// Copies a literal of a known length and returns the end of the copy; a
// fixed-size copy is inlined.
template <std::size_t size>
inline char* append_literal(char* dest, const char (&text)[size]) {
  std::memcpy(dest, text, size - 1);
  return dest + size - 1;
}

// "00" to "99", two bytes each.
extern const char digit_pairs[201];

// A text of up to four bytes in the low bytes of a word, and its length.
struct short_text {
  std::uint32_t text;
  std::uint32_t length;
};

namespace decimal_tables {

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

inline constexpr std::array<short_text, 10000> whole_texts = make_whole_texts();
inline constexpr std::array<std::uint32_t, 10000> padded_texts = make_padded_texts();

}  // namespace decimal_tables

// Stores the text's four bytes at p and returns the end of its text.
inline char* append_short_text(char* p, const short_text& text) {
  std::memcpy(p, &text.text, 4);
  return p + text.length;
}

// Numbers of 10^12 and more, which no picture's coordinates reach.
char* append_large_whole_number(char* p, std::uint64_t value);

// Writes `value` in plain decimal at p and returns the end. Four digits at
// a time are looked up in a table and stored with one word store: splitting
// the digits by arithmetic in the lanes of a word (eight_digits) made the
// SVG writer, ten numbers an edge, run 1.5 times the instructions; a call
// per number took the SVG pictures some 8% longer than inlined. Stores up
// to 20 bytes, so the caller must have that much room.
[[gnu::always_inline]] inline char* append_whole_number(char* p, std::uint64_t value) {
  using namespace decimal_tables;
  if (value < 10000) return append_short_text(p, whole_texts[value]);
  if (value < 100000000) {
    const std::uint64_t high = value / 10000;
    p = append_short_text(p, whole_texts[high]);
    std::memcpy(p, &padded_texts[value - high * 10000], 4);
    return p + 4;
  }
  if (value < 1000000000000) {
    const std::uint64_t high = value / 100000000;
    const std::uint64_t rest = value - high * 100000000;
    const std::uint64_t middle = rest / 10000;
    p = append_short_text(p, whole_texts[high]);
    std::memcpy(p, &padded_texts[middle], 4);
    std::memcpy(p + 4, &padded_texts[rest - middle * 10000], 4);
    return p + 8;
  }
  return append_large_whole_number(p, value);
}

// The decimal text of a number, up to 10 digits, held in two words so that
// it is computed in registers and stored with two plain stores. Writing
// digits byte by byte and copying them on measured several times slower:
// the copy has to wait for the byte stores to land. At 16 bytes without
// padding it is returned in two registers: at 24, every call returned it
// through memory, and the writers' loops read its length back as part of a
// wider load, which stalled them on each edge.
struct decimal_text {
  std::uint64_t low;   // text bytes 0 to 7, in memory order
  std::uint32_t high;  // text bytes 8 and 9
  std::uint32_t length;
};

static_assert(std::endian::native == std::endian::little,
              "decimal_text keeps the first text byte in the low byte of a word");

// The eight decimal digits of value, zero-padded, as text bytes in memory
// order. Splits into halves, quarters and single digits in parallel lanes
// of one word. Always inlined, for the writers' loops, which format state
// numbers with it.
// REQUIRES: value < 100000000
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint32_t value) {
  const std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  const std::uint64_t hundreds_high = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t hundreds = ((halves - 100 * hundreds_high) << 16) + hundreds_high;
  std::uint64_t tens = ((hundreds * 103) >> 10) & 0x000F000F000F000FULL;
  tens += (hundreds - 10 * tens) << 8;
  return tens + 0x3030303030303030ULL;
}

inline decimal_text to_decimal_text(std::uint32_t value) {
  if (value < 100000000) {
    // bit_width * log10(2), corrected by one where it falls short.
    // guess reaches 8 from 2^26 on, hence the ninth entry.
    static constexpr std::uint32_t powers[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    const int guess = (static_cast<int>(std::bit_width(value | 1)) * 1233) >> 12;
    const int length = guess + (value >= powers[guess] || guess == 0 ? 1 : 0);
    return {eight_digits(value) >> (8 * (8 - length)), 0, static_cast<std::uint32_t>(length)};
  }
  const std::uint32_t head = value / 100000000;  // 1 to 42
  const std::uint64_t tail = eight_digits(value % 100000000);
  if (head < 10) {
    return {(tail << 8) | ('0' + head), static_cast<std::uint32_t>(tail >> 56), 9};
  }
  const std::uint64_t head_text =
      static_cast<unsigned char>(digit_pairs[std::size_t{2} * head]) |
      (std::uint64_t{static_cast<unsigned char>(digit_pairs[std::size_t{2} * head + 1])} << 8);
  return {(tail << 16) | head_text, static_cast<std::uint32_t>(tail >> 48), 10};
}

// The text of `value` in registers, from the tables of append_whole_number
// (a few instructions fewer than to_decimal_text's arithmetic), for a
// writer that writes the same number again.
[[gnu::always_inline]] inline decimal_text whole_number_text(std::uint32_t value) {
  using namespace decimal_tables;
  if (value < 10000) return {whole_texts[value].text, 0, whole_texts[value].length};
  if (value < 100000000) {
    const std::uint32_t high = value / 10000;
    const short_text& head = whole_texts[high];
    const std::uint64_t tail = padded_texts[value - high * 10000];
    return {head.text | (tail << (8 * head.length)), 0, head.length + 4};
  }
  const std::uint32_t high = value / 100000000;  // 1 to 42
  const std::uint32_t rest = value - high * 100000000;
  const std::uint32_t middle = rest / 10000;
  const short_text& head = whole_texts[high];
  const std::uint64_t tail =
      padded_texts[middle] | (std::uint64_t{padded_texts[rest - middle * 10000]} << 32);
  return {head.text | (tail << (8 * head.length)),
          static_cast<std::uint32_t>(tail >> (64 - 8 * head.length)), head.length + 8};
}

// The text of value + 1 where value's text ends in a nine or has more
// than eight digits (for count_on below).
decimal_text carried_decimal_text(const decimal_text& text, std::uint32_t value);

// The text of a number that counts up by one, with what its next step
// needs kept beside it: the step of its last digit and the word at which
// that digit is a nine. A text of up to eight digits has zero bytes above
// its last one, so its word lies below `nine` exactly when its last digit
// is not a nine, and counting on is a comparison and an addition (taking
// the step from the length each time cost some six instructions more);
// after a nine the carry is taken out of line. Longer texts have a `nine`
// of zero and are counted on out of line. Always inlined, for the writers'
// loops, where it stays in registers.
struct counting_text {
  decimal_text text;
  std::uint64_t step = 0;
  std::uint64_t nine = 0;
};

inline counting_text counting_text_of(const decimal_text& text) {
  if (text.length > 8) return {text, 0, 0};
  const unsigned shift = 8 * (text.length - 1);
  return {text, std::uint64_t{1} << shift, std::uint64_t{'9'} << shift};
}

// Advances *counting, the text of value, to the text of value + 1.
[[gnu::always_inline]] inline void count_on(counting_text* counting, std::uint32_t value) {
  if (counting->text.low < counting->nine) {
    counting->text.low += counting->step;
    return;
  }
  *counting = counting_text_of(carried_decimal_text(counting->text, value));
}

// Advances *text, the text of *value, to the text of `next`, and *value
// with it: counted on where next follows by one, else formatted anew.
// Meant for locals, which stay in registers.
[[gnu::always_inline]] inline void advance_text(counting_text* text, std::int64_t* value,
                                                std::uint32_t next) {
  if (next == *value + 1) {
    count_on(text, static_cast<std::uint32_t>(*value));
  } else {
    *text = counting_text_of(to_decimal_text(next));
  }
  *value = next;
}

// The texts of 0, 1, 2, ... in turn, as rows are written by source state:
// each is the last one's advanced. Held by value in a loop, it stays in
// registers.
struct ascending_text {
  counting_text counting = counting_text_of(to_decimal_text(0));
  std::uint32_t value = 0;

  // The text of v.
  // REQUIRES: v is value or value + 1
  const decimal_text& of(std::uint32_t v) {
    if (v != value) {
      count_on(&counting, value);
      value = v;
    }
    return counting.text;
  }
};

// The last number a writer wrote and its text, kept across lines and rows:
// state numbers mostly follow each other by one there.
struct counted_text {
  std::int64_t value = -2;  // none yet
  counting_text text{};
};

// Stores the text at `dest` and returns its end. Stores 12 bytes; callers
// leave room for 16.
inline char* append_decimal_text(char* dest, const decimal_text& text) {
  std::memcpy(dest, &text.low, 8);
  std::memcpy(dest + 8, &text.high, 4);
  return dest + text.length;
}

// Writes `value` in plain decimal at `dest` and returns the end; stores 12
// bytes, like append_decimal_text.
inline char* append_decimal(char* dest, std::uint32_t value) {
  return append_decimal_text(dest, to_decimal_text(value));
}

// The number of digits of value in decimal.
inline std::size_t decimal_digits(std::uint32_t value) { return to_decimal_text(value).length; }

void put_decimal(output_stream* out, std::uint32_t value);

#endif  // MODDFA_OUTPUT_STREAM_H_

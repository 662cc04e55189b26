// A byte sink with one fixed buffer in front of a file descriptor or, for
// tests and in-process runs, a string. Lines are assembled directly in the
// buffer and integers are formatted with std::to_chars, so nothing here
// depends on the locale. The first failed write is remembered (as its errno)
// and everything after it is dropped, so callers check once, at the end or
// between large steps, instead of after every piece.
#ifndef MODDFA_OUTPUT_STREAM_H_
#define MODDFA_OUTPUT_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

constexpr std::size_t output_buffer_size = 1 << 16;

// The longest piece a caller may reserve at once; larger texts go through
// put_text, which splits them.
constexpr std::size_t max_reserve = 4096;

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

// Returns room for at least `size` bytes at the end of the buffer, flushing
// first if needed. The caller writes into it and then calls commit_output.
// REQUIRES: size <= max_reserve
inline char* reserve_output(output_stream* out, std::size_t size) {
  if (output_buffer_size - out->used < size) flush_output(out);
  return out->data + out->used;
}

// Marks the bytes up to `end` (inside the room reserve_output gave) as
// written.
inline void commit_output(output_stream* out, const char* end) {
  out->used = static_cast<std::size_t>(end - out->data);
}

void put_text(output_stream* out, std::string_view text);

// Copies `text` to `dest` and returns the end of the copy.
inline char* append_text(char* dest, std::string_view text) {
  std::memcpy(dest, text.data(), text.size());
  return dest + text.size();
}

// Writes `value` in plain decimal at `dest` and returns the end.
// At most 20 bytes are written.
char* append_decimal(char* dest, std::uint64_t value);

void put_decimal(output_stream* out, std::uint64_t value);

#endif  // MODDFA_OUTPUT_STREAM_H_

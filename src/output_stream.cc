#include "output_stream.h"

#include <unistd.h>

#include <cerrno>

void init_fd_stream(output_stream* out, int fd) {
  out->fd = fd;
  out->memory = nullptr;
  out->error = 0;
  out->used = 0;
}

void init_memory_stream(output_stream* out, std::string* memory) {
  out->fd = -1;
  out->memory = memory;
  out->error = 0;
  out->used = 0;
}

const char digit_pairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes all of [data, data + size) to fd, resuming after interrupted and
// partial writes. Returns 0 or the errno of the failure.
static int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

bool flush_output(output_stream* out) {
  if (out->used > 0 && out->error == 0) {
    if (out->memory != nullptr) {
      out->memory->append(out->data, out->used);
    } else {
      out->error = write_all(out->fd, out->data, out->used);
    }
  }
  out->used = 0;
  return out->error == 0;
}

void put_text(output_stream* out, std::string_view text) {
  while (!text.empty()) {
    std::size_t room = output_buffer_size - out->used;
    if (room == 0) {
      flush_output(out);
      room = output_buffer_size;
    }
    std::size_t piece = text.size() < room ? text.size() : room;
    std::memcpy(out->data + out->used, text.data(), piece);
    out->used += piece;
    text.remove_prefix(piece);
  }
}

void put_decimal(output_stream* out, std::uint32_t value) {
  char* dest = ensure_room(out, write_position(out), 16);
  commit_output(out, append_decimal(dest, value));
}

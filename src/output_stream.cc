#include "output_stream.h"

#include <poll.h>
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

char* append_large_whole_number(char* p, std::uint64_t value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *p++ = digits[--count];
  return p;
}

// Formatting the number anew here, every tenth number, cost more than the
// nine additions before it, so the carry runs over the nines at the end,
// which turn to zeros. The digits are moved to the top of the word, the
// last in the top byte, where a nine xor '9' is a zero byte: the leading
// zero bytes count the nines (the empty bytes below the digits are not
// zero there). Only a number of all nines, which grows a digit, and one of
// more than eight digits are formatted anew.
decimal_text carried_decimal_text(const decimal_text& text, std::uint32_t value) {
  if (text.length <= 8) {
    const unsigned empty = 64 - 8 * text.length;
    const std::uint64_t top = text.low << empty;
    const auto nines = static_cast<unsigned>(std::countl_zero(top ^ 0x3939393939393939ULL)) / 8;
    if (nines < text.length) {
      const std::uint64_t nine_bytes = ~(~std::uint64_t{0} >> (8 * nines));
      const std::uint64_t counted =
          top - (0x0909090909090909ULL & nine_bytes) + (std::uint64_t{1} << (56 - 8 * nines));
      return {counted >> empty, 0, text.length};
    }
  }
  return to_decimal_text(value + 1);
}

// The errno for a descriptor that poll reported as failed (revents holds
// POLLERR, POLLHUP or POLLNVAL) while a write to it still would block. The
// write after poll normally fails with the real cause (EPIPE for a pipe
// whose reader is gone, EIO for a hung-up terminal), and that is what is
// reported; this is only for a descriptor that gives none, which cannot be
// waited on again without spinning.
static int failed_poll_error(short revents) {
  if ((revents & POLLNVAL) != 0) return EBADF;
  if ((revents & POLLHUP) != 0) return EPIPE;
  return EIO;
}

// Writes all of [data, data + size) to fd, resuming after interrupted and
// partial writes. A non-blocking descriptor that is full (a pipe or terminal
// from Node.js, some editors and job runners) is waited on until it takes
// bytes again: O_NONBLOCK belongs to the open file, which the caller shares,
// so it stays as they set it. Returns 0 or the errno of the failure.
static int write_all(int fd, const char* data, std::size_t size) {
  short failed_revents = 0;  // what the last poll reported, if it failed
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written >= 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      failed_revents = 0;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (failed_revents != 0) return failed_poll_error(failed_revents);
    pollfd entry{fd, POLLOUT, 0};
    if (poll(&entry, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    failed_revents = static_cast<short>(entry.revents & (POLLERR | POLLHUP | POLLNVAL));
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

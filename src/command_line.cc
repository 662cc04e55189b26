#include "command_line.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "picture_writer.h"

converted_number convert_number(std::string_view text) {
  std::size_t at = 0;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (at < text.size() && is_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Magnitudes above 2^31 fit neither sign; stop growing there so that any
  // number of digits is read without overflow.
  constexpr std::uint64_t beyond = std::uint64_t{1} << 32;
  std::uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (magnitude < beyond) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
    }
  }
  constexpr std::uint64_t max_positive = std::numeric_limits<std::int32_t>::max();
  if (magnitude > max_positive + (negative ? 1 : 0)) return {false, 0};
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return {true, static_cast<std::int32_t>(value)};
}

static bool fail(command_line_failure* failure, failed_check check, std::string_view entry = {}) {
  failure->check = check;
  failure->entry = entry;
  return false;
}

// True if some byte occurs twice anywhere in the alphabet, including past
// the symbols the base uses.
static bool has_repeated_byte(std::string_view alphabet) {
  std::array<bool, 256> seen{};
  for (char c : alphabet) {
    bool& mark = seen[static_cast<unsigned char>(c)];
    if (mark) return true;
    mark = true;
  }
  return false;
}

bool parse_command_line(int argc, const char* const* argv, run_parameters* params,
                        command_line_failure* failure) {
  if (argc < 2) return fail(failure, failed_check::no_coset_size);

  const converted_number coset_size = convert_number(argv[1]);
  if (!coset_size.fits || coset_size.value < 0) {
    return fail(failure, failed_check::not_a_coset_size, argv[1]);
  }

  std::int32_t base = 2;
  if (argc >= 3) {
    const converted_number converted = convert_number(argv[2]);
    if (!converted.fits || converted.value < 1) {
      return fail(failure, failed_check::not_a_legal_base, argv[2]);
    }
    base = converted.value;
  }

  if (argc == 3 && base > static_cast<std::int32_t>(default_alphabet.size())) {
    return fail(failure, failed_check::alphabet_needed);
  }
  const std::string_view alphabet = argc >= 4 ? argv[3] : default_alphabet;

  if (static_cast<std::size_t>(base) > alphabet.size()) {
    return fail(failure, failed_check::alphabet_too_small);
  }
  if (has_repeated_byte(alphabet)) {
    return fail(failure, failed_check::repeated_symbol);
  }

  params->coset_size = coset_size.value;
  params->base = base;
  params->alphabet = alphabet;
  return true;
}

void write_failure(output_stream* err, std::string_view invocation_name,
                   const command_line_failure& failure) {
  put_text(err, invocation_name);
  put_text(err, " ERROR: ");
  switch (failure.check) {
    case failed_check::none:
      break;
    case failed_check::no_coset_size:
      put_text(err, "no coset size given");
      break;
    case failed_check::not_a_coset_size:
      put_text(err, failure.entry);
      put_text(err, " is not a coset size");
      break;
    case failed_check::not_a_legal_base:
      put_text(err, failure.entry);
      put_text(err, " is not a legal base of a numbering system\n");
      put_text(err, "   (must be a positive integer)");
      break;
    case failed_check::alphabet_needed:
      put_text(err, "for a base > 16, an alphabet must be specified!");
      break;
    case failed_check::alphabet_too_small:
      put_text(err, "the alphabet has to be as big as the base");
      break;
    case failed_check::repeated_symbol:
      put_text(err, "the alphabet may not contain the same character multiple times");
      break;
  }
  put_text(err, "\n");
}

// Flushes *out and, for a descriptor, closes it: a close can report a write
// that failed late. Returns 0 or the errno of the first failure.
static int finish_output(output_stream* out) {
  flush_output(out);
  if (out->memory == nullptr && out->fd >= 0) {
    if (close(out->fd) != 0 && out->error == 0) out->error = errno;
    out->fd = -1;
  }
  return out->error;
}

int run_moddfa(int argc, const char* const* argv, output_stream* out, output_stream* err) {
  // Without even an invocation name there is nothing to begin a message
  // with, so the failure is silent.
  const bool has_name = argc >= 1 && argv[0] != nullptr;
  const std::string_view name = has_name ? argv[0] : "";

  run_parameters params;
  command_line_failure failure;
  if (!parse_command_line(argc, argv, &params, &failure)) {
    if (has_name) write_failure(err, name, failure);
    flush_output(err);
    return 1;
  }

  write_picture(out, params);
  if (const int error = finish_output(out); error != 0) {
    put_text(err, name);
    put_text(err, " ERROR: write error: ");
    put_text(err, std::strerror(error));
    put_text(err, "\n");
    flush_output(err);
    return 1;
  }
  return 0;
}

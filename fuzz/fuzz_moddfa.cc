// libFuzzer target: the input, split on zero bytes, is an argument vector
// (the first piece is the name, at most six entries). The whole tool runs
// in-process on memory streams, and the promises about its output are
// checked against the arguments, with strtol as the judge of numbers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "output_stream.h"

namespace {

constexpr std::size_t max_entries = 6;
// Larger pictures are only checked, not written: the cost of an input must
// stay small. A picture has n node lines and n * min(n, b) transitions.
constexpr long max_lines = 20000;

[[noreturn]] void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

void expect(bool holds, const char* promise) {
  if (!holds) broken(promise);
}

// The entry read as strtol reads it, if it fits a signed 32-bit integer.
bool fits_32_bits(const std::string& entry, long* value) {
  *value = std::strtol(entry.c_str(), nullptr, 10);
  return *value >= INT32_MIN && *value <= INT32_MAX;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> entries;
  if (size > 0) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; entries.size() < max_entries;) {
      const std::size_t end = input.find('\0', at);
      entries.push_back(input.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  std::vector<const char*> argv;
  argv.reserve(entries.size() + 1);
  for (const std::string& entry : entries) argv.push_back(entry.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(entries.size());

  long n = 0;
  const bool n_fits = argc >= 2 && fits_32_bits(entries[1], &n);
  long b = 2;
  if (argc >= 3 && !fits_32_bits(entries[2], &b)) b = 0;
  // Arguments that may be options are judged only by the parser here.
  bool may_hold_options = false;
  for (int i = 1; i < argc && i < 4; ++i) {
    may_hold_options = may_hold_options || (entries[i].size() >= 2 && entries[i][0] == '-' &&
                                            !(entries[i][1] >= '0' && entries[i][1] <= '9'));
  }
  if (may_hold_options || (n_fits && n > 0 && b > 0 && n * (1 + std::min(n, b)) > max_lines)) {
    run_request request;
    command_line_failure failure;
    parse_command_line(argc, argv.data(), &request, &failure);
    return 0;
  }

  std::string out_text;
  std::string err_text;
  auto out = std::make_unique<output_stream>();
  auto err = std::make_unique<output_stream>();
  init_memory_stream(out.get(), &out_text);
  init_memory_stream(err.get(), &err_text);
  const int status = run_moddfa(argc, argv.data(), out.get(), err.get());

  if (status == 1) {
    expect(out_text.empty(), "a failed run writes no picture");
    if (argc == 0 || (argc == 1 && entries[0].empty())) {
      expect(err_text.empty(), "without a name, a failure is silent");
      return 0;
    }
    const std::string head = entries[0] + " ERROR: ";
    expect(err_text.compare(0, head.size(), head) == 0, "a message starts with name and ERROR");
    const std::string rest = err_text.substr(head.size());
    std::vector<std::string> messages = {
        "no coset size given\n",
        "for a base > 16, an alphabet must be specified!\n",
        "the alphabet has to be as big as the base\n",
        "the alphabet may not contain the same character multiple times\n",
    };
    if (argc >= 2) messages.push_back(entries[1] + " is not a coset size\n");
    if (argc >= 3) {
      messages.push_back(entries[2] +
                         " is not a legal base of a numbering system\n"
                         "   (must be a positive integer)\n");
    }
    bool known = false;
    for (const std::string& message : messages) known = known || rest == message;
    expect(known, "the message is one of the tool's, quoting the entry as typed");
    if (argc >= 2 && rest == entries[1] + " is not a coset size\n") {
      expect(!n_fits || n < 0, "only a negative or too large coset size is refused");
    }
    return 0;
  }

  expect(status == 0, "the status is 0 or 1");
  expect(err_text.empty(), "a successful run writes no message");
  expect(n_fits && n >= 0, "a picture needs a coset size that strtol reads in range");
  const std::string opening = "\\begin{picture}(140,140)(0,0)\n";
  expect(out_text.compare(0, opening.size(), opening) == 0, "the picture opens");
  expect(ends_with(out_text, "\n\\end{picture}\n\n"), "the picture closes");
  std::size_t at = opening.size();
  for (long i = 0; i < n; ++i) {
    expect(out_text.compare(at, 6, "\t\\node") == 0, "one node line per state");
    at = out_text.find('\n', at) + 1;
  }
  expect(out_text.compare(at, 1, "\n") == 0, "an empty line follows the nodes");
  return 0;
}

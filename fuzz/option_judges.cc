#include "option_judges.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

// Beyond every residue a 32-bit N can have.
constexpr long beyond_any_n = 2147483648L;

// The items of a list, between its commas (an empty list has one).
std::vector<std::string> items_of(const std::string& list) {
  std::vector<std::string> items(1);
  for (const char c : list) {
    if (c == ',') {
      items.emplace_back();
    } else {
      items.back() += c;
    }
  }
  return items;
}

// Digits alone, as a number that stops growing at beyond_any_n; -1 for
// anything else.
long residue_value(const std::string& item) {
  if (item.empty()) return -1;
  long value = 0;
  for (const char c : item) {
    if (c < '0' || c > '9') return -1;
    value = std::min(beyond_any_n, value * 10 + (c - '0'));
  }
  return value;
}

}  // namespace

std::string judge_accept_value(const std::string& head, bool given, const std::string& value,
                               judged_accept* accept) {
  if (!given || value.empty()) {
    return head + "--accept needs residues separated by commas, such as --accept=0,2\n";
  }
  // Each item in the order typed; a number too large for any N is told so
  // with N, after the operands, and the items after it wait with it.
  std::set<long> residues;
  for (const std::string& item : items_of(value)) {
    const long residue = residue_value(item);
    if (residue < 0) {
      return head + "\"" + item +
             "\" in --accept is not a residue; give numbers 0 to N-1 separated by commas\n";
    }
    if (residue == beyond_any_n) break;
    if (!residues.insert(residue).second) {
      return head + "residue " + item + " is listed twice in --accept\n";
    }
  }
  accept->typed = value;
  accept->residues.assign(residues.begin(), residues.end());
  return "";
}

std::string judge_accept_range(const std::string& head, const judged_accept& accept, long n) {
  if (accept.typed.empty()) return "";
  for (const std::string& item : items_of(accept.typed)) {
    if (residue_value(item) < n) continue;
    return head + item + " in --accept is not a residue of " + std::to_string(n) +
           (n == 0 ? ": there are no states\n"
                   : ": the states are 0 to " + std::to_string(n - 1) + "\n");
  }
  return "";
}

bool judged_accepting(const judged_accept& accept, long state) {
  return std::binary_search(accept.residues.begin(), accept.residues.end(), state);
}

std::string judge_font_size_value(const std::string& head, bool given, const std::string& value,
                                  double* points) {
  if (!given || value.empty()) {
    return head + "--font-size needs a size: a number of points from 6 to 24, such as 11\n";
  }
  // Digits with at most one point, compared with 6 and 24 exactly, on the
  // digits themselves.
  const std::size_t point = value.find('.');
  const std::string whole = value.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : value.substr(point + 1);
  const bool digits_only = (whole + fraction).find_first_not_of("0123456789") == std::string::npos;
  const std::size_t first = whole.find_first_not_of('0');
  const std::string units = first == std::string::npos ? "" : whole.substr(first);
  const bool zero_fraction = fraction.find_first_not_of('0') == std::string::npos;
  const bool in_range = units.size() == 1   ? units[0] >= '6'
                        : units.size() == 2 ? units < "24" || (units == "24" && zero_fraction)
                                            : false;
  if (!digits_only || whole.size() + fraction.size() == 0 || !in_range) {
    return head + value + " is not a font size; give a number of points from 6 to 24, such as 11\n";
  }
  *points = std::strtod(value.c_str(), nullptr);
  return "";
}

std::string judge_read_value(const std::string& head, bool given, const std::string& value,
                             std::string* digits) {
  if (!given || value.empty()) {
    return head + "--read needs the digits to read, such as --read=1011\n";
  }
  *digits = value;
  return "";
}

namespace {

// A byte as a terminal can show it: control bytes and 127 as a caret and
// a letter, bytes above 127 as two carets and lower-case hex digits.
std::string shown_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const char* hex = "0123456789abcdef";
  if (byte > 127) return std::string("^^") + hex[byte >> 4] + hex[byte & 15];
  if (byte == 127) return "^?";
  if (byte < 32) return std::string("^") + static_cast<char>(byte + 64);
  return std::string(1, c);
}

}  // namespace

std::string judge_read_digits(const std::string& head, const std::string& digits, long n, long b,
                              const std::string& alphabet) {
  if (digits.empty()) return "";
  if (n == 0) return head + "--read needs states to run through, and N is 0\n";
  const std::string symbols = alphabet.substr(0, static_cast<std::size_t>(b));
  for (const char c : digits) {
    if (symbols.find(c) != std::string::npos) continue;
    const std::string base = std::to_string(b);
    return head + "\"" + shown_byte(c) + "\" in --read is not a digit of base " + base +
           ": the digits are the alphabet's first " + base + (b == 1 ? " symbol\n" : " symbols\n");
  }
  return "";
}

std::vector<long> judged_run(const std::string& digits, long n, long b,
                             const std::string& alphabet) {
  std::vector<long> states = {0};
  for (const char c : digits) {
    const auto digit = static_cast<long>(alphabet.find(c));
    states.push_back((states.back() * b + digit) % n);
  }
  return states;
}

long judged_run_end(const std::string& digits, long n, long b, const std::string& alphabet) {
  return judged_run(digits, n, b, alphabet).back();
}

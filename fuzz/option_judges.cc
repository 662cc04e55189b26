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

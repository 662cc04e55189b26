#include "accepting_states.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t too_large = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

// An item's value: -1 if it is not digits alone, too_large from 2^31 on.
std::int64_t item_value(std::string_view item) {
  if (item.empty()) return -1;
  std::int64_t value = 0;
  for (const char c : item) {
    if (c < '0' || c > '9') return -1;
    value = std::min(too_large, 10 * value + (c - '0'));
  }
  return value;
}

// Calls visit(item) for the comma-separated items of `text`, while it
// returns true.
template <typename Visit>
void for_each_item(std::string_view text, Visit visit) {
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    const std::size_t to = comma == std::string_view::npos ? text.size() : comma;
    if (!visit(text.substr(from, to - from)) || comma == std::string_view::npos) return;
    from = comma + 1;
  }
}

}  // namespace

residue_list read_residue_list(std::string_view text) {
  residue_list list;
  if (text.empty()) {
    list.fault = residue_list_fault::empty;
    return list;
  }
  for_each_item(text, [&list](std::string_view item) {
    const std::int64_t value = item_value(item);
    if (value < 0 || value == too_large) {
      list.fault = value < 0 ? residue_list_fault::not_a_number : residue_list_fault::out_of_range;
      list.entry = item;
      return false;
    }
    list.residues.push_back(static_cast<std::int32_t>(value));
    return true;
  });
  // The second occurrence of a repeated residue, in the order typed: of
  // the (value, place) pairs sorted, the earliest place that follows an
  // equal value. Only the items before another fault are read, and a
  // repeat among them comes first.
  std::vector<std::pair<std::int32_t, std::size_t>> places;
  places.reserve(list.residues.size());
  for (std::size_t i = 0; i < list.residues.size(); ++i) places.emplace_back(list.residues[i], i);
  std::sort(places.begin(), places.end());
  std::size_t repeat = places.size();
  for (std::size_t i = 1; i < places.size(); ++i) {
    if (places[i].first == places[i - 1].first) repeat = std::min(repeat, places[i].second);
  }
  if (repeat < places.size()) {
    std::size_t place = 0;
    for_each_item(text, [&](std::string_view item) {
      if (place++ < repeat) return true;
      list.entry = item;
      return false;
    });
    list.fault = residue_list_fault::repeated;
    list.residues.clear();
    return list;
  }
  if (list.fault != residue_list_fault::none) {
    list.residues.clear();
    return list;
  }
  std::vector<std::int32_t> sorted;
  sorted.reserve(places.size());
  for (const auto& [value, place] : places) sorted.push_back(value);
  list.residues = std::move(sorted);
  return list;
}

std::string_view first_residue_not_below(std::string_view text, std::int32_t n) {
  std::string_view found;
  for_each_item(text, [&found, n](std::string_view item) {
    if (item_value(item) < n) return true;
    found = item;
    return false;
  });
  return found;
}

bool is_accepting(const std::vector<std::int32_t>& accepting, std::int32_t state) {
  return std::binary_search(accepting.begin(), accepting.end(), state);
}

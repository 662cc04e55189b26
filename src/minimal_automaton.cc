/*
 * Merges the residues modulo n that accept the same digit strings and builds the automaton whose
 * states are the merged classes. Reading L digits takes residue k to k*b^L + v modulo n, with v
 * from 0 to b^L - 1, so what k accepts at that length is a circular window of the accepting
 * pattern, and residues are told apart by ranks of such windows. make_drawn_automaton runs the
 * steps: the partition first, then rows, labels and names by class where the partition has fewer
 * states, and the plain residue automaton otherwise.
 */
#include "minimal_automaton.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace {

using ranks = std::vector<std::int32_t>;

// Dense ranks of the pairs (first[i], second[i]), equal pairs alike, by two
// counting sorts. REQUIRES: every value in 0 .. bound - 1.
ranks rank_pairs(const ranks& first, const ranks& second, std::int32_t bound) {
  // Counting value v at v + 1 makes the running sum at v the first free slot for v. The ranks stay
  // below size, so they can be fed back in as input. For first {1,0,1} and second {0,2,0} the
  // sorted order is 1, 0, 2 and the ranks are {1,0,1}.
  const std::size_t size = first.size();
  std::vector<std::int32_t> count(static_cast<std::size_t>(bound) + 1);
  std::vector<std::int32_t> by_second(size);
  for (const std::int32_t v : second) ++count[static_cast<std::size_t>(v) + 1];
  for (std::size_t v = 1; v < count.size(); ++v) count[v] += count[v - 1];
  for (std::size_t i = 0; i < size; ++i) {
    by_second[static_cast<std::size_t>(count[static_cast<std::size_t>(second[i])]++)] =
        static_cast<std::int32_t>(i);
  }
  std::fill(count.begin(), count.end(), 0);
  for (const std::int32_t v : first) ++count[static_cast<std::size_t>(v) + 1];
  for (std::size_t v = 1; v < count.size(); ++v) count[v] += count[v - 1];
  std::vector<std::int32_t> sorted(size);
  // Walking by_second, not plain index order, keeps equal firsts ordered by second; otherwise
  // equal pairs could lie apart and get different ranks.
  for (const std::int32_t i : by_second) {
    const auto at = static_cast<std::size_t>(i);
    sorted[static_cast<std::size_t>(count[static_cast<std::size_t>(first[at])]++)] = i;
  }
  ranks rank(size);
  std::int32_t current = -1;
  for (std::size_t j = 0; j < size; ++j) {
    const auto at = static_cast<std::size_t>(sorted[j]);
    if (j == 0) {
      current = 0;
    } else {
      const auto before = static_cast<std::size_t>(sorted[j - 1]);
      if (first[at] != first[before] || second[at] != second[before]) ++current;
    }
    rank[at] = current;
  }
  return rank;
}

// The least d dividing n whose shift maps the pattern onto itself.
std::int32_t least_period(const std::vector<std::uint8_t>& pattern) {
  const std::size_t n = pattern.size();
  for (std::size_t d = 1; d < n; ++d) {
    if (n % d != 0) continue;
    bool periodic = true;
    // The wrap needs no test: as d divides n, agreement below n carries round the end. 100100
    // gives 3, 100000 gives 6.
    for (std::size_t x = 0; x + d < n && periodic; ++x) periodic = pattern[x] == pattern[x + d];
    if (periodic) return static_cast<std::int32_t>(d);
  }
  return static_cast<std::int32_t>(n);
}

// Ranks of the pattern's circular windows of one length at every start,
// for lengths that grow: doubled windows are kept, and a window of any
// length up to twice the longest is two of them that overlap.
struct window_ranks {
  const std::vector<std::uint8_t>* pattern;
  std::int64_t span = 1;  // the doubled windows' length
  ranks doubled;          // by start

  // REQUIRES: the lengths asked grow; length < n.
  ranks of_length(std::int64_t length) {
    const auto n = static_cast<std::int64_t>(pattern->size());
    // Each call doubles on from where the last one stopped. A length below span would make the
    // offset length - span negative, hence the growing order.
    while (2 * span <= length) {
      ranks shifted(doubled.size());
      for (std::int64_t s = 0; s < n; ++s) {
        shifted[static_cast<std::size_t>(s)] = doubled[static_cast<std::size_t>((s + span) % n)];
      }
      doubled =
          rank_pairs(doubled, shifted, static_cast<std::int32_t>(std::max<std::int64_t>(n, 2)));
      span *= 2;
    }
    // Here span <= length < 2 * span, so the two windows leave no gap and equal pairs mean equal
    // windows: length 9 joins the windows of 8 at s and s + 1.
    ranks tail(doubled.size());
    for (std::int64_t s = 0; s < n; ++s) {
      tail[static_cast<std::size_t>(s)] =
          doubled[static_cast<std::size_t>((s + length - span) % n)];
    }
    return rank_pairs(doubled, tail, static_cast<std::int32_t>(std::max<std::int64_t>(n, 2)));
  }
};

// Groups the residues by class with a counting sort, ascending within each class; class c owns
// members from member_starts[c] up to member_starts[c + 1]. class_of {0,1,2,3,1,2} gives starts
// {0,1,3,5,6} and members {0,1,4,2,5,3}.
void fill_members(minimal_automaton* automaton, const std::vector<std::uint8_t>& pattern) {
  const auto classes = static_cast<std::size_t>(automaton->class_count);
  automaton->member_starts.assign(classes + 1, 0);
  for (const std::int32_t c : automaton->class_of) {
    if (c >= 0) ++automaton->member_starts[static_cast<std::size_t>(c) + 1];
  }
  for (std::size_t c = 1; c <= classes; ++c) {
    automaton->member_starts[c] += automaton->member_starts[c - 1];
  }
  automaton->members.resize(static_cast<std::size_t>(automaton->member_starts[classes]));
  std::vector<std::int32_t> next(automaton->member_starts.begin(),
                                 automaton->member_starts.end() - 1);
  automaton->accepting.assign(classes, 0);
  for (std::size_t k = 0; k < automaton->class_of.size(); ++k) {
    const std::int32_t c = automaton->class_of[k];
    if (c < 0) continue;
    automaton->members[static_cast<std::size_t>(next[static_cast<std::size_t>(c)]++)] =
        static_cast<std::int32_t>(k);
    // Each member writes the mark, and they agree because the partition starts from acceptance and
    // is only split after that.
    automaton->accepting[static_cast<std::size_t>(c)] = pattern[k];
  }
}

}  // namespace

minimal_automaton make_minimal_automaton(std::int32_t n, std::int32_t b,
                                         std::span<const std::int32_t> accepting) {
  minimal_automaton automaton;
  automaton.coset_size = n;
  automaton.base = b;
  const auto size = static_cast<std::size_t>(n);
  std::vector<std::uint8_t> pattern(size, 0);
  for (const std::int32_t r : accepting) pattern[static_cast<std::size_t>(r)] = 1;
  // In base 1 the only digit is 0 and k*1 + 0 is k, so residue 0 never leaves itself; the others
  // get -1 and belong to no class.
  if (b == 1) {
    automaton.class_of.assign(size, -1);
    automaton.class_of[0] = 0;
    automaton.class_count = 1;
    fill_members(&automaton, pattern);
    return automaton;
  }
  // Every rank and key is below n, and the accepting marks below 2.
  const std::int32_t bound = std::max(n, 2);
  // Strings of length 0: whether k accepts.
  ranks classes(pattern.begin(), pattern.end());
  window_ranks windows{&pattern, 1, classes};
  std::int64_t power = b;  // b^L
  std::int32_t lengths = 1;
  // Each round splits the classes by strings one digit longer. For n = 6, b = 2 and accepting {0},
  // windows of 2 from 2k mod 6 leave {0}, {3} and {1,2,4,5}; windows of 4 from 4k mod 6 split the
  // last into {1,4} and {2,5}. At the end power is b^lengths, at least n.
  for (; power < n; power *= b, ++lengths) {
    const ranks window = windows.of_length(power);
    ranks key(size);
    for (std::size_t k = 0; k < size; ++k) {
      key[k] = window[static_cast<std::size_t>(static_cast<std::int64_t>(k) * power % n)];
    }
    classes = rank_pairs(classes, key, bound);
  }
  // Every longer string: k*b^L0 modulo the period.
  const std::int32_t period = least_period(pattern);
  // A window of n or more covers the whole circle, so only its start modulo the period counts, and
  // residues that agree at this length agree at every greater one. In the example shift is 8 mod 6
  // = 2, the keys are 0,2,4,0,2,4, and the four classes stand.
  std::int64_t shift = 1 % period;
  for (std::int32_t i = 0; i < lengths && n > 1; ++i) shift = shift * b % period;
  ranks key(size);
  for (std::size_t k = 0; k < size; ++k) {
    key[k] = static_cast<std::int32_t>(static_cast<std::int64_t>(k) * shift % period);
  }
  classes = rank_pairs(classes, key, bound);
  // Numbered by their least residue.
  std::vector<std::int32_t> number(size, -1);
  automaton.class_of.resize(size);
  for (std::size_t k = 0; k < size; ++k) {
    std::int32_t& c = number[static_cast<std::size_t>(classes[k])];
    // Numbers go out in ascending k, so residue 0 is in class 0, and where nothing merges class k
    // is residue k. The example gives 0,1,2,3,1,2.
    if (c < 0) c = automaton.class_count++;
    automaton.class_of[k] = c;
  }
  fill_members(&automaton, pattern);
  return automaton;
}

minimal_automaton make_minimal_automaton(const run_parameters& params) {
  return make_minimal_automaton(params.coset_size, params.base, params.accepting);
}

bool is_already_minimal(const minimal_automaton& automaton) {
  return automaton.class_count == automaton.coset_size;
}

std::int32_t class_target(const minimal_automaton& automaton, std::int32_t c, std::int32_t d) {
  // Any member would lead to the same class, since merged residues accept the same strings: in the
  // example 1 and 4 on digit 1 both reach residue 3. 64 bits hold the product below.
  const std::int64_t least =
      automaton
          .members[static_cast<std::size_t>(automaton.member_starts[static_cast<std::size_t>(c)])];
  return automaton
      .class_of[static_cast<std::size_t>((least * automaton.base + d) % automaton.coset_size)];
}

void build_class_row(const minimal_automaton& automaton, std::string_view alphabet, std::int32_t c,
                     class_row* row) {
  // Target and digit in one key, sorted: by target, then by digit.
  std::uint64_t keys[max_row_labels];
  const std::int32_t b = automaton.base;
  for (std::int32_t d = 0; d < b; ++d) {
    // The digit takes the low 8 bits, so it must stay below 256, and the base may not exceed
    // max_row_labels.
    keys[d] = static_cast<std::uint64_t>(class_target(automaton, c, d)) << 8 |
              static_cast<std::uint64_t>(d);
  }
  std::sort(keys, keys + b);
  char* text = row->text;
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < b; ++i) {
    const auto target = static_cast<std::int32_t>(keys[i] >> 8);
    const char symbol = alphabet[static_cast<std::size_t>(keys[i] & 255U)];
    if (count > 0 && row->transitions.labels[count - 1].target == target) {
      transition_label& label = row->transitions.labels[count - 1];
      *text++ = ',';
      *text++ = symbol;
      // Keys with one target are neighbours, so the label's text is contiguous and its view just
      // grows by the comma and symbol. Digits 0, 1, 2 leading to 3, 1, 3 give "1" for target 1 and
      // "0,2" for target 3.
      label.label = std::string_view(label.label.data(), label.label.size() + 2);
    } else {
      *text = symbol;
      row->transitions.labels[count++] = {target, std::string_view(text, 1)};
      ++text;
    }
  }
  row->transitions.count = count;
}

residue_automaton make_class_automaton(const minimal_automaton& automaton,
                                       std::string_view alphabet) {
  auto rows = std::make_shared<given_rows>();
  const auto row = std::make_unique<class_row>();
  // Offsets first: the text may move while it grows.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  rows->starts.push_back(0);
  std::int32_t widest = 0;
  for (std::int32_t c = 0; c < automaton.class_count; ++c) {
    build_class_row(automaton, alphabet, c, row.get());
    const transition_row& transitions = row->transitions;
    for (std::int32_t i = 0; i < transitions.count; ++i) {
      const std::string_view label = transitions.labels[i].label;
      spans.emplace_back(rows->text.size(), label.size());
      // The label is copied because the next class overwrites the row's buffer.
      rows->text += label;
      rows->labels.push_back({transitions.labels[i].target, {}});
    }
    widest = std::max(widest, transitions.count);
    rows->starts.push_back(static_cast<std::int32_t>(rows->labels.size()));
  }
  for (std::int32_t c = 0; c < automaton.class_count; ++c) {
    std::string name;
    const auto members = class_members(automaton, c);
    // The whole list where it fits; else as many residues as leave room
    // for the ",..." that says the list goes on.
    std::size_t kept = 0;  // bytes of name that still leave that room
    // With a limit of 12 bytes, 1,14,27,40,53 overflows at 53; kept is then 7, as 1,14,27,40
    // leaves no room for the ending, and the name becomes 1,14,27,...
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) name += ',';
      name += std::to_string(members[i]);
      if (name.size() > max_picture_name_bytes) {
        name.resize(kept);
        name += ",...";
        break;
      }
      if (name.size() + 4 <= max_picture_name_bytes) kept = name.size();
    }
    rows->names.push_back(std::move(name));
  }
  std::set<std::string_view> distinct;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // The text is complete by now, so these views stay valid as long as it is left unchanged.
    rows->labels[i].label = std::string_view(rows->text).substr(spans[i].first, spans[i].second);
    distinct.insert(rows->labels[i].label);
  }
  residue_automaton classes;
  classes.coset_size = automaton.class_count;
  classes.base = automaton.base;
  classes.width = widest;
  classes.inverse_coset_size = 1.0 / automaton.class_count;
  classes.labels.assign(distinct.begin(), distinct.end());
  classes.rows = std::move(rows);
  return classes;
}

drawn_automaton make_drawn_automaton(const run_parameters& params) {
  drawn_automaton drawn;
  drawn.params = params;
  // Both constructions take remainders by the coset size, so zero stops here.
  if (params.coset_size == 0) return drawn;
  if (params.minimal) {
    minimal_automaton minimal = make_minimal_automaton(params);
    if (!is_already_minimal(minimal)) {
      drawn.merged = true;
      drawn.automaton = make_class_automaton(minimal, params.alphabet);
      // From here on the drawn parameters speak of classes: the size and the accepting list must
      // change together to match the new automaton.
      drawn.params.coset_size = minimal.class_count;
      drawn.params.accepting.clear();
      for (std::int32_t c = 0; c < minimal.class_count; ++c) {
        if (minimal.accepting[static_cast<std::size_t>(c)] != 0)
          drawn.params.accepting.push_back(c);
      }
      // Moved only after make_class_automaton, which reads class_of to find its targets.
      drawn.class_of = std::move(minimal.class_of);
      return drawn;
    }
  }
  drawn.automaton = make_residue_automaton(params);
  return drawn;
}

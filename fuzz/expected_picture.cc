/*
 * Works out from an expectation alone which states, names, accepting marks and edges a picture
 * should show, and also runs the program's own writer to get the text to be judged.
 * expected_drawing_of chooses between the plain residues and the classes left after merging
 * equivalent ones. written_picture takes the other path: parameters_of turns the expectation into
 * run parameters, and the format writes into a string.
 */
#include "expected_picture.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "option_judges.h"
#include "output_stream.h"
#include "picture_formats.h"

// The transitions of state k, by target, straight from the rule that digit
// d takes state k to (k * b + d) mod n.
std::vector<expected_edge> expected_row(const expectation& e, long k) {
  // The map orders the edges by target and gathers the digits that share one, in ascending order.
  // With n = 3 and b = 4, state 1 goes to 1, 2, 0 and 1 again, so the edge to 1 is labelled "0,3"
  // with the usual digits.
  std::map<long, std::string> row;
  for (long d = 0; d < e.b; ++d) {
    std::string& label = row[(k * e.b + d) % e.n];
    if (!label.empty()) label += ',';
    label += e.alphabet[static_cast<std::size_t>(d)];
  }
  std::vector<expected_edge> edges;
  edges.reserve(row.size());
  for (auto& [target, label] : row) edges.push_back({k, target, std::move(label)});
  return edges;
}

std::vector<expected_edge> expected_edges(const expectation& e) {
  std::vector<expected_edge> edges;
  for (long k = 0; k < e.n; ++k) {
    for (expected_edge& edge : expected_row(e, k)) edges.push_back(std::move(edge));
  }
  return edges;
}

namespace {

constexpr std::size_t longest_name = 20;

// The residues' own picture.
expected_drawing residues_drawing(const expectation& e) {
  expected_drawing drawing;
  drawing.states = e.n;
  for (long k = 0; k < e.n; ++k) {
    drawing.names.push_back(std::to_string(k));
    drawing.accepting.push_back(judged_accepting(e.accept, k));
    // Without merging, each residue is its own state.
    drawing.state_of.push_back(k);
  }
  drawing.edges = expected_edges(e);
  return drawing;
}

// The classes' name: the residues, ascending, all of them where they fit
// within longest_name bytes; else the most that fit with a closing ",...".
std::string class_name(const std::vector<long>& members) {
  std::string whole = std::to_string(members[0]);
  for (std::size_t i = 1; i < members.size() && whole.size() <= longest_name; ++i) {
    whole += "," + std::to_string(members[i]);
  }
  if (whole.size() <= longest_name) return whole;
  std::string name = std::to_string(members[0]);
  for (std::size_t i = 1; i < members.size(); ++i) {
    const std::string longer = name + "," + std::to_string(members[i]);
    // The 4 bytes are for the closing ",...". For 10, 20 and so on up to 80, five residues take 14
    // + 4 = 18 bytes and a sixth would make 21, so the name is "10,20,30,40,50,...".
    if (longer.size() + 4 > longest_name) break;
    name = longer;
  }
  return name + ",...";
}

// Finds the residues reachable from 0, splits them into classes until no split is left, and draws
// one state per class. It needs n > 0, for the remainder and for state 0.
expected_drawing minimal_drawing(const expectation& e) {
  const long n = e.n;
  const long b = e.b;
  const auto target = [&](long k, long d) { return (k * b + d) % n; };
  std::vector<bool> reached(static_cast<std::size_t>(n), false);
  std::vector<long> queue = {0};
  reached[0] = true;
  // The queue grows while it is walked, hence the index instead of iterators. In base 1 state 0
  // leads only to itself, so no other residue is reached.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    for (long d = 0; d < b; ++d) {
      const long t = target(queue[i], d);
      if (!reached[static_cast<std::size_t>(t)]) {
        reached[static_cast<std::size_t>(t)] = true;
        queue.push_back(t);
      }
    }
  }
  // Each round splits the classes by the classes every digit leads to,
  // until a round splits none.
  std::vector<long> block(static_cast<std::size_t>(n), -1);
  long blocks = 0;
  for (long pass = 0;; ++pass) {
    std::map<std::vector<long>, long> numbered;
    std::vector<long> next(static_cast<std::size_t>(n), -1);
    for (long k = 0; k < n; ++k) {
      if (!reached[static_cast<std::size_t>(k)]) continue;
      // The first round separates only accepting from other residues. Later keys begin with the
      // residue's own class, so classes split but never merge. With n = 4, b = 2 and only 0
      // accepting, the rounds give {0} {1,2,3}, then {0} {1,3} {2}, and the third changes nothing.
      std::vector<long> key = {judged_accepting(e.accept, k) ? 1L : 0L};
      if (pass > 0) {
        key = {block[static_cast<std::size_t>(k)]};
        for (long d = 0; d < b; ++d) key.push_back(block[static_cast<std::size_t>(target(k, d))]);
      }
      // Numbered as first met, residues ascending: by least residue.
      const auto [at, added] = numbered.emplace(key, static_cast<long>(numbered.size()));
      next[static_cast<std::size_t>(k)] = at->second;
    }
    const long count = static_cast<long>(numbered.size());
    block = std::move(next);
    // Since classes only split, an equal count means an equal partition.
    if (pass > 0 && count == blocks) break;
    blocks = count;
  }
  expected_drawing drawing;
  drawing.states = blocks;
  drawing.state_of = block;
  std::vector<std::vector<long>> members(static_cast<std::size_t>(blocks));
  for (long k = 0; k < n; ++k) {
    // Residues never reached still hold -1 and belong to no class.
    if (block[static_cast<std::size_t>(k)] >= 0) {
      members[static_cast<std::size_t>(block[static_cast<std::size_t>(k)])].push_back(k);
    }
  }
  for (long c = 0; c < blocks; ++c) {
    // Members were added in ascending order, so the first is the least. It can stand for its class
    // because the others agree with it on accepting and on the class each digit leads to.
    const long least = members[static_cast<std::size_t>(c)][0];
    drawing.names.push_back(class_name(members[static_cast<std::size_t>(c)]));
    drawing.accepting.push_back(judged_accepting(e.accept, least));
    std::map<long, std::string> row;
    for (long d = 0; d < b; ++d) {
      std::string& label = row[block[static_cast<std::size_t>(target(least, d))]];
      if (!label.empty()) label += ',';
      label += e.alphabet[static_cast<std::size_t>(d)];
    }
    for (auto& [to, label] : row) drawing.edges.push_back({c, to, std::move(label)});
  }
  return drawing;
}

}  // namespace

expected_drawing expected_drawing_of(const expectation& e) {
  // With n = 0 there is no state 0 to start from, so even a minimal picture takes the residues'
  // path, which gives an empty drawing.
  return e.minimal && e.n > 0 ? minimal_drawing(e) : residues_drawing(e);
}

run_parameters parameters_of(const expectation& e, bool standalone) {
  run_parameters params;
  // The casts lose nothing for an expectation to be drawn, since judge refuses numbers outside 32
  // bits.
  params.coset_size = static_cast<std::int32_t>(e.n);
  params.base = static_cast<std::int32_t>(e.b);
  params.alphabet = e.alphabet;
  params.standalone = standalone;
  params.width_mm = e.width_mm;
  params.height_mm = e.height_mm;
  params.font_size_pt = e.font_size_pt;
  params.minimal = e.minimal;
  params.accepting.assign(e.accept.residues.begin(), e.accept.residues.end());
  params.read_digits = e.read;
  return params;
}

std::string written_picture(const expectation& e, bool standalone, bool routed) {
  const run_parameters params = parameters_of(e, standalone);
  std::string text;
  auto out = std::make_unique<output_stream>();
  init_memory_stream(out.get(), &text);
  // The result is used without a test, so e.format must name a format in the table; judge stores
  // only such names.
  const picture_format& format = *find_picture_format(e.format);
  format.write(out.get(), make_format_drawing(format, params, routed));
  // The flush comes before the return so that whatever the stream still holds reaches text.
  flush_output(out.get());
  return text;
}

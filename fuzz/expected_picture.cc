#include "expected_picture.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output_stream.h"
#include "picture_formats.h"

// The transitions of state k, by target, straight from the rule that digit
// d takes state k to (k * b + d) mod n.
std::vector<expected_edge> expected_row(const expectation& e, long k) {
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

run_parameters parameters_of(const expectation& e, bool standalone) {
  run_parameters params;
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
  const picture_format& format = *find_picture_format(e.format);
  format.write(out.get(), make_format_drawing(format, params, routed));
  flush_output(out.get());
  return text;
}

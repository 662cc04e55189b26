#include "picture_writer.h"

#include <cmath>
#include <string_view>

void write_picture_opening(output_stream* out) {
  put_text(out, "\\begin{picture}(");
  put_decimal(out, 140);
  put_text(out, ",");
  put_decimal(out, 140);
  put_text(out, ")(0,0)\n");
}

void write_picture_closing(output_stream* out) { put_text(out, "\\end{picture}\n\n"); }

node_point node_position(std::int32_t i, std::int32_t n) {
  // The order of these steps is part of the output: the coordinates come
  // from truncating the products, and a merged or reordered step would move
  // some nodes by a unit. The build turns off floating-point contraction.
  constexpr double pi = 3.141592653589793;
  constexpr double half_pi = 1.5707963267948966;
  const double angle =
      static_cast<double>(2 * static_cast<std::int64_t>(i)) * pi / static_cast<double>(n) + half_pi;
  double sine = 0;
  double cosine = 0;
  ::sincos(angle, &sine, &cosine);
  // Truncation toward zero keeps a tiny negative product (a zero cosine at
  // the bottom of the circle) at 0 rather than -1.
  const int tx = static_cast<int>(120.0 * cosine);
  const int ty = static_cast<int>(120.0 * sine);
  return {(tx + 120) / 2 + 10, (ty + 120) / 2 + 10};
}

void write_node_lines(output_stream* out, std::int32_t n) {
  // Longest line: tab, \node[Nmarks=ir](q, 10 digits, )(, 3, ",", 3, ){,
  // 10 digits, } and a line feed.
  static_assert(max_reserve >= 64);
  for (std::int32_t i = 0; i < n && out->error == 0; ++i) {
    const node_point at = node_position(i, n);
    char* p = reserve_output(out, 64);
    p = append_text(p, i == 0 ? "\t\\node[Nmarks=ir](q" : "\t\\node(q");
    char* number = p;
    p = append_decimal(p, static_cast<std::uint64_t>(i));
    const std::string_view state(number, static_cast<std::size_t>(p - number));
    p = append_text(p, ")(");
    p = append_decimal(p, static_cast<std::uint64_t>(at.x));
    *p++ = ',';
    p = append_decimal(p, static_cast<std::uint64_t>(at.y));
    p = append_text(p, "){");
    p = append_text(p, state);
    p = append_text(p, "}\n");
    commit_output(out, p);
  }
  put_text(out, "\n");
}

void write_transition_lines(output_stream* out, std::int32_t k, const transition_row& row) {
  // The parts before the target are the same for every line of the row.
  char loop_line[32] = "\t\\drawloop(q";
  char* loop_end = append_decimal(loop_line + 12, static_cast<std::uint64_t>(k));
  loop_end = append_text(loop_end, "){");
  const std::string_view loop_prefix(loop_line, static_cast<std::size_t>(loop_end - loop_line));
  char edge_line[48] = "\t\\drawedge[curvedepth=4.0](q";
  char* edge_end = append_decimal(edge_line + 28, static_cast<std::uint64_t>(k));
  edge_end = append_text(edge_end, ",q");
  const std::string_view edge_prefix(edge_line, static_cast<std::size_t>(edge_end - edge_line));

  for (const transition_label& entry : row.labels) {
    // A label holds at most 255 symbols and 254 commas.
    static_assert(max_reserve >= 48 + 16 + 512);
    char* p = reserve_output(out, 48 + 16 + entry.label.size());
    if (entry.target == k) {
      p = append_text(p, loop_prefix);
    } else {
      p = append_text(p, edge_prefix);
      p = append_decimal(p, static_cast<std::uint64_t>(entry.target));
      p = append_text(p, "){");
    }
    p = append_text(p, entry.label);
    p = append_text(p, "}\n");
    commit_output(out, p);
  }
}

void write_transition_block(output_stream* out, const run_parameters& params) {
  if (params.coset_size == 0) return;
  const residue_automaton automaton = make_residue_automaton(params);
  transition_row row;
  for (std::int32_t k = 0; k < params.coset_size && out->error == 0; ++k) {
    build_transition_row(automaton, k, &row);
    write_transition_lines(out, k, row);
  }
}

void write_picture(output_stream* out, const run_parameters& params) {
  write_picture_opening(out);
  write_node_lines(out, params.coset_size);
  write_transition_block(out, params);
  write_picture_closing(out);
}

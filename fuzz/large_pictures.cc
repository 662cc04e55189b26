#include "large_pictures.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expected_picture.h"
#include "judge_support.h"
#include "node_circle.h"
#include "picture_drawing.h"
#include "picture_layout.h"
#include "residue_automaton.h"

namespace {

// Larger pictures are only parsed, not drawn, so that one input stays
// fast: a picture has n node lines and n * min(n, b) transition lines.
constexpr std::int64_t max_lines = 1000;
// The TikZ and DOT layouts place the labels of pictures of up to
// max_searched_edges transitions by a search that, under the sanitizers,
// takes a tenth of a second at 40 transitions (where it starts to bend
// curves anew) and up to seconds beyond; such pictures are drawn only up to
// this many. Larger ones are laid out row by row, in linear time, and
// drawn up to max_lines.
constexpr std::int64_t max_searched_edges_drawn = 40;

}  // namespace

void check_last_states(const expectation& e, const run_parameters& params) {
  // Pictures small enough for the label search are left out, as above: a
  // search costs too much here, and their states are far from the top.
  if (e.n * std::min(e.n, e.b) <= max_searched_edges) return;
  const residue_automaton automaton = make_residue_automaton(params);
  const format_routing routings[] = {format_routing::none, format_routing::by_route,
                                     format_routing::by_itself};
  std::vector<picture_drawing> drawings;
  for (const format_routing routing : routings) {
    drawings.push_back(make_picture_drawing(params, choose_drawing_mode(params, routing), routing));
  }
  auto row_buffer = std::make_unique<drawing_row_buffer>();
  transition_row row;
  for (long k = e.n - 1; k >= 0 && k >= e.n - 3; --k) {
    const std::vector<expected_edge> expected = expected_row(e, k);
    build_transition_row(automaton, static_cast<std::int32_t>(k), &row);
    std::vector<expected_edge> built;
    built.reserve(static_cast<std::size_t>(row.count));
    for (std::int32_t i = 0; i < row.count; ++i) {
      built.push_back({k, row.labels[i].target, std::string(row.labels[i].label)});
    }
    expect(built == expected, "a last state's row holds its transitions");
    for (const picture_drawing& drawing : drawings) {
      const drawing_row drawn =
          make_drawing_row(drawing, static_cast<std::int32_t>(k), row_buffer.get());
      std::vector<expected_edge> edges;
      for (std::int32_t i = 0; i < drawn.count; ++i) {
        if (drawn.edges != nullptr) {
          const drawing_edge& edge = drawn.edges[i];
          expect(edge.source == k, "a drawn edge leaves its row's state");
          edges.push_back({k, edge.target, std::string(edge.label)});
        } else {
          edges.push_back(
              {k, drawn.transitions[i].target, std::string(drawn.transitions[i].label)});
        }
      }
      expect(drawn.source == k && edges == expected, "a last state's drawn row is its row");
    }
  }
  // The last batch of node places, as the writers ask for them.
  const std::int32_t count = static_cast<std::int32_t>(std::min<long>(e.n, node_batch_size));
  const std::int32_t first = static_cast<std::int32_t>(e.n - count);
  node_point points[node_batch_size];
  node_positions(first, count, static_cast<std::int32_t>(e.n), points);
  layout_point centres[node_batch_size];
  layout_node_centres(drawings.front().layout, first, count, centres);
  const drawing_frame& frame = drawings.front().frame;
  for (std::int32_t j = 0; j < count; ++j) {
    const node_point exact = node_position(first + j, static_cast<std::int32_t>(e.n));
    expect(points[j].x == exact.x && points[j].y == exact.y, "a last node sits where it should");
    expect(centres[j].x >= frame.lower_left.x && centres[j].x <= frame.upper_right.x &&
               centres[j].y >= frame.lower_left.y && centres[j].y <= frame.upper_right.y,
           "a last node lies inside the picture");
  }
}

bool too_large(const expectation& e) {
  const std::int64_t n = e.n;
  const std::int64_t edges = n * std::min<std::int64_t>(n, e.b);
  if (n + edges > max_lines) return true;
  return e.format != "gastex" && edges <= max_searched_edges && edges > max_searched_edges_drawn;
}

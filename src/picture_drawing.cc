#include "picture_drawing.h"

#include "label_search.h"
#include "routed_edges.h"

drawing_mode choose_drawing_mode(const run_parameters& params, bool can_route) {
  const std::int64_t n = params.coset_size;
  const std::int64_t edges = n * (n < params.base ? n : params.base);
  if (can_route && edges > max_placed_edges) return drawing_mode::routed;
  return edges > max_searched_edges ? drawing_mode::rows : drawing_mode::searched;
}

picture_drawing make_picture_drawing(const run_parameters& params, drawing_mode mode) {
  picture_drawing drawing;
  if (params.coset_size > 0) drawing.automaton = make_residue_automaton(params);
  drawing.layout = make_picture_layout(params, drawing.automaton);
  const picture_layout& layout = drawing.layout;
  drawing_frame& frame = drawing.frame;
  frame.mode = mode == drawing_mode::routed ? mode
               : layout.placed              ? drawing_mode::searched
                                            : drawing_mode::rows;
  frame.coset_size = layout.coset_size;
  frame.node_radius = layout.node_radius;
  frame.accepting_radius = layout.accepting_radius;
  frame.arrow_length = arrow_length_mm;
  frame.lower_left = layout.lower_left;
  frame.upper_right = layout.upper_right;
  frame.start_from = layout.start_from;
  frame.start_to = layout.start_to;
  frame.labels_clear = layout.labels_clear;
  if (frame.mode == drawing_mode::searched) {
    drawing.edges = layout.edges;
    drawing.row_starts.assign(static_cast<std::size_t>(layout.coset_size) + 1, 0);
    for (const drawing_edge& edge : drawing.edges) {
      ++drawing.row_starts[static_cast<std::size_t>(edge.source) + 1];
    }
    for (std::size_t k = 1; k < drawing.row_starts.size(); ++k) {
      drawing.row_starts[k] += drawing.row_starts[k - 1];
    }
  }
  return drawing;
}

drawing_row make_drawing_row(const picture_drawing& drawing, std::int32_t k,
                             drawing_row_buffer* buffer) {
  if (drawing.frame.mode == drawing_mode::searched) {
    const auto at = static_cast<std::size_t>(k);
    return {k, drawing.row_starts[at + 1] - drawing.row_starts[at],
            drawing.edges.data() + drawing.row_starts[at]};
  }
  build_transition_row(drawing.automaton, k, &buffer->transitions);
  if (drawing.frame.mode == drawing_mode::routed) {
    route_transition_row(drawing.automaton, k, buffer->transitions, buffer->edges.edges);
  } else {
    layout_transition_row(drawing.layout, k, buffer->transitions, &buffer->edges);
  }
  return {k, buffer->transitions.count, buffer->edges.edges};
}

#include "picture_drawing.h"

#include "label_metrics.h"
#include "label_search.h"
#include "routed_edges.h"

drawing_mode choose_drawing_mode(const run_parameters& params, format_routing routing) {
  const std::int64_t n = params.coset_size;
  const std::int64_t edges = n * (n < params.base ? n : params.base);
  if (routing != format_routing::none && edges > max_placed_edges) return drawing_mode::routed;
  return edges > max_searched_edges ? drawing_mode::rows : drawing_mode::searched;
}

picture_drawing make_picture_drawing(const run_parameters& params, drawing_mode mode,
                                     format_routing routing) {
  picture_drawing drawing;
  drawing.with_routes = routing == format_routing::by_route;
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
  frame.label_font_size = label_font_size_pt;
  frame.node_font_size = node_font_size_pt;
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
    drawing_row row = {k, drawing.row_starts[at + 1] - drawing.row_starts[at],
                       drawing.edges.data() + drawing.row_starts[at]};
    row.label_breaks = drawing.layout.label_breaks.data();
    return row;
  }
  const transition_row& transitions = buffer->transitions;
  build_transition_row(drawing.automaton, k, &buffer->transitions);
  if (drawing.frame.mode == drawing_mode::routed) {
    if (!drawing.with_routes) return {k, transitions.count, nullptr, transitions.labels};
    const bool loop = route_transition_row(drawing.automaton, k, transitions, buffer->routes);
    return {k,
            transitions.count,
            nullptr,
            transitions.labels,
            buffer->routes,
            loop ? loop_direction_degrees(k, drawing.frame.coset_size) : 0};
  }
  layout_transition_row(drawing.layout, k, transitions, &buffer->edges);
  return {k, transitions.count, buffer->edges.edges};
}

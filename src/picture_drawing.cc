#include "picture_drawing.h"

#include <algorithm>
#include <tuple>

#include "gastex_extent.h"
#include "label_metrics.h"
#include "label_search.h"
#include "minimal_automaton.h"
#include "picture_notes.h"
#include "routed_edges.h"

void magnify_edge(double m, drawing_edge* edge) {
  layout_curve& c = edge->curve;
  c = {times(m, c.from), times(m, c.control1), times(m, c.control2), times(m, c.to)};
  edge->label_box.centre = times(m, edge->label_box.centre);
  edge->label_box.half_width *= m;
  edge->label_box.half_height *= m;
}

void magnify_frame(double m, drawing_frame* frame) {
  frame->node_radius *= m;
  frame->accepting_radius *= m;
  frame->arrow_length *= m;
  frame->label_font_size *= m;
  frame->node_font_size *= m;
  frame->line_scale *= m;
  frame->lower_left = times(m, frame->lower_left);
  frame->upper_right = times(m, frame->upper_right);
  frame->start_from = times(m, frame->start_from);
  frame->start_to = times(m, frame->start_to);
}

namespace {

bool has_layout(format_routing routing) {
  return routing != format_routing::without_layout && routing != format_routing::as_table;
}

// The mode of the picture of `params`, from the loops and edges of the
// automaton it draws: `drawn` where the caller has made it, else made here
// where --minimal may merge states.
drawing_mode mode_of(const run_parameters& params, format_routing routing,
                     const drawn_automaton* drawn) {
  if (!has_layout(routing)) return drawing_mode::routed;
  const std::int64_t n = params.coset_size;
  std::int64_t edges = n * (n < params.base ? n : params.base);
  if (params.minimal) {
    edges = drawn != nullptr ? transition_count(drawn->automaton)
                             : transition_count(make_drawn_automaton(params).automaton);
  }
  if (routing != format_routing::none && edges > max_placed_edges) return drawing_mode::routed;
  return edges > max_searched_edges ? drawing_mode::rows : drawing_mode::searched;
}

}  // namespace

drawing_mode choose_drawing_mode(const run_parameters& params, format_routing routing) {
  return mode_of(params, routing, nullptr);
}

drawing_mode forced_drawing_mode(const run_parameters& params, format_routing routing,
                                 bool routed) {
  if (routing != format_routing::by_route && routing != format_routing::by_itself) {
    return choose_drawing_mode(params, routing);
  }
  const drawing_mode unrouted = choose_drawing_mode(params, format_routing::none);
  if (!routed) return unrouted;
  if (routing == format_routing::by_itself && unrouted == drawing_mode::searched) return unrouted;
  return drawing_mode::routed;
}

namespace {

// The run's text: its font, the gap above it, and its lines' pitch, in mm.
constexpr double caption_font_size_pt = 10;
constexpr double caption_gap_mm = 3;
constexpr double caption_pitch_mm = 1.2 * caption_font_size_pt * point_mm;
constexpr double caption_height_mm = caption_gap_mm + run_caption_lines * caption_pitch_mm;

// The widest line of the run's text, in mm: Computer Modern Roman's
// widths at 10 pt (those of GasTeX's labels), scaled to the caption's size;
// the digits' line in bold is a tenth wider.
double widest_caption_line(const picture_drawing& drawing, const run_parameters& params) {
  constexpr double scale = caption_font_size_pt / 10;
  double widest = 0;
  if (params.read_digits.size() <= max_tape_digits) {
    widest = 1.1 * scale * gastex_label_width(params.read_digits);
  }
  for (std::size_t k = 0; k < drawing.run.states.size(); ++k) {
    for (const std::string& line : run_sentences(drawing.run, params, k)) {
      widest = std::max(widest, scale * gastex_label_width(line));
    }
  }
  return widest;
}

// A drawing whose program lays out everything: the rows' transitions (the
// classes', named, for a merged minimal automaton), the accepting set, and
// for a standalone document the box the program's drawing covers.
picture_drawing make_unlaid_drawing(const run_parameters& params) {
  picture_drawing drawing;
  drawing.params = params;
  drawn_automaton drawn = make_drawn_automaton(params);
  drawing.automaton = std::move(drawn.automaton);
  drawing.frame.mode = drawing_mode::routed;
  drawing.frame.coset_size = drawn.params.coset_size;
  drawing.layout.accepting = std::move(drawn.params.accepting);
  drawing.layout.zero_alone = only_zero_accepts(drawing.layout.accepting);
  if (params.standalone) {
    const picture_extent extent = gastex_extent(drawing.automaton);
    drawing.frame.lower_left = {extent.left, extent.bottom};
    drawing.frame.upper_right = {extent.right, extent.top};
  }
  return drawing;
}

// The drawing of a format that has a layout, of `drawn`, the automaton
// that `params` draws.
picture_drawing make_laid_out_drawing(const run_parameters& params, drawn_automaton drawn,
                                      drawing_mode mode, format_routing routing, double margin_mm,
                                      bool tells_run) {
  picture_drawing drawing;
  drawing.params = params;
  drawing.with_routes = routing == format_routing::by_route;
  drawing.automaton = std::move(drawn.automaton);
  if (drawing.with_routes && drawing.automaton.coset_size > 0) {
    drawing.routes_one_way = one_way_bounds_of(drawing.automaton);
  }
  const bool has_run = !params.read_digits.empty() && params.coset_size > 0;
  // A size smaller than the margins is still a size asked: the smallest.
  constexpr double least_length_mm = 0.001;
  run_parameters& inside = drawn.params;
  if (inside.width_mm > 0) {
    inside.width_mm = std::max(least_length_mm, inside.width_mm - 2 * margin_mm);
  }
  if (inside.height_mm > 0) {
    // The run's text stands under the picture, within the height asked.
    const double caption = has_run && tells_run ? caption_height_mm : 0;
    inside.height_mm = std::max(least_length_mm, inside.height_mm - 2 * margin_mm - caption);
  }
  drawing.layout = make_picture_layout(inside, drawing.automaton);
  const picture_layout& layout = drawing.layout;
  drawing_frame& frame = drawing.frame;
  // The layout's own frame, at 8 pt, magnified to the text asked.
  frame = layout;
  frame.mode = mode == drawing_mode::routed ? mode
               : layout.placed              ? drawing_mode::searched
                                            : drawing_mode::rows;
  const double m = layout.magnification;
  magnify_frame(m, &frame);
  if (has_run) {
    drawing.has_run = true;
    drawing.run = make_digit_run(params);
    // A merged picture's run goes through the classes of its residues; the
    // run itself keeps the residues, which its text tells and judges.
    const auto drawn_state = [&drawn](std::int32_t residue) {
      return drawn.merged ? drawn.class_of[static_cast<std::size_t>(residue)] : residue;
    };
    const std::vector<std::int32_t>& states = drawing.run.states;
    std::int32_t before = 0;
    for (std::size_t k = 0; k < states.size(); ++k) {
      const auto step = static_cast<std::uint32_t>(k);
      const std::int32_t state = drawn_state(states[k]);
      drawing.node_visits.push_back({state, state, step});
      if (k > 0) drawing.edge_visits.push_back({before, state, step});
      before = state;
    }
    drawing.run_end = before;
    const auto order = [](const run_visit& a, const run_visit& b) {
      return std::tie(a.from, a.to, a.step) < std::tie(b.from, b.to, b.step);
    };
    std::sort(drawing.node_visits.begin(), drawing.node_visits.end(), order);
    std::sort(drawing.edge_visits.begin(), drawing.edge_visits.end(), order);
  }
  if (has_run && tells_run) {
    // The text below the picture, which widens the box where it is wider.
    const double middle = (frame.lower_left.x + frame.upper_right.x) / 2;
    const double half_width =
        std::max(middle - frame.lower_left.x, widest_caption_line(drawing, params) / 2);
    frame.caption_font_size = caption_font_size_pt;
    frame.caption_top = {middle, frame.lower_left.y - caption_gap_mm};
    frame.lower_left = {middle - half_width, frame.lower_left.y - caption_height_mm};
    frame.upper_right.x = middle + half_width;
  }
  if (frame.mode == drawing_mode::searched) {
    drawing.edges = layout.edges;
    if (m != 1) {
      for (drawing_edge& edge : drawing.edges) magnify_edge(m, &edge);
    }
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

}  // namespace

picture_drawing make_picture_drawing(const run_parameters& params, drawing_mode mode,
                                     format_routing routing, double margin_mm, bool tells_run) {
  if (routing == format_routing::without_layout) return make_unlaid_drawing(params);
  if (routing == format_routing::as_table) {
    picture_drawing drawing;
    drawing.params = params;
    drawing.frame.mode = drawing_mode::routed;
    drawing.table = make_transition_table(params);
    return drawing;
  }
  return make_laid_out_drawing(params, make_drawn_automaton(params), mode, routing, margin_mm,
                               tells_run);
}

picture_drawing make_chosen_drawing(const run_parameters& params, format_routing routing,
                                    double margin_mm, bool tells_run) {
  if (!has_layout(routing)) {
    return make_picture_drawing(params, drawing_mode::routed, routing, margin_mm, tells_run);
  }
  // Made once: where --minimal merges states, the minimal automaton is
  // what a large picture costs most.
  drawn_automaton drawn = make_drawn_automaton(params);
  const drawing_mode mode = mode_of(params, routing, &drawn);
  return make_laid_out_drawing(params, std::move(drawn), mode, routing, margin_mm, tells_run);
}

picture_notes drawing_notes(const picture_drawing& drawing) {
  return notes_of(drawing.layout, drawing.params);
}

void mark_nodes(const picture_drawing& drawing, std::int32_t first, std::int32_t count,
                node_mark_cursor* cursor, drawing_node_mark* marks) {
  const picture_layout& layout = drawing.layout;
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int32_t state = first + j;
    drawing_node_mark& mark = marks[j];
    mark.accepting =
        layout.zero_alone ? state == 0 : accepts_next(layout.accepting, &cursor->accepting, state);
    mark.name = state_name(drawing, state);
  }
  if (!drawing.has_run) return;
  const std::vector<run_visit>& visits = drawing.node_visits;
  const std::int32_t last = drawing.run_end;
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int32_t state = first + j;
    drawing_node_mark& mark = marks[j];
    while (cursor->visit < visits.size() && visits[cursor->visit].from < state) ++cursor->visit;
    mark.first_step = static_cast<std::uint32_t>(cursor->visit);
    while (cursor->visit < visits.size() && visits[cursor->visit].from == state) ++cursor->visit;
    mark.step_count = static_cast<std::uint32_t>(cursor->visit) - mark.first_step;
    mark.current = state == last;
  }
}

namespace {

// The steps of the run along each of the row's loops and edges, whose
// targets ascend.
void mark_row(const picture_drawing& drawing, drawing_row* row, drawing_edge_mark* marks) {
  const std::vector<run_visit>& visits = drawing.edge_visits;
  auto at =
      std::lower_bound(visits.begin(), visits.end(), row->source,
                       [](const run_visit& v, std::int32_t source) { return v.from < source; });
  for (std::int32_t i = 0; i < row->count; ++i) {
    const std::int32_t target =
        row->edges != nullptr ? row->edges[i].target : row->transitions[i].target;
    while (at != visits.end() && at->from == row->source && at->to < target) ++at;
    drawing_edge_mark& mark = marks[i];
    mark.first_step = static_cast<std::uint32_t>(at - visits.begin());
    while (at != visits.end() && at->from == row->source && at->to == target) ++at;
    mark.step_count = static_cast<std::uint32_t>(at - visits.begin()) - mark.first_step;
  }
  row->marks = marks;
}

// Whether buffer->transitions holds the row of state k - 1, which state
// k's is then moved on from (the rows are mostly asked in order); notes
// that it is to hold state k's.
bool follows_row(const picture_drawing& drawing, std::int32_t k, drawing_row_buffer* buffer) {
  const bool follows =
      buffer->transitions_of == &drawing.automaton && buffer->transitions_state == k - 1;
  buffer->transitions_of = &drawing.automaton;
  buffer->transitions_state = k;
  return follows;
}

drawing_row unmarked_row(const picture_drawing& drawing, std::int32_t k,
                         drawing_row_buffer* buffer) {
  if (drawing.frame.mode == drawing_mode::searched) {
    const auto at = static_cast<std::size_t>(k);
    drawing_row row = {k, drawing.row_starts[at + 1] - drawing.row_starts[at],
                       drawing.edges.data() + drawing.row_starts[at]};
    row.label_breaks = drawing.layout.label_breaks.data();
    return row;
  }
  const bool follows = follows_row(drawing, k, buffer);
  if (drawing.frame.mode == drawing_mode::routed) {
    return make_routed_row(drawing, k, follows, buffer);
  }
  const transition_row& transitions = buffer->transitions;
  if (follows) {
    next_transition_row(drawing.automaton, k, &buffer->transitions);
  } else {
    build_transition_row(drawing.automaton, k, &buffer->transitions);
  }
  layout_transition_row(drawing.layout, k, transitions, &buffer->edges);
  const double m = drawing.layout.magnification;
  if (m != 1) {
    for (std::int32_t i = 0; i < buffer->edges.count; ++i) magnify_edge(m, &buffer->edges.edges[i]);
  }
  return {k, transitions.count, buffer->edges.edges};
}

}  // namespace

drawing_row make_drawing_row(const picture_drawing& drawing, std::int32_t k,
                             drawing_row_buffer* buffer) {
  drawing_row row = unmarked_row(drawing, k, buffer);
  if (drawing.has_run) mark_row(drawing, &row, buffer->marks);
  return row;
}

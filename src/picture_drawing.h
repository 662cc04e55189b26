// Makes the drawing of every format and hands it out: the frame once, the
// node centres a batch at a time, the edges one source state's row at a
// time. This is the one place that chooses the mode (see drawing.h) for
// every format: pictures of up to max_searched_edges loops and edges are
// searched and held whole, larger ones are laid out row by row, beyond
// max_placed_edges a format that can leave its curves to the drawing
// program gets routed rows, and a format whose program draws everything
// (GasTeX) gets routed rows without a layout. The tables' drawing is the
// transition table. Nothing here writes.
//
// The caller makes the drawing once and hands it to the format's writer,
// which prints the frame, then calls for_each_node_batch and for_each_row
// (or write_rows); the loops are written here once, with 64-bit counters,
// and stop as soon as the writer's visit returns false (a failed write).
#ifndef MODDFA_PICTURE_DRAWING_H_
#define MODDFA_PICTURE_DRAWING_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "accepting_states.h"
#include "digit_run.h"
#include "drawing.h"
#include "edge_curves.h"
#include "output_stream.h"
#include "picture_layout.h"
#include "residue_automaton.h"
#include "routed_edges.h"
#include "run_parameters.h"
#include "transition_table.h"

struct picture_drawing {
  // The run it was made for (params.standalone: a whole document, where
  // the format has fragments).
  run_parameters params;
  drawing_frame frame;
  // Searched: every edge, in order, and where each source's row begins
  // (row_starts[k] .. row_starts[k + 1] - 1).
  std::vector<drawing_edge> edges;
  std::vector<std::int32_t> row_starts;
  // Private to the drawing: what the rows are made from, and whether routed
  // rows carry their routes.
  residue_automaton automaton;
  bool with_routes = false;
  one_way_bounds routes_one_way;  // where with_routes
  // Without a layout (GasTeX), only its accepting set and zero_alone.
  picture_layout layout;
  // Where a run is drawn (run_parameters::read_digits): the run, and its
  // steps at each state and along each loop or edge, sorted by state (or
  // source, then target), then step, which the marks point into.
  bool has_run = false;
  digit_run run;             // in residues, also where the picture merges them
  std::int32_t run_end = 0;  // the drawn state the run ends in
  std::vector<run_visit> node_visits;
  std::vector<run_visit> edge_visits;
  // The table formats': the transition table, and nothing else.
  transition_table table;
};

// How a format can draw the curves of pictures too large to lay out edge by
// edge: not at all (it needs every curve), along each edge's route (its
// drawing program bends the curve as told), or by itself (its drawing
// program routes the edges, and the routes are not needed). A format whose
// program lays out every picture (without_layout, GasTeX) gets routed rows
// of transitions and no layout, with, for a standalone document, the box
// its program's drawing covers (gastex_extent.h) in the picture's units;
// a table (as_table) draws no curves: its drawing is the transition table.
enum class format_routing : std::uint8_t { none, by_route, by_itself, without_layout, as_table };

// The name of state k where it is not its number (a class of the minimal
// automaton: its residues joined by commas); empty otherwise.
inline std::string_view state_name(const picture_drawing& drawing, std::int32_t k) {
  if (!drawing.automaton.rows) return {};
  return drawing.automaton.rows->names[static_cast<std::size_t>(k)];
}

// The mode of the picture of `params` in a format that routes so.
drawing_mode choose_drawing_mode(const run_parameters& params, format_routing routing);

// The mode the tests ask for, whatever the size: routed rows (a format that
// routes by itself gets them only where the search would not place the
// labels), or the rows' curves (routed false). A format that never routes,
// or always does, gets its own mode.
drawing_mode forced_drawing_mode(const run_parameters& params, format_routing routing, bool routed);

// The drawing of `params` in `mode` for a format that routes so: routed, or
// whatever the size allows of searched and rows (a picture too large to
// search is laid out row by row however it is asked for). The tests route
// small pictures, which the tool does only for large ones.
// A format that draws `margin_mm` around the drawing's box on every side
// has the drawing fit the size asked less its margins, so that the picture
// its reader measures fits what was asked. A format that tells a drawn run
// in text (tells_run) gets the room for it under the picture, within the
// height asked (drawing_frame::caption_top).
// A format laid out by its own program, or a table, gets its own drawing
// whatever the mode.
// REQUIRES: params passed the command-line checks.
picture_drawing make_picture_drawing(const run_parameters& params, drawing_mode mode,
                                     format_routing routing, double margin_mm = 0,
                                     bool tells_run = false);

// The drawing of `params` in the mode choose_drawing_mode gives, the
// automaton it draws made once for both.
// REQUIRES: params passed the command-line checks.
picture_drawing make_chosen_drawing(const run_parameters& params, format_routing routing,
                                    double margin_mm = 0, bool tells_run = false);

// What the tool says of a laid-out picture, its size the drawing's box.
picture_notes drawing_notes(const picture_drawing& drawing);

// The frame magnified m times about the origin, its text and lines too,
// as the layout's lengths are to the drawing's.
void magnify_frame(double m, drawing_frame* frame);

// The edge magnified m times about the origin, as the layout's lengths are
// to the drawing's (picture_layout::magnification).
void magnify_edge(double m, drawing_edge* edge);

// The most states for_each_node_batch hands over at a time.
inline constexpr std::int32_t node_batch_size = 256;

// Where the marks of ascending batches of states have got to.
struct node_mark_cursor {
  std::size_t accepting = 0;  // into the layout's accepting set
  std::size_t visit = 0;      // into drawing.node_visits
};

// The marks of states first .. first + count - 1 into marks[0 .. count - 1].
// REQUIRES: batches asked in ascending order with the same *cursor
void mark_nodes(const picture_drawing& drawing, std::int32_t first, std::int32_t count,
                node_mark_cursor* cursor, drawing_node_mark* marks);

// Calls visit(first, count, centres, marks) for consecutive batches of the
// states, centres[j] the centre of state first + j and marks[j] its marks,
// while visit returns true.
// REQUIRES: the drawing has a layout (its format's routing is neither
// without_layout nor as_table)
template <typename Visit>
void for_each_node_batch(const picture_drawing& drawing, Visit visit) {
  layout_point centres[node_batch_size];
  drawing_node_mark marks[node_batch_size];
  node_mark_cursor cursor;
  for_each_state_batch(drawing.frame.coset_size, node_batch_size,
                       [&](std::int32_t first, std::int32_t count) {
                         layout_node_centres(drawing.layout, first, count, centres);
                         const double m = drawing.layout.magnification;
                         if (m != 1) {
                           for (std::int32_t j = 0; j < count; ++j) {
                             centres[j] = times(m, centres[j]);
                           }
                         }
                         mark_nodes(drawing, first, count, &cursor, marks);
                         return visit(first, count, static_cast<const layout_point*>(centres),
                                      static_cast<const drawing_node_mark*>(marks));
                       });
}

// Storage for one row, which a writer keeps for the whole run (about
// 40 KiB: on the heap or in static storage rather than on the stack of a
// deep call).
struct drawing_row_buffer {
  transition_row transitions;
  // The automaton and state whose row `transitions` holds after
  // make_drawing_row, so that the next state's is moved on from it.
  const residue_automaton* transitions_of = nullptr;
  std::int64_t transitions_state = -1;
  layout_row edges;
  edge_route routes[max_row_labels];
  drawing_edge_mark marks[max_row_labels];
};

// The row of state k: its edges, held in the drawing (searched) or made in
// *buffer.
// REQUIRES: 0 <= k < drawing.frame.coset_size
drawing_row make_drawing_row(const picture_drawing& drawing, std::int32_t k,
                             drawing_row_buffer* buffer);

// The routed row of state k, made in *buffer: its transitions and, for a
// format that draws by them, their routes; `follows` where the buffer
// holds the row of state k - 1, which is then moved on. Inline, for
// write_rows' loop.
// REQUIRES: drawing.frame.mode is routed; 0 <= k < drawing.frame.coset_size
inline drawing_row make_routed_row(const picture_drawing& drawing, std::int32_t k, bool follows,
                                   drawing_row_buffer* buffer) {
  const transition_row& transitions = buffer->transitions;
  if (follows) {
    next_transition_row(drawing.automaton, k, &buffer->transitions);
  } else {
    build_transition_row(drawing.automaton, k, &buffer->transitions);
  }
  if (!drawing.with_routes) return {k, transitions.count, nullptr, transitions.labels};
  const bool loop = route_transition_row(drawing.automaton, drawing.routes_one_way, k, transitions,
                                         buffer->routes);
  return {k,
          transitions.count,
          nullptr,
          transitions.labels,
          buffer->routes,
          loop ? loop_direction_degrees(k, drawing.frame.coset_size) : 0};
}

// Calls visit(row) for every state's row, in ascending source order, while
// visit returns true.
template <typename Visit>
void for_each_row(const picture_drawing& drawing, drawing_row_buffer* buffer, Visit visit) {
  for (std::int64_t k = 0; k < drawing.frame.coset_size; ++k) {
    if (!visit(make_drawing_row(drawing, static_cast<std::int32_t>(k), buffer))) return;
  }
}

// The rows written as text, the loop the writers of routed rows share:
// calls write(row, source, &target) for every row while the output has not
// failed, `source` the text of the row's source state, advanced from row
// to row, and *target the last state number a line held and its text,
// kept from row to row, so that the writers advance digits instead of
// formatting numbers.
template <typename Write>
void write_rows(output_stream* out, const picture_drawing& drawing, Write write) {
  const auto buffer = std::make_unique<drawing_row_buffer>();
  counted_text target;
  ascending_text source;
  const auto visit = [&](const drawing_row& row) {
    write(row, source.of(static_cast<std::uint32_t>(row.source)), &target);
    return out->error == 0;
  };
  if (drawing.frame.mode == drawing_mode::routed && !drawing.has_run) {
    // Routed rows, the largest pictures' and GasTeX's: made here, where the
    // loop sees them, rather than behind a call (a fifth of the node-heavy
    // TikZ and DOT pictures' instructions went to the call and its choice
    // of mode).
    for (std::int64_t k = 0; k < drawing.frame.coset_size; ++k) {
      if (!visit(make_routed_row(drawing, static_cast<std::int32_t>(k), k > 0, buffer.get()))) {
        return;
      }
    }
    return;
  }
  for_each_row(drawing, buffer.get(), visit);
}

#endif  // MODDFA_PICTURE_DRAWING_H_

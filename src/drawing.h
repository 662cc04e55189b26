// The drawing, as plain data: what every format's writer prints and all it
// needs. The layout makes it (picture_drawing.h); a writer only turns it
// into text. Lengths are millimetres, x to the right and y upward.
//
// A picture is drawn in one of three modes, which picture_drawing chooses
// for every format in one place:
//   - searched: small pictures, held whole; every label placed by the
//     label search.
//   - rows: larger ones, one source state's row at a time; every curve as
//     the rules draw it, each label beside the middle of its curve.
//   - routed: pictures too large to typeset, one row at a time; no curves,
//     only each edge's route, which the drawing program follows.
// In every mode the nodes come as their centres, a batch of states at a
// time, and the edges in the GasTeX picture's order: by source state, then
// by target state, a state's loop at its target's place.
#ifndef MODDFA_DRAWING_H_
#define MODDFA_DRAWING_H_

#include <cstdint>
#include <string_view>

#include "geometry.h"
#include "residue_automaton.h"

enum class drawing_mode : std::uint8_t { searched, rows, routed };

// How a routed loop or edge runs: a loop pointing in its loop_direction,
// an edge bent 15 degrees to the left or the right of its chord, or
// straight.
enum class edge_route : std::uint8_t { loop, left, right, straight };

// One loop or edge.
struct drawing_edge {
  std::int32_t source = 0;
  std::int32_t target = 0;  // equal to source for a loop
  std::string_view label;   // the comma-joined symbols, unescaped
  // The curve from the source node's border to the target node's border,
  // where the arrowhead's tip touches it (a loop leaves and re-enters its
  // own node), and the box the label's text fills, clear of the curve.
  layout_curve curve;
  layout_box label_box;
  // A long label is set on several lines: the next line begins at each of
  // its row's label_breaks[first_break .. first_break + break_count), byte
  // offsets into `label` (always at a symbol, after a separator).
  std::uint32_t first_break = 0;
  std::uint32_t break_count = 0;
};

// One step of a drawn run at a state (from == to) or along a loop or edge.
// Step k is the state after k digits, or the k-th digit's transition.
struct run_visit {
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::uint32_t step = 0;
};

// What a state shows besides its circle and number: whether it accepts (an
// outer circle), and, where a run is drawn, the steps at which the run is
// in this state, node_visits[first_step .. first_step + step_count) of the
// drawing (ascending), and whether the run ends here.
struct drawing_node_mark {
  bool accepting = false;
  bool current = false;
  std::uint32_t first_step = 0;
  std::uint32_t step_count = 0;
  // The state's name where it is not its number (a class of the minimal
  // automaton, its residues joined by commas); empty otherwise.
  std::string_view name;
};

// The steps of a drawn run at which a loop or edge is taken:
// edge_visits[first_step .. first_step + step_count) of the drawing.
struct drawing_edge_mark {
  std::uint32_t first_step = 0;
  std::uint32_t step_count = 0;
};

// The `count` loops and edges of one source state, in order.
// Searched and rows: edges[0 .. count - 1]. Routed: each one's target and
// label in transitions[0 .. count - 1] and, for a format that draws by the
// routes, its route in routes[0 .. count - 1] (edges is null: there are no
// curves).
struct drawing_row {
  std::int32_t source = 0;
  std::int32_t count = 0;
  const drawing_edge* edges = nullptr;
  const transition_label* transitions = nullptr;
  const edge_route* routes = nullptr;
  // Routed: the direction the source's loop, if it has one, points in, in
  // degrees counter-clockwise from the x axis, (-180, 180].
  double loop_direction = 0;
  // Where wrapped labels break (see drawing_edge); null where none does.
  const std::uint32_t* label_breaks = nullptr;
  // Where a run is drawn, each loop's or edge's steps in marks[0 .. count
  // - 1]; null where none is.
  const drawing_edge_mark* marks = nullptr;
};

// What is drawn once for the whole picture.
struct drawing_frame {
  drawing_mode mode = drawing_mode::searched;
  std::int32_t coset_size = 0;  // the states are 0 .. coset_size - 1
  double node_radius = 0;       // every state's circle
  // The accepting states' outer circle, around their node circle; the
  // curves at them end on it, and the start arrow where state 0 accepts.
  double accepting_radius = 0;
  // The arrowhead at each curve's end, as long as the label search keeps
  // labels clear of it.
  double arrow_length = 0;
  // The fonts' sizes, in points, for which the labels' boxes were measured:
  // the labels' and the state numbers'.
  double label_font_size = 0;
  double node_font_size = 0;
  // The lines' width and the arrowheads' size in proportion to the text: 1
  // at the default 8 pt.
  double line_scale = 1;
  // The box that holds everything drawn: nodes, curves, labels, start arrow
  // (in routed mode, a box the drawing program's curves stay inside).
  layout_point lower_left;
  layout_point upper_right;
  // The start arrow into state 0, a straight line (absent when there are
  // no states).
  layout_point start_from;
  layout_point start_to;
  // Searched: whether every label was placed clear of nodes, lines and
  // other labels and nearer its own line than any other.
  bool labels_clear = false;
  // Where a run is drawn, a format that tells it in text (TikZ) sets it
  // under the picture, inside the box: up to run_caption_lines lines of
  // caption_font_size points, centred below caption_top. The digits' line
  // is shown while there are at most max_tape_digits of them.
  layout_point caption_top;
  double caption_font_size = 0;
};

inline constexpr std::size_t run_caption_lines = 4;
inline constexpr std::size_t max_tape_digits = 48;

// Of a searched picture: how many pairs break each of the rules a reader
// takes a picture in by (see reader_rules.h).
struct reader_judgement {
  std::int32_t labels_as_one = 0;  // pairs of labels
  std::int32_t ends_together = 0;  // pairs of lines whose ends meet
  std::int32_t double_lines = 0;   // pairs of lines
};

// How many of the three rules a judgement finds broken, and by how many
// pairs in all.
inline int rules_broken(const reader_judgement& j) {
  return (j.labels_as_one > 0 ? 1 : 0) + (j.ends_together > 0 ? 1 : 0) +
         (j.double_lines > 0 ? 1 : 0);
}
inline std::int32_t pairs_broken(const reader_judgement& j) {
  return j.labels_as_one + j.ends_together + j.double_lines;
}

// What the tool says of a picture on standard error, so that a reader
// learns where the picture falls short (nothing, for the pictures people
// read): labels set without a search, labels that break a readability
// rule, or a picture larger than the size asked.
struct picture_notes {
  bool searched = true;  // false: labels set beside their lines, unchecked
  std::int32_t labels = 0;
  std::int32_t labels_astray = 0;
  bool hard_rules_hold = true;
  reader_judgement reader;
  // Whether a larger size would draw the circle larger: false where it is
  // as large as any size makes it, or grown beyond that for its labels.
  bool can_grow = true;
  // The picture's size as its reader measures it: the writer's, margins
  // included and from the coordinates as written.
  double width_mm = 0;
  double height_mm = 0;
  double asked_width_mm = 0;  // 0 where not asked
  double asked_height_mm = 0;
};

#endif  // MODDFA_DRAWING_H_

// The label search's shared state, for its two halves: the candidates
// (label_candidates.cc: where each label may go, clear of nodes and lines
// and nearer its own line than any other) and the solver (label_solver.cc:
// one candidate per label with no two overlapping, bending curves anew
// where no choice is found). The layout fills a search_state from its
// edges and calls search_labels.
//
// Every label gets a list of candidate places along its curve (many points,
// both sides, a few distances) that keep it off every node and every line,
// its own included, and nearer its own line than any other. A backtracking
// search with forward checking then picks one candidate per label so that
// no two labels overlap, the most constrained label first. Where a label
// has no candidate, or the search fails, curves near it are bent anew
// (edges by other angles, loops turned) and the search runs again.
#ifndef MODDFA_LABEL_SEARCH_H_
#define MODDFA_LABEL_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "cell_grid.h"
#include "edge_curves.h"
#include "geometry.h"
#include "layout_data.h"
#include "place_memos.h"

inline constexpr int curve_segments = 32;
inline constexpr double arrow_length_mm = 1.2;        // the arrowhead, as part of the line
inline constexpr double node_clearance_mm = 0.4;      // from a label to a node
inline constexpr double line_clearance_mm = 0.5;      // from a label to a line not its own
inline constexpr double own_line_clearance_mm = 0.1;  // from a label to its own line
inline constexpr double own_line_reach_mm = 2.5;      // the farthest a label may lie from its line
inline constexpr double between_labels_mm = 0.4;      // from a label to another
inline constexpr double nearer_margin_mm = 0.35;      // own line nearer than any other by this
inline constexpr double passing_clearance_mm = 0.3;   // from a line to a node it passes
inline constexpr double crowd_reach_mm = 1.2;  // other lines this much nearer than allowed cost
inline constexpr double label_gaps_mm[] = {label_gap_mm, label_gap_mm + 0.6, label_gap_mm + 1.4};

// How far labels keep from what they must not touch. The search asks for
// the full margins first; where they leave no solution, for slim ones,
// which still keep every rule with a tenth of a millimetre to spare.
struct search_margins {
  double node = node_clearance_mm;
  double line = line_clearance_mm;
  double between = between_labels_mm;
  double nearer = nearer_margin_mm;
  double passing = passing_clearance_mm;
  bool operator==(const search_margins&) const = default;
};
inline constexpr search_margins slim_margins = {0.2, 0.25, 0.2, 0.25, 0.15};

inline constexpr std::size_t chunk_segments = 4;

struct drawn_line {
  std::vector<layout_point> points;
  layout_point low;
  layout_point high;
  // The bounds of each run of chunk_segments segments, for quick distances.
  std::vector<layout_point> chunk_low;
  std::vector<layout_point> chunk_high;
};

struct candidate {
  layout_point centre;
  double cost = 0;
  std::uint32_t place = UINT32_MAX;  // which of its label's places (search_edge::places)
};

// A label's places, and what its own line and the nodes make of each, for
// one shape of its line.
struct line_places {
  double turn = 0;
  double source_shift = 0;
  double target_shift = 0;
  std::vector<candidate> places;
  std::vector<double> place_own;
  std::vector<place_memo> memos;
};

struct search_edge {
  bool loop = false;
  bool reverse = false;  // the reverse edge exists
  // Edges: the bend, counter-clockwise positive; loops: the turn off the
  // outward direction. In degrees.
  double turn = 0;
  double first_turn = 0;  // the rules' choice
  // Edges: how far each end was moved around its state (counter-clockwise
  // positive, in degrees) to stand apart from other lines' ends there
  // (end_spreading.h); the bend turns the curve on top of that.
  double source_shift = 0;
  double target_shift = 0;
  drawn_line line;
  // Where this label's candidates can lie, widened by how far they look.
  layout_point reach_low;
  layout_point reach_high;
  // The places tried for this label, cheapest first, and of each what its
  // own line and the nodes make of it (own_unknown until looked at; see
  // find_candidates), for as long as the line stays as it is: the search
  // looks at them again after every bend of a line nearby.
  bool places_known = false;
  double places_turn = 0;  // the shape they are of (see line_places)
  double places_source_shift = 0;
  double places_target_shift = 0;
  std::vector<candidate> places;
  std::vector<double> place_own;
  std::vector<place_memo> memos;  // what the other lines made of them (place_memos.h)
  // The places and what was made of them for the last few shapes this line
  // had (its turn and its ends' shifts): the repairs bend a line to the same
  // few turns round after round, and its line, and so its places, come out
  // the same each time.
  std::vector<line_places> earlier_places;
};

// A segment of a line, copied into the cells it crosses: its bounds, for
// the first test of whether it comes near a box, and at which of them its
// ends lie. Its ends are both coordinates kept as they were, so
// segment_start and segment_end give them back to the bit; kept as well as
// the bounds, they made an entry of 72 bytes instead of 40, and the misses
// of the first-level cache cost more than the bounds saved.
struct grid_segment {
  layout_point low;
  layout_point high;
  std::uint32_t edge = 0;
  bool start_high_x = false;  // the start's x is high.x, the end's low.x
  bool start_high_y = false;
};

inline grid_segment make_grid_segment(layout_point a, layout_point b, std::uint32_t edge) {
  grid_segment segment;
  segment.start_high_x = b.x < a.x;
  segment.start_high_y = b.y < a.y;
  segment.low = {segment.start_high_x ? b.x : a.x, segment.start_high_y ? b.y : a.y};
  segment.high = {segment.start_high_x ? a.x : b.x, segment.start_high_y ? a.y : b.y};
  segment.edge = edge;
  return segment;
}

inline layout_point segment_start(const grid_segment& segment) {
  return {segment.start_high_x ? segment.high.x : segment.low.x,
          segment.start_high_y ? segment.high.y : segment.low.y};
}

inline layout_point segment_end(const grid_segment& segment) {
  return {segment.start_high_x ? segment.low.x : segment.high.x,
          segment.start_high_y ? segment.low.y : segment.high.y};
}

// Whether the segment's bounds meet the box: segment_near_box(a, b, box, 0).
inline bool bounds_meet_box(const grid_segment& segment, const layout_box& box) {
  return segment.high.x >= box.centre.x - box.half_width - 0.0 &&
         segment.low.x <= box.centre.x + box.half_width + 0.0 &&
         segment.high.y >= box.centre.y - box.half_height - 0.0 &&
         segment.low.y <= box.centre.y + box.half_height + 0.0;
}

struct near_miss {
  candidate place;
  std::size_t blocker = 0;
};

// One end of a line at a state: of edges[line], the end at its target or
// at its source (the start arrow's is at its target, state 0).
struct line_end_ref {
  std::uint32_t line = 0;
  bool at_target = false;
};

struct search_state {
  picture_layout* layout = nullptr;
  std::vector<search_edge> edges;                  // as layout->edges, then the start arrow
  std::vector<std::vector<candidate>> candidates;  // per label
  // Per label, places that one other line alone keeps it from.
  std::vector<std::vector<near_miss>> near_misses;
  std::vector<layout_point> node_centres;
  std::vector<double> node_radii;
  // Per state, the ends of the lines there (a loop's two).
  std::vector<std::vector<line_end_ref>> ends_at;
  cell_grid<grid_segment> segments;
  // The version of what the cells of `segments` hold (place_memos.h), and
  // the last version given. Where version_log is set, grid_line adds to it
  // each block it changes with the version it bore, so that taking the
  // change back can give the blocks their versions again.
  version_grid segment_versions;
  std::uint32_t version_clock = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>>* version_log = nullptr;
  // The last bend, by the version clock before it and after it: while the
  // clock still reads open_until, taking the bend back gives its cells the
  // versions they bore before.
  std::uint32_t open_since = 0;
  std::uint32_t open_until = 0;
  // Whether the checks of places keep and recall memos (place_memos.h;
  // always, but to show that this changes nothing; off once the versions
  // ran out).
  bool keep_memos = true;
  long places_recalled = 0;
  // When each line's segments were last added to `segments`: a cell lists
  // its lines in that order, which decides which line a check meets first.
  std::vector<std::uint64_t> gridded_at;
  // The placed labels near the one place_off_nodes_and_labels seeks, kept
  // here so that its calls allocate nothing.
  boxes_by_x near_placed;
  std::uint64_t grid_clock = 0;
  cell_grid<std::uint32_t> nodes;
  cell_grid<std::uint32_t> stamps;  // one entry: the last stamp a cell got
  std::uint32_t stamp = 0;
  // Work done so far: places checked and line segments looked at.
  long work = 0;
  // The drawing without labels, to keep labels from widening it.
  double frame_left = 0;
  double frame_right = 0;
  // Some label found no place off the nodes and the other labels.
  bool stranded = false;
  search_margins margins;
  // Repair even where a quarter of the labels have no place at first, as
  // small pictures need.
  bool repair_always = false;
  // Whether the search keeps the lines' ends apart (rule 7), and whether a
  // bend may now bring an edge's ends nearer other lines': not while the
  // repairs have work left for it.
  bool steer_ends = true;
  bool ends_kept = true;
  // What looking at one cell of the segment grid counts as work, besides
  // its segments: 0 for the first tries, 1 for the later ones, so that their
  // budget follows their time also where large labels cover many cells.
  long cell_cost = 0;
  // Whether rounds of repairs that only repeat earlier ones are passed over
  // (repeated_rounds.h; always, but to show that this changes nothing), and
  // how many were.
  bool pass_over = true;
  int rounds_passed_over = 0;
  // The least repair budget that gives the search the same course, or -1
  // where the budget decided it (cut it short, or timed the gathering of
  // the ends), or rounds were passed over.
  long budget_needed = 0;
  // Whether the candidates left some label without a place, so that only
  // repairs could place them all.
  bool repairs_needed = false;
};

// Whether a label of edge i at `box` keeps off nodes and lines and lies
// nearer its own line than any other; and if not, whether the only thing in
// the way is one other line, which bending it could move.
struct place_check {
  bool free = false;
  std::size_t only_blocker = SIZE_MAX;
  std::size_t first_blocker = SIZE_MAX;  // the first other line found in the way
};

// The best places are plenty for the assignment; checking stops there.
inline constexpr std::size_t most_candidates = 20;
inline constexpr double twin_distance_mm = 0.6;
// The most work (see search_state::work) spent on repairs.
inline constexpr long repair_work = 2000000;
// A repair counts the places it gives a label in trouble up to this many.
inline constexpr std::size_t scored_places = 12;

// The curve's polyline in `segments` pieces, then its arrowhead's barbs,
// drawn from the tip and back.
drawn_line sample_curve(const layout_curve& curve, int segments);

// Adds (or with remove, takes away) edge i's segments in the grid.
void grid_line(search_state* state, std::size_t i, bool remove);

// Whether two polylines are the same to the bit.
bool same_polyline(const std::vector<layout_point>& a, const std::vector<layout_point>& b);

// Gives the blocks in `log` (grid_line's) the versions they bore before it.
// REQUIRES: their cells hold again the segments they held then.
void restore_versions(search_state* state,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& log);

// Sets how far edge i's label's places can lie from its line.
void set_reach(search_state* state, std::size_t i);

// The unit direction from the circle's centre to `centre`.
layout_point outward_of(const picture_layout& layout, layout_point centre);

// Redraws edge i with its current turn.
void redraw(search_state* state, std::size_t i);

// State 0's border radius, by which the checks against the nodes reach.
inline double largest_node_radius(const search_state& state) {
  return state.node_radii.empty() ? 0 : state.node_radii[0];
}

// Whether edge i's line keeps off the nodes it does not join and off the
// start arrow.
bool line_is_clear(search_state* state, std::size_t i);

place_check check_place(search_state* state, std::size_t i, const layout_box& box);
bool box_is_free(search_state* state, std::size_t i, const layout_box& box);
// As box_is_free at one of label i's candidates, taking what was found of its
// place where that still holds.
bool place_is_free(search_state* state, std::size_t i, const candidate& place);

// Finds label i's candidates, the best `most` of them.
void find_candidates(search_state* state, std::size_t i, std::size_t most = most_candidates);

// The lines worth bending for label i, besides its own: those that alone
// keep it from most places, then those most often in its way at all.
std::vector<std::size_t> blocking_lines(search_state* state, std::size_t i);

// Searches label places, bending curves where that is needed, and puts
// each label's box where it was placed. Returns whether every label found
// a place.
// REQUIRES: state's edges, nodes and grids filled (see lay_out_whole).
bool search_labels(search_state* state, long repair_budget = repair_work);

// Whether label i at `box` keeps off other lines and nearer its own also
// where its text is set narrower than the layout measures it (Graphviz's
// Times digits are three quarters as wide).
bool holds_narrow_text(search_state* state, std::size_t i, layout_box box);

// Whether a label at `box` keeps off every node.
bool off_nodes(search_state* state, const layout_box& box);

// Puts label i's box at its cheapest place along its line, at any distance
// up to about 13 mm, that keeps off the nodes and the `placed` boxes;
// returns false (leaving the box) where there is none.
bool place_off_nodes_and_labels(search_state* state, std::size_t i,
                                const std::vector<layout_box>& placed, layout_box* box);

// After the search, where a line moved: whether label j keeps where it is
// every rule the search keeps, its text set narrower too.
bool label_holds(search_state* state, std::size_t j);

// Puts label i at the first of its places that keeps every rule, off the
// other labels and reading as one with none. Returns whether one did.
bool place_label_again(search_state* state, std::size_t i);
// After the search, where lines moved (`moved` holds them as they were and
// as they are): the labels that no longer keep every rule,
// and those near where they may go, take places anew (the others stay),
// off each other and with no more pairs that read as one than before.
// Returns whether they found a set; if not, the boxes may have moved (the
// caller puts them back).
bool place_labels_again(search_state* state, std::span<const drawn_line> moved);

#endif  // MODDFA_LABEL_SEARCH_H_

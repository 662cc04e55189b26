#include "picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "edge_curves.h"
#include "geometry.h"
#include "label_metrics.h"
#include "label_search.h"
#include "line_parting.h"
#include "node_placement.h"
#include "picture_size.h"
#include "reader_rules.h"
#include "whole_layout.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Sizes in millimetres.
constexpr double max_width_mm = 120;  // the width aimed at
constexpr double wrap_width_mm = 24;
constexpr std::int64_t max_spread_edges = 64;  // whose ends spread (end_spreading.h)
// Neighbouring states' distance in a series of pictures at the default size.
constexpr double series_distance_mm = 28;  // long labels break into lines about this wide
// A loop's reach (see picture_layout::loop_reach) in pictures of a size asked.
constexpr double compact_loop_reach_mm = 9;
// The work all tries of one layout may share, the first's included (where
// it spent less): the densest pictures spend it all, and with the other
// styles' take some 0.12 to 0.18 s here (docs/performance.md).
constexpr long layout_work = 2 * repair_work;
// The work the other styles share, where the usual one leaves a few labels
// astray: up to about half as long again.
constexpr long style_work = repair_work;
// What judging a moved line costs where ends are spread after the tries
// (end_spreading.h), as the search counts its work: about as long.
constexpr long work_per_line_judged = 20000;
// The work the tries share that only seek a reader's rules (twice with a height asked).
constexpr long reader_seeking_work = repair_work;
// Once a try keeps the five rules, and its labels took repairs to find places, a later try with
// some repair work but less than this does not rank better: over every picture of up to 256 loops
// and edges at the benchmark's five sizes, none of the 15 such tries did, while some with this much
// (the short search at the line's whole width) did. In `32` they took a sixth of the time.
constexpr long least_seeking_budget = repair_work / 10;
// Where more labels than this lie on states or each other at the largest room that fits the size
// asked, no smaller room or slimmer margin sets them all apart: over every picture of up to 256
// loops and edges at the benchmark's five sizes, they set 21 apart at most, and where more than 24
// lay so they always left 6 or more. The picture grows from that room.
constexpr std::size_t hopeless_on_others = 24;

// What the tries of a searched layout share.
struct layout_tries {
  const residue_automaton* automaton = nullptr;
  picture_layout layout;  // the try at hand
  picture_layout best;
  bool have_best = false, sized = false;
  double width = infinity, height = infinity;  // asked, or infinite
  double aim_width = 0;                        // the width asked, or an article's line
  double smallest = 0;                         // the least unit at which nodes keep apart
  double largest = 0;                          // largest_unit
  double ceiling = 0;                          // the largest unit that fits what is aimed at
  whole_options options;
  whole_options best_how;         // how the best was laid out
  long all_work = 0;              // by every try
  long used_work = 0;             // by the first tries
  long spare_work = repair_work;  // for the others (share_what_is_left)
  // Ends spread apart (not past 64 edges) until a try's labels stray while
  // no try has kept them clear; only then can a reader's rules all hold,
  // and the tries seek them.
  bool spread = true, spread_retried = false;
  bool grow_at_once = false;  // hopeless_on_others
  std::int32_t tries = 0;     // whole layouts laid out
  bool seek_reader_rules = true;
  long seeking_work = reader_seeking_work;
  bool best_repaired = false;  // the best's labels took repairs to find places
  bool passed_over = false;    // the last try, for least_seeking_budget
  last_whole_layout last;      // the try before, given again where it is asked again
};

bool fits(const picture_layout& l, double w, double h) {
  return l.upper_right.x - l.lower_left.x <= w + 1e-9 &&
         l.upper_right.y - l.lower_left.y <= h + 1e-9;
}

layout_point size_of(const picture_layout& l) {
  return layout_point{l.upper_right.x - l.lower_left.x, l.upper_right.y - l.lower_left.y};
}

// Tries rank by labels off nodes and each other, fitting the aim, readable, fewer of a
// reader's rules broken, no labels that read as one, fewer astray, fewer pairs breaking a
// reader's rules, less beyond; first of equals stays.
auto rank_of(const layout_tries& t, const picture_layout& l) {
  const double overflow = std::max({0.0, l.upper_right.x - l.lower_left.x - t.aim_width,
                                    l.upper_right.y - l.lower_left.y - t.height});
  return std::tuple{l.hard_rules_hold,
                    fits(l, t.aim_width, t.height),
                    l.labels_clear,
                    -rules_broken(l.reader),
                    l.reader.labels_as_one == 0,
                    -l.labels_astray,
                    -pairs_broken(l.reader),
                    -overflow};
}

bool consider(layout_tries* t) {
  if (t->have_best && rank_of(*t, t->layout) <= rank_of(*t, t->best)) return false;
  t->best = t->layout;
  t->have_best = true;
  return true;
}

// A try that keeps the five rules but not a reader's leaves the later tries (more room,
// other styles) to find one that keeps all eight.
bool done(const layout_tries& t) {
  return t.have_best && t.best.labels_clear &&
         (rules_broken(t.best.reader) == 0 || !t.seek_reader_rules || t.seeking_work <= 0) &&
         fits(t.best, t.aim_width, t.height);
}

// The largest unit that fits as the rows draw the picture, within bounds.
double fitting_unit(const layout_tries& t, double w, double h, double wrap_mm = 0) {
  picture_layout probe = t.layout;
  place_nodes(t.largest, &probe);
  const double unit = unit_for(probe, row_box_size(*t.automaton, probe, wrap_mm), w, h);
  return std::max(t.smallest, std::min(t.largest, unit));
}

// Lays the try at hand out whole and considers it; returns the work done.
long lay_out(layout_tries* t, whole_options how) {
  how.spread_ends = t->spread;
  // Once a try keeps the five rules, the others only seek a reader's too, with work of their
  // own: where the best runs lines as one, first with them parted, then as drawn if no better.
  const bool seeking = t->have_best && t->best.labels_clear;
  if (seeking) how.repair_budget = std::min(how.repair_budget, std::max(0L, t->seeking_work));
  // (A round without repairs, which sizes the picture, is no such try.)
  t->passed_over = seeking && t->best_repaired && how.repair_budget > 0 &&
                   how.repair_budget < least_seeking_budget;
  if (t->passed_over) return 0;
  const bool parting = seeking && parting_pays(t->layout.coset_size, t->best.reader.double_lines);
  long work = 0;
  for (int pass = parting ? 0 : 1; pass < 2; ++pass) {
    how.part_lines = pass == 0;
    const whole_work whole = lay_out_whole_unless_known(*t->automaton, how, &t->last, &t->layout);
    t->layout.layouts_tried = ++t->tries;
    t->layout.grown_at_once = t->grow_at_once;
    // Where parting bent no line, the try as drawn is this one again: counted (so that no
    // later try's share changes), not laid out again.
    work += (how.part_lines && !whole.lines_parted ? 2 : 1) * whole.work;
    // (Only a try that keeps the five can keep all eight.)
    t->layout.reader_judged = t->seek_reader_rules && t->layout.labels_clear;
    t->layout.reader = t->layout.reader_judged ? judge_reader_rules(t->layout)
                                               : reader_judgement{labels_as_one(t->layout.edges)};
    const bool better = consider(t);
    if (better) {
      t->best_how = how;
      t->best_repaired = whole.repairs_needed;
    }
    if ((better || !whole.lines_parted) && how.part_lines) break;
  }
  if (seeking) t->seeking_work -= work;
  t->all_work += work;
  // Once some try keeps the labels clear, the later ones look for the reader's rules, which need
  // the ends apart; a single label astray with the ends apart leaves them so for one more try
  // (slimmer margins may find it room).
  if (!t->layout.labels_clear && !t->best.labels_clear) {
    t->spread = how.spread_ends && t->layout.labels_astray == 1 && !t->spread_retried;
    t->spread_retried = t->spread_retried || t->spread;
  }
  return work;
}

void attempt(layout_tries* t, double unit, const whole_options& how) {
  place_nodes(unit, &t->layout);
  t->used_work += lay_out(t, how);
}

// The tries after the first share what is left of a fixed amount of work
// (places checked and segments looked at, as the search counts it, and in
// these tries the grid cells too); once it is spent, they run without repairs.
void share_what_is_left(layout_tries* t) {
  t->spare_work = std::max(0L, layout_work - t->used_work);
}

void extra_attempt(layout_tries* t, double unit, whole_options how) {
  how.repair_budget = std::min(how.repair_budget, std::max(0L, t->spare_work));
  how.cell_cost = 1;
  place_nodes(unit, &t->layout);
  t->spare_work -= lay_out(t, how);
}

// Tries at `unit`, then up to twice smaller by what labels push past the aim.
void fitted_attempt(layout_tries* t, double unit, const whole_options& how) {
  for (int round = 0; round < 3 && t->spare_work > 0; ++round) {
    extra_attempt(t, unit, how);
    // (The later rounds would have less work still.)
    if (t->passed_over || fits(t->layout, t->aim_width, t->height) || unit <= t->smallest) break;
    unit = std::max(
        t->smallest,
        std::min(unit, unit_for(t->layout, size_of(t->layout), t->aim_width, t->height)) - 0.005);
  }
}

// One to three states: the neighbours' chord holds the nodes and the widest label.
void try_few_states(layout_tries* t) {
  const std::int32_t n = t->layout.coset_size;
  double widest = 0;
  for (const std::string& label : t->automaton->labels) {
    widest = std::max(widest, 2 * label_half_width(label));
  }
  const double chord = n == 1 ? 1 : neighbours_chord(t->layout);
  // Three states are the first of a series, on its scale.
  const double needed = std::max(t->layout.accepting_radius + t->layout.node_radius + widest + 4,
                                 n == 3 && !t->sized ? series_distance_mm : 0.0);
  // (A single state's place does not matter: it keeps the usual one.)
  double unit =
      n == 1 ? preferred_unit : std::max(t->smallest, std::min(t->ceiling, needed / chord));
  attempt(t, unit, t->options);
  // Where labels read as one, the picture grows to set them apart.
  while ((!done(*t) || labels_as_one(t->best.edges) > 0) && unit < t->ceiling) {
    unit = std::min(t->ceiling, 1.25 * unit);
    t->options.repair_budget = repair_work / 4;
    extra_attempt(t, unit, t->options);
  }
}

// A series keeps one scale, neighbouring states series_distance_mm apart,
// where the line allows it and labels find room (or a step or two larger).
bool try_series_scale(layout_tries* t) {
  double unit = std::max(t->smallest, series_distance_mm / neighbours_chord(t->layout));
  if (unit >= t->layout.unit) return false;
  whole_options series = t->options;
  series.repair_budget = repair_work / 4;
  // What strays at a scale smaller than the line's tells nothing of the
  // ends at the line's.
  const bool spread = t->spread;
  for (int round = 0; round < 3 && !done(*t) && unit < preferred_unit; ++round) {
    attempt(t, unit, series);
    unit = std::min(preferred_unit, 1.25 * unit);
  }
  t->spread = spread;
  if (done(*t)) return true;
  place_nodes(preferred_unit, &t->layout);
  return false;
}

// Shrinks the unit until the picture fits the line, as far as nodes allow.
void shrink_to_line(layout_tries* t) {
  picture_layout& layout = t->layout;
  for (int round = 0; round < 4; ++round) {
    t->used_work += lay_out(t, t->options);
    const double w = layout.upper_right.x - layout.lower_left.x;
    if (done(*t) || w <= max_width_mm || layout.unit <= t->smallest || round == 3) break;
    // Ends that had to be gathered at this scale are at a smaller one.
    if (layout.ends_gathered) t->spread = false;
    const double span_per_unit = node_span_per_unit(layout).x;
    if (span_per_unit <= 0) break;
    place_nodes(std::max(t->smallest, layout.unit - (w - max_width_mm + 0.5) / span_per_unit),
                &layout);
  }
}

// Dense pictures get all the line's width, with a short search first.
void widen_dense(layout_tries* t) {
  if (t->ceiling <= 1.01 * t->best.unit) return;
  t->options.repair_budget = repair_work / 10;
  fitted_attempt(t, t->ceiling, t->options);
}

// A size asked: the unit that fits it, then one smaller by what labels add.
void try_size_asked(layout_tries* t) {
  attempt(t, t->ceiling, t->options);
  share_what_is_left(t);
  const std::size_t on_others = static_cast<std::size_t>(t->layout.labels_on_others);
  t->grow_at_once = on_others > hopeless_on_others;
  if (!t->grow_at_once && !fits(t->layout, t->width, t->height) && t->ceiling > t->smallest) {
    fitted_attempt(
        t,
        std::max(t->smallest, unit_for(t->layout, size_of(t->layout), t->width, t->height) - 0.005),
        t->options);
  }
}

// Slimmer margins leave more places, repairs start however many lack one; growing at once too.
void try_slim_margins(layout_tries* t) {
  t->options.margins = slim_margins;
  t->options.repair_always = true;
  t->options.repair_budget = repair_work;
  if (!t->grow_at_once) fitted_attempt(t, t->best.unit, t->options);
}

// The tilted style: every loop turned toward lying level, giving the circle the height the loops
// took. Its first round, without repairs, only finds the unit that fits. Returns whether done.
bool try_tilted(layout_tries* t, const whole_options& styled) {
  whole_options sizing = styled;
  sizing.repair_budget = 0;
  double unit = t->best.unit;
  // The circle so grows: where no try has kept the labels clear, ends gathered at the smaller one
  // tell nothing of this one, and they spread again (the sizing round's labels, placed without
  // repairs, tell nothing either).
  if (!t->best.labels_clear) {
    t->spread = t->seek_reader_rules;
    t->spread_retried = false;
  }
  for (int round = 0; round < 4 && !done(*t) && t->spare_work > 0; ++round) {
    const bool spread = t->spread;
    extra_attempt(t, unit, round == 0 ? sizing : styled);
    if (round == 0) t->spread = spread;
    const double next = std::max(
        t->smallest,
        std::min(t->largest, unit_for(t->layout, size_of(t->layout), t->width, t->height) - 0.005));
    // (The sizing round is no try of the style, even where it fits.)
    if (round > 0 && fits(t->layout, t->width, t->height) && std::fabs(next - unit) < 0.01) break;
    unit = next;
  }
  return done(*t);
}

// Other styles, with work of their own, for few labels astray: with a height asked, the loops
// turned toward lying level (for up to a quarter astray, half where a reader's rules are sought,
// as on a slide); then reverse pairs bulging further apart and one-way edges bent further in, for
// room at the crossings (for a handful); then, with a height alone, the loops turned on a circle
// stretched sideways into the free width, a quarter and then a half wider (where a reader's rules
// are sought, however many labels stray), with work of their own. Returns whether that is done.
bool try_other_styles(layout_tries* t) {
  const auto astray_at_most = [&](std::int64_t share) {
    return share * t->best.labels_astray <= static_cast<std::int64_t>(t->best.edges.size());
  };
  constexpr std::int32_t handful = 5;
  const long work_left = t->spare_work;
  t->spare_work = style_work;
  whole_options tilted = t->options;
  tilted.loop_tilt = 90;
  whole_options styled = t->options;  // the wider bends keep the tilt where it was tried
  if (t->height < infinity && astray_at_most(t->seek_reader_rules ? 2 : 4)) {
    styled = tilted;
    if (try_tilted(t, tilted)) return true;
  }
  for (const double one_way_turn : {25.0, 15.0}) {
    if (t->best.labels_astray > handful) break;
    styled.pair_turn = 25;
    styled.one_way_turn = one_way_turn;
    fitted_attempt(t, t->best.unit, styled);
    if (done(*t)) return true;
  }
  if (t->height < infinity && t->width == infinity && t->layout.coset_size <= grid_coset_size &&
      t->seek_reader_rules && t->best.hard_rules_hold && fits(t->best, t->width, t->height)) {
    t->spare_work = style_work;
    for (const double stretch : {1.25, 1.5}) {
      t->layout.stretch = stretch;
      const bool stretched = try_tilted(t, tilted);
      t->layout.stretch = 1;
      if (stretched) return true;
    }
  }
  t->spare_work = work_left;
  return false;
}

// Long labels break onto lines. Returns whether that is done.
bool try_wrapped_labels(layout_tries* t) {
  const bool long_labels = std::any_of(
      t->automaton->labels.begin(), t->automaton->labels.end(),
      [](const std::string& label) { return 2 * label_half_width(label) > wrap_width_mm; });
  if (!long_labels) return false;
  t->options.wrap_mm = wrap_width_mm;
  double unit = t->layout.coset_size == 1
                    ? preferred_unit
                    : fitting_unit(*t, t->aim_width, t->height, wrap_width_mm);
  fitted_attempt(t, unit, t->options);
  if (done(*t)) return true;
  // Wrapped labels may need more room than asked to keep off states and labels.
  unit = t->layout.unit;
  for (int round = 0; round < 12 && !t->layout.hard_rules_hold; ++round) {
    unit *= 1.25;
    t->options.repair_budget = repair_work / 20;
    extra_attempt(t, unit, t->options);
  }
  return done(*t);
}

// Where labels still lie on nodes or each other, the picture grows.
void grow_for_labels(layout_tries* t) {
  double unit = t->best.unit;
  for (int round = 0; round < 12 && !t->best.hard_rules_hold; ++round) {
    unit *= 1.25;
    t->options.repair_budget = repair_work / 20;
    extra_attempt(t, unit, t->options);
  }
}

// The tries, in the order of the recipe below, until one is done.
void run_tries(layout_tries* t) {
  if (t->layout.coset_size <= 3) {
    try_few_states(t);
  } else if (!t->sized) {
    if (try_series_scale(t)) return;
    shrink_to_line(t);
    if (done(*t)) return;
    share_what_is_left(t);
    widen_dense(t);
  } else {
    try_size_asked(t);
  }
  if (done(*t)) return;
  try_slim_margins(t);
  if (done(*t) || try_other_styles(t) || try_wrapped_labels(t)) return;
  grow_for_labels(t);
}

// The ends that still meet in the picture taken are spread where its rules
// allow, with the work the tries left (those that spent it all are the slowest).
void spread_ends_left_of_best(layout_tries* t) {
  picture_layout& best = t->best;
  const long left = layout_work - t->all_work;
  if (!t->have_best || !t->seek_reader_rules || !best.labels_clear || !best.reader_judged ||
      best.reader.ends_together == 0 || left < work_per_line_judged) {
    return;
  }
  picture_layout spread = best;
  spread_ends_after(t->best_how, left / work_per_line_judged, &spread);
  spread.reader = judge_reader_rules(spread);
  if (rank_of(*t, spread) > rank_of(*t, best)) best = std::move(spread);
}

// The layout's whole recipe: the largest pictures row by row; the others
// searched at the scale their case asks for (few states, a series, a size),
// then with slim margins, other styles, wrapped labels, a larger picture.
picture_layout laid_out_picture(const run_parameters& params, const residue_automaton& automaton) {
  layout_tries t;
  t.automaton = &automaton;
  t.layout = unplaced_layout(params, automaton);
  picture_layout& layout = t.layout;
  const std::int32_t n = params.coset_size;
  if (n == 0) return layout;
  layout.inverse_coset_size = 1.0 / n;
  place_nodes(preferred_unit, &layout);
  t.sized = params.width_mm > 0 || params.height_mm > 0;
  // Pictures of a size asked have smaller loops, leaving the circle room.
  if (t.sized) layout.loop_reach = compact_loop_reach_mm;
  if (params.width_mm > 0) t.width = params.width_mm;
  if (params.height_mm > 0) t.height = params.height_mm;
  t.smallest = least_unit(layout);
  if (transition_count(automaton) > max_searched_edges) {
    // Up to grid_coset_size states, an article's line by default.
    const bool on_line = !t.sized && n <= grid_coset_size;
    fit_rows(automaton, on_line ? max_width_mm : t.width, t.height, t.smallest, preferred_unit,
             &layout);
    return layout;
  }
  t.aim_width = t.sized ? t.width : max_width_mm;
  t.largest = largest_unit(n, t.sized);
  t.ceiling = fitting_unit(t, t.aim_width, t.height);
  t.spread = transition_count(automaton) <= max_spread_edges;
  t.seek_reader_rules = t.spread;
  if (t.height < infinity) t.seeking_work = 2 * reader_seeking_work;
  run_tries(&t);
  spread_ends_left_of_best(&t);
  return t.best;
}

}  // namespace

picture_layout make_picture_layout(const run_parameters& params,
                                   const residue_automaton& automaton) {
  // A larger text is the picture at 8 pt, magnified: laid out for the box
  // asked, shrunk by as much.
  const double magnification =
      params.font_size_pt > 0 ? params.font_size_pt / label_font_size_pt : 1;
  run_parameters at_8pt = params;
  at_8pt.width_mm /= magnification;
  at_8pt.height_mm /= magnification;
  picture_layout layout = laid_out_picture(at_8pt, automaton);
  if (layout.placed && !layout.reader_judged) layout.reader = judge_reader_rules(layout);
  return layout;
}

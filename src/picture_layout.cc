#include "picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "accepting_states.h"
#include "edge_curves.h"
#include "geometry.h"
#include "label_metrics.h"
#include "label_search.h"
#include "node_circle.h"
#include "picture_size.h"
#include "reader_rules.h"
#include "whole_layout.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Sizes in millimetres.
constexpr double node_radius_mm = 3.5;
constexpr double accepting_gap_mm = 0.6;
constexpr double name_margin_mm = 0.8;  // between a state's name and its circle
constexpr double node_gap_mm = 1.5;     // least free space between two circles
constexpr double preferred_unit = 0.78;
constexpr double max_width_mm = 120;  // the width aimed at
constexpr double start_length_mm = 6;
constexpr double wrap_width_mm = 24;
// The most loops and edges whose ends are spread apart (end_spreading.h).
constexpr std::int64_t max_spread_edges = 64;
// Neighbouring states' distance in a series of pictures at the default size.
constexpr double series_distance_mm = 28;  // long labels break into lines about this wide
// A loop's reach (see picture_layout::loop_reach) in pictures of a size
// asked.
constexpr double compact_loop_reach_mm = 9;
// The work all tries of one layout may share, the first's included (where
// it spent less): some 100 to 170 ms here.
constexpr long layout_work = 2 * repair_work;
// The work the other styles share, where the usual one leaves a few labels
// astray: up to about half as long again.
constexpr long style_work = repair_work;

// Places the nodes with `unit` mm per GasTeX unit (or more, where nodes
// would crowd) and the start arrow.
void place_nodes(double unit, picture_layout* layout) {
  const std::int32_t n = layout->coset_size;
  // Two accepting states may be neighbours once there are two.
  const double widest_pair = layout->accepting.size() > 1
                                 ? 2 * layout->accepting_radius
                                 : layout->accepting_radius + layout->node_radius;
  const double least_distance = widest_pair + node_gap_mm;
  layout->centres.clear();
  if (n <= grid_coset_size) {
    std::vector<node_point> grid(static_cast<std::size_t>(n));
    node_positions(0, n, n, grid.data());
    double closest = 1e9;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      for (std::size_t j = i + 1; j < grid.size(); ++j) {
        closest = std::min(closest, std::hypot(grid[i].x - grid[j].x, grid[i].y - grid[j].y));
      }
    }
    unit = std::max(unit, least_distance / closest);
    for (const node_point p : grid) layout->centres.push_back({unit * p.x, unit * p.y});
  } else {
    unit = std::max(unit, least_distance / (120 * std::sin(pi / n)));
    for (int level = 0; level < 3; ++level) {
      layout->turns[level].clear();
      const std::int64_t step = std::int64_t{1} << (11 * level);
      const std::int64_t size = std::min<std::int64_t>(2048, (n + step - 1) / step);
      for (std::int64_t j = 0; j < size; ++j) {
        double sine = 0;
        double cosine = 0;
        ::sincos(2 * pi * static_cast<double>(j * step) / n, &sine, &cosine);
        layout->turns[level].push_back({cosine, sine});
      }
    }
  }
  layout->unit = unit;
  layout->circle_radius = 60 * unit;
  layout->circle_centre = {70 * unit, 70 * unit};
  const layout_point q0 = node_centre(*layout, 0);
  const layout_point from = {cos150, sin150};
  const double border = border_radius(*layout, 0);
  layout->start_to = plus_times(q0, border, from);
  layout->start_from = plus_times(q0, border + start_length_mm, from);
}

// The largest unit a picture of n states is drawn at, to make it readable:
// more where a size is asked, which dense pictures need.
double largest_unit(std::int32_t n, bool sized) {
  return (sized && n > 3 ? 2.5 : 1.5) * preferred_unit;
}

// The smallest unit at which no two nodes crowd.
double least_unit(const picture_layout& layout) {
  picture_layout probe = layout;
  place_nodes(0, &probe);
  return probe.unit;
}

// A conservative box for pictures laid out row by row: the circle, widened
// by a loop and the widest label on every side, and a millimetre to spare.
void bound_by_circle(const residue_automaton& automaton, picture_layout* layout) {
  double widest_label = 0;
  for (const std::string& label : automaton.labels) {
    widest_label = std::max(widest_label, label_half_width(label));
  }
  const double reach = (layout->accepting_radius + 0.75 * layout->loop_reach) * cos20 +
                       label_gap_mm + 2 * std::max(widest_label, label_half_height_mm) + 1;
  const layout_point centre = layout->circle_centre;
  const double radius = layout->circle_radius + reach;
  layout->lower_left = {centre.x - radius, centre.y - radius};
  layout->upper_right = {centre.x + radius, centre.y + radius};
}

}  // namespace

namespace {

picture_layout laid_out_picture(const run_parameters& params, const residue_automaton& automaton) {
  picture_layout layout;
  const std::int32_t n = params.coset_size;
  layout.coset_size = n;
  layout.base = params.base;
  layout.given = automaton.rows;
  layout.node_radius = node_radius_mm;
  // Named states (the minimal automaton's classes) grow, all alike, to
  // hold the longest name with the room a number has in its circle.
  if (automaton.rows) {
    for (const std::string& name : automaton.rows->names) {
      const double half_width = 0.5 * text_width(readable_byte_widths_mm, name);
      layout.node_radius =
          std::max(layout.node_radius, std::hypot(half_width, 0.5 * label_em_mm) + name_margin_mm);
    }
  }
  layout.accepting_radius = layout.node_radius + accepting_gap_mm;
  layout.arrow_length = arrow_length_mm;
  layout.label_font_size = label_font_size_pt;
  layout.node_font_size = node_font_size_pt;
  layout.accepting = params.accepting;
  layout.zero_alone = only_zero_accepts(params.accepting);
  layout.placed = true;
  layout.labels_clear = true;  // none to place
  if (n == 0) return layout;
  layout.inverse_coset_size = 1.0 / n;
  place_nodes(preferred_unit, &layout);
  const bool sized = params.width_mm > 0 || params.height_mm > 0;
  // Pictures of a size asked have smaller loops, which leave the circle
  // more of the room.
  if (sized) layout.loop_reach = compact_loop_reach_mm;
  // What is not asked is unbounded.
  double width = infinity;
  double height = infinity;
  if (params.width_mm > 0) width = params.width_mm;
  if (params.height_mm > 0) height = params.height_mm;
  const double smallest = least_unit(layout);
  if (transition_count(automaton) > max_searched_edges) {
    layout.placed = false;
    bound_by_circle(automaton, &layout);
    // Up to grid_coset_size states keep to an article's line by default,
    // as the searched pictures do.
    if (!sized && n <= grid_coset_size) width = max_width_mm;
    if (width < infinity || height < infinity) {
      // The box is the circle widened on every side by a fixed reach.
      const layout_point size = {layout.upper_right.x - layout.lower_left.x,
                                 layout.upper_right.y - layout.lower_left.y};
      const double fitting = std::min({preferred_unit, layout.unit - (size.x - width) / 120,
                                       layout.unit - (size.y - height) / 120});
      place_nodes(std::max(smallest, fitting), &layout);
      bound_by_circle(automaton, &layout);
    }
    return layout;
  }
  const auto fits = [&](const picture_layout& l, double w, double h) {
    return l.upper_right.x - l.lower_left.x <= w + 1e-9 &&
           l.upper_right.y - l.lower_left.y <= h + 1e-9;
  };
  // Tries are ranked: labels off nodes and each other, then fitting what is
  // asked (an article's line by default), then readable, then with no two
  // labels that read as one, then fewer labels astray, then less beyond the
  // size asked. The first of equals is kept.
  const double fit_width = sized ? width : max_width_mm;
  // Among pictures that are not yet done, those within the width aimed at
  // (which an article's line holds with the space after the picture).
  const double rank_width = sized ? width : max_width_mm;
  const auto rank_of = [&](const picture_layout& l) {
    const double overflow = std::max({0.0, l.upper_right.x - l.lower_left.x - rank_width,
                                      l.upper_right.y - l.lower_left.y - height});
    return std::tuple{l.hard_rules_hold, fits(l, rank_width, height),
                      l.labels_clear,    labels_as_one(l.edges) == 0,
                      -l.labels_astray,  -overflow};
  };
  picture_layout best;
  bool have_best = false;
  const auto consider = [&](const picture_layout& l) {
    if (!have_best || rank_of(l) > rank_of(best)) {
      best = l;
      have_best = true;
    }
  };
  const auto done = [&] { return have_best && best.labels_clear && fits(best, fit_width, height); };
  // The largest unit that fits, as the rows draw the picture; no larger
  // than what makes a picture readable (more where a size is asked, which
  // dense pictures need), and never so small that nodes crowd.
  const double aim_width = sized ? width : max_width_mm;
  const double largest = largest_unit(n, sized);
  const auto fitting_unit = [&](double w, double h, double wrap_mm = 0) {
    picture_layout probe = layout;
    place_nodes(largest, &probe);
    const double unit = unit_for(probe, row_box_size(automaton, probe, wrap_mm), w, h);
    return std::max(smallest, std::min(largest, unit));
  };
  const double ceiling = fitting_unit(aim_width, height);
  whole_options options;
  long used_work = 0;  // by the first tries
  // The lines' ends are spread apart around the states until a try finds
  // the labels no room; the tries after it keep them where the rules put
  // them, with all their work for the labels. Denser pictures than the
  // tables' never keep the ends apart and their labels too: their search
  // keeps all its work for the labels from the start.
  bool spread = transition_count(automaton) <= max_spread_edges;
  const auto lay_out = [&](whole_options how) {
    how.spread_ends = spread;
    const long work = lay_out_whole(automaton, how, &layout);
    consider(layout);
    if (!layout.labels_clear) spread = false;
    return work;
  };
  const auto attempt = [&](double unit, const whole_options& how) {
    place_nodes(unit, &layout);
    used_work += lay_out(how);
  };
  // The tries after the first share what is left of a fixed amount of work
  // (places checked and segments looked at, as the search counts it, and
  // in these tries the grid cells looked at too), so that the hardest take
  // some 100 to 170 ms; once it is spent, only the tries that keep
  // labels off states and each other run, without repairs.
  long spare_work = repair_work;
  const auto share_what_is_left = [&] { spare_work = std::max(0L, layout_work - used_work); };
  const auto extra_attempt = [&](double unit, whole_options how) {
    how.repair_budget = std::min(how.repair_budget, std::max(0L, spare_work));
    how.cell_cost = 1;
    place_nodes(unit, &layout);
    spare_work -= lay_out(how);
  };
  const auto size_of = [](const picture_layout& l) {
    return layout_point{l.upper_right.x - l.lower_left.x, l.upper_right.y - l.lower_left.y};
  };
  // Tries at `unit`, and where the labels push the picture past what is
  // aimed at, at a unit smaller by the excess, up to twice.
  const auto fitted_attempt = [&](double unit, const whole_options& how) {
    for (int round = 0; round < 3 && spare_work > 0; ++round) {
      extra_attempt(unit, how);
      if (fits(layout, aim_width, height) || unit <= smallest) break;
      unit = std::max(smallest,
                      std::min(unit, unit_for(layout, size_of(layout), aim_width, height)) - 0.005);
    }
  };
  if (n <= 3) {
    // One to three states need no more room than their labels: the
    // neighbours' chord holds the nodes and the widest label between them.
    double widest = 0;
    for (const std::string& label : automaton.labels) {
      widest = std::max(widest, 2 * label_half_width(label));
    }
    picture_layout probe = layout;
    place_nodes(1, &probe);
    const double chord = n == 1 ? 1
                                : std::hypot(node_centre(probe, 1).x - node_centre(probe, 0).x,
                                             node_centre(probe, 1).y - node_centre(probe, 0).y);
    // Three states are the first of a series, on its scale.
    const double needed = std::max(layout.accepting_radius + layout.node_radius + widest + 4,
                                   n == 3 && !sized ? series_distance_mm : 0.0);
    // (A single state's place does not matter: it keeps the usual one.)
    double unit = n == 1 ? preferred_unit : std::max(smallest, std::min(ceiling, needed / chord));
    attempt(unit, options);
    // Where labels read as one, the picture grows to set them apart.
    while ((!done() || labels_as_one(best.edges) > 0) && unit < ceiling) {
      unit = std::min(ceiling, 1.25 * unit);
      options.repair_budget = repair_work / 4;
      extra_attempt(unit, options);
    }
  } else if (!sized) {
    // A series keeps one scale, neighbouring states series_distance_mm
    // apart, where that is smaller than the line allows and the labels find
    // room there (or a step or two larger).
    picture_layout probe = layout;
    place_nodes(1, &probe);
    const double chord = std::hypot(node_centre(probe, 1).x - node_centre(probe, 0).x,
                                    node_centre(probe, 1).y - node_centre(probe, 0).y);
    double unit = std::max(smallest, series_distance_mm / chord);
    if (unit < layout.unit) {
      whole_options series = options;
      series.repair_budget = repair_work / 4;
      for (int round = 0; round < 3 && !done() && unit < preferred_unit; ++round) {
        attempt(unit, series);
        unit = std::min(preferred_unit, 1.25 * unit);
      }
      if (done()) return best;
      place_nodes(preferred_unit, &layout);
    }
    // Shrink the unit until the picture fits the text width, as far as the
    // nodes allow; a smaller unit may cost the labels their places.
    for (int round = 0; round < 4; ++round) {
      used_work += lay_out(options);
      const double w = layout.upper_right.x - layout.lower_left.x;
      if (done() || w <= max_width_mm || layout.unit <= smallest || round == 3) break;
      const double span_per_unit = node_span_per_unit(layout).x;
      if (span_per_unit <= 0) break;
      place_nodes(std::max(smallest, layout.unit - (w - max_width_mm + 0.5) / span_per_unit),
                  &layout);
    }
    if (done()) return best;
    share_what_is_left();
    // Dense pictures get all the line's width, at first with a short search:
    // the slimmer margins below are likelier to find a solution.
    if (ceiling > 1.01 * best.unit) {
      options.repair_budget = repair_work / 10;
      fitted_attempt(ceiling, options);
    }
  } else {
    attempt(ceiling, options);
    share_what_is_left();
    if (!fits(layout, width, height) && ceiling > smallest) {
      fitted_attempt(std::max(smallest, unit_for(layout, size_of(layout), width, height) - 0.005),
                     options);
    }
  }
  if (done()) return best;
  // Slimmer margins leave more places, and repairs start however many
  // labels have none at first.
  options.margins = slim_margins;
  options.repair_always = true;
  options.repair_budget = repair_work;
  fitted_attempt(best.unit, options);
  if (done()) return best;
  // Two other styles, with work of their own, for pictures with few labels
  // astray (denser ones are beyond any): where a height is asked, the
  // loops on top of the circle and at its bottom tilted off the vertical,
  // which gives the circle the height they took (worth it up to a quarter
  // of the labels astray, as they cost much height); then reverse pairs
  // bulging further apart, and one-way edges bent further in, which leaves
  // room at the crossings in the middle (worth it for a handful).
  const auto astray_at_most = [&](std::int64_t share) {
    return share * best.labels_astray <= static_cast<std::int64_t>(best.edges.size());
  };
  constexpr std::int32_t handful = 5;
  const long work_left = spare_work;
  spare_work = style_work;
  // The wider bends keep the tilt where it was tried.
  whole_options styled = options;
  if (height < infinity && astray_at_most(4)) {
    styled.loop_tilt = 45;
    // The first round, without repairs, only finds the unit that fits.
    whole_options sizing = styled;
    sizing.repair_budget = 0;
    double unit = best.unit;
    for (int round = 0; round < 4 && !done() && spare_work > 0; ++round) {
      extra_attempt(unit, round == 0 ? sizing : styled);
      const double next = std::max(
          smallest, std::min(largest, unit_for(layout, size_of(layout), width, height) - 0.005));
      if (fits(layout, width, height) && std::fabs(next - unit) < 0.01) break;
      unit = next;
    }
    if (done()) return best;
  }
  for (const double one_way_turn : {25.0, 15.0}) {
    if (best.labels_astray > handful) break;
    styled.pair_turn = 25;
    styled.one_way_turn = one_way_turn;
    fitted_attempt(best.unit, styled);
    if (done()) return best;
  }
  spare_work = work_left;
  // Long labels break onto lines.
  const bool long_labels = std::any_of(
      automaton.labels.begin(), automaton.labels.end(),
      [](const std::string& label) { return 2 * label_half_width(label) > wrap_width_mm; });
  if (long_labels) {
    options.wrap_mm = wrap_width_mm;
    double unit = n == 1 ? preferred_unit : fitting_unit(aim_width, height, wrap_width_mm);
    fitted_attempt(unit, options);
    if (done()) return best;
    // Wrapped labels may need more room than the size asked to keep off the
    // states and each other.
    unit = layout.unit;
    for (int round = 0; round < 12 && !layout.hard_rules_hold; ++round) {
      unit *= 1.25;
      options.repair_budget = repair_work / 20;
      extra_attempt(unit, options);
    }
    if (done()) return best;
  }
  // Where labels still lie on nodes or each other, the picture grows.
  double unit = best.unit;
  for (int round = 0; round < 12 && !best.hard_rules_hold; ++round) {
    unit *= 1.25;
    options.repair_budget = repair_work / 20;
    extra_attempt(unit, options);
  }
  return best;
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
  layout.magnification = magnification;
  if (layout.placed) layout.reader = judge_reader_rules(layout);
  return layout;
}

picture_notes notes_of(const picture_layout& layout, const run_parameters& params) {
  picture_notes notes;
  notes.searched = layout.placed;
  notes.labels = static_cast<std::int32_t>(layout.edges.size());
  notes.labels_astray = layout.labels_astray;
  notes.hard_rules_hold = layout.hard_rules_hold;
  notes.reader = layout.reader;
  // Any size asked allows the largest unit; a picture grown for its labels
  // may be beyond it.
  notes.can_grow = layout.unit < largest_unit(layout.coset_size, true) - 1e-9;
  notes.width_mm = layout.magnification * (layout.upper_right.x - layout.lower_left.x);
  notes.height_mm = layout.magnification * (layout.upper_right.y - layout.lower_left.y);
  notes.asked_width_mm = params.width_mm;
  notes.asked_height_mm = params.height_mm;
  return notes;
}

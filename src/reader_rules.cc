#include "reader_rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "edge_curves.h"
#include "geometry.h"
#include "label_metrics.h"

namespace {

constexpr double pi = 3.141592653589793;
// Lines are held as pieces of about a millimetre, and walked in quarters
// of them.
constexpr double piece_mm = 1;
constexpr int walk_steps = 4;

}  // namespace

void append_curve_points(const layout_curve& c, double step, std::vector<layout_point>* points) {
  const double polygon = std::hypot(c.control1.x - c.from.x, c.control1.y - c.from.y) +
                         std::hypot(c.control2.x - c.control1.x, c.control2.y - c.control1.y) +
                         std::hypot(c.to.x - c.control2.x, c.to.y - c.control2.y);
  const int steps = std::max(1, static_cast<int>(std::ceil(polygon / step)));
  for (int s = 0; s <= steps; ++s)
    points->push_back(bezier_point(c, static_cast<double>(s) / steps));
}

std::vector<layout_point> line_as_judged(const layout_curve& c) {
  std::vector<layout_point> points;
  append_curve_points(c, piece_mm, &points);
  return points;
}

std::vector<std::vector<layout_point>> lines_as_judged(const picture_layout& layout) {
  std::vector<std::vector<layout_point>> lines;
  lines.reserve(layout.edges.size() + 1);
  for (const layout_edge& e : layout.edges) lines.push_back(line_as_judged(e.curve));
  lines.push_back(
      line_as_judged({layout.start_from, layout.start_from, layout.start_to, layout.start_to}));
  return lines;
}

std::int32_t labels_as_one(const std::vector<layout_edge>& edges) {
  std::int32_t pairs = 0;
  for (std::size_t a = 0; a < edges.size(); ++a) {
    for (std::size_t b = a + 1; b < edges.size(); ++b) {
      if (labels_read_as_one(edges[a].label_box, edges[b].label_box)) ++pairs;
    }
  }
  return pairs;
}

namespace {

struct line_end {
  double angle = 0;  // around the state, in degrees
  std::size_t line = 0;
};

std::int32_t ends_together(const picture_layout& layout, const std::vector<layout_point>& centres) {
  std::vector<std::vector<line_end>> ends(centres.size());
  const auto add = [&](std::int32_t state, layout_point at, std::size_t line) {
    const layout_point d = minus(at, centres[static_cast<std::size_t>(state)]);
    ends[static_cast<std::size_t>(state)].push_back({std::atan2(d.y, d.x) * 180 / pi, line});
  };
  for (std::size_t i = 0; i < layout.edges.size(); ++i) {
    add(layout.edges[i].source, layout.edges[i].curve.from, i);
    add(layout.edges[i].target, layout.edges[i].curve.to, i);
  }
  add(0, layout.start_to, layout.edges.size());
  // Counted as pairs of lines, as the remark words it: a pair that meets at
  // both its states, or a loop whose two ends both meet another line, is
  // one pair.
  std::vector<std::uint64_t> broken;
  for (const std::vector<line_end>& at : ends) {
    // Ends drawn exactly the least angle apart (an edge bent 15 degrees
    // beside a straight one) are judged as meeting, as rounded coordinates
    // may draw them: the last bits of atan2, which differ between C
    // libraries, never decide.
    const double least = least_end_degrees(at.size()) + 1e-9;
    for (std::size_t i = 0; i < at.size(); ++i) {
      for (std::size_t j = i + 1; j < at.size(); ++j) {
        if (at[i].line == at[j].line) continue;
        if (degrees_apart(at[i].angle, at[j].angle) < least) {
          const std::uint64_t first = std::min(at[i].line, at[j].line);
          const std::uint64_t second = std::max(at[i].line, at[j].line);
          broken.push_back(first << 32 | second);
        }
      }
    }
  }
  std::sort(broken.begin(), broken.end());
  return static_cast<std::int32_t>(std::unique(broken.begin(), broken.end()) - broken.begin());
}

// Every line as points about `step` apart, the start arrow last.
struct sampled_lines {
  std::vector<layout_point> points;
  std::vector<std::size_t> first;  // line i is points[first[i] .. first[i + 1])
};

sampled_lines sample_lines(const picture_layout& layout, double step) {
  sampled_lines lines;
  const auto add = [&](const layout_curve& c) {
    lines.first.push_back(lines.points.size());
    append_curve_points(c, step, &lines.points);
  };
  for (const layout_edge& edge : layout.edges) add(edge.curve);
  add({layout.start_from, layout.start_from, layout.start_to, layout.start_to});
  lines.first.push_back(lines.points.size());
  return lines;
}

// A segment of a line's polyline.
struct grid_piece {
  std::uint32_t line = 0;
  std::uint32_t point = 0;  // the segment from points[point] to points[point + 1]
};

// Every line is held as a polyline of millimetre pieces in a grid (these
// gentle curves stray from such chords by a hundredth of a millimetre) and
// walked in quarter steps along them.
std::vector<std::uint64_t> double_lines(const picture_layout& layout,
                                        const std::vector<layout_point>& centres,
                                        bool pass_lone_cells) {
  const sampled_lines held = sample_lines(layout, piece_mm);
  const std::size_t count = held.first.size() - 1;
  // The rules hold on the picture drawn, this layout magnified.
  const double beside_mm = beside_drawn_mm / layout.magnification;
  const double longest_beside_mm = longest_beside_drawn_mm / layout.magnification;
  const double off_states_mm = off_states_drawn_mm / layout.magnification;
  // The grid covers the lines and the states' zones (the layout's box may
  // not be made yet).
  layout_point low = {1e300, 1e300};
  layout_point high = {-1e300, -1e300};
  double widest = 0;
  for (std::size_t v = 0; v < centres.size(); ++v) {
    widest = std::max(widest, border_radius(layout, static_cast<std::int32_t>(v)));
  }
  for (const std::vector<layout_point>* points : {&held.points, &centres}) {
    for (const layout_point p : *points) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
  }
  const double reach = widest + off_states_mm + beside_mm;
  low = {low.x - reach, low.y - reach};
  high = {high.x + reach, high.y + reach};
  // The pieces by cell, each cell's in one run of `in_cells` (cell c's
  // from cell_first[c] to cell_first[c + 1]).
  const double cell = std::max({0.8, (high.x - low.x) / 512, (high.y - low.y) / 512});
  const auto columns = static_cast<std::size_t>((high.x - low.x) / cell) + 1;
  const auto rows = static_cast<std::size_t>((high.y - low.y) / cell) + 1;
  const auto column_of = [&](double x) {
    return static_cast<std::size_t>(
        std::clamp((x - low.x) / cell, 0.0, static_cast<double>(columns - 1)));
  };
  const auto row_of = [&](double y) {
    return static_cast<std::size_t>(
        std::clamp((y - low.y) / cell, 0.0, static_cast<double>(rows - 1)));
  };
  std::vector<std::uint32_t> cell_first(columns * rows + 1, 0);
  std::vector<grid_piece> in_cells;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t p = held.first[i]; p + 1 < held.first[i + 1]; ++p) {
        const layout_point a = held.points[p];
        const layout_point b = held.points[p + 1];
        const std::size_t x1 = column_of(std::max(a.x, b.x) + beside_mm);
        const std::size_t y1 = row_of(std::max(a.y, b.y) + beside_mm);
        for (std::size_t y = row_of(std::min(a.y, b.y) - beside_mm); y <= y1; ++y) {
          for (std::size_t x = column_of(std::min(a.x, b.x) - beside_mm); x <= x1; ++x) {
            if (pass == 0) {
              ++cell_first[y * columns + x + 1];
            } else {
              in_cells[cell_first[y * columns + x]++] = {static_cast<std::uint32_t>(i),
                                                         static_cast<std::uint32_t>(p)};
            }
          }
        }
      }
    }
    if (pass == 0) {
      for (std::size_t c = 1; c < cell_first.size(); ++c) cell_first[c] += cell_first[c - 1];
      in_cells.resize(cell_first.back());
    } else {
      // Filling moved each cell's start to the next one's.
      for (std::size_t c = cell_first.size() - 1; c > 0; --c) cell_first[c] = cell_first[c - 1];
      cell_first[0] = 0;
    }
  }
  // The states whose zones meet each cell, in one run as the pieces.
  std::vector<double> zone(centres.size());
  std::vector<std::uint32_t> states_first(columns * rows + 1, 0);
  std::vector<std::uint32_t> states_in_cells;
  for (std::size_t v = 0; v < centres.size(); ++v) {
    zone[v] = border_radius(layout, static_cast<std::int32_t>(v)) + off_states_mm;
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t v = 0; v < centres.size(); ++v) {
      const double r = zone[v];
      for (std::size_t y = row_of(centres[v].y - r); y <= row_of(centres[v].y + r); ++y) {
        for (std::size_t x = column_of(centres[v].x - r); x <= column_of(centres[v].x + r); ++x) {
          if (pass == 0) {
            ++states_first[y * columns + x + 1];
          } else {
            states_in_cells[states_first[y * columns + x]++] = static_cast<std::uint32_t>(v);
          }
        }
      }
    }
    if (pass == 0) {
      for (std::size_t c = 1; c < states_first.size(); ++c) states_first[c] += states_first[c - 1];
      states_in_cells.resize(states_first.back());
    } else {
      for (std::size_t c = states_first.size() - 1; c > 0; --c) {
        states_first[c] = states_first[c - 1];
      }
      states_first[0] = 0;
    }
  }
  // Each piece's bounds widened by beside_mm, for the first test of a
  // sample against it.
  std::vector<layout_point> piece_low(held.points.size());
  std::vector<layout_point> piece_high(held.points.size());
  for (std::size_t p = 0; p + 1 < held.points.size(); ++p) {
    const layout_point a = held.points[p];
    const layout_point b = held.points[p + 1];
    piece_low[p] = {std::min(a.x, b.x) - beside_mm, std::min(a.y, b.y) - beside_mm};
    piece_high[p] = {std::max(a.x, b.x) + beside_mm, std::max(a.y, b.y) + beside_mm};
  }
  // Per other line: the last sample found beside it, and the run up to it.
  // Samples are numbered across all lines, so that a run never carries
  // from one line to the next.
  std::vector<std::size_t> seen_at(count, SIZE_MAX);
  std::vector<double> run(count, 0);
  std::vector<std::uint64_t> broken;
  std::size_t sample = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ++sample;
    for (std::size_t p = held.first[i]; p + 1 < held.first[i + 1]; ++p) {
      const layout_point from = held.points[p];
      const layout_point to = held.points[p + 1];
      const double step = std::hypot(to.x - from.x, to.y - from.y) / walk_steps;
      for (int w = p == held.first[i] ? 0 : 1; w <= walk_steps; ++w, ++sample) {
        const layout_point at = lerp(from, to, static_cast<double>(w) / walk_steps);
        const std::size_t c = row_of(at.y) * columns + column_of(at.x);
        if (cell_first[c] == cell_first[c + 1]) continue;
        // A cell lists its pieces by line: where its first and its last are
        // of this line, no other line comes near the sample (every piece
        // that does lists it in the sample's cell).
        if (pass_lone_cells && in_cells[cell_first[c]].line == i &&
            in_cells[cell_first[c + 1] - 1].line == i) {
          continue;
        }
        bool near_state = false;
        for (std::uint32_t k = states_first[c]; k < states_first[c + 1]; ++k) {
          const std::uint32_t v = states_in_cells[k];
          const layout_point d = minus(at, centres[v]);
          if (d.x * d.x + d.y * d.y < zone[v] * zone[v]) near_state = true;
        }
        if (near_state) continue;  // which ends every run
        for (std::uint32_t k = cell_first[c]; k < cell_first[c + 1]; ++k) {
          const grid_piece& piece = in_cells[k];
          const std::uint32_t other = piece.line;
          if (other == i) continue;
          const layout_point low_p = piece_low[piece.point];
          const layout_point high_p = piece_high[piece.point];
          if (at.x < low_p.x || at.x > high_p.x || at.y < low_p.y || at.y > high_p.y ||
              seen_at[other] == sample ||
              point_segment_distance2(at, held.points[piece.point], held.points[piece.point + 1]) >=
                  beside_mm * beside_mm) {
            continue;
          }
          run[other] = seen_at[other] + 1 == sample ? run[other] + step : 0;
          seen_at[other] = sample;
          // (Once, as the run passes the length.)
          if (run[other] > longest_beside_mm && run[other] - step <= longest_beside_mm) {
            const std::uint64_t first = std::min<std::uint64_t>(i, other);
            const std::uint64_t second = std::max<std::uint64_t>(i, other);
            broken.push_back(first << 32 | second);
          }
        }
      }
    }
  }
  std::sort(broken.begin(), broken.end());
  broken.erase(std::unique(broken.begin(), broken.end()), broken.end());
  return broken;
}

// A polyline's bounds by runs of `chunk` segments (run k from points[k *
// chunk] to points[k * chunk + chunk], the last one shorter).
struct run_bounds {
  std::span<const layout_point> low;
  std::span<const layout_point> high;
  std::size_t chunk = 0;
};

// The most runs a line is held in: the masks below are one word.
constexpr std::size_t most_runs = 32;

// The run length for a line of `segments` segments: four, or longer where
// that would make more than most_runs runs.
std::size_t run_length(std::size_t segments) {
  return std::max<std::size_t>(4, (segments + most_runs - 1) / most_runs);
}

// Whether `a`, walked in quarter segments, runs beside `b` for longer than
// `longest_mm` outside the zones. Each line comes with its bounds by runs;
// b's must be run_length of its segments (which runs a point is tested
// against decides the rounding at the edge of beside_mm).
bool runs_beside(std::span<const layout_point> a, const run_bounds& a_runs,
                 std::span<const layout_point> b, const run_bounds& b_runs,
                 const state_zones& zones, double beside_mm, double longest_mm) {
  // b's runs widened by beside_mm (no allocation: the search asks this for
  // every bend it tries).
  const std::size_t segments = b.size() - 1;
  const std::size_t chunk = b_runs.chunk;
  const std::size_t chunks = b_runs.low.size();
  std::array<layout_point, most_runs> lows;
  std::array<layout_point, most_runs> highs;
  for (std::size_t k = 0; k < chunks; ++k) {
    lows[k] = {b_runs.low[k].x - beside_mm, b_runs.low[k].y - beside_mm};
    highs[k] = {b_runs.high[k].x + beside_mm, b_runs.high[k].y + beside_mm};
  }
  const auto inside = [](layout_point at, layout_point l, layout_point h) {
    return at.x >= l.x && at.x <= h.x && at.y >= l.y && at.y <= h.y;
  };
  // Of b's runs, those that come near a box of a (as bits), among `among`;
  // then whether a point of a piece is beside b.
  const auto near_runs = [&](layout_point l, layout_point h, std::uint32_t among) {
    std::uint32_t runs = 0;
    for (; among != 0; among &= among - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(among));
      if (h.x >= lows[k].x && l.x <= highs[k].x && h.y >= lows[k].y && l.y <= highs[k].y) {
        runs |= std::uint32_t{1} << k;
      }
    }
    return runs;
  };
  const auto near_b = [&](layout_point at, std::uint32_t runs) {
    for (; runs != 0; runs &= runs - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(runs));
      if (!inside(at, lows[k], highs[k])) continue;
      const std::size_t last = std::min(segments, (k + 1) * chunk);
      for (std::size_t s = k * chunk + 1; s <= last; ++s) {
        if (point_segment_distance2(at, b[s - 1], b[s]) < beside_mm * beside_mm) return true;
      }
    }
    return false;
  };
  const auto in_zone = [&](layout_point at) {
    for (std::size_t v = 0; v < zones.centres.size(); ++v) {
      const layout_point d = minus(at, zones.centres[v]);
      const double r = zones.radii[v] + zones.off_mm;
      if (d.x * d.x + d.y * d.y < r * r) return true;
    }
    return false;
  };
  const std::uint32_t all_runs =
      chunks == most_runs ? ~std::uint32_t{0} : (std::uint32_t{1} << chunks) - 1;
  // Each sample beside b stands for the step either side of it, so that a
  // run is never found shorter than it is, however long the segments. A
  // run of a far from every run of b holds no piece near b.
  double run = 0;
  for (std::size_t ka = 0; ka < a_runs.low.size(); ++ka) {
    const std::uint32_t near_a_run = near_runs(a_runs.low[ka], a_runs.high[ka], all_runs);
    if (near_a_run == 0) {
      run = 0;
      continue;
    }
    const std::size_t end = std::min(a.size(), (ka + 1) * a_runs.chunk + 1);
    for (std::size_t p = ka * a_runs.chunk + 1; p < end; ++p) {
      const std::uint32_t runs =
          near_runs({std::min(a[p - 1].x, a[p].x), std::min(a[p - 1].y, a[p].y)},
                    {std::max(a[p - 1].x, a[p].x), std::max(a[p - 1].y, a[p].y)}, near_a_run);
      if (runs == 0) {
        run = 0;
        continue;
      }
      const layout_point d = minus(a[p], a[p - 1]);
      const double step = std::sqrt(d.x * d.x + d.y * d.y) / walk_steps;
      for (int w = p == 1 ? 0 : 1; w <= walk_steps; ++w) {
        const layout_point at = lerp(a[p - 1], a[p], static_cast<double>(w) / walk_steps);
        if (!near_b(at, runs) || in_zone(at)) {
          run = 0;
          continue;
        }
        run += step;
        if (run + step > longest_mm) return true;
      }
    }
  }
  return false;
}

// A line's bounds by runs of run_length of its segments, into `low` and
// `high` (most_runs each).
run_bounds bound_runs(std::span<const layout_point> line, layout_point* low, layout_point* high) {
  const std::size_t segments = line.size() - 1;
  const std::size_t chunk = run_length(segments);
  const std::size_t chunks = (segments + chunk - 1) / chunk;
  for (std::size_t k = 0; k < chunks; ++k) {
    low[k] = high[k] = line[k * chunk];
    for (std::size_t s = k * chunk; s <= std::min(segments, (k + 1) * chunk); ++s) {
      low[k] = {std::min(low[k].x, line[s].x), std::min(low[k].y, line[s].y)};
      high[k] = {std::max(high[k].x, line[s].x), std::max(high[k].y, line[s].y)};
    }
  }
  return {{low, chunks}, {high, chunks}, chunk};
}

}  // namespace

bool lines_run_as_one(std::span<const layout_point> a, std::span<const layout_point> b,
                      const state_zones& zones, double beside_mm, double longest_mm) {
  if (a.size() < 2 || b.size() < 2) return false;
  std::array<layout_point, most_runs> a_low;
  std::array<layout_point, most_runs> a_high;
  std::array<layout_point, most_runs> b_low;
  std::array<layout_point, most_runs> b_high;
  const run_bounds a_runs = bound_runs(a, a_low.data(), a_high.data());
  const run_bounds b_runs = bound_runs(b, b_low.data(), b_high.data());
  return runs_beside(a, a_runs, b, b_runs, zones, beside_mm, longest_mm) ||
         runs_beside(b, b_runs, a, a_runs, zones, beside_mm, longest_mm);
}

bool lines_run_as_one(const bounded_line& a, const bounded_line& b, const state_zones& zones,
                      double beside_mm, double longest_mm) {
  if (a.points.size() < 2 || b.points.size() < 2) return false;
  const auto held_so = [](const bounded_line& line) {
    const std::size_t segments = line.points.size() - 1;
    return run_length(segments) == bounded_line_run &&
           line.run_low.size() == (segments + bounded_line_run - 1) / bounded_line_run &&
           line.run_high.size() == line.run_low.size();
  };
  if (!held_so(a) || !held_so(b)) {
    return lines_run_as_one(a.points, b.points, zones, beside_mm, longest_mm);
  }
  const run_bounds a_runs = {a.run_low, a.run_high, bounded_line_run};
  const run_bounds b_runs = {b.run_low, b.run_high, bounded_line_run};
  return runs_beside(a.points, a_runs, b.points, b_runs, zones, beside_mm, longest_mm) ||
         runs_beside(b.points, b_runs, a.points, a_runs, zones, beside_mm, longest_mm);
}

std::vector<std::pair<std::size_t, std::size_t>> lines_as_one(const picture_layout& layout,
                                                              bool pass_lone_cells) {
  std::vector<layout_point> centres(static_cast<std::size_t>(layout.coset_size));
  layout_node_centres(layout, 0, layout.coset_size, centres.data());
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (const std::uint64_t pair : double_lines(layout, centres, pass_lone_cells)) {
    pairs.emplace_back(static_cast<std::size_t>(pair >> 32),
                       static_cast<std::size_t>(pair & 0xffffffffU));
  }
  return pairs;
}

reader_judgement judge_reader_rules(const picture_layout& layout) {
  reader_judgement judgement;
  if (layout.coset_size == 0) return judgement;
  std::vector<layout_point> centres(static_cast<std::size_t>(layout.coset_size));
  layout_node_centres(layout, 0, layout.coset_size, centres.data());
  judgement.labels_as_one = labels_as_one(layout.edges);
  judgement.ends_together = ends_together(layout, centres);
  judgement.double_lines = static_cast<std::int32_t>(double_lines(layout, centres, true).size());
  return judgement;
}

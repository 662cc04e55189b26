#include "reader_rules.h"

#include <algorithm>
#include <array>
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
    const double least = least_end_degrees(at.size());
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
                                        const std::vector<layout_point>& centres) {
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
  std::vector<std::vector<std::uint32_t>> states_near(columns * rows);
  std::vector<bool> any_state_near(columns * rows, false);
  std::vector<double> zone(centres.size());
  for (std::size_t v = 0; v < centres.size(); ++v) {
    zone[v] = border_radius(layout, static_cast<std::int32_t>(v)) + off_states_mm;
    const double r = zone[v];
    for (std::size_t y = row_of(centres[v].y - r); y <= row_of(centres[v].y + r); ++y) {
      for (std::size_t x = column_of(centres[v].x - r); x <= column_of(centres[v].x + r); ++x) {
        states_near[y * columns + x].push_back(static_cast<std::uint32_t>(v));
        any_state_near[y * columns + x] = true;
      }
    }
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
        bool near_state = false;
        if (any_state_near[c]) {
          for (const std::uint32_t v : states_near[c]) {
            const layout_point d = minus(at, centres[v]);
            if (d.x * d.x + d.y * d.y < zone[v] * zone[v]) near_state = true;
          }
        }
        if (near_state) continue;  // which ends every run
        for (std::uint32_t k = cell_first[c]; k < cell_first[c + 1]; ++k) {
          const grid_piece& piece = in_cells[k];
          const std::uint32_t other = piece.line;
          if (other == i || seen_at[other] == sample) continue;
          const layout_point a = held.points[piece.point];
          const layout_point b = held.points[piece.point + 1];
          if (at.x < std::min(a.x, b.x) - beside_mm || at.x > std::max(a.x, b.x) + beside_mm ||
              at.y < std::min(a.y, b.y) - beside_mm || at.y > std::max(a.y, b.y) + beside_mm ||
              point_segment_distance2(at, a, b) >= beside_mm * beside_mm) {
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

// Whether `a`, walked in quarter segments, runs beside `b` for longer than
// `longest_mm` outside the zones.
bool runs_beside(std::span<const layout_point> a, std::span<const layout_point> b,
                 const state_zones& zones, double beside_mm, double longest_mm) {
  // b's bounds by runs of segments, widened by beside_mm (no allocation:
  // the search asks this for every bend it tries).
  constexpr std::size_t most_chunks = 32;
  const std::size_t segments = b.size() - 1;
  const std::size_t chunk = std::max<std::size_t>(4, (segments + most_chunks - 1) / most_chunks);
  const std::size_t chunks = (segments + chunk - 1) / chunk;
  std::array<layout_point, most_chunks> lows;
  std::array<layout_point, most_chunks> highs;
  layout_point low = {1e300, 1e300};
  layout_point high = {-1e300, -1e300};
  for (std::size_t k = 0; k < chunks; ++k) {
    lows[k] = {1e300, 1e300};
    highs[k] = {-1e300, -1e300};
    for (std::size_t s = k * chunk; s <= std::min(segments, (k + 1) * chunk); ++s) {
      lows[k] = {std::min(lows[k].x, b[s].x - beside_mm), std::min(lows[k].y, b[s].y - beside_mm)};
      highs[k] = {std::max(highs[k].x, b[s].x + beside_mm),
                  std::max(highs[k].y, b[s].y + beside_mm)};
    }
    low = {std::min(low.x, lows[k].x), std::min(low.y, lows[k].y)};
    high = {std::max(high.x, highs[k].x), std::max(high.y, highs[k].y)};
  }
  const auto inside = [](layout_point at, layout_point l, layout_point h) {
    return at.x >= l.x && at.x <= h.x && at.y >= l.y && at.y <= h.y;
  };
  // Of b's runs, those that come near a piece of a (as bits), then whether
  // a point of the piece is beside b.
  const auto near_runs = [&](layout_point p, layout_point q) {
    const layout_point l = {std::min(p.x, q.x), std::min(p.y, q.y)};
    const layout_point h = {std::max(p.x, q.x), std::max(p.y, q.y)};
    std::uint32_t runs = 0;
    if (h.x < low.x || l.x > high.x || h.y < low.y || l.y > high.y) return runs;
    for (std::size_t k = 0; k < chunks; ++k) {
      if (h.x >= lows[k].x && l.x <= highs[k].x && h.y >= lows[k].y && l.y <= highs[k].y) {
        runs |= std::uint32_t{1} << k;
      }
    }
    return runs;
  };
  const auto near_b = [&](layout_point at, std::uint32_t runs) {
    for (std::size_t k = 0; k < chunks; ++k) {
      if ((runs >> k & 1U) == 0 || !inside(at, lows[k], highs[k])) continue;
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
  // Each sample beside b stands for the step either side of it, so that a
  // run is never found shorter than it is, however long the segments.
  double run = 0;
  for (std::size_t p = 1; p < a.size(); ++p) {
    const std::uint32_t runs = near_runs(a[p - 1], a[p]);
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
  return false;
}

}  // namespace

bool lines_run_as_one(std::span<const layout_point> a, std::span<const layout_point> b,
                      const state_zones& zones, double beside_mm, double longest_mm) {
  if (a.size() < 2 || b.size() < 2) return false;
  return runs_beside(a, b, zones, beside_mm, longest_mm) ||
         runs_beside(b, a, zones, beside_mm, longest_mm);
}

std::vector<std::pair<std::size_t, std::size_t>> lines_as_one(const picture_layout& layout) {
  std::vector<layout_point> centres(static_cast<std::size_t>(layout.coset_size));
  layout_node_centres(layout, 0, layout.coset_size, centres.data());
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (const std::uint64_t pair : double_lines(layout, centres)) {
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
  judgement.double_lines = static_cast<std::int32_t>(double_lines(layout, centres).size());
  return judgement;
}

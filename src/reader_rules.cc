#include "reader_rules.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "edge_curves.h"
#include "geometry.h"
#include "label_metrics.h"

namespace {

constexpr double pi = 3.141592653589793;
// On the picture drawn:
constexpr double beside_drawn_mm = 0.6;  // two lines this near run as one
// Judged 0.2 mm short of the rule's 3 mm: the coordinates written are
// rounded, and Graphviz draws its own curve through them.
constexpr double longest_beside_drawn_mm = 2.8;
constexpr double off_states_drawn_mm = 2;  // near a state lines must meet
// Lines are held as pieces of about a millimetre, and walked in quarters
// of them.
constexpr double piece_mm = 1;
constexpr int walk_steps = 4;

}  // namespace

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
    const double polygon = std::hypot(c.control1.x - c.from.x, c.control1.y - c.from.y) +
                           std::hypot(c.control2.x - c.control1.x, c.control2.y - c.control1.y) +
                           std::hypot(c.to.x - c.control2.x, c.to.y - c.control2.y);
    const int steps = std::max(1, static_cast<int>(std::ceil(polygon / step)));
    for (int s = 0; s <= steps; ++s) {
      lines.points.push_back(bezier_point(c, static_cast<double>(s) / steps));
    }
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
std::int32_t double_lines(const picture_layout& layout, const std::vector<layout_point>& centres) {
  const sampled_lines held = sample_lines(layout, piece_mm);
  const std::size_t count = held.first.size() - 1;
  // The rules hold on the picture drawn, this layout magnified.
  const double beside_mm = beside_drawn_mm / layout.magnification;
  const double longest_beside_mm = longest_beside_drawn_mm / layout.magnification;
  const double off_states_mm = off_states_drawn_mm / layout.magnification;
  const double reach = off_states_mm + beside_mm;
  const layout_point low = {layout.lower_left.x - reach, layout.lower_left.y - reach};
  const layout_point high = {layout.upper_right.x + reach, layout.upper_right.y + reach};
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
  return static_cast<std::int32_t>(std::unique(broken.begin(), broken.end()) - broken.begin());
}

}  // namespace

reader_judgement judge_reader_rules(const picture_layout& layout) {
  reader_judgement judgement;
  if (layout.coset_size == 0) return judgement;
  std::vector<layout_point> centres(static_cast<std::size_t>(layout.coset_size));
  layout_node_centres(layout, 0, layout.coset_size, centres.data());
  judgement.labels_as_one = labels_as_one(layout.edges);
  judgement.ends_together = ends_together(layout, centres);
  judgement.double_lines = double_lines(layout, centres);
  return judgement;
}

#include "picture_writer.h"

#include <cmath>
#include <cstring>
#include <string_view>

void write_picture_opening(output_stream* out) {
  put_text(out, "\\begin{picture}(");
  put_decimal(out, 140);
  put_text(out, ",");
  put_decimal(out, 140);
  put_text(out, ")(0,0)\n");
}

void write_picture_closing(output_stream* out) { put_text(out, "\\end{picture}\n\n"); }

namespace {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;

// The angle of state i. The order of the steps is part of the output, and
// the build turns off floating-point contraction so none is merged.
double node_angle(std::int32_t i, std::int32_t n) {
  return static_cast<double>(2 * static_cast<std::int64_t>(i)) * pi / static_cast<double>(n) +
         half_pi;
}

// Truncation toward zero keeps a tiny negative product (a zero cosine at the
// bottom of the circle) at 0 rather than -1.
node_point point_from_products(double x_product, double y_product) {
  const int tx = static_cast<int>(x_product);
  const int ty = static_cast<int>(y_product);
  return {(tx + 120) / 2 + 10, (ty + 120) / 2 + 10};
}

// Rounds to the nearest integer, for |value| < 2^51.
double nearest_integer(double value) {
  constexpr double shift = 6755399441055744.0;  // 1.5 * 2^52
  return (value + shift) - shift;
}

// True if truncating `product` could come out differently for the math
// library's sine or cosine than for the rotated approximation. The two
// products differ by well under 1e-10, so only one that close to an
// integer can.
bool near_integer(double product) { return std::fabs(product - nearest_integer(product)) < 1e-6; }

}  // namespace

node_point node_position(std::int32_t i, std::int32_t n) {
  double sine = 0;
  double cosine = 0;
  ::sincos(node_angle(i, n), &sine, &cosine);
  return point_from_products(120.0 * cosine, 120.0 * sine);
}

void node_positions(std::int32_t first, std::int32_t count, std::int32_t n, node_point* points) {
  if (count <= 0) return;
  // One sincos seeds the block; each further state is the previous one
  // rotated by 2*pi/n. Over blocks of 256 steps the rotation drifted from
  // the math library's values by at most 2e-14 (measured over a spread of n
  // up to 2^31 - 1), far inside the margin near_integer leaves, and
  // node_position settles the states that fall in that margin.
  double step_sine = 0;
  double step_cosine = 0;
  ::sincos(2.0 * pi / static_cast<double>(n), &step_sine, &step_cosine);
  double sine = 0;
  double cosine = 0;
  ::sincos(node_angle(first, n), &sine, &cosine);
  for (std::int32_t j = 0; j < count; ++j) {
    const double x_product = 120.0 * cosine;
    const double y_product = 120.0 * sine;
    points[j] = near_integer(x_product) || near_integer(y_product)
                    ? node_position(first + j, n)
                    : point_from_products(x_product, y_product);
    const double next_sine = sine * step_cosine + cosine * step_sine;
    cosine = cosine * step_cosine - sine * step_sine;
    sine = next_sine;
  }
}

namespace {

// A coordinate, 10 to 130, and the byte after it.
char* append_coordinate(char* p, int value, char after) {
  if (value >= 100) {
    *p++ = '1';
    value -= 100;
  }
  std::memcpy(p, digit_pairs + std::ptrdiff_t{2} * value, 2);
  p[2] = after;
  return p + 3;
}

// Copies a literal of a known length; a fixed-size copy is inlined.
template <std::size_t size>
char* append_literal(char* dest, const char (&text)[size]) {
  std::memcpy(dest, text, size - 1);
  return dest + size - 1;
}

}  // namespace

void write_node_lines(output_stream* out, std::int32_t n) {
  constexpr std::int32_t batch = 256;
  node_point points[batch];
  for (std::int32_t first = 0; first < n && out->error == 0; first += batch) {
    const std::int32_t count = n - first < batch ? n - first : batch;
    node_positions(first, count, n, points);
    decimal_text state = to_decimal_text(static_cast<std::uint32_t>(first));
    char* p = write_position(out);
    for (std::int32_t j = 0; j < count; ++j) {
      if (j > 0) state = next_decimal_text(state, static_cast<std::uint32_t>(first + j - 1));
      // Longest line: tab, \node[Nmarks=ir](q, 10 digits, )(, 3, ",", 3,
      // ){, 10 digits, } and a line feed, plus the 16-byte digit stores.
      p = ensure_room(out, p, 96);
      p = first + j == 0 ? append_literal(p, "\t\\node[Nmarks=ir](q")
                         : append_literal(p, "\t\\node(q");
      p = append_decimal_text(p, state);
      p = append_literal(p, ")(");
      p = append_coordinate(p, points[j].x, ',');
      p = append_coordinate(p, points[j].y, ')');
      *p++ = '{';
      p = append_decimal_text(p, state);
      p = append_literal(p, "}\n");
    }
    commit_output(out, p);
  }
  put_text(out, "\n");
}

namespace {

// The last target written and its text. Targets mostly follow each other by
// one, within a row and, when b < n, from the end of one row to the start
// of the next, so their text is mostly advanced rather than formatted anew.
struct target_text {
  std::int64_t value = -2;  // none yet
  decimal_text text{};
};

// write_transition_lines with the source state's text at hand.
void write_row_lines(output_stream* out, std::int32_t k, decimal_text source,
                     const transition_row& row, target_text* last) {
  decimal_text target = last->text;
  std::int64_t previous = last->value;
  char* p = write_position(out);
  for (std::int32_t i = 0; i < row.count; ++i) {
    const transition_label& entry = row.labels[i];
    target = entry.target == previous + 1
                 ? next_decimal_text(target, static_cast<std::uint32_t>(previous))
                 : to_decimal_text(static_cast<std::uint32_t>(entry.target));
    previous = entry.target;

    // Longest line: the edge text, two 10-digit numbers with their 16-byte
    // stores, and a label of at most 255 symbols and 254 commas.
    static_assert(max_reserve >= 64 + 512);
    p = ensure_room(out, p, 64 + entry.label.size());
    if (entry.target == k) {
      p = append_literal(p, "\t\\drawloop(q");
      p = append_decimal_text(p, source);
    } else {
      p = append_literal(p, "\t\\drawedge[curvedepth=4.0](q");
      p = append_decimal_text(p, source);
      p = append_literal(p, ",q");
      p = append_decimal_text(p, target);
    }
    p = append_literal(p, "){");
    if (entry.label.size() == 1) {
      *p++ = entry.label[0];
    } else {
      p = append_text(p, entry.label);
    }
    p = append_literal(p, "}\n");
  }
  commit_output(out, p);
  last->text = target;
  last->value = previous;
}

}  // namespace

void write_transition_lines(output_stream* out, std::int32_t k, const transition_row& row) {
  target_text last;
  write_row_lines(out, k, to_decimal_text(static_cast<std::uint32_t>(k)), row, &last);
}

void write_transition_block(output_stream* out, const run_parameters& params) {
  if (params.coset_size == 0) return;
  const residue_automaton automaton = make_residue_automaton(params);
  transition_row row;  // about 6 KiB, rebuilt for every state
  decimal_text source = to_decimal_text(0);
  target_text last;
  for (std::int32_t k = 0; k < params.coset_size && out->error == 0; ++k) {
    if (k > 0) source = next_decimal_text(source, static_cast<std::uint32_t>(k - 1));
    build_transition_row(automaton, k, &row);
    write_row_lines(out, k, source, row, &last);
  }
}

void write_picture(output_stream* out, const run_parameters& params) {
  write_picture_opening(out);
  write_node_lines(out, params.coset_size);
  write_transition_block(out, params);
  write_picture_closing(out);
}

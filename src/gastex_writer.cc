#include "gastex_writer.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "accepting_states.h"
#include "label_metrics.h"
#include "node_circle.h"

void write_picture_opening(output_stream* out) {
  put_text(out, "\\begin{picture}(");
  put_decimal(out, 140);
  put_text(out, ",");
  put_decimal(out, 140);
  put_text(out, ")(0,0)\n");
}

void write_picture_closing(output_stream* out) { put_text(out, "\\end{picture}\n\n"); }

namespace {

// The most states whose coordinates are computed at a time.
constexpr std::int32_t node_batch = 256;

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

// GasTeX's marks of a state that is not state 0 alone accepting: the
// start arrow on state 0, the inner double line on the accepting states.
char* append_node_marks(char* p, std::int32_t state, bool accepts) {
  if (state == 0)
    return accepts ? append_literal(p, "[Nmarks=ir]") : append_literal(p, "[Nmarks=i]");
  return accepts ? append_literal(p, "[Nmarks=r]") : p;
}

// The node lines of states first .. first + count - 1 of n; *cursor walks
// the accepting set, where it is not state 0 alone (null).
bool write_nodes(output_stream* out, std::int32_t n, std::int32_t first, std::int32_t count,
                 const std::vector<std::int32_t>* accepting, std::size_t* cursor) {
  node_point points[node_batch];
  node_positions(first, count, n, points);
  counting_text state = counting_text_of(to_decimal_text(static_cast<std::uint32_t>(first)));
  char* p = write_position(out);
  for (std::int32_t j = 0; j < count; ++j) {
    if (j > 0) count_on(&state, static_cast<std::uint32_t>(first + j - 1));
    // Longest line: tab, \node[Nmarks=ir](q, 10 digits, )(, 3, ",", 3,
    // ){, 10 digits, } and a line feed, plus the 16-byte digit stores.
    p = ensure_room(out, p, 96);
    if (accepting == nullptr) {
      p = first + j == 0 ? append_literal(p, "\t\\node[Nmarks=ir](q")
                         : append_literal(p, "\t\\node(q");
    } else {
      p = append_literal(p, "\t\\node");
      p = append_node_marks(p, first + j, accepts_next(*accepting, cursor, first + j));
      p = append_literal(p, "(q");
    }
    p = append_decimal_text(p, state.text);
    p = append_literal(p, ")(");
    p = append_coordinate(p, points[j].x, ',');
    p = append_coordinate(p, points[j].y, ')');
    *p++ = '{';
    p = append_decimal_text(p, state.text);
    p = append_literal(p, "}\n");
  }
  commit_output(out, p);
  return out->error == 0;
}

// GasTeX's nodes are 8 mm wide; a name wider than this (with the 1 mm
// GasTeX keeps on each side) widens its node to fit.
constexpr double widest_fitting_name_mm = 6;

// The node lines of the states of a merged automaton, named by their
// classes; their marks as any state's.
void write_named_nodes(output_stream* out, const given_rows& rows,
                       const std::vector<std::int32_t>& accepting) {
  const auto n = static_cast<std::int32_t>(rows.names.size());
  std::size_t cursor = 0;
  for_each_state_batch(n, node_batch, [&](std::int32_t first, std::int32_t count) {
    node_point points[node_batch];
    node_positions(first, count, n, points);
    for (std::int32_t j = 0; j < count; ++j) {
      const std::int32_t state = first + j;
      const std::string_view name = rows.names[static_cast<std::size_t>(state)];
      const bool accepts = accepts_next(accepting, &cursor, state);
      const bool wide = gastex_label_width(name) > widest_fitting_name_mm;
      char* p = ensure_room(out, write_position(out), 96);
      p = append_literal(p, "\t\\node");
      if (state == 0 || accepts || wide) {
        *p++ = '[';
        if (state == 0 || accepts) {
          p = append_literal(p, "Nmarks=");
          if (state == 0) *p++ = 'i';
          if (accepts) *p++ = 'r';
          if (wide) *p++ = ',';
        }
        if (wide) p = append_literal(p, "Nadjust=w");
        *p++ = ']';
      }
      p = append_literal(p, "(q");
      p = append_decimal(p, static_cast<std::uint32_t>(state));
      p = append_literal(p, ")(");
      p = append_coordinate(p, points[j].x, ',');
      p = append_coordinate(p, points[j].y, ')');
      *p++ = '{';
      p = append_any_text(out, p, name, 8);
      p = append_literal(p, "}\n");
      commit_output(out, p);
    }
    return out->error == 0;
  });
  put_text(out, "\n");
}

}  // namespace

void write_node_lines(output_stream* out, std::int32_t n,
                      const std::vector<std::int32_t>& accepting) {
  const std::vector<std::int32_t>* marked = only_zero_accepts(accepting) ? nullptr : &accepting;
  std::size_t cursor = 0;
  for_each_state_batch(n, node_batch, [&](std::int32_t first, std::int32_t count) {
    return write_nodes(out, n, first, count, marked, &cursor);
  });
  put_text(out, "\n");
}

namespace {

// The lines of the `count` transitions of state k, with its text at hand.
// Always inlined into the loop over the rows, whose texts then stay in
// registers (called once a row, it took a tenth more instructions).
[[gnu::always_inline]] inline void write_row_lines(output_stream* out, std::int32_t k,
                                                   decimal_text source, std::int32_t count,
                                                   const transition_label* labels,
                                                   counted_text* last) {
  counting_text target = last->text;
  std::int64_t previous = last->value;
  char* p = write_position(out);
  for (std::int32_t i = 0; i < count; ++i) {
    const transition_label& entry = labels[i];
    advance_text(&target, &previous, static_cast<std::uint32_t>(entry.target));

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
      p = append_decimal_text(p, target.text);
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
  counted_text last;
  write_row_lines(out, k, to_decimal_text(static_cast<std::uint32_t>(k)), row.count, row.labels,
                  &last);
}

void write_transition_block(output_stream* out, const picture_drawing& drawing) {
  write_rows(out, drawing,
             [out](const drawing_row& row, decimal_text source, counted_text* target) {
               write_row_lines(out, row.source, source, row.count, row.transitions, target);
             });
}

namespace {

// Millimetres to two decimals, as in "-3.43mm".
void put_millimetres(output_stream* out, double value) {
  const long long hundredths = std::llround(value * 100);
  const unsigned long long magnitude =
      static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
  if (hundredths < 0) put_text(out, "-");
  put_decimal(out, static_cast<std::uint32_t>(magnitude / 100));
  const char fraction[] = {'.', static_cast<char>('0' + magnitude / 10 % 10),
                           static_cast<char>('0' + magnitude % 10), 'm', 'm'};
  put_text(out, std::string_view(fraction, sizeof fraction));
}

// The standalone class adds its border to the picture's 140 by 140 box; a
// negative border crops the box to the drawing.
void write_standalone_opening(output_stream* out, const drawing_frame& frame) {
  const double m = standalone_margin_mm;
  put_text(out, "\\documentclass[border={");
  put_millimetres(out, m - frame.lower_left.x);
  put_text(out, " ");
  put_millimetres(out, m - frame.lower_left.y);
  put_text(out, " ");
  put_millimetres(out, frame.upper_right.x + m - 140);
  put_text(out, " ");
  put_millimetres(out, frame.upper_right.y + m - 140);
  put_text(out, "}]{standalone}\n\\usepackage{gastex}\n\\begin{document}\n");
}

}  // namespace

void write_gastex_picture(output_stream* out, const picture_drawing& drawing) {
  const bool standalone = drawing.params.standalone;
  if (standalone) write_standalone_opening(out, drawing.frame);
  write_picture_opening(out);
  if (drawing.automaton.rows) {
    // The classes, on the circle of a picture of as many states.
    write_named_nodes(out, *drawing.automaton.rows, drawing.layout.accepting);
  } else {
    write_node_lines(out, drawing.frame.coset_size, drawing.layout.accepting);
  }
  write_transition_block(out, drawing);
  write_picture_closing(out);
  // The space that the picture's last line feed makes would widen the page.
  if (standalone) put_text(out, "\\unskip\n\\end{document}\n");
}

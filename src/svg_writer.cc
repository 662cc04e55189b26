#include "svg_writer.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "byte_texts.h"
#include "drawing.h"
#include "geometry.h"
#include "hundredths_text.h"
#include "label_metrics.h"
#include "picture_drawing.h"
#include "residue_automaton.h"
#include "shown_bytes.h"
#include "svg_symbols.h"

namespace {

using svg_symbols::append_label;
using svg_symbols::longest_label_text;
using svg_symbols::symbol_text;

// User units per millimetre: the viewBox counts hundredths.
constexpr double units_per_mm = 100;

// A CSS point, 1/72 inch, in user units.
constexpr double units_per_pt = 25.4 / 72 * units_per_mm;

// Lines of 0.6 pt (TikZ's semithick): thin lines fade on a projector.
constexpr int line_width_units = 21;

// Text is centred on its point by its anchor horizontally and by its
// baseline, which lies this far below the point: a third of an em centres
// a digit (0.66 em tall in Times) and keeps commas and brackets inside the
// drawing's box for the label.
constexpr double baseline_drop_em = 0.33;

// The arrowhead, tip at the origin pointing along +x, as long as the
// drawing's and notched like TikZ's stealth tip: its half width and its
// notch's depth as fractions of its length.
constexpr double arrowhead_half_width = 0.375;
constexpr double arrowhead_notch = 0.75;

// The most bytes one number takes with its stores: a sign or separator and
// up to 20 digits.
constexpr std::size_t number_room = svg_number_room;

// A negative coordinate, which no picture has: its sign, then its digits.
[[gnu::noinline]] char* append_negative_integer(char* p, std::int64_t value) {
  *p = '-';
  const std::uint64_t magnitude = std::uint64_t{0} - static_cast<std::uint64_t>(value);
  return append_whole_number(p + 1, magnitude);
}

// A coordinate, which lies in the picture's box and so is not negative.
[[gnu::always_inline]] inline char* append_integer(char* p, std::int64_t value) {
  if (value < 0) return append_negative_integer(p, value);
  return append_whole_number(p, static_cast<std::uint64_t>(value));
}

// A path command's argument: its sign, or a space where it has none, then
// its digits, so that numbers always stay apart.
[[gnu::always_inline]] inline char* append_step(char* p, std::int64_t value) {
  *p = value < 0 ? '-' : ' ';
  const std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                            : static_cast<std::uint64_t>(value);
  return append_whole_number(p + 1, magnitude);
}

// Adding 1.5 * 2^52 rounds to an integer in the current mode (to nearest,
// ties to even) without a call into the math library, and leaves that
// integer in the low bits of the sum, where an integer subtraction reads it.
constexpr double rounding_shift = 6755399441055744.0;

// REQUIRES: |value| < 2^51
inline std::int64_t rounded(double value) {
  return std::bit_cast<std::int64_t>(value + rounding_shift) -
         std::bit_cast<std::int64_t>(rounding_shift);
}

// The drawing's millimetres (y upward) as user units from the box's upper
// left corner (y downward): point * scale + offset in both lanes at once,
// which rounds as x * 100 - left and top - y * 100 do (negation is exact).
struct svg_frame {
  lanes scale = {units_per_mm, -units_per_mm};
  lanes offset = {0, 0};  // minus the box's left edge, and its top edge, in user units
};

struct svg_point {
  std::int64_t x;
  std::int64_t y;
};

// Rounded as `rounded` rounds, in both lanes.
inline svg_point to_svg(layout_point point, const svg_frame& frame) {
  using integer_lanes = std::int64_t __attribute__((vector_size(16)));
  const lanes sum = lanes_of(point) * frame.scale + frame.offset + rounding_shift;
  const integer_lanes value =
      std::bit_cast<integer_lanes>(sum) - std::bit_cast<std::int64_t>(rounding_shift);
  return {value[0], value[1]};
}

char* append_point(char* p, svg_point point) {
  p = append_integer(p, point.x);
  *p++ = ' ';
  return append_integer(p, point.y);
}

// A number's text, made once where lines repeat it: a state's x comes
// three times in its group, the radius in every group. It is held in
// registers where the number fits in 32 bits, as every coordinate of a
// picture does: a text formatted into memory and copied from there waited
// for its bytes' stores to land.
struct integer_text {
  decimal_text text;
  std::int64_t value;
  bool plain;  // text holds the digits; else they are formatted each time
};

inline integer_text integer_text_of(std::int64_t value) {
  const bool plain = (static_cast<std::uint64_t>(value) >> 32) == 0;
  return {plain ? whole_number_text(static_cast<std::uint32_t>(value)) : decimal_text{}, value,
          plain};
}

// Stores number_room bytes at most, like append_integer.
inline char* append_integer_text(char* p, const integer_text& text) {
  return text.plain ? append_decimal_text(p, text.text) : append_integer(p, text.value);
}

// A state number's text, given the last one: sources repeat along a row
// and targets mostly follow each other by one, so the text is mostly reused
// or advanced.
[[gnu::always_inline]] inline void text_of(counting_text* text, std::int64_t* value,
                                           std::int32_t state) {
  if (state != *value) advance_text(text, value, static_cast<std::uint32_t>(state));
}

// What every line of a picture needs, computed once.
struct svg_context {
  svg_frame frame;
  // User units from a text's centre to its baseline: labels' and states'.
  std::int64_t label_baseline_drop = 0;
  std::int64_t label_line_pitch = 0;  // between a wrapped label's baselines
  std::int64_t node_baseline_drop = 0;
  std::int64_t node_radius = 0;
  std::int64_t accepting_radius = 0;
};

// One loop or edge besides its label: ten numbers, the two state texts'
// 16-byte stores, and the fixed text (under 170 bytes, a taken one's).
constexpr std::size_t edge_line_room = 10 * number_room + 2 * std::size_t{16} + 192;
static_assert(edge_line_room + longest_label_text() + sizeof(symbol_text::text) <= max_reserve);

// A wrapped label's lines after the first, each a tspan a pitch lower.
// REQUIRES: breaks points at the edge's first break
[[gnu::noinline]] char* append_wrapped_lines(output_stream* out, char* p, const drawing_edge& edge,
                                             const std::uint32_t* breaks, std::int64_t x,
                                             std::int64_t pitch) {
  for (std::uint32_t b = 1; b <= edge.break_count; ++b) {
    const std::size_t to_byte = b < edge.break_count ? breaks[b] : edge.label.size();
    p = ensure_room(out, p,
                    2 * number_room + 64 + longest_label_text() + sizeof(symbol_text::text));
    p = append_literal(p, "<tspan x=\"");
    p = append_integer(p, x);
    p = append_literal(p, "\" dy=\"");
    p = append_integer(p, pitch);
    p = append_literal(p, "\">");
    p = append_label(p, edge.label.substr(breaks[b - 1], to_byte - breaks[b - 1]));
    p = append_literal(p, "</tspan>");
  }
  return p;
}

// A curve's start and its text: a row's edges mostly leave their source at
// the same rounded point, whose text is then stored again, not formatted.
struct start_text {
  svg_point point = {-1, -1};  // none yet: no coordinate is negative
  decimal_text x{};
  decimal_text y{};
};

// The state and start texts are locals for the call, so that they stay in
// registers: the line's bytes are stored through a char pointer, which
// could alias anything whose address escaped.
void write_edges(output_stream* out, const drawing_row& row, const svg_context& context,
                 counted_text* last_source, counted_text* last_target) {
  std::int64_t source = last_source->value;
  counting_text source_text = last_source->text;
  std::int64_t target = last_target->value;
  counting_text target_text = last_target->text;
  start_text start;
  const bool wrapped = row.label_breaks != nullptr;
  char* p = write_position(out);
  for (std::int32_t i = 0; i < row.count; ++i) {
    const drawing_edge& edge = row.edges[i];
    p = ensure_room(out, p, edge_line_room + longest_label_text() + sizeof(symbol_text::text));
    const svg_point from = to_svg(edge.curve.from, context.frame);
    const svg_point control1 = to_svg(edge.curve.control1, context.frame);
    const svg_point control2 = to_svg(edge.curve.control2, context.frame);
    const svg_point to = to_svg(edge.curve.to, context.frame);
    const svg_point label = to_svg(edge.label_box.centre, context.frame);
    text_of(&source_text, &source, edge.source);
    text_of(&target_text, &target, edge.target);
    p = append_literal(p, "<g id=\"q");
    p = append_decimal_text(p, source_text.text);
    p = append_literal(p, "-q");
    p = append_decimal_text(p, target_text.text);
    const bool taken = row.marks != nullptr && row.marks[i].step_count > 0;
    p = edge.source == edge.target ? append_literal(p, "\" class=\"loop")
                                   : append_literal(p, "\" class=\"edge");
    if (taken) p = append_literal(p, " taken");
    p = append_literal(p, "\"><path d=\"M");
    // A start beyond 32 bits (which no picture has) is formatted as it is.
    const bool plain = (static_cast<std::uint64_t>(from.x | from.y) >> 32) == 0;
    if (plain && (from.x != start.point.x || from.y != start.point.y)) {
      start = {from, whole_number_text(static_cast<std::uint32_t>(from.x)),
               whole_number_text(static_cast<std::uint32_t>(from.y))};
    }
    if (plain) {
      p = append_decimal_text(p, start.x);
      *p++ = ' ';
      p = append_decimal_text(p, start.y);
    } else {
      p = append_point(p, from);
    }
    *p++ = 'c';
    p = append_step(p, control1.x - from.x);
    p = append_step(p, control1.y - from.y);
    p = append_step(p, control2.x - from.x);
    p = append_step(p, control2.y - from.y);
    p = append_step(p, to.x - from.x);
    p = append_step(p, to.y - from.y);
    p = taken ? append_literal(p,
                               "\" fill=\"none\" stroke=\"#b01c1c\" stroke-width=\"55\"/>"
                               "<text fill=\"#b01c1c\" x=\"")
              : append_literal(p, "\" fill=\"none\" stroke=\"#000\"/><text x=\"");
    p = append_integer(p, label.x);
    p = append_literal(p, "\" y=\"");
    if (!wrapped || edge.break_count == 0) {
      p = append_integer(p, label.y + context.label_baseline_drop);
      p = append_literal(p, "\">");
      p = append_label(p, edge.label);
    } else {
      // Lines centred on the box's centre as a whole: the first half the
      // others' pitch above it, each next one a pitch lower.
      p = append_integer(
          p, label.y + context.label_baseline_drop -
                 static_cast<std::int64_t>(edge.break_count) * context.label_line_pitch / 2);
      p = append_literal(p, "\">");
      p = append_label(p, edge.label.substr(0, row.label_breaks[edge.first_break]));
      p = append_wrapped_lines(out, p, edge, row.label_breaks + edge.first_break, label.x,
                               context.label_line_pitch);
    }
    p = append_literal(p, "</text></g>\n");
  }
  commit_output(out, p);
  *last_source = {source, source_text};
  *last_target = {target, target_text};
}

// The groups of states first .. first + count - 1.
bool write_nodes(output_stream* out, const svg_context& context, std::int32_t first,
                 std::int32_t count, const layout_point* centres, const drawing_node_mark* marks) {
  counting_text state = counting_text_of(to_decimal_text(static_cast<std::uint32_t>(first)));
  const integer_text radius = integer_text_of(context.node_radius);
  char* p = write_position(out);
  for (std::int32_t j = 0; j < count; ++j) {
    if (j > 0) count_on(&state, static_cast<std::uint32_t>(first + j - 1));
    // Eight numbers, the state's text twice, the fixed text (under 220 bytes).
    p = ensure_room(out, p, 8 * number_room + 2 * std::size_t{16} + 256);
    const svg_point centre = to_svg(centres[j], context.frame);
    const integer_text x = integer_text_of(centre.x);
    p = append_literal(p, "<g id=\"q");
    p = append_decimal_text(p, state.text);
    const bool accepting = marks[j].accepting;
    const bool current = marks[j].current;
    p = accepting ? append_literal(p, "\" class=\"state accepting")
                  : append_literal(p, "\" class=\"state");
    if (current) p = append_literal(p, " current");
    p = append_literal(p, "\"><circle cx=\"");
    p = append_integer_text(p, x);
    p = append_literal(p, "\" cy=\"");
    p = append_integer(p, centre.y);
    p = append_literal(p, "\" r=\"");
    p = append_integer_text(p, radius);
    // The run's last state is filled, and its loops and edges thick and
    // red, labels too: seen without a style sheet (the TikZ colours).
    p = current ? append_literal(p, "\" fill=\"#fdb863\" stroke=\"#000\"/>")
                : append_literal(p, "\" fill=\"#fff\" stroke=\"#000\"/>");
    if (accepting) {
      p = append_literal(p, "<circle cx=\"");
      p = append_integer_text(p, x);
      p = append_literal(p, "\" cy=\"");
      p = append_integer(p, centre.y);
      p = append_literal(p, "\" r=\"");
      p = append_integer(p, context.accepting_radius);
      p = append_literal(p, "\" fill=\"none\" stroke=\"#000\"/>");
    }
    p = append_literal(p, "<text x=\"");
    p = append_integer_text(p, x);
    p = append_literal(p, "\" y=\"");
    p = append_integer(p, centre.y + context.node_baseline_drop);
    p = append_literal(p, "\">");
    if (marks[j].name.empty()) {
      p = append_decimal_text(p, state.text);
    } else {
      p = append_any_text(out, p, marks[j].name, 16);
    }
    p = append_literal(p, "</text></g>\n");
  }
  commit_output(out, p);
  return out->error == 0;
}

void put_integer(output_stream* out, std::int64_t value) {
  char* p = ensure_room(out, write_position(out), number_room);
  commit_output(out, append_integer(p, value));
}

void put_hundredths(output_stream* out, double value) {
  char* p = ensure_room(out, write_position(out), max_hundredths_store);
  commit_output(out, append_hundredths(p, value));
}

// The declaration, the root element with its size and the defaults every
// element inherits (line width, the labels' font), and the arrowhead. The
// marker paints itself in the colour of the line it ends (SVG 2's
// context-stroke, so that a style sheet that colours an edge colours its
// arrowhead too); renderers without it fall back to the inherited black.
void write_opening(output_stream* out, const drawing_frame& frame, svg_point size) {
  put_text(out,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- SVG image by moddfa; lengths in hundredths of a millimetre -->\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"");
  put_hundredths(out, static_cast<double>(size.x) / units_per_mm);
  put_text(out, "mm\" height=\"");
  put_hundredths(out, static_cast<double>(size.y) / units_per_mm);
  put_text(out, "mm\" viewBox=\"0 0 ");
  put_integer(out, size.x);
  put_text(out, " ");
  put_integer(out, size.y);
  put_text(out, "\" stroke-width=\"");
  put_integer(out, rounded(line_width_units * frame.line_scale));
  put_text(out,
           "\" font-family=\"Times,'Times New Roman','Nimbus Roman','Liberation Serif',serif\" "
           "font-size=\"");
  put_hundredths(out, frame.label_font_size * units_per_pt);
  put_text(out,
           "\" text-anchor=\"middle\">\n"
           "<defs><marker id=\"moddfa-arrow\" markerUnits=\"userSpaceOnUse\" orient=\"auto\" "
           "overflow=\"visible\"><path d=\"M0 0-");
  const double length = frame.arrow_length * units_per_mm;
  const std::int64_t half_width = rounded(arrowhead_half_width * length);
  put_integer(out, rounded(length));
  put_text(out, "-");
  put_integer(out, half_width);
  put_text(out, "-");
  put_integer(out, rounded(arrowhead_notch * length));
  put_text(out, " 0-");
  put_integer(out, rounded(length));
  put_text(out, " ");
  put_integer(out, half_width);
  put_text(out,
           "z\" fill=\"context-stroke\" stroke=\"context-stroke\" "
           "stroke-linejoin=\"round\"/></marker></defs>\n");
}

// The image's frame: the drawing's box and its margins from the upper
// left corner.
svg_frame image_frame(const drawing_frame& frame) {
  svg_frame image;
  image.offset = lanes{-((frame.lower_left.x - svg_margin_mm) * units_per_mm),
                       (frame.upper_right.y + svg_margin_mm) * units_per_mm};
  return image;
}

// The image's width and height in user units.
svg_point image_size(const drawing_frame& frame, const svg_frame& image) {
  return to_svg({frame.upper_right.x + svg_margin_mm, frame.lower_left.y - svg_margin_mm}, image);
}

}  // namespace

void write_svg_picture(output_stream* out, const picture_drawing& drawing) {
  const drawing_frame& frame = drawing.frame;
  svg_context context;
  context.frame = image_frame(frame);
  context.label_baseline_drop = rounded(baseline_drop_em * frame.label_font_size * units_per_pt);
  context.node_baseline_drop = rounded(baseline_drop_em * frame.node_font_size * units_per_pt);
  context.label_line_pitch = rounded(label_line_pitch_em * frame.label_font_size * units_per_pt);
  context.node_radius = rounded(frame.node_radius * units_per_mm);
  context.accepting_radius = rounded(frame.accepting_radius * units_per_mm);
  const svg_point size = image_size(frame, context.frame);
  write_opening(out, frame, size);
  if (frame.coset_size > 0) {
    // The state numbers in their own font, where it is not the labels'.
    if (frame.node_font_size == frame.label_font_size) {
      put_text(out, "<g class=\"states\">\n");
    } else {
      put_text(out, "<g class=\"states\" font-size=\"");
      put_hundredths(out, frame.node_font_size * units_per_pt);
      put_text(out, "\">\n");
    }
    for_each_node_batch(
        drawing, [out, &context](std::int32_t first, std::int32_t count,
                                 const layout_point* centres, const drawing_node_mark* marks) {
          return write_nodes(out, context, first, count, centres, marks);
        });
    put_text(out, "</g>\n<g class=\"edges\" marker-end=\"url(#moddfa-arrow)\">\n");
    const svg_point from = to_svg(frame.start_from, context.frame);
    const svg_point to = to_svg(frame.start_to, context.frame);
    char* p = ensure_room(out, write_position(out), 4 * number_room + 96);
    p = append_literal(p, "<path class=\"start\" d=\"M");
    p = append_point(p, from);
    *p++ = 'l';
    p = append_step(p, to.x - from.x);
    p = append_step(p, to.y - from.y);
    p = append_literal(p, "\" fill=\"none\" stroke=\"#000\"/>\n");
    commit_output(out, p);
    const auto buffer = std::make_unique<drawing_row_buffer>();
    counted_text source;
    counted_text target;
    for_each_row(drawing, buffer.get(), [&](const drawing_row& row) {
      write_edges(out, row, context, &source, &target);
      return out->error == 0;
    });
    put_text(out, "</g>\n");
  }
  put_text(out, "</svg>\n");
}

picture_notes svg_picture_notes(const picture_drawing& drawing) {
  const svg_point size = image_size(drawing.frame, image_frame(drawing.frame));
  picture_notes notes = drawing_notes(drawing);
  notes.width_mm = static_cast<double>(size.x) / units_per_mm;
  notes.height_mm = static_cast<double>(size.y) / units_per_mm;
  return notes;
}

char* append_svg_coordinate(char* p, std::int64_t value) { return append_integer(p, value); }

char* append_svg_step(char* p, std::int64_t value) { return append_step(p, value); }

/*
 * Binds each output format's name to its writer and routing in one constant table, and takes a
 * picture from parameters to text. A name is looked up to get a table entry; write_picture passes
 * that entry's routing, margin and run-text flag to the drawing code, then hands the finished
 * drawing to the entry's writer. The table is constant, so entries handed out by pointer or span
 * stay valid for the whole program.
 */
#include "picture_formats.h"

#include <iterator>

#include "dot_writer.h"
#include "gastex_writer.h"
#include "markdown_writer.h"
#include "svg_writer.h"
#include "table_writer.h"
#include "tikz_writer.h"

namespace {

// A field left out keeps its default from picture_format: no .notes means a null pointer, which
// write_picture tests for.
constexpr picture_format formats[] = {
    {.name = "gastex",
     .description = "a GasTeX picture fragment (the default)",
     .routing = format_routing::without_layout,
     .write = write_gastex_picture,
     .has_standalone = true,
     .size_refusal = "a GasTeX picture is scaled by \\unitlength",
     .font_refusal = "a GasTeX picture's text is set by the document"},
    {.name = "tikz",
     .description = "a TikZ picture fragment, for any TeX engine",
     .routing = format_routing::by_route,
     .write = write_tikz_picture,
     .notes = tikz_picture_notes,
     .has_standalone = true,
     .sized = true,
     .tells_run = true},
    {.name = "dot",
     .description = "a Graphviz graph, laid out for neato -n2",
     .routing = format_routing::by_itself,
     .write = write_dot_graph,
     .notes = drawing_notes,
     .sized = true},
    {.name = "svg",
     .description = "an SVG image, for web pages and slides",
     .routing = format_routing::none,
     .write = write_svg_picture,
     .notes = svg_picture_notes,
     .sized = true,
     .margin_mm = svg_margin_mm},
    {.name = "table",
     .description = "the transition table as a LaTeX tabular",
     .routing = format_routing::as_table,
     .write = write_latex_table,
     .has_standalone = true,
     .size_refusal = "a table has no size",
     .font_refusal = "a table's text is set by the document"},
    {.name = "markdown",
     .description = "the transition table as a Markdown table",
     .routing = format_routing::as_table,
     .write = write_markdown_table,
     .size_refusal = "a table has no size",
     .font_refusal = "a Markdown table's text is set by its reader"},
};

}  // namespace

std::span<const picture_format> picture_formats() { return formats; }

// Matches the whole name, case included; callers must handle null for an unknown or empty name.
const picture_format* find_picture_format(std::string_view name) {
  for (const picture_format& format : formats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

void put_format_names(output_stream* out) {
  const std::size_t count = std::size(formats);
  for (std::size_t i = 0; i < count; ++i) {
    // With six entries, i = 1 to 4 put a comma first and i = 5 puts " or ", giving "gastex, tikz,
    // dot, svg, table or markdown".
    if (i > 0) put_text(out, i + 1 == count ? " or " : ", ");
    put_text(out, formats[i].name);
  }
}

picture_drawing make_format_drawing(const picture_format& format, const run_parameters& params) {
  return make_chosen_drawing(params, format.routing, format.margin_mm, format.tells_run);
}

picture_drawing make_format_drawing(const picture_format& format, const run_parameters& params,
                                    bool routed) {
  // The flag changes the mode only for by_route and by_itself routing, here tikz and dot; other
  // formats keep their own mode.
  return make_picture_drawing(params, forced_drawing_mode(params, format.routing, routed),
                              format.routing, format.margin_mm, format.tells_run);
}

picture_notes write_picture(output_stream* out, const picture_format& format,
                            const run_parameters& params) {
  const picture_drawing drawing = make_format_drawing(format, params);
  format.write(out, drawing);
  // The notes come from the drawing, not the output, so they are returned even when out->error is
  // set.
  return format.notes != nullptr ? format.notes(drawing) : picture_notes{};
}

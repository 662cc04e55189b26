#include "picture_formats.h"

#include <iterator>

#include "dot_writer.h"
#include "gastex_writer.h"
#include "markdown_writer.h"
#include "svg_writer.h"
#include "table_writer.h"
#include "tikz_writer.h"

namespace {

// GasTeX pictures are the fixed coordinates of the circle, with nothing to
// say about them.
picture_notes write_gastex(output_stream* out, const run_parameters& params) {
  write_gastex_picture(out, params);
  return {};
}

constexpr picture_format formats[] = {
    {"gastex", "a GasTeX picture fragment (the default)", write_gastex, true, false,
     "a GasTeX picture is scaled by \\unitlength",
     "a GasTeX picture's text is set by the document"},
    {"tikz", "a TikZ picture fragment, for any TeX engine", write_tikz_picture, true, true},
    {"dot", "a Graphviz graph, laid out for neato -n2", write_dot_graph, false, true},
    {"svg", "an SVG image, for web pages and slides", write_svg_picture, false, true},
    {"table", "the transition table as a LaTeX tabular", write_latex_table, true, false,
     "a table has no size", "a table's text is set by the document"},
    {"markdown", "the transition table as a Markdown table", write_markdown_table, false, false,
     "a table has no size", "a Markdown table's text is set by its reader"},
};

}  // namespace

std::span<const picture_format> picture_formats() { return formats; }

const picture_format* find_picture_format(std::string_view name) {
  for (const picture_format& format : formats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

void put_format_names(output_stream* out) {
  const std::size_t count = std::size(formats);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) put_text(out, i + 1 == count ? " or " : ", ");
    put_text(out, formats[i].name);
  }
}

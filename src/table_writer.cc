/*
 * Lays out a transition table as a LaTeX tabular: column specification and heading row first, then
 * the body, which the shared row writer fills from a set of markup strings. The entry point wraps
 * that in a whole document or leads it with a TeX comment.
 */
#include "table_writer.h"

#include "output_stream.h"
#include "tikz_writer.h"
#include "transition_table.h"

namespace {

void write_tabular(output_stream* out, const transition_table& table) {
  put_text(out, "\\begin{tabular}{cr|*{");
  put_decimal(out, static_cast<std::uint32_t>(table.base));
  put_text(out, "}{c}}\n&");
  // The lone & above leaves the marks column empty and each pass opens a new cell, so the name
  // column stays empty too.
  for (std::int32_t d = 0; d < table.base; ++d) {
    put_text(out, " & ");
    put_text(out, tikz_symbol_text(table.alphabet[static_cast<std::size_t>(d)]));
  }
  put_text(out, "\\\\\n\\hline\n");
  static constexpr table_markup markup = {
      "$\\rightarrow\\ast$ & ", "$\\rightarrow$ & ", "$\\ast$ & ", "& ", " & ", "\\\\\n"};
  write_table_rows(out, table, markup);
  put_text(out, "\\end{tabular}\n");
}

}  // namespace

void write_latex_table(output_stream* out, const picture_drawing& drawing) {
  const transition_table& table = drawing.table;
  if (drawing.params.standalone) {
    put_text(out, "\\documentclass[border=2mm]{standalone}\n\\begin{document}\n");
    write_tabular(out, table);
    put_text(out, "\\end{document}\n");
  } else {
    put_text(out,
             "% Transition table by moddfa: $\\rightarrow$ marks the start state, $\\ast$ the "
             "accepting ones\n");
    write_tabular(out, table);
  }
}

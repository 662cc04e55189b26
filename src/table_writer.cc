#include "table_writer.h"

#include "tikz_writer.h"
#include "transition_table.h"

namespace {

void write_tabular(output_stream* out, const transition_table& table) {
  put_text(out, "\\begin{tabular}{cr|*{");
  put_decimal(out, static_cast<std::uint32_t>(table.base));
  put_text(out, "}{c}}\n&");
  for (std::int32_t d = 0; d < table.base; ++d) {
    put_text(out, " & ");
    put_text(out, tikz_symbol_text(table.alphabet[static_cast<std::size_t>(d)]));
  }
  put_text(out, "\\\\\n\\hline\n");
  for_each_table_row(table, [out, &table](std::int32_t state, const table_row& row) {
    const bool accepts = table_state_accepts(table, state);
    if (state == 0 || accepts) {
      put_text(out, state == 0 ? (accepts ? "$\\rightarrow\\ast$" : "$\\rightarrow$") : "$\\ast$");
    }
    put_text(out, state == 0 || accepts ? " & " : "& ");
    put_state_name(out, table, state);
    for (std::int32_t d = 0; d < table.base; ++d) {
      put_text(out, " & ");
      put_state_name(out, table, row.targets[d]);
    }
    put_text(out, "\\\\\n");
    return out->error == 0;
  });
  put_text(out, "\\end{tabular}\n");
}

}  // namespace

picture_notes write_latex_table(output_stream* out, const run_parameters& params) {
  const transition_table table = make_transition_table(params);
  if (params.standalone) {
    put_text(out, "\\documentclass[border=2mm]{standalone}\n\\begin{document}\n");
    write_tabular(out, table);
    put_text(out, "\\end{document}\n");
  } else {
    put_text(out,
             "% Transition table by moddfa: $\\rightarrow$ marks the start state, $\\ast$ the "
             "accepting ones\n");
    write_tabular(out, table);
  }
  return {};
}

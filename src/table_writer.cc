#include "table_writer.h"

#include "output_stream.h"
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
  // The longest line: the marks, the state and every target, each a
  // separator and a number's stores, and the end. Made room for once, so
  // that a class's name, which may be longer, makes room for it again.
  const std::size_t line_room =
      24 + (static_cast<std::size_t>(table.base) + 1) * (3 + state_number_room) + 8;
  name_text last_state;
  name_text last_target;
  for_each_table_row(table, [&](std::int32_t state, const table_row& row) {
    // Locals for the row, which stay in registers: the line's bytes are
    // stored through a char pointer, which could alias the captured ones.
    name_text state_text = last_state;
    name_text target_text = last_target;
    const bool accepts = table_state_accepts(table, state);
    char* p = ensure_room(out, write_position(out), line_room);
    if (state == 0) {
      p = accepts ? append_literal(p, "$\\rightarrow\\ast$ & ")
                  : append_literal(p, "$\\rightarrow$ & ");
    } else {
      p = accepts ? append_literal(p, "$\\ast$ & ") : append_literal(p, "& ");
    }
    p = append_state_name(out, p, table, state, &state_text, line_room);
    for (std::int32_t d = 0; d < table.base; ++d) {
      p = append_literal(p, " & ");
      p = append_state_name(out, p, table, row.targets[d], &target_text, line_room);
    }
    p = append_literal(p, "\\\\\n");
    commit_output(out, p);
    last_state = state_text;
    last_target = target_text;
    return out->error == 0;
  });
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

#include "markdown_writer.h"

#include "output_stream.h"
#include "svg_symbols.h"
#include "transition_table.h"

namespace {

bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

// The SVG label's text of the symbol: an entity as it is, any other
// punctuation after a backslash.
void put_symbol(output_stream* out, char c) {
  const std::string_view text = svg_symbol_text(c);
  if (text.size() > 1 && text[0] == '&') return put_text(out, text);
  for (const char t : text) {
    if (is_ascii_punctuation(t)) put_text(out, "\\");
    put_text(out, std::string_view(&t, 1));
  }
}

}  // namespace

void write_markdown_table(output_stream* out, const picture_drawing& drawing) {
  const transition_table& table = drawing.table;
  put_text(out, "| | state |");
  for (std::int32_t d = 0; d < table.base; ++d) {
    put_text(out, " ");
    put_symbol(out, table.alphabet[static_cast<std::size_t>(d)]);
    put_text(out, " |");
  }
  put_text(out, "\n|:-:|--:|");
  for (std::int32_t d = 0; d < table.base; ++d) put_text(out, ":-:|");
  put_text(out, "\n");
  // The longest line: the marks, the state and every target, each a
  // separator and a number's stores, and the end. Made room for once, so
  // that a class's name, which may be longer, makes room for it again.
  const std::size_t line_room =
      16 + (static_cast<std::size_t>(table.base) + 1) * (3 + state_number_room) + 8;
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
      p = accepts ? append_literal(p, "| →\\* | ") : append_literal(p, "| → | ");
    } else {
      p = accepts ? append_literal(p, "| \\* | ") : append_literal(p, "| | ");
    }
    p = append_state_name(out, p, table, state, &state_text, line_room);
    for (std::int32_t d = 0; d < table.base; ++d) {
      p = append_literal(p, " | ");
      p = append_state_name(out, p, table, row.targets[d], &target_text, line_room);
    }
    p = append_literal(p, " |\n");
    commit_output(out, p);
    last_state = state_text;
    last_target = target_text;
    return out->error == 0;
  });
}

#include "markdown_writer.h"

#include "svg_writer.h"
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

picture_notes write_markdown_table(output_stream* out, const run_parameters& params) {
  const transition_table table = make_transition_table(params);
  put_text(out, "| | state |");
  for (std::int32_t d = 0; d < table.base; ++d) {
    put_text(out, " ");
    put_symbol(out, table.alphabet[static_cast<std::size_t>(d)]);
    put_text(out, " |");
  }
  put_text(out, "\n|:-:|--:|");
  for (std::int32_t d = 0; d < table.base; ++d) put_text(out, ":-:|");
  put_text(out, "\n");
  for_each_table_row(table, [out, &table](std::int32_t state, const table_row& row) {
    const bool accepts = table_state_accepts(table, state);
    put_text(out, state == 0 ? (accepts ? "| →\\* | " : "| → | ") : accepts ? "| \\* | " : "| | ");
    put_state_name(out, table, state);
    for (std::int32_t d = 0; d < table.base; ++d) {
      put_text(out, " | ");
      put_state_name(out, table, row.targets[d]);
    }
    put_text(out, " |\n");
    return out->error == 0;
  });
  return {};
}

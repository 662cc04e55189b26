/*
 * Turns a drawing's transition table into Markdown: a heading line and a line of column
 * alignments, each with one cell per digit after two fixed ones, then the rows, which
 * write_table_rows puts out with the strings given here.
 */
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
  // An entity goes out whole, since a backslash before its & would make Markdown show the code
  // instead of the character; a lone & is escaped like other punctuation.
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
  static constexpr table_markup markup = {"| →\\* | ", "| → | ", "| \\* | ", "| | ", " | ", " |\n"};
  write_table_rows(out, table, markup);
}

/*
 * Checks the LaTeX and Markdown transition tables by building the expected rows from n, b and the
 * accepting residues and comparing them with the text line by line. The text is first cut into
 * lines and their number is checked, which the later indexing by row relies on. State rows must
 * match exactly. Header cells are looser: a letter or digit must stand as itself, while for
 * another symbol the cell need only be well escaped for its format.
 */
#include "table_checks.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "judge_support.h"

namespace {

// The cast is needed because ispunct is undefined for a negative char other than EOF. The bound of
// 128 keeps a locale from adding bytes beyond ASCII.
bool is_ascii_punctuation(char c) {
  return std::ispunct(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 128;
}

// The text's lines, each without its line feed; every line ends with one.
std::vector<std::string_view> lines_of(std::string_view text, const char* promise) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // The loop relies on expect not returning when the condition is false: npos + 1 is 0, so it
    // would begin again at the start of the text.
    expect(end != std::string_view::npos, promise);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The pieces of `line` between the separators.
std::vector<std::string_view> cells_of(std::string_view line, std::string_view separator) {
  std::vector<std::string_view> cells;
  for (std::size_t at = 0;;) {
    const std::size_t end = line.find(separator, at);
    // In the last cell end is npos, and substr cuts the count to what is left of the line. There
    // is thus one cell more than there are separators, and an empty line gives one empty cell.
    cells.push_back(line.substr(at, end - at));
    if (end == std::string_view::npos) return cells;
    at = end + separator.size();
  }
}

// A state row's cells after its marks: the state, then where each digit
// leads, (k * b + d) mod n.
std::vector<std::string> row_cells(const judged_table& table, long k) {
  std::vector<std::string> cells = {std::to_string(k)};
  for (long d = 0; d < table.b; ++d) {
    // The product is taken in 64 bits because long may have 32. With n = 3 and b = 2, state 2
    // leads to (4 + 0) % 3 = 1 and (4 + 1) % 3 = 2, so its cells are 2, 1, 2. n must not be 0
    // here; the callers' loops over k < n see to that.
    const std::int64_t target = (std::int64_t{k} * table.b + d) % table.n;
    cells.push_back(std::to_string(target));
  }
  return cells;
}

std::string joined(const std::vector<std::string>& cells, std::string_view separator) {
  std::string text;
  for (const std::string& cell : cells) {
    // Testing the text instead of an index works because the cells passed in are numbers and so
    // not empty.
    if (!text.empty()) text += separator;
    text += cell;
  }
  return text;
}

// A header cell that shows `symbol`: a letter or digit as typed; anything
// else through `escaped`, which says whether the cell's text is the
// table's escape of something.
template <typename Escaped>
void check_symbol_cell(std::string_view cell, char symbol, Escaped escaped, const char* promise) {
  if (std::isalnum(static_cast<unsigned char>(symbol)) != 0) {
    expect(cell == std::string_view(&symbol, 1), promise);
  } else {
    expect(!cell.empty() && escaped(cell), promise);
  }
}

// TeX text in which no special character stands raw and the groups close.
bool is_escaped_tex(std::string_view cell) {
  long depth = 0;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const auto c = static_cast<unsigned char>(cell[i]);
    if (c < 32 || c >= 127) return false;
    // What follows a backslash is skipped as one unit, so \{ does not count as an open group and
    // \& is not a raw special. After a control word i rests on its last letter, and the loop's own
    // step moves past it. A backslash at the end escapes nothing and fails.
    if (c == '\\') {
      if (++i == cell.size()) return false;
      // A control word, or a control symbol of one byte.
      while (std::isalpha(static_cast<unsigned char>(cell[i])) != 0 && i + 1 < cell.size() &&
             std::isalpha(static_cast<unsigned char>(cell[i + 1])) != 0) {
        ++i;
      }
      continue;
    }
    if (c == '{') ++depth;
    // Testing at each closing brace refuses }{, whose depth would come back to 0 by the end.
    if (c == '}' && --depth < 0) return false;
    if (c == '#' || c == '$' || c == '%' || c == '&' || c == '^' || c == '_' || c == '~') {
      return false;
    }
  }
  return depth == 0;
}

// Markdown text in which ASCII punctuation stands after a backslash or in
// one of XML's entities, so that none of it reads as Markdown.
bool is_escaped_markdown(std::string_view cell) {
  static constexpr std::string_view entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (c == '\\') {
      if (++i == cell.size() || !is_ascii_punctuation(cell[i])) return false;
    } else if (c == '&') {
      bool entity = false;
      for (const std::string_view e : entities) {
        if (starts_with(cell.substr(i), e)) {
          entity = true;
          // i now rests on the entity's semicolon, so the rest of the inner loop cannot match a
          // second entity, since they all begin with &.
          i += e.size() - 1;
        }
      }
      // Letters, digits, spaces and bytes from 128 up pass unescaped; a bare * fails where \*
      // passes.
      if (!entity) return false;
    } else if (is_ascii_punctuation(c) || static_cast<unsigned char>(c) < 32) {
      return false;
    }
  }
  return true;
}

}  // namespace

void check_latex_table(std::string_view text, const judged_table& table,
                       std::string_view fragment) {
  const std::vector<std::string_view> lines = lines_of(text, "table: every line ends");
  std::size_t at = 0;
  if (!fragment.empty()) {
    const std::string_view opening = "\\documentclass[border=2mm]{standalone}\n\\begin{document}\n";
    const std::string_view closing = "\\end{document}\n";
    expect(starts_with(text, opening) && text.size() > opening.size() + closing.size() &&
               text.substr(text.size() - closing.size()) == closing,
           "table standalone: a standalone-class document");
    const std::string_view tabular =
        text.substr(opening.size(), text.size() - opening.size() - closing.size());
    // The find comes first because it proves that the tabular is no longer than the fragment,
    // without which the subtraction below could wrap. The second test then asks for it at the
    // fragment's very end, so that the fragment's comment line may stand before it.
    expect(fragment.find(tabular) != std::string_view::npos &&
               fragment.substr(fragment.size() - tabular.size()) == tabular,
           "table standalone: the fragment's tabular, byte for byte");
    // From here on, at is the index of the line that begins the tabular, after two lines of
    // preamble or one comment.
    at = 2;
  } else {
    expect(!lines.empty() && starts_with(lines[0], "% "), "table: a comment names the marks");
    at = 1;
  }
  // The 4 are the tabular's first line, the header, the rule and the tabular's end; a standalone
  // text has one more line to close the document. For n = 3 that is 1 + 4 + 3 = 8 lines, or 2 + 4
  // + 3 + 1 = 10 when standalone.
  expect(lines.size() == at + 4 + static_cast<std::size_t>(table.n) + (fragment.empty() ? 0 : 1),
         "table: a line per state between the header and the end");
  expect(lines[at] == "\\begin{tabular}{cr|*{" + std::to_string(table.b) + "}{c}}",
         "table: a tabular with a column per digit");
  const std::string_view header = lines[at + 1];
  expect(starts_with(header, "& & ") && header.substr(header.size() - 2) == "\\\\",
         "table: the header row names the digits");
  // The 6 bytes taken off are the 4 of the two empty leading cells and the 2 of the row's closing
  // backslashes.
  const std::vector<std::string_view> symbols =
      cells_of(header.substr(4, header.size() - 6), " & ");
  expect(symbols.size() == static_cast<std::size_t>(table.b),
         "table: the header row names the digits");
  for (long d = 0; d < table.b; ++d) {
    check_symbol_cell(symbols[static_cast<std::size_t>(d)],
                      table.alphabet[static_cast<std::size_t>(d)], is_escaped_tex,
                      "table: a symbol stands as typed, or escaped");
  }
  expect(lines[at + 2] == "\\hline", "table: a rule below the header");
  for (long k = 0; k < table.n; ++k) {
    const bool accepting = judged_accepting(table.accept, k);
    const std::string marks = k == 0 ? (accepting ? "$\\rightarrow\\ast$ " : "$\\rightarrow$ ")
                                     : (accepting ? "$\\ast$ " : "");
    // With n = 3, b = 2 and state 0 alone accepting, the row of state 2 has no mark and reads "& 2
    // & 1 & 2\\".
    expect(lines[at + 3 + static_cast<std::size_t>(k)] ==
               marks + "& " + joined(row_cells(table, k), " & ") + "\\\\",
           "table: a state's row, its marks and where each digit leads");
  }
  expect(lines[at + 3 + static_cast<std::size_t>(table.n)] == "\\end{tabular}",
         "table: the tabular ends after the last state");
}

void check_markdown_table(std::string_view text, const judged_table& table) {
  const std::vector<std::string_view> lines = lines_of(text, "markdown: every line ends");
  expect(lines.size() == 2 + static_cast<std::size_t>(table.n),
         "markdown: a line per state after the header");
  const std::string_view header = lines[0];
  expect(starts_with(header, "| | state | ") && header.substr(header.size() - 2) == " |",
         "markdown: the header row names the digits");
  // The opening takes 12 bytes and the closing bar with its space 2, hence 14.
  const std::vector<std::string_view> symbols =
      cells_of(header.substr(12, header.size() - 14), " | ");
  expect(symbols.size() == static_cast<std::size_t>(table.b),
         "markdown: the header row names the digits");
  for (long d = 0; d < table.b; ++d) {
    check_symbol_cell(symbols[static_cast<std::size_t>(d)],
                      table.alphabet[static_cast<std::size_t>(d)], is_escaped_markdown,
                      "markdown: a symbol stands as typed, or escaped");
  }
  // The two fixed columns are the marks, centered, and the state, aligned right; b = 2 gives
  // |:-:|--:|:-:|:-:|.
  std::string rule = "|:-:|--:|";
  for (long d = 0; d < table.b; ++d) rule += ":-:|";
  expect(lines[1] == rule, "markdown: the alignment row");
  for (long k = 0; k < table.n; ++k) {
    const bool accepting = judged_accepting(table.accept, k);
    const std::string marks = k == 0 ? (accepting ? "→\\*" : "→") : (accepting ? "\\*" : "");
    // The space after the marks is left out when there are none, so with n = 3 and b = 2 an
    // unmarked state 2 reads "| | 2 | 1 | 2 |".
    expect(lines[2 + static_cast<std::size_t>(k)] == "| " + marks + (marks.empty() ? "" : " ") +
                                                         "| " + joined(row_cells(table, k), " | ") +
                                                         " |",
           "markdown: a state's row, its marks and where each digit leads");
  }
}

// The transition tables: read back, each row must give every digit's target
// as the definition does (or, for --minimal, the class that holds it), with
// the start and accepting marks; and pdflatex, xelatex and lualatex must
// typeset the LaTeX table with any alphabet.
#include "table_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "markdown_writer.h"
#include "test_support.h"
#include "tex_support.h"

namespace {

// One row as read back: its marks, its state's name and a cell per digit.
struct read_row {
  std::string marks;
  std::string name;
  std::vector<std::string> cells;
};

struct read_table {
  std::vector<std::string> header;  // the symbols' cells
  std::vector<read_row> rows;
};

// Splits at `separator`, the pieces trimmed of spaces.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (true) {
    const std::size_t next = text.find(separator, at);
    std::string piece = text.substr(at, next == std::string::npos ? next : next - at);
    const std::size_t first = piece.find_first_not_of(' ');
    const std::size_t last = piece.find_last_not_of(' ');
    pieces.push_back(first == std::string::npos ? "" : piece.substr(first, last - first + 1));
    if (next == std::string::npos) return pieces;
    at = next + separator.size();
  }
}

// The cells between unescaped separators, trimmed of spaces.
std::vector<std::string> cells_between(const std::string& line, char separator) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '\\' && i + 1 < line.size()) {
      cell += line.substr(i, 2);
      ++i;
    } else if (i == line.size() || line[i] == separator) {
      const std::size_t first = cell.find_first_not_of(' ');
      const std::size_t last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// The LaTeX tabular: the header after the column format, the rows after
// \hline, each ending in \\.
read_table read_latex(const std::string& text) {
  read_table table;
  std::istringstream lines(text);
  std::string line;
  bool body = false;
  bool in_tabular = false;
  while (std::getline(lines, line)) {
    if (line.rfind("\\begin{tabular}", 0) == 0) {
      in_tabular = true;
      continue;
    }
    if (!in_tabular) continue;
    if (line == "\\end{tabular}") break;
    if (line == "\\hline") {
      body = true;
      continue;
    }
    EXPECT_EQ(line.substr(line.size() - 2), "\\\\") << line;
    std::vector<std::string> cells = cells_between(line.substr(0, line.size() - 2), '&');
    if (!body) {
      table.header.assign(cells.begin() + 2, cells.end());
      continue;
    }
    table.rows.push_back({cells[0], cells[1], {cells.begin() + 2, cells.end()}});
  }
  return table;
}

// The Markdown table: cells between unescaped bars, which begin and end
// each line.
std::vector<std::string> markdown_cells(const std::string& line) {
  EXPECT_TRUE(line.size() >= 2 && line.front() == '|' && line.back() == '|') << line;
  return cells_between(line.substr(1, line.size() - 2), '|');
}

read_table read_markdown(const std::string& text) {
  read_table table;
  std::istringstream lines(text);
  std::string line;
  for (int number = 0; std::getline(lines, line); ++number) {
    const std::vector<std::string> cells = markdown_cells(line);
    if (number == 0) {
      table.header.assign(cells.begin() + 2, cells.end());
    } else if (number > 1) {
      table.rows.push_back({cells[0], cells[1], {cells.begin() + 2, cells.end()}});
    } else {
      EXPECT_EQ(cells.size(), table.header.size() + 2) << line;
    }
  }
  return table;
}

struct table_format {
  std::string name;
  read_table (*read)(const std::string&);
  std::string start;       // the marks of a start state that accepts
  std::string accepting;   // of another state that accepts
  std::string start_only;  // of a start state that does not
};

const table_format table_formats[] = {
    {"table", read_latex, "$\\rightarrow\\ast$", "$\\ast$", "$\\rightarrow$"},
    {"markdown", read_markdown, "→\\*", "\\*", "→"},
};

// The table's text, of the minimal automaton or not.
std::string table_text(const table_format& format, run_parameters params, bool minimal) {
  params.minimal = minimal;
  return picture_text(format.name, params);
}

// Reads the table back: every residue's row, or every class's, gives the
// targets of the definition.
void ExpectTableOfDefinition(const table_format& format, std::int32_t n, std::int32_t b,
                             const std::vector<std::int32_t>& accepting, bool minimal) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  SCOPED_TRACE(format.name + " " + std::to_string(n) + " " + std::to_string(b) + ", " +
               std::to_string(accepting.size()) + " accepting" + (minimal ? ", minimal" : ""));
  run_parameters params = parameters(n, b, alphabet);
  params.accepting = accepting;
  const read_table table = format.read(table_text(format, params, minimal));
  ASSERT_EQ(table.header.size(), static_cast<std::size_t>(b));
  for (std::int32_t d = 0; d < b; ++d) {
    EXPECT_EQ(table.header[static_cast<std::size_t>(d)],
              alphabet.substr(static_cast<std::size_t>(d), 1));
  }
  // The rows' names split the residues into classes (singletons unless
  // minimal), listed by least residue.
  std::map<std::int32_t, std::string> class_name;
  std::int32_t previous_least = -1;
  for (const read_row& row : table.rows) {
    std::int32_t least = -1;
    for (const std::string& member : split(row.name, ",")) {
      const std::int32_t k = std::stoi(member);
      ASSERT_TRUE(0 <= k && k < n) << row.name;
      ASSERT_EQ(class_name.count(k), 0U) << k << " twice";
      class_name[k] = row.name;
      if (least < 0) least = k;
    }
    EXPECT_LT(previous_least, least);
    previous_least = least;
  }
  if (!minimal) {
    ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(n));
  }
  for (const read_row& row : table.rows) {
    ASSERT_EQ(row.cells.size(), static_cast<std::size_t>(b)) << row.name;
    const std::vector<std::string> members = split(row.name, ",");
    for (std::int32_t d = 0; d < b; ++d) {
      // Every member leads by digit d into the class the cell names.
      for (const std::string& member : members) {
        const std::int64_t target = (std::stoll(member) * b + d) % n;
        EXPECT_EQ(row.cells[static_cast<std::size_t>(d)],
                  class_name[static_cast<std::int32_t>(target)])
            << "row " << row.name << ", digit " << d;
      }
    }
    // Every member accepts as the row's mark says.
    const bool start = class_name[0] == row.name;
    for (const std::string& member : members) {
      const bool accepts =
          std::find(accepting.begin(), accepting.end(), std::stoi(member)) != accepting.end();
      EXPECT_EQ(row.marks, start ? (accepts ? format.start : format.start_only)
                                 : (accepts ? format.accepting : ""))
          << row.name;
    }
  }
}

TEST(TransitionTable, RowsReadBackAsTheDefinitionsTransitions) {
  // In 1500 7, the targets, counted down the table, wrap past n - 1 seven
  // times and cross from one digit to four on each pass.
  const std::pair<std::int32_t, std::int32_t> shapes[] = {
      {1, 2}, {3, 2}, {4, 2}, {12, 10}, {7, 3}, {5, 1}, {6, 26}, {16, 4}, {30, 6}, {1500, 7}};
  for (const table_format& format : table_formats) {
    for (const auto& [n, b] : shapes) {
      std::vector<std::vector<std::int32_t>> sets = {{0}, {}};
      if (n > 3) sets.push_back({1, 3});
      if (n > 5) sets.push_back({0, 2, 5});
      for (const std::vector<std::int32_t>& accepting : sets) {
        ExpectTableOfDefinition(format, n, b, accepting, false);
        ExpectTableOfDefinition(format, n, b, accepting, true);
      }
    }
  }
}

// The exercise of the issue that asked for the tables: binary numbers
// divisible by 4 take three states.
TEST(TransitionTable, MinimalTableOfFour) {
  EXPECT_EQ(table_text(table_formats[1], parameters(4, 2), true),
            lines({"| | state | 0 | 1 |", "|:-:|--:|:-:|:-:|", "| →\\* | 0 | 0 | 1,3 |",
                   "| | 1,3 | 2 | 1,3 |", "| | 2 | 0 | 1,3 |"}));
}

TEST(TransitionTable, NoStatesGiveTheHeaderAlone) {
  const run_outcome latex = run_moddfa_binary({"--format=table", "0"});
  EXPECT_EQ(latex.status, 0);
  EXPECT_TRUE(read_latex(latex.out).rows.empty());
  EXPECT_EQ(read_markdown(run_moddfa_binary({"--format=markdown", "0", "3"}).out).header.size(),
            3U);
}

// Symbols that Markdown reads as markup are escaped, so that every cell
// holds its own symbol and a bar does not end it.
TEST(TransitionTable, MarkdownEscapesMarkup) {
  const run_outcome run = run_moddfa_binary({"--format=markdown", "2", "7", "|*_`<& "});
  ASSERT_EQ(run.status, 0);
  const read_table table = read_markdown(run.out);
  EXPECT_EQ(table.header,
            (std::vector<std::string>{"\\|", "\\*", "\\_", "\\`", "&lt;", "&amp;", "␣"}));
  ASSERT_EQ(table.rows.size(), 2U);
  EXPECT_EQ(table.rows[1].cells.size(), 7U);
}

bool latex_is_installed() {
  const std::string scratch = make_temporary_directory();
  const std::string log = scratch + "/probe.log";
  bool found = true;
  for (const char* tool : {"pdflatex", "xelatex", "lualatex", "pdftotext"}) {
    found =
        found && run_command(scratch, {"sh", "-c", std::string("command -v ") + tool}, log) == 0;
  }
  found = found && run_command(scratch, {"kpsewhich", "standalone.cls"}, log) == 0;
  std::filesystem::remove_all(scratch);
  return found;
}

// Every engine typesets the table, standalone and \input into an article,
// whatever the alphabet: TeX's special characters, a space, a comma,
// control bytes and bytes above 127; the page shows the states' rows.
TEST(TableTypeset, EveryEngineTypesetsTheTable) {
  if (!latex_is_installed()) {
    if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "TeX is not installed";
    GTEST_SKIP() << "TeX is not installed";
  }
  const std::string directory = make_temporary_directory();
  const std::string alphabet = "#$%&_{}~^\\ ,<>|\"'`\x01\x7f\xe9\xa0";
  const run_parameters twelve = parameters(12, static_cast<int>(alphabet.size()), alphabet, true);
  const std::string standalone = table_text(table_formats[0], twelve, true);
  const std::string classes = table_text(table_formats[1], twelve, true);
  const run_outcome fragment = run_moddfa_binary({"--format=table", "4", "2"});
  ASSERT_EQ(fragment.status, 0) << fragment.err;
  std::vector<tex_run> runs;
  for (const char* engine : {"pdflatex", "xelatex", "lualatex"}) {
    const std::string job = std::string(engine) + "-table";
    write_file(directory + "/" + job + ".tex", standalone);
    runs.push_back({engine, job});
  }
  write_file(directory + "/table.tex", fragment.out);
  write_file(directory + "/article.tex",
             "\\documentclass{article}\n\\begin{document}\n\\input{table.tex}\n\\end{document}\n");
  runs.push_back({"pdflatex", "article"});
  TypesetAll(directory, runs);
  for (const tex_run& run : runs) {
    const std::string text_path = directory + "/" + run.job + ".txt";
    ASSERT_EQ(run_command(directory, {"pdftotext", "-layout", run.job + ".pdf", text_path},
                          directory + "/pdftotext.log"),
              0);
    const std::string text = read_file(text_path);
    if (run.job == "article") {
      // The rows of moddfa 4: state, then the targets of 0 and 1.
      for (const char* row : {"0  ", "1 ", "2 ", "3 "}) {
        EXPECT_NE(text.find(row), std::string::npos) << run.job << ": " << row << "\n" << text;
      }
      EXPECT_NE(text.find("→"), std::string::npos) << text;
    } else {
      // Every class's name, as the Markdown table has them.
      for (const read_row& row : read_markdown(classes).rows) {
        EXPECT_NE(text.find(row.name), std::string::npos) << run.job << ": " << row.name << "\n"
                                                          << text;
      }
    }
  }
  if (std::getenv("MODDFA_KEEP_TEST_FILES") == nullptr) std::filesystem::remove_all(directory);
}

}  // namespace

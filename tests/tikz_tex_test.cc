// Typesets the tool's TikZ pictures with the real TeX engines: the
// standalone document by pdflatex, xelatex and lualatex, and the fragment
// \input into an article by pdflatex, all without shell escape. Fails on any
// TeX error, a missing glyph or an overfull line; when a page holds no more
// ink than the picture's text alone (nodes or curves missing); and when the
// standalone page cuts off part of the drawing. Without TeX these tests are
// skipped, unless MODDFA_REQUIRE_TOOLS is set, as CI sets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "command_line.h"
#include "picture_reading.h"
#include "test_support.h"
#include "tex_support.h"
#include "tikz_writer.h"

namespace {

bool tikz_tex_is_installed() {
  const std::string scratch = make_temporary_directory();
  const std::string log = scratch + "/probe.log";
  for (const char* tool : {"pdflatex", "xelatex", "lualatex", "pdftoppm"}) {
    if (run_command(scratch, {"sh", "-c", std::string("command -v ") + tool}, log) != 0) {
      return false;
    }
  }
  const bool found =
      run_command(scratch,
                  {"kpsewhich", "tikz.sty", "standalone.cls", "tikzlibraryautomata.code.tex"},
                  log) == 0;
  std::filesystem::remove_all(scratch);
  return found;
}

#define REQUIRE_TIKZ_TEX()                                                                  \
  do {                                                                                      \
    static const bool installed = tikz_tex_is_installed();                                  \
    if (!installed) {                                                                       \
      if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "TeX is not installed"; \
      GTEST_SKIP() << "TeX with TikZ and the standalone class is not installed";            \
    }                                                                                       \
  } while (false)

// The picture's text alone, where the picture puts it: each state number and
// label as a plain node, without circles, curves or arrows.
std::string text_only(const std::string& fragment) {
  static const std::regex state_node(R"(\\node\[state[^\]]*\] \(q[0-9]+\) (at .*))");
  static const std::regex edge(R"(\\draw\[->\] .* node (at \(.*)\}; % .*)");
  static const std::regex start_arrow(R"(\\draw\[->\] \([^)]*\) -- .*)");
  std::string text;
  for (const std::string& line : text_lines(fragment)) {
    std::smatch match;
    if (std::regex_match(line, match, state_node)) {
      text += "\\node " + match[1].str() + "\n";
    } else if (std::regex_match(line, match, edge)) {
      text += "\\node " + match[1].str() + "};\n";
    } else if (!std::regex_match(line, start_arrow)) {
      text += line + "\n";
    }
  }
  return text;
}

std::string standalone_document(const std::string& picture) {
  return "\\documentclass[tikz,border=2mm]{standalone}\n\\usetikzlibrary{automata}\n"
         "\\begin{document}\n" +
         picture + "\\end{document}\n";
}

// The width of the picture's bounding box.
double picture_width_mm(const std::string& fragment) {
  static const std::regex box(
      R"(\\useasboundingbox \((-?[0-9.]+),-?[0-9.]+\) rectangle \((-?[0-9.]+),)");
  std::smatch match;
  if (!std::regex_search(fragment, match, box)) {
    ADD_FAILURE() << "no bounding box";
    return 0;
  }
  return std::stod(match[2]) - std::stod(match[1]);
}

// The article class's line, 345 pt.
constexpr double article_line_mm = 345 * 25.4 / 72.27;

class TikzTypesetTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TikzTypesetTest, EveryEngineDrawsTheWholePicture) {
  REQUIRE_TIKZ_TEX();
  const std::string directory = make_temporary_directory();
  std::vector<std::string> args = {"--format=tikz"};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const run_outcome fragment = run_moddfa_binary(args);
  ASSERT_EQ(fragment.status, 0) << fragment.err;
  args.insert(args.begin(), "--standalone");
  const run_outcome standalone = run_moddfa_binary(args);
  ASSERT_EQ(standalone.status, 0) << standalone.err;

  const std::vector<std::string> engines = {"pdflatex", "xelatex", "lualatex"};
  std::vector<tex_run> runs;
  for (const std::string& engine : engines) {
    write_file(directory + "/alone-" + engine + ".tex", standalone.out);
    runs.push_back({engine, "alone-" + engine});
  }
  write_file(directory + "/picture.tex", fragment.out);
  // As the README says: \input as it is, or scaled to the line when wider.
  const bool scaled = picture_width_mm(fragment.out) > article_line_mm;
  write_file(directory + "/article.tex",
             "\\documentclass{article}\n\\usepackage{tikz}\n\\usetikzlibrary{automata}\n"
             "\\pagestyle{empty}\n\\begin{document}\n\\noindent" +
                 std::string(scaled ? "\\resizebox{\\linewidth}{!}{\\input{picture.tex}}"
                                    : "\\input{picture.tex}") +
                 "\n\\end{document}\n");
  runs.push_back({"pdflatex", "article"});
  write_file(directory + "/textonly.tex", standalone_document(text_only(fragment.out)));
  runs.push_back({"pdflatex", "textonly"});
  TypesetAll(directory, runs);
  if (HasFailure()) return;

  const long article = dark_pixels(directory, "article.pdf");
  if (GetParam()[0] == "0") {
    EXPECT_EQ(article, 0);
    return;
  }
  const long text = dark_pixels(directory, "textonly.pdf");
  // At 100 dpi a state's circle or a curve leaves 40 dark pixels or more.
  const std::size_t lines = read_gastex_edges(run_moddfa_binary(GetParam()).out).size();
  const long drawn_at_least = text + 30 * static_cast<long>(std::stoi(GetParam()[0]) + lines);
  if (!scaled) {
    EXPECT_GE(article, drawn_at_least)
        << "the article shows little more than the text (" << text << " dark pixels)";
  }
  for (const std::string& engine : engines) {
    const grey_page page = render_grey_page(directory, "alone-" + engine + ".pdf");
    EXPECT_GE(count_dark(page), drawn_at_least)
        << engine << " shows little more than the text (" << text << " dark pixels)";
    // The page's 2 mm border stays clear where the drawing is wholly on it.
    EXPECT_EQ(count_dark_in_margin(page, 4), 0) << engine << ": the drawing reaches the edge";
    // And it holds as much ink as the article, where nothing is cut off; the
    // engines' fonts differ a little.
    if (!scaled) {
      EXPECT_GT(static_cast<double>(count_dark(page)), 0.97 * static_cast<double>(article))
          << engine << " against the article";
    }
  }
  if (!HasFailure()) std::filesystem::remove_all(directory);
}

std::string printable_ascii() {
  std::string all;
  for (char c = ' '; c <= '~'; ++c) all += c;
  return all;
}

std::string bytes_from(int first, int last) {
  std::string all;
  for (int c = first; c <= last; ++c) all += static_cast<char>(c);
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, TikzTypesetTest,
    ::testing::Values(std::vector<std::string>{"0"}, std::vector<std::string>{"1"},
                      std::vector<std::string>{"2"}, std::vector<std::string>{"3"},
                      std::vector<std::string>{"5"}, std::vector<std::string>{"12"},
                      std::vector<std::string>{"4", "10"}, std::vector<std::string>{"7", "10"},
                      std::vector<std::string>{"5", "3", "abc"},
                      std::vector<std::string>{"3", "10", "\\{}%#$&_^~"},
                      std::vector<std::string>{"7", "36", "0123456789abcdefghijklmnopqrstuvwxyz"},
                      // Every printable byte, for the escapes of them all.
                      std::vector<std::string>{"3", "95", printable_ascii()},
                      // Control bytes and 127 (but the line feed, which
                      // splits the GasTeX lines the test counts), and every
                      // byte above 127, which no input encoding reads alike
                      // in every engine.
                      std::vector<std::string>{"4", "31",
                                               bytes_from(1, 9) + bytes_from(11, 31) + "\x7f"},
                      std::vector<std::string>{"8", "128", bytes_from(128, 255)}),
    [](const auto& info) { return picture_name(info.param); });

// A picture asked for a size sits where that size is: a beamer frame under
// its title holds a --height=6cm picture, at 8 pt and at a slide's 11 pt
// text, an 80 mm column a --width=80mm one, without an overfull box, and
// each page shows the drawing.
TEST(TikzSizedTypeset, SlidesAndColumnsHoldTheirPictures) {
  REQUIRE_TIKZ_TEX();
  struct sized_document {
    std::string size;
    std::vector<std::string> picture;
  };
  const std::vector<sized_document> documents = {{"--height=6cm", {"3"}},
                                                 {"--height=6cm", {"7"}},
                                                 {"--height=6cm", {"10"}},
                                                 {"--height=6cm", {"4", "3"}},
                                                 {"--height=6cm", {"3", "10"}},
                                                 {"--height=6cm", {"12"}},
                                                 {"--height=6cm", {"8", "3"}},
                                                 {"--width=80mm", {"8"}},
                                                 {"--width=80mm", {"12", "3"}},
                                                 {"--width=80mm", {"6", "4"}},
                                                 {"--height=6cm", {"--font-size=11", "7"}},
                                                 {"--height=6cm", {"--font-size=11", "3", "3"}},
                                                 {"--height=6cm", {"--font-size=11", "2", "10"}},
                                                 {"--height=6cm", {"--font-size=11", "8"}},
                                                 {"--height=6cm", {"--font-size=11", "6", "3"}}};
  const std::string directory = make_temporary_directory();
  std::vector<tex_run> runs;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    std::vector<std::string> args = {"--format=tikz", documents[i].size};
    args.insert(args.end(), documents[i].picture.begin(), documents[i].picture.end());
    const run_outcome picture = run_moddfa_binary(args);
    ASSERT_EQ(picture.status, 0) << picture.err;
    // (It may say which of the reader's rules the picture breaks.)
    EXPECT_EQ(picture.err.find("more than"), std::string::npos) << "the picture fits what is asked";
    EXPECT_EQ(picture.err.find("crowded"), std::string::npos) << picture.err;
    const std::string name = "picture" + std::to_string(i);
    write_file(directory + "/" + name + ".tex", picture.out);
    const bool slide = documents[i].size == "--height=6cm";
    const std::string body =
        slide ? "\\begin{frame}{The residues of a number}\n\\centering\n\\input{" + name +
                    ".tex}\n\\end{frame}\n"
              : "\\noindent\\begin{minipage}{80mm}\n\\input{" + name + ".tex}\n\\end{minipage}\n";
    write_file(directory + "/document" + std::to_string(i) + ".tex",
               std::string(slide ? "\\documentclass{beamer}\n" : "\\documentclass{article}\n") +
                   "\\usepackage{tikz}\n\\usetikzlibrary{automata}\n\\begin{document}\n" + body +
                   "\\end{document}\n");
    runs.push_back({"pdflatex", "document" + std::to_string(i)});
  }
  TypesetAll(directory, runs);
  for (const tex_run& run : runs) {
    const std::string log = read_file(directory + "/" + run.job + ".log");
    EXPECT_EQ(log.find("Overfull"), std::string::npos) << run.job;
    // Nodes and curves are drawn, not just their text.
    EXPECT_GT(dark_pixels(directory, run.job + ".pdf"), 500) << run.job;
  }
  if (!HasFailure()) std::filesystem::remove_all(directory);
}

// The lines of text on the first page of a PDF, as pdftotext reads them,
// with pdflatex's circumflex accent read as the caret it stands for.
std::vector<std::string> page_lines(const std::string& directory, const std::string& pdf) {
  const std::string text = pdf.substr(0, pdf.rfind('.')) + ".txt";
  if (run_command(directory, {"pdftotext", "-l", "1", pdf, text}, directory + "/pdftotext.out") !=
      0) {
    ADD_FAILURE() << "pdftotext failed on " << pdf;
    return {};
  }
  std::string page = read_file(directory + "/" + text);
  for (std::size_t at = 0; (at = page.find("\u02c6", at)) != std::string::npos;) {
    page.replace(at, 2, "^");
  }
  return text_lines(page);
}

// Long labels set on several lines that TeX once misread: a line that
// starts with [ (taken for the option of the line break before it), and
// the 84 lines of a label of 255 symbols (each line's box nested in the
// next one's, deeper than xdvipdfmx's stack). Every engine sets them, and
// each of these lines is on the page as written.
TEST(TikzWrappedTypeset, EveryEngineSetsEveryLine) {
  REQUIRE_TIKZ_TEX();
  struct wrapped_picture {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // some of the label lines the page shows
  };
  const std::vector<wrapped_picture> pictures = {
      {{"--width=80mm", "3", "38", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[]"},
       {"0,3,6,9,C,F,", "I,L,O,R,U,X,", "[", "]"}},
      {{"1", "43", "0123456789abcdefghijklmnopqr[stuvwxyzABCDEF"},
       {"l,m,n,o,p,q,r,", "[,s,t,u,v,w,x,", "E,F"}},
      {{"1", "255", bytes_from(1, 255)}, {"^A,^B,^C,^D,", "^^9e,^^9f,", "^^fe,^^ff"}},
  };
  const std::string directory = make_temporary_directory();
  std::vector<tex_run> runs;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::vector<std::string> args = {"--format=tikz", "--standalone"};
    args.insert(args.end(), pictures[i].args.begin(), pictures[i].args.end());
    const run_outcome picture = run_moddfa_binary(args);
    ASSERT_EQ(picture.status, 0) << picture.err;
    for (const std::string engine : {"pdflatex", "xelatex", "lualatex"}) {
      const std::string job = "wrapped" + std::to_string(i) + "-" + engine;
      write_file(directory + "/" + job + ".tex", picture.out);
      runs.push_back({engine, job});
    }
  }
  TypesetAll(directory, runs);
  if (HasFailure()) return;
  for (const tex_run& run : runs) {
    const std::vector<std::string> lines = page_lines(directory, run.job + ".pdf");
    const std::size_t picture = static_cast<std::size_t>(run.job[7] - '0');
    for (const std::string& line : pictures[picture].lines) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
          << run.job << " does not show the line " << line;
    }
  }
  if (!HasFailure()) std::filesystem::remove_all(directory);
}

// Pictures too large to typeset have their curves drawn by TikZ itself; the
// same text on small pictures compiles in every engine and draws.
TEST(TikzRoutedTypeset, EveryEngineDrawsRoutedEdges) {
  REQUIRE_TIKZ_TEX();
  const std::string directory = make_temporary_directory();
  std::vector<tex_run> runs;
  const std::vector<std::vector<std::string>> pictures = {
      {"1"}, {"2"}, {"12"}, {"6", "10"}, {"4", "10", "\\{}%#$&_^~,"}};
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    std::vector<std::string> args = {"moddfa", "--standalone"};
    args.insert(args.end(), pictures[i].begin(), pictures[i].end());
    const std::vector<const char*> argv = argv_of(args);
    run_request request;
    command_line_failure failure;
    ASSERT_TRUE(parse_command_line(static_cast<int>(args.size()), argv.data(), &request, &failure));
    for (const bool routed : {true, false}) {
      const std::string document = picture_text("tikz", request.params, routed);
      for (const std::string engine : {"pdflatex", "xelatex", "lualatex"}) {
        if (!routed && engine != "pdflatex") continue;
        const std::string job =
            std::string(routed ? "routed-" : "placed-") + std::to_string(i) + "-" + engine;
        write_file(directory + "/" + job + ".tex", document);
        runs.push_back({engine, job});
      }
    }
  }
  TypesetAll(directory, runs);
  // TikZ's own curves and label places hold about as much ink as the
  // layout's: every line, arrow and label is there.
  for (const tex_run& run : runs) {
    if (run.job.rfind("routed-", 0) != 0) continue;
    const std::string placed = "placed-" + run.job.substr(7, run.job.rfind('-') - 7) + "-pdflatex";
    const long routed_ink = dark_pixels(directory, run.job + ".pdf");
    const long placed_ink = dark_pixels(directory, placed + ".pdf");
    EXPECT_GT(routed_ink, 0.8 * static_cast<double>(placed_ink))
        << run.job << " against " << placed;
    EXPECT_LT(routed_ink, 1.25 * static_cast<double>(placed_ink))
        << run.job << " against " << placed;
  }
}

}  // namespace

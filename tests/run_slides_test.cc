// Typesets a drawn run (--read) as a teacher uses it: the TikZ fragment
// \input into one beamer frame gives one slide for the start and one per
// digit, each showing something else; the same file in an article shows
// the run's end. Every engine, no TeX error, no overfull line. Without TeX
// these tests are skipped, unless MODDFA_REQUIRE_TOOLS is set, as CI sets
// it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"
#include "tex_support.h"

namespace {

bool beamer_is_installed() {
  const std::string scratch = make_temporary_directory();
  const std::string log = scratch + "/probe.log";
  for (const char* tool : {"pdflatex", "xelatex", "lualatex", "pdftoppm", "pdfinfo"}) {
    if (run_command(scratch, {"sh", "-c", std::string("command -v ") + tool}, log) != 0) {
      return false;
    }
  }
  return run_command(scratch, {"kpsewhich", "tikz.sty", "beamer.cls"}, log) == 0;
}

#define REQUIRE_BEAMER()                                                                    \
  do {                                                                                      \
    static const bool installed = beamer_is_installed();                                    \
    if (!installed) {                                                                       \
      if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "TeX is not installed"; \
      GTEST_SKIP() << "TeX with TikZ and beamer is not installed";                          \
    }                                                                                       \
  } while (false)

// Writes the run's picture into `directory`/run.tex.
void WriteRun(const std::string& directory, const std::vector<std::string>& args) {
  const run_outcome outcome = run_moddfa_binary(args, (directory + "/run.tex").c_str());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
}

// Runs `engine` on `job`.tex and fails on an error or an overfull line.
void Typeset(const std::string& directory, const std::string& engine, const std::string& job) {
  const int status = run_command(
      directory,
      {engine, "-no-shell-escape", "-interaction=nonstopmode", "-halt-on-error", job + ".tex"},
      directory + "/" + job + ".console");
  const std::string log = read_file(directory + "/" + job + ".log");
  EXPECT_EQ(status, 0) << engine << " on " << job << ":\n"
                       << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  for (const char* problem : {"\n! ", "Missing character", "Overfull \\hbox"}) {
    EXPECT_EQ(log.find(problem), std::string::npos) << engine << " on " << job << ": " << problem;
  }
}

int page_count(const std::string& directory, const std::string& pdf) {
  const std::string info = directory + "/" + pdf + ".info";
  if (run_command(directory, {"pdfinfo", pdf}, info) != 0) return -1;
  const std::string text = read_file(info);
  const std::size_t at = text.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
}

// Page `page` of the PDF, rendered in grey at 50 dpi, as bytes.
std::string rendered_page(const std::string& directory, const std::string& pdf, int page) {
  const std::string root = "page" + std::to_string(page);
  const std::string number = std::to_string(page);
  if (run_command(
          directory,
          {"pdftoppm", "-gray", "-r", "50", "-f", number, "-l", number, "-singlefile", pdf, root},
          directory + "/" + root + ".out") != 0) {
    ADD_FAILURE() << "pdftoppm failed on page " << page;
    return {};
  }
  return read_file(directory + "/" + root + ".pgm");
}

const std::string slides_document =
    "\\documentclass{beamer}\n\\usepackage{tikz}\n\\usetikzlibrary{automata}\n"
    "\\begin{document}\n\\begin{frame}{Reading a number}\n\\centering\n\\input{run.tex}\n"
    "\\end{frame}\n\\end{document}\n";

const std::string article_document =
    "\\documentclass{article}\n\\usepackage{tikz}\n\\usetikzlibrary{automata}\n"
    "\\begin{document}\n\\input{run.tex}\n\\end{document}\n";

TEST(RunSlidesTypeset, OneSlidePerDigitEachDifferent) {
  REQUIRE_BEAMER();
  struct {
    std::vector<std::string> args;
    int slides;
  } const cases[] = {
      {{"--format=tikz", "--height=7cm", "--read=1011", "5"}, 5},
      // TeX's special characters as digits, on a tape of their own.
      {{"--format=tikz", "--height=7cm", "--accept=1,3", "--read=\\,<%%", "5", "4", "%<,\\"}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const std::string directory = make_temporary_directory();
    WriteRun(directory, c.args);
    write_file(directory + "/slides.tex", slides_document);
    Typeset(directory, "pdflatex", "slides");
    ASSERT_EQ(page_count(directory, "slides.pdf"), c.slides);
    std::vector<std::string> pages;
    for (int page = 1; page <= c.slides; ++page) {
      pages.push_back(rendered_page(directory, "slides.pdf", page));
      ASSERT_FALSE(pages.back().empty());
      for (int earlier = 1; earlier < page; ++earlier) {
        EXPECT_NE(pages[static_cast<std::size_t>(earlier - 1)], pages.back())
            << "slides " << earlier << " and " << page << " look the same";
      }
    }
  }
}

// Outside beamer the file typesets the end, in every engine; in beamer
// too under xelatex and lualatex.
TEST(RunSlidesTypeset, EveryEngine) {
  REQUIRE_BEAMER();
  const std::string directory = make_temporary_directory();
  WriteRun(directory, {"--format=tikz", "--accept=2", "--read=2101", "7", "3"});
  write_file(directory + "/slides.tex", slides_document);
  write_file(directory + "/article.tex", article_document);
  for (const std::string engine : {"pdflatex", "xelatex", "lualatex"}) {
    SCOPED_TRACE(engine);
    Typeset(directory, engine, "article");
    EXPECT_EQ(page_count(directory, "article.pdf"), 1);
    if (engine != "pdflatex") {
      Typeset(directory, engine, "slides");
      EXPECT_EQ(page_count(directory, "slides.pdf"), 5);
    }
  }
  // The article shows the run's end: more ink than the picture without it
  // (the last state filled, the edges taken thick, the text under it).
  const std::string plain = make_temporary_directory();
  const run_outcome outcome =
      run_moddfa_binary({"--format=tikz", "--accept=2", "7", "3"}, (plain + "/run.tex").c_str());
  ASSERT_EQ(outcome.status, 0);
  write_file(plain + "/article.tex", article_document);
  Typeset(plain, "pdflatex", "article");
  Typeset(directory, "pdflatex", "article");
  EXPECT_GT(dark_pixels(directory, "article.pdf"), dark_pixels(plain, "article.pdf") + 1000);
}

}  // namespace

// Typesets the tool's pictures with the real GasTeX package, by the two
// routes that draw them: latex, dvips and ps2pdf; and pdflatex with
// -shell-escape and the pdflatex option. Fails on any TeX error, and when a
// rendered page holds no more ink than the labels alone, which is what
// plain pdflatex draws. Without TeX these tests are skipped, unless
// MODDFA_REQUIRE_TOOLS is set, as CI sets it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tex_support.h"

namespace {

bool tex_is_installed() {
  const std::string scratch = make_temporary_directory();
  const std::string log = scratch + "/probe.log";
  for (const char* tool : {"latex", "dvips", "ps2pdf", "pdflatex", "pdftoppm"}) {
    if (run_command(scratch, {"sh", "-c", std::string("command -v ") + tool}, log) != 0) {
      return false;
    }
  }
  return run_command(scratch, {"kpsewhich", "gastex.sty", "pst-pdf.sty", "xifthen.sty"}, log) ==
             0 &&
         read_file(log).find("gastex.sty") != std::string::npos;
}

#define REQUIRE_TEX()                                                                       \
  do {                                                                                      \
    static const bool installed = tex_is_installed();                                       \
    if (!installed) {                                                                       \
      if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "TeX is not installed"; \
      GTEST_SKIP() << "TeX with gastex is not installed";                                   \
    }                                                                                       \
  } while (false)

// A document that \inputs the picture.
std::string document(const std::string& preamble, const std::string& body) {
  return "\\documentclass{article}\n" + preamble + "\\begin{document}\n" + body +
         "\\end{document}\n";
}

class TypesetTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TypesetTest, BothRoutesDrawThePicture) {
  REQUIRE_TEX();
  const std::string directory = make_temporary_directory();
  const run_outcome picture = run_moddfa_binary(GetParam(), (directory + "/picture.tex").c_str());
  ASSERT_EQ(picture.status, 0) << picture.err;
  const std::string body = "\\input{picture.tex}\n";

  write_file(directory + "/viadvips.tex", document("\\usepackage{gastex}\n", body));
  Step(directory, {"latex", "-interaction=nonstopmode", "-halt-on-error", "viadvips.tex"});
  Step(directory, {"dvips", "-q", "viadvips.dvi", "-o", "viadvips.ps"});
  Step(directory, {"ps2pdf", "viadvips.ps", "viadvips.pdf"});

  write_file(directory + "/viapdflatex.tex",
             document("\\usepackage[pdflatex,recompilepics=true]{gastex}\n",
                      "\\begin{gpicture}\n" + body + "\\end{gpicture}\n"));
  Step(directory, {"pdflatex", "-shell-escape", "-interaction=nonstopmode", "-halt-on-error",
                   "viapdflatex.tex"});

  // Plain pdflatex ignores the PostScript drawing and sets only the labels.
  write_file(directory + "/labelsonly.tex", document("\\usepackage{gastex}\n", body));
  Step(directory, {"pdflatex", "-interaction=nonstopmode", "-halt-on-error", "labelsonly.tex"});

  if (GetParam()[0] == "0") return;  // an empty picture has nothing to draw
  const long labels = dark_pixels(directory, "labelsonly.pdf");
  for (const char* pdf : {"viadvips.pdf", "viapdflatex.pdf"}) {
    const long drawn = dark_pixels(directory, pdf);
    // Drawn pages measured 3.7 to 15 times the ink of their labels alone.
    EXPECT_GT(drawn, 2 * labels + 50) << pdf << " shows no more than its labels (" << labels
                                      << " dark pixels for the labels alone)";
  }
  if (!HasFailure()) std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, TypesetTest,
    ::testing::Values(std::vector<std::string>{"0"}, std::vector<std::string>{"1"},
                      std::vector<std::string>{"3"}, std::vector<std::string>{"5", "3", "abc"},
                      std::vector<std::string>{"12", "10"}, std::vector<std::string>{"6", "1"},
                      std::vector<std::string>{"7", "36", "0123456789abcdefghijklmnopqrstuvwxyz"}),
    [](const auto& info) { return picture_name(info.param); });

// The README's latexmk recipe for pdflatex: GasTeX rewrites its pictures'
// PDF on every run, differing only in dates and ids, which latexmk is told to
// ignore; so a first run, a run with nothing to do and a forced run all end
// with status 0 and the page drawn.
TEST(LatexmkRecipe, EndsWithStatusZero) {
  REQUIRE_TEX();
  const std::string scratch = make_temporary_directory();
  if (run_command(scratch, {"sh", "-c", "command -v latexmk"}, scratch + "/probe.log") != 0) {
    if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "latexmk is not installed";
    GTEST_SKIP() << "latexmk is not installed";
  }
  const run_outcome picture = run_moddfa_binary({"5"}, (scratch + "/automaton.tex").c_str());
  ASSERT_EQ(picture.status, 0);
  write_file(scratch + "/document.tex",
             document("\\usepackage[pdflatex,recompilepics=true]{gastex}\n",
                      "\\begin{gpicture}\n\\input{automaton.tex}\n\\end{gpicture}\n"));
  const std::vector<std::string> recipe = {
      "latexmk",
      "-pdf",
      "-shell-escape",
      "-e",
      "$hash_calc_ignore_pattern{'pdf'}='^(/CreationDate|/ModDate|/ID)';",
      "-interaction=nonstopmode",
      "document.tex"};
  for (const bool forced : {false, false, true}) {
    std::vector<std::string> args = recipe;
    if (forced) args.insert(args.begin() + 1, "-g");
    const std::string log = scratch + "/latexmk.log";
    EXPECT_EQ(run_command(scratch, args, log), 0) << (forced ? "forced: " : "") << read_file(log);
  }
  write_file(scratch + "/labelsonly.tex",
             document("\\usepackage{gastex}\n", "\\input{automaton.tex}\n"));
  Step(scratch, {"pdflatex", "-interaction=nonstopmode", "-halt-on-error", "labelsonly.tex"});
  EXPECT_GT(dark_pixels(scratch, "document.pdf"), 2 * dark_pixels(scratch, "labelsonly.pdf") + 50);
  if (!HasFailure()) std::filesystem::remove_all(scratch);
}

// The numbers after `key` in a tool's output, as in "%%HiResBoundingBox: 1 2
// 3 4" or "Page size: 100 x 200 pts".
std::vector<double> numbers_after(const std::string& text, const std::string& key) {
  std::vector<double> numbers;
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return numbers;
  std::istringstream line(text.substr(at + key.size(), text.find('\n', at) - at - key.size()));
  std::string word;
  while (line >> word) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (end != word.c_str()) numbers.push_back(value);
  }
  return numbers;
}

class StandaloneTest : public ::testing::TestWithParam<std::vector<std::string>> {};

// The standalone document's one page holds the whole drawing, as much ink as
// the fragment set on a page large enough for anything it draws, with a
// margin of at most 5 mm on each side.
TEST_P(StandaloneTest, PageHoldsTheWholeDrawing) {
  REQUIRE_TEX();
  const std::string directory = make_temporary_directory();
  std::vector<std::string> args{"--standalone"};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  ASSERT_EQ(run_moddfa_binary(args, (directory + "/alone.tex").c_str()).status, 0);
  ASSERT_EQ(run_moddfa_binary(GetParam(), (directory + "/picture.tex").c_str()).status, 0);
  write_file(directory + "/large.tex",
             document("\\usepackage{gastex}\n"
                      "\\usepackage[paperwidth=300mm,paperheight=300mm,margin=80mm]{geometry}\n",
                      "\\vspace*{20mm}\\input{picture.tex}\n"));
  for (const std::string name : {"alone", "large"}) {
    Step(directory, {"latex", "-interaction=nonstopmode", "-halt-on-error", name + ".tex"});
    Step(directory, {"dvips", "-q", name + ".dvi", "-o", name + ".ps"});
    Step(directory, {"ps2pdf", name + ".ps", name + ".pdf"});
  }
  const std::string log = directory + "/measure.out";
  ASSERT_EQ(run_command(directory, {"pdfinfo", "alone.pdf"}, log), 0);
  const std::string info = read_file(log);
  EXPECT_EQ(numbers_after(info, "Pages:"), std::vector<double>{1}) << info;
  const std::vector<double> page = numbers_after(info, "Page size:");
  ASSERT_EQ(run_command(directory,
                        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", "alone.ps"}, log),
            0);
  const std::vector<double> ink = numbers_after(read_file(log), "%%HiResBoundingBox:");
  ASSERT_EQ(page.size(), 2u) << info;
  ASSERT_EQ(ink.size(), 4u) << read_file(log);
  constexpr double mm = 72 / 25.4;  // PostScript points
  const double margins[] = {ink[0], ink[1], page[0] - ink[2], page[1] - ink[3]};
  for (const double margin : margins) {
    EXPECT_GE(margin, 0);
    EXPECT_LE(margin, 5 * mm) << "margins in mm (left, bottom, right, top): " << margins[0] / mm
                              << " " << margins[1] / mm << " " << margins[2] / mm << " "
                              << margins[3] / mm;
  }
  // A part cut off the page would be missing ink; rendering the same drawing
  // at another place on the pixel grid changes the count by well under 1%.
  const long alone = dark_pixels(directory, "alone.pdf");
  const long large = dark_pixels(directory, "large.pdf");
  EXPECT_GT(alone, 0.98 * static_cast<double>(large)) << alone << " against " << large;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, StandaloneTest,
    ::testing::Values(std::vector<std::string>{"1"}, std::vector<std::string>{"2", "16"},
                      std::vector<std::string>{"3"}, std::vector<std::string>{"5", "3", "abc"},
                      std::vector<std::string>{"12", "10"},
                      std::vector<std::string>{"7", "36", "0123456789abcdefghijklmnopqrstuvwxyz"}),
    [](const auto& info) { return picture_name(info.param); });

}  // namespace

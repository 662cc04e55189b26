#include "tikz_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "gastex_writer.h"
#include "hundredths_text.h"
#include "picture_reading.h"
#include "test_support.h"

namespace {

std::string tikz_text(const run_parameters& params) { return picture_text("tikz", params); }

std::string hundredths_text(double mm) {
  char buffer[64];
  return {buffer, append_hundredths(buffer, mm)};
}

TEST(FixedPoint, Text) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0"},
      {3, "3"},
      {12.5, "12.5"},
      {-7.25, "-7.25"},
      {0.05, "0.05"},
      {0.1, "0.1"},
      {123.456, "123.46"},
      {-0.004, "0"},  // no "-0"
      {-0.006, "-0.01"},
      {9999.994, "9999.99"},
      {9999.996, "10000"},
      // Four-digit groups past 10^4 keep their inner zeros.
      {10000.5, "10000.5"},
      {10005.05, "10005.05"},
      {12340007.1, "12340007.1"},
      {-99999999.99, "-99999999.99"},
      {100000000, "100000000"},
      {-123456789012.34, "-123456789012.34"},
  };
  for (const auto& [mm, text] : cases) EXPECT_EQ(hundredths_text(mm), text) << mm;
}

// Every last four digits, on either side of the lengths whose whole
// millimetres take two digits, four and six, against the text built digit
// by digit: the whole millimetres' inner zeros kept, the fraction's
// trailing ones dropped.
TEST(FixedPoint, EveryLastFourDigits) {
  for (const std::int64_t first : {std::int64_t{0}, std::int64_t{990000}, std::int64_t{99990000},
                                   std::int64_t{123456780000}}) {
    for (std::int64_t hundredths = first; hundredths < first + 20000; ++hundredths) {
      std::string expected = std::to_string(hundredths / 100);
      const std::int64_t fraction = hundredths % 100;
      if (fraction != 0) {
        expected += '.';
        expected += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) expected += static_cast<char>('0' + fraction % 10);
      }
      const double mm = static_cast<double>(hundredths) / 100;
      ASSERT_EQ(hundredths_text(mm), expected) << hundredths;
      if (hundredths != 0) {
        ASSERT_EQ(hundredths_text(-mm), "-" + expected) << hundredths;
      }
    }
  }
}

// Across magnitudes: the text reads back within half a hundredth and is in
// its shortest form.
TEST(FixedPoint, ReadsBackInShortestForm) {
  std::mt19937 random(20261218);
  const std::regex shortest(R"(-?(0|[1-9][0-9]*)(\.[0-9]?[1-9])?)");
  for (double magnitude = 1e-3; magnitude < 1e12; magnitude *= 7.3) {
    std::uniform_real_distribution<double> value_of(-magnitude, magnitude);
    for (int trial = 0; trial < 200; ++trial) {
      const double mm = value_of(random);
      const std::string text = hundredths_text(mm);
      ASSERT_TRUE(std::regex_match(text, shortest)) << text;
      ASSERT_NE(text, "-0");
      ASSERT_LE(std::fabs(std::strtod(text.c_str(), nullptr) - mm), 0.005 + 1e-15 * magnitude)
          << mm << " written as " << text;
    }
  }
}

// What a TikZ picture says, read from its text alone.
struct point {
  double x = 0;
  double y = 0;
};

struct tikz_node {
  int state = 0;
  point centre;
  bool accepting = false;
};

struct tikz_edge {
  int source = 0;
  int target = 0;
  point from;
  point to;
  std::string label;  // as written
};

struct tikz_picture {
  std::vector<std::string> preamble;  // lines before \begin{tikzpicture}
  // The border radii of the states' circles and of state 0's outer circle,
  // from the picture's options.
  double node_radius = 0;
  double accepting_radius = 0;
  std::vector<tikz_node> nodes;
  int start_arrows = 0;
  std::vector<tikz_edge> edges;
  std::vector<std::string> postamble;  // lines after \end{tikzpicture}
};

const std::string number = R"((-?[0-9]+(?:\.[0-9]+)?))";
const std::string pair = "\\(" + number + "," + number + "\\)";

double to_double(const std::ssub_match& match) { return std::strtod(match.str().c_str(), nullptr); }

// Fails the test on any line inside the picture that is none of the known
// ones, and when the environment is not opened and closed once.
tikz_picture read_tikz(const std::string& text) {
  static const std::regex node_line("\\\\node\\[state(,accepting)?\\] \\(q([0-9]+)\\) at " + pair +
                                    " \\{([0-9]+)\\};");
  static const std::regex start_line("\\\\draw\\[->\\] " + pair + " -- " + pair + ";");
  static const std::regex edge_line("\\\\draw\\[->\\] " + pair + " \\.\\. controls " + pair +
                                    " and " + pair + " \\.\\. " + pair + " node at " + pair +
                                    " \\{(.*)\\}; % q([0-9]+) -> q([0-9]+)");
  static const std::regex state_style("  every state/\\.append style=\\{minimum size=" + number +
                                      "mm,.*");
  static const std::regex accepting_style("  accepting/\\.append style=\\{minimum size=" + number +
                                          "mm,double distance between line centers=" + number +
                                          "mm\\}\\]");
  static const std::regex box_line("\\\\useasboundingbox " + pair + " rectangle " + pair + ";");
  tikz_picture picture;
  enum { before, options, inside, after } part = before;
  int openings = 0;
  for (const std::string& line : text_lines(text)) {
    std::smatch match;
    if (part == before) {
      if (line.rfind("\\begin{tikzpicture}[", 0) == 0) {
        ++openings;
        part = line.back() == ']' ? inside : options;
      } else {
        picture.preamble.push_back(line);
      }
    } else if (part == options) {
      EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
      if (std::regex_match(line, match, state_style)) picture.node_radius = to_double(match[1]) / 2;
      // The double line runs midway between the node circle and the outer
      // one.
      if (std::regex_match(line, match, accepting_style)) {
        picture.accepting_radius = (to_double(match[1]) + to_double(match[2])) / 2;
      }
      if (line.back() == ']') part = inside;
    } else if (part == after) {
      picture.postamble.push_back(line);
      EXPECT_NE(line, "\\begin{tikzpicture}");
    } else if (line == "\\end{tikzpicture}") {
      part = after;
    } else if (std::regex_match(line, match, node_line)) {
      EXPECT_EQ(match[2], match[5]) << "node name and text differ: " << line;
      picture.nodes.push_back(
          {std::stoi(match[2]), {to_double(match[3]), to_double(match[4])}, match[1].matched});
    } else if (std::regex_match(line, match, start_line)) {
      ++picture.start_arrows;
    } else if (std::regex_match(line, match, edge_line)) {
      picture.edges.push_back({std::stoi(match[12]),
                               std::stoi(match[13]),
                               {to_double(match[1]), to_double(match[2])},
                               {to_double(match[7]), to_double(match[8])},
                               match[11]});
    } else if (!std::regex_match(line, box_line)) {
      ADD_FAILURE() << "unknown line in the picture: " << line;
    }
  }
  EXPECT_EQ(openings, 1);
  EXPECT_EQ(part, after) << "the picture is not closed";
  return picture;
}

// What LaTeX prints for the commands a label may use, from the LaTeX
// manual, and the characters it prints as themselves.
const std::map<std::string, char> glyph_commands = {
    {"\\textbackslash{}", '\\'},
    {"\\textasciicircum{}", '^'},
    {"{}", '\0'},  // between two letters, so that they form no ligature
    {"\\textasciitilde{}", '~'},
    {"\\textless{}", '<'},
    {"\\textgreater{}", '>'},
    {"\\textbar{}", '|'},
    {"\\textquotesingle{}", '\''},
    {"\\textasciigrave{}", '`'},
    {"\\textvisiblespace{}", ' '},
    {"\\texttt{\\char34}", '"'},
    {"\\mbox{,}", ','},
    {"\\{", '{'},
    {"\\}", '}'},
    {"\\%", '%'},
    {"\\#", '#'},
    {"\\$", '$'},
    {"\\&", '&'},
    {"\\_", '_'},
};

bool prints_as_itself(unsigned char c) {
  if (c < 33 || c >= 127) return false;
  return std::string_view("\\{}%#$&_^~<>|\"'`,").find(static_cast<char>(c)) ==
         std::string_view::npos;
}

// The lines of a label's TeX text: a long label is a \vbox of lines, each
// centred in a box of no width and broken after a separator; any other is
// one line. Fails the test on any other form.
std::vector<std::string> label_lines(const std::string& tex) {
  const std::string open = "\\vbox{";
  const std::string line_open = "\\hbox to0pt{\\hss ";
  const std::string line_close = "\\hss}";
  if (tex.rfind(open, 0) != 0) return {tex};
  std::vector<std::string> lines;
  std::size_t at = open.size();
  while (tex.compare(at, line_open.size(), line_open) == 0) {
    at += line_open.size();
    const std::size_t end = tex.find(line_close, at);
    if (end == std::string::npos) break;
    lines.push_back(tex.substr(at, end - at));
    at = end + line_close.size();
  }
  if (lines.size() < 2 || at + 1 != tex.size() || tex[at] != '}') {
    ADD_FAILURE() << "not a label's lines: " << tex;
    return {};
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].size() > 1 && lines[i].back() == ',')
        << "line " << i << " does not end after a separator: " << tex;
  }
  return lines;
}

// The symbols of a label's TeX text: what each comma-separated part prints,
// as one byte; a control character shows as ^ and a letter, a byte above
// 127 as ^^ and two lower-case hex digits. Fails the test
// on text that is not one of these forms.
std::string read_label(const std::string& label) {
  std::string tex;
  for (const std::string& line : label_lines(label)) tex += line;
  std::vector<std::string> glyphs(1);
  for (std::size_t at = 0; at < tex.size();) {
    const auto c = static_cast<unsigned char>(tex[at]);
    if (c == ',') {
      glyphs.emplace_back();
      ++at;
      continue;
    }
    if (prints_as_itself(c)) {
      glyphs.back() += static_cast<char>(c);
      ++at;
      continue;
    }
    bool known = false;
    for (const auto& [command, glyph] : glyph_commands) {
      if (tex.compare(at, command.size(), command) == 0) {
        if (glyph != '\0') glyphs.back() += glyph;
        at += command.size();
        known = true;
        break;
      }
    }
    if (!known) {
      ADD_FAILURE() << "unknown text at " << at << " of label " << tex;
      return "";
    }
  }
  std::string symbols;
  for (const std::string& glyph : glyphs) {
    if (!symbols.empty()) symbols += ',';
    if (glyph.size() == 1) {
      symbols += glyph;
    } else if (glyph.size() == 2 && glyph[0] == '^' && glyph[1] >= '@' && glyph[1] <= '_') {
      symbols += static_cast<char>(glyph[1] - '@');
    } else if (glyph == "^?") {
      symbols += '\x7f';
    } else if (glyph.size() == 4 && glyph.compare(0, 2, "^^") == 0 &&
               glyph.find_first_not_of("0123456789abcdef", 2) == std::string::npos &&
               glyph[2] >= '8') {
      symbols += static_cast<char>(std::stoi(glyph.substr(2), nullptr, 16));
    } else {
      ADD_FAILURE() << "not one symbol: \"" << glyph << "\" in label " << tex;
    }
  }
  return symbols;
}

// Every byte, alone as the alphabet of one state, reads back from its loop's
// label.
TEST(TikzWriter, EveryByteReadsBack) {
  for (int c = 1; c < 256; ++c) {
    const std::string alphabet(1, static_cast<char>(c));
    const tikz_picture picture = read_tikz(tikz_text(parameters(1, 1, alphabet)));
    ASSERT_EQ(picture.edges.size(), 1u) << "byte " << c;
    EXPECT_EQ(read_label(picture.edges[0].label), alphabet)
        << "byte " << c << " written as " << picture.edges[0].label;
  }
}

// The fragment's lines: the comment naming what it needs, one environment,
// one state node per state in order (state 0 alone accepting), the start
// arrow, and one curve per transition line of the GasTeX picture.
void WellFormedTest(int n, int b) {
  SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b));
  const run_parameters params = parameters(n, b);
  const tikz_picture picture = read_tikz(tikz_text(params));
  EXPECT_EQ(
      picture.preamble,
      std::vector<std::string>{
          "% TikZ picture by moddfa; needs \\usepackage{tikz} and \\usetikzlibrary{automata}"});
  EXPECT_TRUE(picture.postamble.empty());
  ASSERT_EQ(picture.nodes.size(), static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(picture.nodes[static_cast<std::size_t>(k)].state, k);
    EXPECT_EQ(picture.nodes[static_cast<std::size_t>(k)].accepting, k == 0);
  }
  EXPECT_EQ(picture.start_arrows, n > 0 ? 1 : 0);
  const std::string gastex = picture_text("gastex", params);
  EXPECT_EQ(picture.edges.size(), read_gastex_edges(gastex).size());
}

TEST(TikzWriter, FragmentIsWellFormed) {
  WellFormedTest(0, 2);
  WellFormedTest(1, 2);
  WellFormedTest(12, 10);
  // Too many edges for the layout to place whole: laid out row by row.
  WellFormedTest(300, 7);
}

TEST(TikzWriter, StandaloneDocumentHoldsTheFragment) {
  for (int n : {0, 5}) {
    const std::string fragment = tikz_text(parameters(n, 2));
    const std::string document = tikz_text(parameters(n, 2, default_alphabet, true));
    const std::string picture = fragment.substr(fragment.find('\n') + 1);
    EXPECT_EQ(document,
              "\\documentclass[tikz,border=2mm]{standalone}\n\\usetikzlibrary{automata}\n"
              "\\begin{document}\n" +
                  picture + "\\end{document}\n");
  }
}

double distance(point a, point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The state whose centre lies nearest `p`.
int nearest_state(const tikz_picture& picture, point p) {
  int nearest = -1;
  for (const tikz_node& node : picture.nodes) {
    if (nearest < 0 || distance(p, node.centre) <
                           distance(p, picture.nodes[static_cast<std::size_t>(nearest)].centre)) {
      nearest = node.state;
    }
  }
  return nearest;
}

// The picture read back from its text draws the transitions of the GasTeX
// picture, in the same order and with the same labels, and every curve
// starts and ends on the border of the states its comment names.
void MeaningTest(int n, int b, const std::string& alphabet) {
  SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b));
  const run_parameters params = parameters(n, b, alphabet);
  const tikz_picture picture = read_tikz(tikz_text(params));
  const std::vector<read_edge> expected = read_gastex_edges(picture_text("gastex", params));
  ASSERT_EQ(picture.edges.size(), expected.size());
  ASSERT_EQ(picture.nodes.size(), static_cast<std::size_t>(n));
  ASSERT_GT(picture.node_radius, 0);
  ASSERT_GT(picture.accepting_radius, picture.node_radius);
  const auto border = [&](int state) {
    return state == 0 ? picture.accepting_radius : picture.node_radius;
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const tikz_edge& edge = picture.edges[i];
    ASSERT_EQ(edge.source, expected[i].source) << "edge " << i;
    ASSERT_EQ(edge.target, expected[i].target) << "edge " << i;
    ASSERT_EQ(read_label(edge.label), expected[i].label) << "edge " << i << ": " << edge.label;
    const point source = picture.nodes[static_cast<std::size_t>(edge.source)].centre;
    const point target = picture.nodes[static_cast<std::size_t>(edge.target)].centre;
    // Two coordinates rounded to hundredths on each side.
    ASSERT_NEAR(distance(edge.from, source), border(edge.source), 0.015) << "edge " << i;
    ASSERT_NEAR(distance(edge.to, target), border(edge.target), 0.015) << "edge " << i;
    ASSERT_EQ(nearest_state(picture, edge.from), edge.source) << "edge " << i;
    ASSERT_EQ(nearest_state(picture, edge.to), edge.target) << "edge " << i;
  }
}

TEST(TikzWriter, MeansWhatTheGasTeXPictureMeans) {
  // Every byte but the line feed, which would split a GasTeX line (it reads
  // back alone in EveryByteReadsBack); the comma is among them.
  std::string wide;
  for (int c = 1; c < 256; ++c) {
    if (c != '\n') wide += static_cast<char>(c);
  }
  // Up to 36 states on the grid, then on the circle; from about 1024 edges
  // laid out row by row.
  for (int n : {1, 2, 3, 5, 7, 12, 40, 97}) {
    for (int b : {1, 2, 3, 10, 16}) MeaningTest(n, b, "0123456789ABCDEF");
    for (int b : {7, 36, 100, 254}) MeaningTest(n, b, wide);
  }
}

// Routed, as the largest pictures are: the text names each edge's states
// and label, and bends it as the layout would: left where the reverse edge
// exists, else toward the centre (left when the target lies less than half
// the circle ahead, counter-clockwise), a loop pointing outward.
void RoutedMeaningTest(int n, int b, const std::string& alphabet) {
  SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b));
  const run_parameters params = parameters(n, b, alphabet);
  const std::string text = picture_text("tikz", params, true);
  const std::vector<read_edge> expected = read_gastex_edges(picture_text("gastex", params));
  static const std::regex edge_line(
      R"(\\draw\[->\] \(q([0-9]+)\) to(\[[^\]]*\])? node\[w\] \{(.*)\} \((q([0-9]+))?\);)");
  std::size_t i = 0;
  for (const std::string& line : text_lines(text)) {
    std::smatch match;
    if (!std::regex_match(line, match, edge_line)) continue;
    ASSERT_LT(i, expected.size()) << line;
    const int source = std::stoi(match[1]);
    const int target = match[5].matched ? std::stoi(match[5]) : source;
    ASSERT_EQ(source, expected[i].source) << line;
    ASSERT_EQ(target, expected[i].target) << line;
    ASSERT_EQ(read_label(match[3]), expected[i].label) << line;
    const std::string route = match[2];
    if (source == target) {
      ASSERT_EQ(route.rfind("[out=", 0), 0u) << line;
    } else {
      bool reverse = false;
      for (int d = 0; d < b; ++d) reverse = reverse || (target * b + d) % n == source;
      const double ahead = ((target - source + n) % n) / static_cast<double>(n);
      const std::string toward_centre = ahead < 0.49   ? "[l]"
                                        : ahead > 0.51 ? "[r]"
                                                       : route;  // near a diameter: either
      EXPECT_EQ(route, reverse ? "[l]" : toward_centre) << line;
    }
    ++i;
  }
  EXPECT_EQ(i, expected.size());
}

TEST(TikzWriter, RoutedEdgesMeanWhatTheGasTeXPictureMeans) {
  std::string wide;
  for (int c = 1; c < 256; ++c) {
    if (c != '\n') wide += static_cast<char>(c);
  }
  for (int n : {1, 2, 5, 12, 97, 300}) {
    for (int b : {1, 2, 3, 10}) RoutedMeaningTest(n, b, "0123456789ABCDEF");
    RoutedMeaningTest(n, 254, wide);
  }
}

}  // namespace

#include "dot_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dot_geometry.h"
#include "gastex_writer.h"
#include "picture_layout.h"
#include "picture_reading.h"
#include "test_support.h"

namespace {

std::string dot_text(const run_parameters& params) { return picture_text("dot", params); }

std::string routed_dot_text(const run_parameters& params) {
  return picture_text("dot", params, true);
}

// ---- Reading the graph back ------------------------------------------------
//
// The DOT that the writer may use: `//` comments, one `digraph` whose
// statements are node statements `ID [attributes];`, edge statements
// `ID -> ID [attributes];` and the `graph`, `node` and `edge` defaults.
// Each statement starts a line. A quoted string may hold `\"` and `\\` (a
// quote and a backslash in the label), and `\n` after a separator (a long
// label's next line); any other escape fails the test,
// since Graphviz would read \n, \N and their kind as escapes in a label.

struct token {
  enum kind_type { id, quoted, punctuation } kind;
  std::string text;  // an escaped string's meaning
  int line = 0;
};

std::vector<token> tokenize(const std::string& text) {
  std::vector<token> tokens;
  int line = 1;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '\n') {
      ++line;
      ++at;
    } else if (c == ' ' || c == '\t') {
      ++at;
    } else if (text.compare(at, 2, "//") == 0) {
      at = text.find('\n', at);
      if (at == std::string::npos) at = text.size();
    } else if (c == '"') {
      token string{token::quoted, "", line};
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\n') ++line;
        if (text[at] == '\\') {
          ++at;
          // A long label goes on to its next line after a separator.
          if (at < text.size() && text[at] == 'n' && !string.text.empty() &&
              string.text.back() == ',') {
            continue;
          }
          if (at == text.size() || (text[at] != '"' && text[at] != '\\')) {
            ADD_FAILURE() << "escape other than \\\" and \\\\ on line " << line;
            return {};
          }
        }
        string.text += text[at];
      }
      if (at == text.size()) {
        ADD_FAILURE() << "unterminated string from line " << string.line;
        return {};
      }
      ++at;
      tokens.push_back(string);
    } else if (text.compare(at, 2, "->") == 0) {
      tokens.push_back({token::punctuation, "->", line});
      at += 2;
    } else if (std::string_view("{}[]=,;").find(c) != std::string_view::npos) {
      tokens.push_back({token::punctuation, std::string(1, c), line});
      ++at;
    } else {
      const std::size_t end = text.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.+-", at);
      const std::size_t stop = end == std::string::npos ? text.size() : end;
      if (stop == at) {
        ADD_FAILURE() << "unexpected byte " << static_cast<int>(c) << " on line " << line;
        return {};
      }
      tokens.push_back({token::id, text.substr(at, stop - at), line});
      at = stop;
    }
  }
  return tokens;
}

using attributes = std::map<std::string, std::string>;

struct dot_statement {
  std::string first;   // the node, or the edge's tail, or graph/node/edge
  std::string second;  // the edge's head; empty for a node statement
  attributes values;
};

struct dot_graph {
  std::string name;
  attributes graph_defaults;
  attributes node_defaults;
  attributes edge_defaults;
  std::vector<dot_statement> nodes;
  std::vector<dot_statement> edges;
};

// Parses the graph; fails the test where the text leaves the subset above,
// and where braces do not balance or something follows the graph.
dot_graph read_dot(const std::string& text) {
  const std::vector<token> tokens = tokenize(text);
  dot_graph graph;
  std::size_t at = 0;
  const auto is = [&](const char* text) {
    return at < tokens.size() && tokens[at].kind != token::quoted && tokens[at].text == text;
  };
  const auto value = [&]() -> std::string {
    if (at == tokens.size() || tokens[at].kind == token::punctuation) return "";
    return tokens[at++].text;
  };
  if (!is("digraph")) {
    ADD_FAILURE() << "no digraph";
    return graph;
  }
  ++at;
  graph.name = value();
  if (!is("{")) {
    ADD_FAILURE() << "no { after the graph's name";
    return graph;
  }
  ++at;
  int previous_line = tokens[at - 1].line;
  while (at < tokens.size() && !is("}")) {
    dot_statement statement;
    if (tokens[at].line == previous_line)
      ADD_FAILURE() << "two statements on line " << previous_line;
    previous_line = tokens[at].line;
    statement.first = value();
    if (statement.first.empty()) {
      ADD_FAILURE() << "no statement on line " << tokens[at].line;
      return graph;
    }
    if (is("->")) {
      ++at;
      statement.second = value();
    }
    if (is("[")) {
      for (++at; at < tokens.size() && !is("]");) {
        const std::string name = value();
        if (name.empty() || !is("=")) {
          ADD_FAILURE() << "bad attribute on line " << previous_line;
          return graph;
        }
        ++at;
        EXPECT_TRUE(statement.values.emplace(name, value()).second)
            << name << " twice on line " << previous_line;
        if (is(",")) ++at;
      }
      ++at;
    }
    if (!is(";")) {
      ADD_FAILURE() << "no ; ending the statement on line " << previous_line;
      return graph;
    }
    ++at;
    if (!statement.second.empty()) {
      graph.edges.push_back(statement);
    } else if (statement.first == "graph") {
      graph.graph_defaults = statement.values;
    } else if (statement.first == "node") {
      graph.node_defaults = statement.values;
    } else if (statement.first == "edge") {
      graph.edge_defaults = statement.values;
    } else {
      graph.nodes.push_back(statement);
    }
  }
  EXPECT_TRUE(is("}")) << "the graph is not closed";
  EXPECT_EQ(at + 1, tokens.size()) << "text after the graph";
  return graph;
}

std::string attribute(const dot_statement& statement, const std::string& name) {
  const auto found = statement.values.find(name);
  return found == statement.values.end() ? "" : found->second;
}

// The numbers of a `pos` or `lp` value: "e,1,2 3,4" gives 1 2 3 4, and
// *pinned says whether it ends in "!".
std::vector<double> numbers_of(std::string text, bool* pinned = nullptr) {
  if (pinned != nullptr) *pinned = !text.empty() && text.back() == '!';
  if (text.rfind("e,", 0) == 0) text = text.substr(2);
  std::vector<double> numbers;
  const char* p = text.c_str();
  while (*p != '\0' && *p != '!') {
    char* end = nullptr;
    numbers.push_back(std::strtod(p, &end));
    if (end == p) {
      ADD_FAILURE() << "not a number list: " << text;
      return {};
    }
    p = end;
    if (*p == ',' || *p == ' ') ++p;
  }
  return numbers;
}

// ---- Tests --------------------------------------------------------------------

// The graph is closed, names its states q0 ... q(n-1) in order with their
// numbers as labels, state 0 alone a double circle, an invisible start point
// with its one arrow into q0, and one edge per transition line of the GasTeX
// picture.
void WellFormedTest(int n, int b) {
  SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b));
  const run_parameters params = parameters(n, b);
  const std::string text = dot_text(params);
  const dot_graph graph = read_dot(text);
  EXPECT_EQ(graph.name, "moddfa");
  const std::size_t start_count = n > 0 ? 1 : 0;
  ASSERT_EQ(graph.nodes.size(), static_cast<std::size_t>(n) + start_count);
  if (n > 0) {
    EXPECT_EQ(graph.nodes[0].first, "start");
    EXPECT_EQ(attribute(graph.nodes[0], "style"), "invis");
  }
  for (int k = 0; k < n; ++k) {
    const dot_statement& node = graph.nodes[start_count + static_cast<std::size_t>(k)];
    std::string name = "q";  // not "q" + ...: GCC 12 warns falsely (-Wrestrict) there
    name += std::to_string(k);
    EXPECT_EQ(node.first, name);
    EXPECT_EQ(attribute(node, "label"), std::to_string(k));
    EXPECT_EQ(attribute(node, "shape"), k == 0 ? "doublecircle" : "");
  }
  const std::string gastex = picture_text("gastex", params);
  ASSERT_EQ(graph.edges.size(), read_gastex_edges(gastex).size() + start_count);
  if (n > 0) {
    EXPECT_EQ(graph.edges[0].first, "start");
    EXPECT_EQ(graph.edges[0].second, "q0");
    EXPECT_EQ(attribute(graph.edges[0], "label"), "");
  }
  for (std::size_t i = start_count; i < graph.edges.size(); ++i) {
    EXPECT_NE(graph.edges[i].first, "start");
    EXPECT_FALSE(attribute(graph.edges[i], "label").empty()) << "edge " << i;
  }
  EXPECT_EQ(text.back(), '\n');
}

TEST(DotWriter, GraphIsWellFormed) {
  WellFormedTest(0, 2);
  WellFormedTest(1, 2);
  WellFormedTest(12, 10);
  // Too many edges for the layout to place whole: laid out row by row.
  WellFormedTest(300, 7);
}

// The state a node or edge end names: "q12" is 12.
int state_of(const std::string& name) {
  if (name.size() < 2 || name[0] != 'q') return -1;
  return std::atoi(name.c_str() + 1);
}

// The symbol a label shows for byte c: a control byte or 127 in caret
// notation, Latin-1's control characters 0x80 to 0x9F as ^^ and two hex
// digits, every other byte itself.
std::string shown_symbol(int c) {
  if (c < 32) return {'^', static_cast<char>(c + 64)};
  if (c == 127) return "^?";
  if (c >= 0x80 && c <= 0x9F) {
    const char* const hex = "0123456789abcdef";
    return {'^', '^', hex[c >> 4], hex[c & 15]};
  }
  return std::string(1, static_cast<char>(c));
}

// The text a label shows for its symbols and their separating commas.
std::string shown_label(const std::string& label) {
  std::string shown;
  for (const char c : label) shown += shown_symbol(static_cast<unsigned char>(c));
  return shown;
}

// The graph read back from its text draws the transitions of the GasTeX
// picture, in the same order and with the same labels.
void MeaningTest(int n, int b, const std::string& alphabet, bool routed = false) {
  SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b) +
               (routed ? ", routed" : ""));
  const run_parameters params = parameters(n, b, alphabet);
  const dot_graph graph = read_dot(routed ? routed_dot_text(params) : dot_text(params));
  const std::vector<read_edge> expected = read_gastex_edges(picture_text("gastex", params));
  ASSERT_EQ(graph.edges.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const dot_statement& edge = graph.edges[i + 1];
    ASSERT_EQ(state_of(edge.first), expected[i].source) << "edge " << i;
    ASSERT_EQ(state_of(edge.second), expected[i].target) << "edge " << i;
    ASSERT_EQ(attribute(edge, "label"), shown_label(expected[i].label)) << "edge " << i;
    // Routed edges leave the curve and the label's place to Graphviz.
    if (routed) {
      ASSERT_EQ(attribute(edge, "pos") + attribute(edge, "lp"), "") << "edge " << i;
    }
  }
}

TEST(DotWriter, MeansWhatTheGasTeXPictureMeans) {
  // Every byte but the line feed, which would split a GasTeX line; the
  // quote, the backslash and the comma are among them.
  std::string wide;
  for (int c = 1; c < 256; ++c) {
    if (c != '\n') wide += static_cast<char>(c);
  }
  for (int n : {1, 2, 3, 5, 7, 12, 40}) {
    for (int b : {1, 2, 3, 10, 16}) MeaningTest(n, b, "0123456789ABCDEF");
    for (int b : {7, 36, 100, 254}) MeaningTest(n, b, wide);
  }
  // A backslash before a letter Graphviz would read as an escape (\N, \n),
  // and before the closing quote.
  MeaningTest(2, 4, "\\N\"n");
  MeaningTest(1, 3, "n\"\\");
  // Laid out row by row, and on the circle rather than the grid.
  MeaningTest(300, 3, "0123456789ABCDEF");
  // Routed, as the largest pictures are; the layout's searched sizes keep
  // their curves even when asked to route.
  MeaningTest(300, 3, "0123456789ABCDEF", true);
  MeaningTest(150, 200, wide, true);
}

// Every byte, the line feed too, alone as the alphabet of one state, reads
// back from its loop's label.
TEST(DotWriter, EveryByteReadsBack) {
  for (int c = 1; c < 256; ++c) {
    const std::string alphabet(1, static_cast<char>(c));
    const dot_graph graph = read_dot(dot_text(parameters(1, 1, alphabet)));
    ASSERT_EQ(graph.edges.size(), 2u) << "byte " << c;
    EXPECT_EQ(attribute(graph.edges[1], "label"), shown_symbol(c)) << "byte " << c;
  }
  // A caret beside control bytes: the symbols stay apart by their commas.
  const dot_graph graph = read_dot(dot_text(parameters(1, 4,
                                                       "^\x01"
                                                       "A\x1c")));
  ASSERT_EQ(graph.edges.size(), 2u);
  EXPECT_EQ(attribute(graph.edges[1], "label"), "^,^A,A,^\\");
}

// The graph carries the layout: the box, every state pinned at its centre
// with the layout's size, and every edge's spline running along the
// layout's curve from its start to one arrowhead's length (10 points times
// arrowsize, as Graphviz draws it) before its end, the arrowhead's tip at
// the end, the label at its box's centre. With a size asked the spline
// comes in pieces (kept inside their own boxes), each along the curve.
void GeometryTest(int n, int b, double width_mm = 0, double height_mm = 0) {
  SCOPED_TRACE("n = " + std::to_string(n) + ", b = " + std::to_string(b) + ", size " +
               std::to_string(width_mm) + " by " + std::to_string(height_mm));
  run_parameters params = parameters(n, b);
  params.width_mm = width_mm;
  params.height_mm = height_mm;
  const dot_graph graph = read_dot(dot_text(params));
  const residue_automaton automaton = make_residue_automaton(params);
  const picture_layout layout = make_picture_layout(params, automaton);
  const graph_frame frame{layout.lower_left};
  // Coordinates are written to hundredths of a point.
  constexpr double rounding_mm = 0.005 / points_per_mm * 1.5;

  const std::vector<double> box = numbers_of(graph.graph_defaults.at("bb"));
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 0);
  EXPECT_NEAR(frame(box[2], box[3]).x, layout.upper_right.x, rounding_mm);
  EXPECT_NEAR(frame(box[2], box[3]).y, layout.upper_right.y, rounding_mm);
  EXPECT_NEAR(std::strtod(graph.node_defaults.at("width").c_str(), nullptr) * 25.4,
              2 * layout.node_radius, 0.0001 * 25.4);

  std::vector<layout_point> centres(static_cast<std::size_t>(n));
  layout_node_centres(layout, 0, n, centres.data());
  for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
    bool pinned = false;
    const std::vector<double> pos = numbers_of(attribute(graph.nodes[i], "pos"), &pinned);
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_TRUE(pinned) << graph.nodes[i].first;
    EXPECT_LT(distance(frame(pos[0], pos[1]), centres[i - 1]), rounding_mm) << graph.nodes[i].first;
  }

  std::vector<layout_edge> edges = layout.edges;
  if (!layout.placed) {
    transition_row row;
    auto laid = std::make_unique<layout_row>();
    for (std::int32_t k = 0; k < n; ++k) {
      build_transition_row(automaton, k, &row);
      layout_transition_row(layout, k, row, laid.get());
      edges.insert(edges.end(), laid->edges, laid->edges + laid->count);
    }
  }
  const layout_curve start = {layout.start_from, layout.start_from, layout.start_to,
                              layout.start_to};
  ASSERT_EQ(graph.edges.size(), edges.size() + 1);
  const double arrow_mm =
      10 * std::strtod(graph.edge_defaults.at("arrowsize").c_str(), nullptr) / points_per_mm;
  for (std::size_t i = 0; i < graph.edges.size(); ++i) {
    SCOPED_TRACE("edge " + std::to_string(i));
    const layout_curve& curve = i == 0 ? start : edges[i - 1].curve;
    const std::vector<double> pos = numbers_of(attribute(graph.edges[i], "pos"));
    if (width_mm == 0 && height_mm == 0) {
      ASSERT_EQ(pos.size(), 10u);
    }
    ASSERT_GE(pos.size(), 10u);
    ASSERT_EQ((pos.size() - 4) % 6, 0u);
    EXPECT_LT(distance(frame(pos[0], pos[1]), curve.to), rounding_mm);
    EXPECT_LT(distance(frame(pos[2], pos[3]), curve.from), rounding_mm);
    for (std::size_t at = 2; at + 8 <= pos.size(); at += 6) {
      SCOPED_TRACE("piece from " + std::to_string(at));
      const layout_curve spline = {frame(pos[at], pos[at + 1]), frame(pos[at + 2], pos[at + 3]),
                                   frame(pos[at + 4], pos[at + 5]),
                                   frame(pos[at + 6], pos[at + 7])};
      for (const double t : {0.25, 0.5, 0.75, 1.0}) {
        EXPECT_LT(distance_to_curve(curve, curve_point(spline, t)), 0.005) << "at " << t;
      }
    }
    // The arrowhead meets the line within a twentieth of the line's width.
    const layout_point last = frame(pos[pos.size() - 2], pos.back());
    EXPECT_NEAR(distance(last, curve.to), arrow_mm, 0.02);
    if (i == 0) continue;
    const std::vector<double> lp = numbers_of(attribute(graph.edges[i], "lp"));
    ASSERT_EQ(lp.size(), 2u);
    EXPECT_LT(distance(frame(lp[0], lp[1]), edges[i - 1].label_box.centre), rounding_mm);
  }
}

TEST(DotWriter, CarriesTheLayout) {
  GeometryTest(5, 2);
  GeometryTest(12, 10);
  // Laid out row by row, on the circle.
  GeometryTest(300, 3);
  // Of a size asked: pieces, some of them halved (where an S-bend's controls
  // stray beyond its ends).
  GeometryTest(9, 3, 80);
  GeometryTest(9, 4, 0, 100);
  GeometryTest(12, 2, 0, 60);
}

// A DOT graph is complete as it is: --standalone changes nothing.
TEST(DotWriter, StandaloneChangesNothing) {
  for (int n : {0, 5}) {
    EXPECT_EQ(dot_text(parameters(n, 2, default_alphabet, true)), dot_text(parameters(n, 2)));
  }
}

}  // namespace

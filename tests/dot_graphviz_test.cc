// Renders the DOT graphs with Graphviz itself: every picture draws with
// `neato -n2` (the layout's own geometry) and with `dot` (Graphviz's own
// layout) without a warning, and what `neato -n2 -Tjson` reports it drew is
// the layout's picture and keeps the layout's promise of readable labels,
// measured with Graphviz's own text widths. Without Graphviz these tests are
// skipped, unless MODDFA_REQUIRE_TOOLS is set, as CI sets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dot_geometry.h"
#include "dot_writer.h"
#include "layout_rules.h"
#include "picture_drawing.h"
#include "picture_layout.h"
#include "readable_tables.h"
#include "reader_rules.h"
#include "residue_automaton.h"
#include "test_support.h"

namespace {

bool graphviz_is_installed() {
  const std::string scratch = make_temporary_directory();
  for (const char* tool : {"neato", "dot"}) {
    if (run_command(scratch, {"sh", "-c", std::string("command -v ") + tool},
                    scratch + "/probe.log") != 0) {
      return false;
    }
  }
  return true;
}

#define REQUIRE_GRAPHVIZ()                                                                 \
  do {                                                                                     \
    static const bool installed = graphviz_is_installed();                                 \
    if (!installed) {                                                                      \
      if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "Graphviz is missing"; \
      GTEST_SKIP() << "Graphviz is not installed";                                         \
    }                                                                                      \
  } while (false)

void write_file(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Runs one Graphviz command in `directory`; it must succeed and say nothing
// (it writes its picture with -o).
void Render(const std::string& directory, const std::vector<std::string>& args) {
  const std::string log = directory + "/graphviz.log";
  const int status = run_command(directory, args, log);
  const std::string said = read_file(log);
  ASSERT_EQ(status, 0) << args[0] << " failed:\n" << said;
  ASSERT_EQ(said, "") << args[0] << " warned";
}

class RenderTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RenderTest, NeatoAndDotDrawIt) {
  REQUIRE_GRAPHVIZ();
  const std::string directory = make_temporary_directory();
  std::vector<std::string> args{"--format=dot"};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const run_outcome run = run_moddfa_binary(args, (directory + "/graph.dot").c_str());
  ASSERT_EQ(run.status, 0) << run.err;
  Render(directory, {"neato", "-n2", "-Tsvg", "graph.dot", "-o", "neato.svg"});
  Render(directory, {"dot", "-Tsvg", "graph.dot", "-o", "dot.svg"});
  for (const char* svg : {"/neato.svg", "/dot.svg"}) {
    EXPECT_NE(read_file(directory + svg).find("</svg>"), std::string::npos) << svg;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, RenderTest,
    ::testing::Values(std::vector<std::string>{"0"}, std::vector<std::string>{"1"},
                      std::vector<std::string>{"2"}, std::vector<std::string>{"3"},
                      std::vector<std::string>{"5"}, std::vector<std::string>{"12"},
                      std::vector<std::string>{"4", "10"}, std::vector<std::string>{"7", "10"},
                      std::vector<std::string>{"5", "3", "abc"},
                      std::vector<std::string>{"10", "10", "\\{}%#$&_^~"},
                      std::vector<std::string>{"7", "36", "0123456789abcdefghijklmnopqrstuvwxyz"},
                      // Labels N,\ (a backslash before the closing quote), " and n.
                      std::vector<std::string>{"3", "4", "N\"n\\"},
                      // Long labels on several lines, at a slide's size.
                      std::vector<std::string>{
                          "--height=6cm", "3", "62",
                          "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"}),
    [](const auto& info) { return picture_name(info.param); });

// The text a DOT label shows for a label's bytes, in UTF-8 as Graphviz
// writes SVG: control bytes and 127 in caret notation, 0x80 to 0x9F as ^^
// and two hex digits, other bytes as their Latin-1 characters.
std::string shown_in_utf8(std::string_view label) {
  std::string shown;
  for (const char c : label) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      shown += '^';
      shown += byte == 127 ? '?' : static_cast<char>(byte + 64);
    } else if (byte >= 0x80 && byte <= 0x9F) {
      shown += "^^";
      shown += "0123456789abcdef"[byte >> 4];
      shown += "0123456789abcdef"[byte & 15];
    } else if (byte < 0x80) {
      shown += c;
    } else {
      shown += static_cast<char>(0xC0 | (byte >> 6));
      shown += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return shown;
}

// Every byte from 1 to 255 in labels: both engines draw it without a word
// into SVG that an XML parser reads, and each label's text is what the
// DOT label shows.
TEST(GraphvizBytes, EveryByteGivesWellFormedSvg) {
  REQUIRE_GRAPHVIZ();
  const std::string directory = make_temporary_directory();
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  // All bytes in a few labels, and each control byte and 127 beside a
  // letter and a caret.
  const std::vector<run_parameters> pictures = {parameters(3, 255, all), parameters(2, 2, "a\x7f"),
                                                parameters(2, 4, "^\x01\x1c\x80")};
  // Prints each text element's content in UTF-8, one per line; fails on
  // SVG that is not well-formed XML.
  const std::string read_svg =
      "import sys, xml.etree.ElementTree as t\n"
      "for e in t.parse(sys.argv[1]).iter('{http://www.w3.org/2000/svg}text'):\n"
      "  sys.stdout.buffer.write((e.text or '').encode() + b'\\n')\n";
  for (const run_parameters& params : pictures) {
    SCOPED_TRACE(::testing::PrintToString(std::string(params.alphabet)));
    write_file(directory + "/bytes.dot", picture_text("dot", params));
    for (const std::vector<std::string>& render :
         {std::vector<std::string>{"neato", "-n2", "-Tsvg", "bytes.dot", "-o", "bytes.svg"},
          std::vector<std::string>{"dot", "-Tsvg", "bytes.dot", "-o", "bytes.svg"}}) {
      SCOPED_TRACE(render[0]);
      Render(directory, render);
      if (HasFatalFailure()) return;
      const std::string texts_path = directory + "/texts.txt";
      ASSERT_EQ(run_command(directory, {"python3", "-c", read_svg, "bytes.svg"}, texts_path), 0)
          << read_file(texts_path);
      // (Appended rather than added: GCC 12 warns wrongly of an overlapping
      // copy in "\n" + text without link-time optimization.)
      std::string texts = "\n";
      texts += read_file(texts_path);
      const residue_automaton automaton = make_residue_automaton(params);
      transition_row row;
      for (std::int32_t k = 0; k < params.coset_size; ++k) {
        build_transition_row(automaton, k, &row);
        for (std::int32_t i = 0; i < row.count; ++i) {
          const std::string shown = shown_in_utf8(row.labels[i].label);
          EXPECT_NE(texts.find("\n" + shown + "\n"), std::string::npos) << shown;
        }
      }
    }
  }
}

// ---- A small JSON reader, for Graphviz's -Tjson --------------------------

struct json_value {
  enum kind_type { null, boolean, number, string, array, object } kind = null;
  double number_value = 0;
  std::string text;
  std::vector<json_value> items;   // an array's, or an object's member values
  std::vector<std::string> names;  // an object's member names

  // The member `key`, or null.
  const json_value& operator[](std::string_view key) const {
    static const json_value missing;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == key) return items[i];
    }
    return missing;
  }
};

class json_reader {
 public:
  explicit json_reader(std::string_view text) : text_(text) {}

  // The document, or a null value after a failure of the calling test.
  json_value read() {
    json_value value = read_value();
    skip_space();
    if (at_ != text_.size()) fail("text after the document");
    return failed_ ? json_value{} : value;
  }

 private:
  void fail(const char* what) {
    if (!failed_) ADD_FAILURE() << "JSON: " << what << " at byte " << at_;
    failed_ = true;
    at_ = text_.size();
  }

  void skip_space() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
  }

  bool take(char c) {
    skip_space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // Appends code point u as UTF-8.
  static void append_utf8(std::string* text, unsigned u) {
    if (u < 0x80) {
      *text += static_cast<char>(u);
    } else if (u < 0x800) {
      *text += static_cast<char>(0xC0 | (u >> 6));
      *text += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      *text += static_cast<char>(0xE0 | (u >> 12));
      *text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *text += static_cast<char>(0x80 | (u & 0x3F));
    }
  }

  std::string read_string() {
    std::string text;
    if (!take('"')) {
      fail("no string");
      return text;
    }
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\' && at_ < text_.size()) {
        c = text_[at_++];
        if (c == 'u' && at_ + 4 <= text_.size()) {
          append_utf8(&text, static_cast<unsigned>(
                                 std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16)));
          at_ += 4;
          continue;
        }
        const std::string_view escapes = "bfnrt";
        const std::size_t escape = escapes.find(c);
        if (escape != std::string_view::npos) c = "\b\f\n\r\t"[escape];
      }
      text += c;
    }
    if (at_ == text_.size()) fail("unterminated string");
    ++at_;
    return text;
  }

  json_value read_value() {
    json_value value;
    skip_space();
    if (at_ == text_.size()) {
      fail("no value");
    } else if (text_[at_] == '{') {
      value.kind = json_value::object;
      ++at_;
      if (take('}')) return value;
      do {
        value.names.push_back(read_string());
        if (!take(':')) fail("no colon");
        value.items.push_back(read_value());
      } while (take(','));
      if (!take('}')) fail("no closing brace");
    } else if (text_[at_] == '[') {
      value.kind = json_value::array;
      ++at_;
      if (take(']')) return value;
      do {
        value.items.push_back(read_value());
      } while (take(','));
      if (!take(']')) fail("no closing bracket");
    } else if (text_[at_] == '"') {
      value.kind = json_value::string;
      value.text = read_string();
    } else if (text_.substr(at_, 4) == "true" || text_.substr(at_, 5) == "false") {
      value.kind = json_value::boolean;
      value.number_value = text_[at_] == 't' ? 1 : 0;
      at_ += text_[at_] == 't' ? 4 : 5;
    } else if (text_.substr(at_, 4) == "null") {
      at_ += 4;
    } else {
      const std::string rest(text_.substr(at_, 40));
      char* end = nullptr;
      value.kind = json_value::number;
      value.number_value = std::strtod(rest.c_str(), &end);
      if (end == rest.c_str()) fail("no value");
      at_ += static_cast<std::size_t>(end - rest.c_str());
    }
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// ---- What Graphviz drew ----------------------------------------------------

// The first operation `op` among an object's drawing operations.
const json_value* find_op(const json_value& ops, std::string_view op) {
  for (const json_value& item : ops.items) {
    if (item["op"].text == op) return &item;
  }
  return nullptr;
}

std::vector<layout_point> points_of(const json_value& list, const graph_frame& frame) {
  std::vector<layout_point> points;
  for (const json_value& pair : list.items) {
    if (pair.items.size() != 2) {
      ADD_FAILURE() << "not a point";
      return {};
    }
    points.push_back(frame(pair.items[0].number_value, pair.items[1].number_value));
  }
  return points;
}

// One edge as Graphviz drew it, in millimetres.
struct graphviz_edge {
  int source = 0;  // -1 for the start arrow
  int target = 0;
  std::vector<layout_point> spline;     // Bezier points, 3k + 1 of them
  std::vector<layout_point> arrowhead;  // the polygon: barb, tip, barb
  bool labelled = false;
  layout_point label_at;  // the label's place (Graphviz's lp)
  layout_box text_box;    // around the text Graphviz drew
  std::string label;
};

struct graphviz_picture {
  std::vector<drawn_node> nodes;  // by state
  std::vector<graphviz_edge> edges;
  double em = 0;  // the labels' font size, in mm
};

// The states and edges of `neato -n2 -Tjson` output. A label's text box
// is as wide as Graphviz measured the text, centred where it set it, and
// one em tall, from a quarter em below the baseline: Times draws a line
// within that (ascenders 0.68 em, descenders 0.22 em).
graphviz_picture read_graphviz(const json_value& graph, const graph_frame& frame, int n) {
  graphviz_picture picture;
  picture.nodes.resize(static_cast<std::size_t>(n));
  std::vector<int> state_of_object;
  for (const json_value& object : graph["objects"].items) {
    const std::string& name = object["name"].text;
    const int state = name == "start" ? -1 : std::atoi(name.c_str() + 1);
    state_of_object.push_back(state);
    if (state < 0) continue;
    if (state >= n) {
      ADD_FAILURE() << "unknown node " << name;
      continue;
    }
    drawn_node& node = picture.nodes[static_cast<std::size_t>(state)];
    for (const json_value& op : object["_draw_"].items) {
      if (op["op"].text != "e") continue;
      const std::vector<json_value>& rect = op["rect"].items;
      node.centre = frame(rect[0].number_value, rect[1].number_value);
      node.radius = std::max(node.radius, rect[2].number_value / points_per_mm);
    }
    EXPECT_GT(node.radius, 0) << name << " has no circle";
  }
  for (const json_value& edge : graph["edges"].items) {
    graphviz_edge drawn;
    drawn.source = state_of_object.at(static_cast<std::size_t>(edge["tail"].number_value));
    drawn.target = state_of_object.at(static_cast<std::size_t>(edge["head"].number_value));
    const json_value* spline = find_op(edge["_draw_"], "b");
    const json_value* arrowhead = find_op(edge["_hdraw_"], "P");
    if (spline == nullptr || arrowhead == nullptr) {
      ADD_FAILURE() << "edge " << picture.edges.size() << " has no spline or no arrowhead";
      continue;
    }
    drawn.spline = points_of((*spline)["points"], frame);
    drawn.arrowhead = points_of((*arrowhead)["points"], frame);
    if (const json_value* text = find_op(edge["_ldraw_"], "T")) {
      double x = 0;
      double y = 0;
      EXPECT_EQ(std::sscanf(edge["lp"].text.c_str(), "%lf,%lf", &x, &y), 2) << edge["lp"].text;
      const json_value* font = find_op(edge["_ldraw_"], "F");
      const std::vector<json_value>& at = (*text)["pt"].items;
      if (font == nullptr || at.size() != 2 || (*text)["align"].text != "c") {
        ADD_FAILURE() << "label of edge " << picture.edges.size() << " is not centred text";
        continue;
      }
      drawn.labelled = true;
      drawn.label_at = frame(x, y);
      drawn.label = (*text)["text"].text;
      const double em = (*font)["size"].number_value / points_per_mm;
      picture.em = em;
      drawn.text_box.centre = frame(at[0].number_value, at[1].number_value);
      drawn.text_box.centre.y += em / 4;
      drawn.text_box.half_width = (*text)["width"].number_value / points_per_mm / 2;
      drawn.text_box.half_height = em / 2;
    }
    picture.edges.push_back(drawn);
  }
  return picture;
}

layout_curve piece(const std::vector<layout_point>& spline, std::size_t i) {
  return {spline[3 * i], spline[3 * i + 1], spline[3 * i + 2], spline[3 * i + 3]};
}

// The picture for the rule checker: Graphviz's circles, its splines sampled
// with its arrowheads, and its label boxes.
drawn_picture drawn_from_graphviz(const graphviz_picture& graphviz) {
  drawn_picture picture;
  picture.nodes = graphviz.nodes;
  if (graphviz.em > 0) picture.em = graphviz.em;
  for (const graphviz_edge& edge : graphviz.edges) {
    drawn_edge line{edge.source, edge.target, {}};
    for (std::size_t i = 0; 3 * i + 3 < edge.spline.size(); ++i) {
      for (int step = i == 0 ? 0 : 1; step <= 48; ++step) {
        line.line.push_back(curve_point(piece(edge.spline, i), step / 48.0));
      }
    }
    line.curve_points = line.line.size();
    line.line.insert(line.line.end(), edge.arrowhead.begin(), edge.arrowhead.end());
    if (!edge.arrowhead.empty()) line.line.push_back(edge.arrowhead.front());
    if (edge.labelled) {
      picture.labels.push_back({edge.text_box, picture.edges.size()});
    }
    picture.edges.push_back(line);
  }
  return picture;
}

// Graphviz rounds a node's size to whole points.
constexpr double size_rounding_mm = 0.5 / points_per_mm + 0.001;
// Coordinates go through hundredths of a point twice, and Graphviz prints
// its own with three decimals.
constexpr double position_tolerance_mm = 0.01;

// Graphviz drew the layout, magnified as the text asks: the states at
// their centres with their radii (state 0's outer circle the accepting
// one), every spline along its layout curve, every arrowhead's tip at the
// curve's end and its base where the spline stops, every label at its
// box's centre.
void DrawnAsLaidOut(const graphviz_picture& graphviz, const picture_layout& layout) {
  const double m = layout.magnification;
  const auto n = static_cast<std::size_t>(layout.coset_size);
  std::vector<layout_point> centres(n);
  layout_node_centres(layout, 0, layout.coset_size, centres.data());
  for (std::size_t k = 0; k < n; ++k) {
    EXPECT_LT(distance(graphviz.nodes[k].centre, times(m, centres[k])), position_tolerance_mm)
        << "state " << k;
    EXPECT_NEAR(graphviz.nodes[k].radius,
                m * (k == 0 ? layout.accepting_radius : layout.node_radius), size_rounding_mm)
        << "state " << k;
  }
  ASSERT_EQ(graphviz.edges.size(), layout.edges.size() + 1);
  std::vector<drawing_edge> edges = layout.edges;
  for (drawing_edge& edge : edges) magnify_edge(m, &edge);
  const layout_curve start = {times(m, layout.start_from), times(m, layout.start_from),
                              times(m, layout.start_to), times(m, layout.start_to)};
  for (std::size_t i = 0; i < graphviz.edges.size(); ++i) {
    SCOPED_TRACE("edge " + std::to_string(i));
    const graphviz_edge& drawn = graphviz.edges[i];
    const layout_curve& curve = i == 0 ? start : edges[i - 1].curve;
    EXPECT_EQ(drawn.source, i == 0 ? -1 : layout.edges[i - 1].source);
    EXPECT_EQ(drawn.target, i == 0 ? 0 : layout.edges[i - 1].target);
    ASSERT_EQ(drawn.spline.size() % 3, 1u);
    for (std::size_t p = 0; 3 * p + 3 < drawn.spline.size(); ++p) {
      for (const double t : {0.0, 0.3, 0.6, 1.0}) {
        EXPECT_LT(distance_to_curve(curve, curve_point(piece(drawn.spline, p), t)),
                  position_tolerance_mm);
      }
    }
    ASSERT_EQ(drawn.arrowhead.size(), 3u);
    EXPECT_LT(distance(drawn.arrowhead[1], curve.to), position_tolerance_mm);
    const layout_point base = {(drawn.arrowhead[0].x + drawn.arrowhead[2].x) / 2,
                               (drawn.arrowhead[0].y + drawn.arrowhead[2].y) / 2};
    // Within a twentieth of the line's width.
    EXPECT_LT(distance(base, drawn.spline.back()), 0.02);
    EXPECT_EQ(drawn.labelled, i > 0);
    if (i == 0 || !drawn.labelled) continue;
    const layout_box& box = edges[i - 1].label_box;
    EXPECT_LT(distance(drawn.label_at, box.centre), position_tolerance_mm);
    // The text sits in the middle of its place, as in the other formats.
    EXPECT_NEAR(drawn.text_box.centre.x, box.centre.x, position_tolerance_mm);
    EXPECT_NEAR(drawn.text_box.centre.y, box.centre.y, 0.1);
  }
}

// A Latin-1 text (as the graph declares its labels) in UTF-8, as Graphviz
// reports it.
std::string utf8_of_latin1(std::string_view text) {
  std::string utf8;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// Every label is the edge's symbols, and no wider as Graphviz sets it than
// the box the layout kept free for it.
void LabelsFitTheirBoxes(const graphviz_picture& graphviz, const picture_layout& layout) {
  ASSERT_EQ(graphviz.edges.size(), layout.edges.size() + 1);
  for (std::size_t i = 1; i < graphviz.edges.size(); ++i) {
    const layout_edge& edge = layout.edges[i - 1];
    // Graphviz 2.43's JSON output encodes a Latin-1 graph's text twice
    // (its SVG has it once).
    const std::string& text = graphviz.edges[i].label;
    const std::string expected = utf8_of_latin1(edge.label);
    EXPECT_TRUE(text == expected || text == utf8_of_latin1(expected))
        << "edge " << i << ": " << text << " for " << expected;
    EXPECT_LE(graphviz.edges[i].text_box.half_width,
              layout.magnification * edge.label_box.half_width)
        << "label " << edge.label;
  }
}

struct rendered_graph {
  residue_automaton automaton;  // holds the text of the layout's labels
  picture_layout layout;
  graphviz_picture graphviz;
};

// The layout of `params` and what `neato -n2 -Tjson` drew of its graph.
void render_json(const run_parameters& params, rendered_graph* rendered) {
  rendered->automaton = make_residue_automaton(params);
  rendered->layout = make_picture_layout(params, rendered->automaton);
  ASSERT_TRUE(rendered->layout.placed);
  const std::string directory = make_temporary_directory();
  write_file(directory + "/graph.dot", picture_text("dot", params));
  Render(directory, {"neato", "-n2", "-Tjson", "graph.dot", "-o", "graph.json"});
  const json_value graph = json_reader(read_file(directory + "/graph.json")).read();
  rendered->graphviz = read_graphviz(
      graph, graph_frame{times(rendered->layout.magnification, rendered->layout.lower_left)},
      params.coset_size);
}

// The largest pictures leave their edges to Graphviz; the same text on
// smaller ones renders in both engines without a word.
TEST(GraphvizRouted, RoutedEdgesRenderSilently) {
  REQUIRE_GRAPHVIZ();
  const std::string directory = make_temporary_directory();
  for (const run_parameters& params : {parameters(300, 3), parameters(12, 2)}) {
    write_file(directory + "/routed.dot", picture_text("dot", params, true));
    Render(directory, {"neato", "-n2", "-Tsvg", "routed.dot", "-o", "neato.svg"});
    // dot lays out a graph of hundreds of states for minutes.
    if (params.coset_size <= 12) Render(directory, {"dot", "-Tsvg", "routed.dot", "-o", "dot.svg"});
    EXPECT_NE(read_file(directory + "/neato.svg").find("</svg>"), std::string::npos);
  }
}

// What Graphviz draws of a graph laid out for a size keeps to that size:
// its box, which takes in every control point and a node as wide as its
// label, lies within what was asked, unless the tool says that the picture
// needs more room. Graphviz rounds a node's width to whole points, which
// may add a quarter of a point on each side.
TEST(GraphvizSizes, GraphvizBoxKeepsToTheSizeAsked) {
  REQUIRE_GRAPHVIZ();
  struct sized_picture {
    std::vector<std::string> args;
    double width_mm;  // 0 where none is asked
    double height_mm;
  };
  const sized_picture pictures[] = {
      {{"--width=3in", "6", "3"}, 76.2, 0},
      {{"--width=3in", "2"}, 76.2, 0},
      {{"--height=3cm", "2"}, 0, 30},
      {{"--width=80mm", "7"}, 80, 0},
      {{"--height=6cm", "7"}, 0, 60},
      {{"--height=6cm", "12"}, 0, 60},
      {{"--width=50mm", "5", "10"}, 50, 0},
      {{"--width=10cm", "--height=5cm", "9", "3"}, 100, 50},
      {{"--width=8cm", "16"}, 80, 0},
      {{"--height=6cm", "--font-size=11", "7"}, 0, 60},
      {{"--height=6cm", "--font-size=11", "6", "3"}, 0, 60},  // on a stretched circle
  };
  const std::string directory = make_temporary_directory();
  for (const sized_picture& picture : pictures) {
    SCOPED_TRACE(picture_name(picture.args));
    std::vector<std::string> args = {"--format=dot"};
    args.insert(args.end(), picture.args.begin(), picture.args.end());
    const run_outcome run = run_moddfa_binary(args, (directory + "/graph.dot").c_str());
    ASSERT_EQ(run.status, 0);
    Render(directory, {"neato", "-n2", "-Tjson", "graph.dot", "-o", "graph.json"});
    const json_value graph = json_reader(read_file(directory + "/graph.json")).read();
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    ASSERT_EQ(
        std::sscanf(graph["bb"].text.c_str(), "%lf,%lf,%lf,%lf", &left, &bottom, &right, &top), 4);
    if (run.err.find("more than the") != std::string::npos) continue;
    const double mm_per_point = 25.4 / 72;
    const double rounding_mm = 0.5 * mm_per_point;
    if (picture.width_mm > 0) {
      EXPECT_LE((right - left) * mm_per_point, picture.width_mm + rounding_mm);
    }
    if (picture.height_mm > 0) {
      EXPECT_LE((top - bottom) * mm_per_point, picture.height_mm + rounding_mm);
    }
  }
}

// A picture of the tables: base, n, the height asked (0 for none) and
// the font size (0 for the default).
struct table_picture {
  int base = 2;
  int n = 1;
  double height_mm = 0;
  double font_pt = 0;
};

class PromiseTest : public ::testing::TestWithParam<table_picture> {};

bool listed(std::span<const std::pair<int, int>> table, const table_picture& picture, bool up_to) {
  return std::any_of(table.begin(), table.end(), [&](const std::pair<int, int>& entry) {
    return entry.first == picture.base &&
           (up_to ? picture.n <= entry.second : picture.n == entry.second);
  });
}

// What Graphviz made of the graph is the layout's picture, and keeps the
// layout's promise when its own circles, lines, arrowheads and label
// widths are measured: the first five rules inside their tables, all eight
// where the tables say so; and where Graphviz's picture breaks one of the
// last three, the layout knows it, so that the tool says so.
TEST_P(PromiseTest, GraphvizDrawsAReadablePicture) {
  REQUIRE_GRAPHVIZ();
  const table_picture picture = GetParam();
  run_parameters params = parameters(picture.n, picture.base);
  params.height_mm = picture.height_mm;
  params.font_size_pt = picture.font_pt;
  rendered_graph rendered;
  render_json(params, &rendered);
  if (HasFatalFailure()) return;
  DrawnAsLaidOut(rendered.graphviz, rendered.layout);
  LabelsFitTheirBoxes(rendered.graphviz, rendered.layout);
  const bool sized = picture.height_mm > 0;
  const bool slide = picture.font_pt > 0;
  using table = std::span<const std::pair<int, int>>;
  const bool readable = listed(slide   ? table(readable_in_6cm_at_11pt)
                               : sized ? table(readable_in_6cm)
                                       : table(readable_at_default_size),
                               picture, true);
  const bool all_rules = listed(slide   ? table(all_rules_in_6cm_at_11pt)
                                : sized ? table(all_rules_in_6cm)
                                        : table(all_rules_at_default_size),
                                picture, false);
  const reader_judgement& judged = rendered.layout.reader;
  const bool judged_clean = judged.labels_as_one + judged.ends_together + judged.double_lines == 0;
  const drawn_picture drawn = drawn_from_graphviz(rendered.graphviz);
  if (readable) {
    for (const std::string& broken : broken_layout_rules(drawn, 0, 1, 5)) ADD_FAILURE() << broken;
  }
  const std::vector<std::string> readers = broken_layout_rules(drawn, 0, 6, 8);
  if (all_rules) {
    for (const std::string& broken : readers) ADD_FAILURE() << broken;
  }
  if (!readers.empty()) {
    EXPECT_FALSE(judged_clean) << "the layout finds none of these rules broken: " << readers[0];
  }
  EXPECT_EQ(all_rules, judged_clean && rendered.layout.labels_clear)
      << "the layout judges " << judged.labels_as_one << " pairs of labels as one, "
      << judged.ends_together << " pairs of ends together, " << judged.double_lines
      << " pairs of lines as one";
}

// Every printable byte, ASCII and Latin-1, set alone as a label, fits the
// layout's box for it in the font Graphviz finds for the graph's font name.
// (Control characters have no glyph; Graphviz draws a wide box of their
// code instead.)
TEST(GraphvizLabels, EveryPrintableSymbolFitsItsBox) {
  REQUIRE_GRAPHVIZ();
  std::string printable;
  for (int c = 32; c < 256; ++c) {
    if (c < 127 || c >= 160) printable += static_cast<char>(c);
  }
  // Each symbol its own label (n = b), in pictures small enough to be laid
  // out whole.
  const auto per_picture = static_cast<std::size_t>(std::sqrt(max_searched_edges));
  for (std::size_t first = 0; first < printable.size(); first += per_picture) {
    const std::string alphabet = printable.substr(first, per_picture);
    SCOPED_TRACE("alphabet " + alphabet);
    const auto size = static_cast<int>(alphabet.size());
    rendered_graph rendered;
    render_json(parameters(size, size, alphabet), &rendered);
    if (HasFatalFailure()) return;
    LabelsFitTheirBoxes(rendered.graphviz, rendered.layout);
  }
}

std::vector<table_picture> promised_pictures() {
  std::vector<table_picture> pictures;
  for (const auto& [b, largest] : judged_at_default_size) {
    for (int n = 1; n <= largest; ++n) pictures.push_back({b, n, 0});
  }
  for (const auto& [b, largest] : judged_in_6cm) {
    for (int n = 1; n <= largest; ++n) pictures.push_back({b, n, 60});
  }
  for (const auto& [b, largest] : judged_in_6cm_at_11pt) {
    for (int n = 1; n <= largest; ++n) pictures.push_back({b, n, 60, 11});
  }
  return pictures;
}

// The name of a picture of the tables, such as base2_n5_6cm.
std::string table_picture_name(const ::testing::TestParamInfo<table_picture>& info) {
  std::string name = "base";
  name += std::to_string(info.param.base);
  name += "_n";
  name += std::to_string(info.param.n);
  if (info.param.height_mm > 0) name += "_6cm";
  if (info.param.font_pt > 0) name += "_11pt";
  return name;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PromiseTest, ::testing::ValuesIn(promised_pictures()),
                         table_picture_name);

}  // namespace

// The SVG pictures, read back with an XML parser (Python's, through
// tests/svg_reading.py): well-formed for every byte of the alphabet, the
// transitions of the GasTeX picture under their ids and classes, states and
// labels at the places the DOT graph gives, and drawn by rsvg-convert
// without a word. Without Python or rsvg-convert these tests are skipped,
// unless MODDFA_REQUIRE_TOOLS is set, as CI sets it.
#include "svg_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "dot_geometry.h"
#include "dot_writer.h"
#include "gastex_writer.h"
#include "picture_reading.h"
#include "residue_automaton.h"
#include "test_support.h"

namespace {

bool tool_is_installed(const char* tool) {
  const std::string scratch = make_temporary_directory();
  return run_command(scratch, {"sh", "-c", std::string("command -v ") + tool},
                     scratch + "/probe.log") == 0;
}

#define REQUIRE_TOOL(tool)                                                              \
  do {                                                                                  \
    static const bool installed = tool_is_installed(tool);                              \
    if (!installed) {                                                                   \
      if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << tool " is missing"; \
      GTEST_SKIP() << tool " is not installed";                                         \
    }                                                                                   \
  } while (false)

std::string svg_text(const run_parameters& params) { return picture_text("svg", params); }

void write_file(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// ---- What the XML parser read ----------------------------------------------

struct svg_state {
  std::string id;
  std::string kind;                            // the class attribute
  std::vector<std::array<double, 3>> circles;  // cx, cy, r
  layout_point text_at;
  std::string text;  // UTF-8
};

struct svg_edge {
  std::string id;
  std::string kind;
  std::string path;
  layout_point text_at;
  std::string text;
};

struct svg_picture {
  std::vector<std::string> problems;  // parse errors and unexpected content
  std::string width;
  std::string height;
  std::string view_box;
  std::string start;  // the start arrow's path
  std::vector<svg_state> states;
  std::vector<svg_edge> edges;
};

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  for (std::size_t at = 0;;) {
    const std::size_t end = line.find(separator, at);
    fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return fields;
    at = end + 1;
  }
}

std::string from_hex(const std::string& hex) {
  std::string text;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return text;
}

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Parses the pictures with the XML parser; fails the calling test if the
// reader cannot run.
std::vector<svg_picture> read_svgs(const std::vector<std::string>& texts) {
  const std::string directory = make_temporary_directory();
  std::vector<std::string> args{"python3",
                                std::string(MODDFA_SOURCE_DIR) + "/tests/svg_reading.py"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    args.push_back(directory + "/picture" + std::to_string(i) + ".svg");
    write_file(args.back(), texts[i]);
  }
  const std::string log = directory + "/read.out";
  if (run_command(directory, args, log) != 0) {
    ADD_FAILURE() << "the SVG reader failed:\n" << read_file(log);
    return {};
  }
  std::vector<svg_picture> pictures;
  for (const std::string& line : text_lines(read_file(log))) {
    const std::vector<std::string> field = split(line, '\t');
    if (field[0] == "file") {
      pictures.emplace_back();
      continue;
    }
    if (pictures.empty()) {
      ADD_FAILURE() << "reader output before a file: " << line;
      return {};
    }
    svg_picture& picture = pictures.back();
    if (field[0] == "svg" && field.size() == 4) {
      picture.width = field[1];
      picture.height = field[2];
      picture.view_box = field[3];
    } else if (field[0] == "state" && field.size() == 7) {
      svg_state state{
          field[1], field[2], {}, {number(field[4]), number(field[5])}, from_hex(field[6])};
      for (const std::string& circle : split(field[3], ';')) {
        const std::vector<std::string> values = split(circle, ',');
        if (values.size() != 3) {
          picture.problems.push_back("circle " + circle + " in " + state.id);
          continue;
        }
        state.circles.push_back({number(values[0]), number(values[1]), number(values[2])});
      }
      picture.states.push_back(state);
    } else if (field[0] == "start" && field.size() == 2) {
      picture.start = field[1];
    } else if (field[0] == "edge" && field.size() == 7) {
      picture.edges.push_back(
          {field[1], field[2], field[3], {number(field[4]), number(field[5])}, from_hex(field[6])});
    } else {
      picture.problems.push_back(line);
    }
  }
  EXPECT_EQ(pictures.size(), texts.size());
  return pictures;
}

// The points of a path "M x y c dx1 dy1 dx2 dy2 dx dy" (or "M x y l dx dy"),
// made absolute: the start, then the points of the command.
std::vector<layout_point> path_points(const std::string& path) {
  std::vector<double> numbers;
  std::string commands;
  const char* p = path.c_str();
  while (*p != '\0') {
    if (*p == ' ') {
      ++p;
    } else if (*p == 'M' || *p == 'c' || *p == 'l') {
      commands += *p++;
    } else {
      char* end = nullptr;
      numbers.push_back(std::strtod(p, &end));
      if (end == p) {
        ADD_FAILURE() << "not a path: " << path;
        return {};
      }
      p = end;
    }
  }
  if ((commands != "Mc" || numbers.size() != 8) && (commands != "Ml" || numbers.size() != 4)) {
    ADD_FAILURE() << "not one move and one relative command: " << path;
    return {};
  }
  std::vector<layout_point> points{{numbers[0], numbers[1]}};
  for (std::size_t i = 2; i < numbers.size(); i += 2) {
    points.push_back({numbers[0] + numbers[i], numbers[1] + numbers[i + 1]});
  }
  return points;
}

// How a label's bytes should read in the SVG: each symbol (at the even
// places) as the writer shows it, the separating commas as they are.
std::string shown(std::string_view label) {
  std::string text;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto c = static_cast<unsigned char>(label[i]);
    if (i % 2 == 1 || (c > ' ' && c < 127)) {
      text += label[i];
    } else if (c < 32 || c == 127) {
      text += '^';
      text += c == 127 ? '?' : static_cast<char>(c + 64);
    } else if (c == ' ') {
      text += "\u2423";
    } else if (c >= 0x80 && c <= 0x9F) {
      text += "^^";
      text += "0123456789abcdef"[c >> 4];
      text += "0123456789abcdef"[c & 15];
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

std::string every_byte() {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  return all;
}

// ---- Tests --------------------------------------------------------------------

TEST(SvgWriter, NumberTexts) {
  const std::int64_t beyond_32_bits = std::int64_t{1} << 40;
  const std::vector<std::pair<std::int64_t, std::string>> coordinates = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {99999999, "99999999"},
      {100000000, "100000000"},
      {4294967296, "4294967296"},
      {beyond_32_bits, "1099511627776"},
      {9999999999999999, "9999999999999999"},
      {10000000000000000, "10000000000000000"},
      {-5, "-5"},
  };
  for (const auto& [value, text] : coordinates) {
    char buffer[2 * svg_number_room];
    EXPECT_EQ(std::string(buffer, append_svg_coordinate(buffer, value)), text);
  }
  const std::vector<std::pair<std::int64_t, std::string>> steps = {
      {0, " 0"},
      {12, " 12"},
      {-1, "-1"},
      {-123456789, "-123456789"},
      {-beyond_32_bits, "-1099511627776"}};
  for (const auto& [value, text] : steps) {
    char buffer[2 * svg_number_room];
    EXPECT_EQ(std::string(buffer, append_svg_step(buffer, value)), text);
  }
}

// Coordinates and steps of every width, either sign, as std::to_chars
// writes them (a step with a space for its missing sign).
TEST(SvgWriter, NumberTextsMatchToChars) {
  std::vector<std::int64_t> values = {0,
                                      9,
                                      10,
                                      99999999,
                                      100000000,
                                      2147483647,
                                      -2147483647 - 1,
                                      9999999999999999,
                                      10000000000000000,
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  std::mt19937_64 random(3);
  for (int i = 0; i < 100000; ++i)
    values.push_back(static_cast<std::int64_t>(random() >> (random() % 64)));
  for (const std::int64_t magnitude : std::vector<std::int64_t>(values)) {
    if (magnitude != std::numeric_limits<std::int64_t>::min()) values.push_back(-magnitude);
  }
  for (const std::int64_t value : values) {
    char reference[24];
    char* const reference_end = std::to_chars(reference, reference + sizeof reference, value).ptr;
    const std::string text(reference, reference_end);
    char buffer[2 * svg_number_room];
    ASSERT_EQ(std::string(buffer, append_svg_coordinate(buffer, value)), text) << value;
    ASSERT_EQ(std::string(buffer, append_svg_step(buffer, value)), value < 0 ? text : " " + text)
        << value;
  }
}

// An SVG image is complete as it is: --standalone changes nothing.
// Latin-1's control characters have no glyph: as U+0080 to U+009F they
// drew as nothing, or as the symbol beside them (0x80 and "(" looked
// alike). They read as the TikZ and DOT writers show them; their
// neighbours stay characters and caret notation.
TEST(SvgWriter, ShowsLatin1ControlCharactersInHex) {
  const std::vector<std::pair<char, std::string>> shown_as = {{'\x80', "^^80"}, {'\x8e', "^^8e"},
                                                              {'\x9f', "^^9f"}, {'\xa0', "\u00a0"},
                                                              {'\x7f', "^?"},   {'\xe9', "\u00e9"}};
  for (const auto& [byte, text] : shown_as) {
    const std::string svg = svg_text(parameters(2, 2, std::string(1, byte) + "("));
    EXPECT_NE(svg.find("\">" + text + "</text>"), std::string::npos)
        << static_cast<int>(static_cast<unsigned char>(byte)) << ":\n"
        << svg;
    EXPECT_NE(svg.find("\">(</text>"), std::string::npos);
  }
}

TEST(SvgWriter, StandaloneChangesNothing) {
  for (int n : {0, 5}) {
    EXPECT_EQ(svg_text(parameters(n, 2, default_alphabet, true)), svg_text(parameters(n, 2)));
  }
}

// The transitions as the GasTeX picture draws them, one line each; where
// a label holds a line feed, which splits a GasTeX line, the automaton's
// rows, which the picture's lines are made from.
std::vector<read_edge> expected_edges(const run_parameters& params) {
  if (params.alphabet.substr(0, static_cast<std::size_t>(params.base)).find('\n') ==
      std::string_view::npos) {
    return read_gastex_edges(picture_text("gastex", params));
  }
  const residue_automaton automaton = make_residue_automaton(params);
  std::vector<read_edge> edges;
  transition_row row;
  for (std::int32_t k = 0; k < params.coset_size; ++k) {
    build_transition_row(automaton, k, &row);
    for (std::int32_t i = 0; i < row.count; ++i) {
      edges.push_back({k, row.labels[i].target, std::string(row.labels[i].label)});
    }
  }
  return edges;
}

// Well-formed XML whatever the alphabet, with one group per state, q0 to
// q(n-1) with their numbers, q0 alone accepting with a second circle, the
// start arrow, and one group per transition line of the GasTeX picture, in
// its order, named by its states and showing its symbols.
// "q" and the state's number. (Built by appending: GCC 12 at -O3 warns
// falsely of overlapping copies in "q" + std::to_string(k).)
template <typename Number>
std::string state_id(Number k) {
  std::string id = "q";
  id += std::to_string(k);
  return id;
}

TEST(SvgWriter, ReadsBackAsTheGasTeXPicture) {
  REQUIRE_TOOL("python3");
  const std::string all = every_byte();
  const std::vector<run_parameters> pictures = {
      parameters(0, 2),
      parameters(1, 2),
      parameters(3, 2),
      parameters(12, 10),
      parameters(5, 3, "abc"),
      // XML's special characters, the quotes and a space among them.
      parameters(3, 7, "<&>\"' ;"),
      // Every byte in one label, and every byte beside others and commas.
      parameters(1, 255, all),
      parameters(16, 255, all),
      // Laid out row by row, on the circle.
      parameters(300, 3),
  };
  std::vector<std::string> texts;
  texts.reserve(pictures.size());
  for (const run_parameters& params : pictures) texts.push_back(svg_text(params));
  const std::vector<svg_picture> read = read_svgs(texts);
  ASSERT_EQ(read.size(), pictures.size());
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    const run_parameters& params = pictures[p];
    const svg_picture& svg = read[p];
    SCOPED_TRACE("n = " + std::to_string(params.coset_size) +
                 ", b = " + std::to_string(params.base));
    for (const std::string& problem : svg.problems) ADD_FAILURE() << problem;
    const auto n = static_cast<std::size_t>(params.coset_size);
    ASSERT_EQ(svg.states.size(), n);
    for (std::size_t k = 0; k < n; ++k) {
      const svg_state& state = svg.states[k];
      EXPECT_EQ(state.id, state_id(k));
      EXPECT_EQ(state.kind, k == 0 ? "state accepting" : "state");
      EXPECT_EQ(state.text, std::to_string(k));
      EXPECT_EQ(state.circles.size(), k == 0 ? 2u : 1u) << state.id;
    }
    EXPECT_EQ(svg.start.empty(), n == 0);
    const std::vector<read_edge> expected = expected_edges(params);
    ASSERT_EQ(svg.edges.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const svg_edge& edge = svg.edges[i];
      const read_edge& line = expected[i];
      ASSERT_EQ(edge.id, state_id(line.source) + "-" + state_id(line.target)) << "edge " << i;
      ASSERT_EQ(edge.kind, line.source == line.target ? "loop" : "edge") << edge.id;
      ASSERT_EQ(edge.text, shown(line.label)) << edge.id;
    }
  }
}

// ---- Places against the DOT graph ----------------------------------------

struct dot_places {
  layout_point size;                       // of the bounding box, in mm
  std::vector<layout_point> centres;       // by state, mm from the lower left
  std::vector<layout_point> label_places;  // by edge, in order
  std::vector<layout_point> curve_starts;
  std::vector<layout_point> curve_ends;
};

layout_point dot_point(const std::string& x, const std::string& y) {
  return {number(x) / points_per_mm, number(y) / points_per_mm};
}

dot_places read_dot_places(const std::string& text) {
  static const std::regex box(R"re(  graph \[bb="0,0,([-0-9.]+),([-0-9.]+)".*)re");
  static const std::regex node(R"re(  q([0-9]+) \[.*pos="([-0-9.]+),([-0-9.]+)!"\];)re");
  static const std::string number_pair = R"(([-0-9.]+),([-0-9.]+))";
  static const std::regex edge("  q[0-9]+ -> q[0-9]+ \\[.*pos=\"e," + number_pair + " " +
                               number_pair + " .*\", lp=\"" + number_pair + "\"\\];");
  dot_places places;
  for (const std::string& line : text_lines(text)) {
    std::smatch match;
    if (std::regex_match(line, match, box)) {
      places.size = dot_point(match[1], match[2]);
    } else if (std::regex_match(line, match, node)) {
      EXPECT_EQ(std::stoul(match[1]), places.centres.size()) << line;
      places.centres.push_back(dot_point(match[2], match[3]));
    } else if (std::regex_match(line, match, edge)) {
      places.curve_ends.push_back(dot_point(match[1], match[2]));
      places.curve_starts.push_back(dot_point(match[3], match[4]));
      places.label_places.push_back(dot_point(match[5], match[6]));
    }
  }
  return places;
}

// The states' centres, the labels' places and the curves' ends are where
// the DOT graph puts them, within a tenth of a millimetre. The SVG counts
// hundredths of a millimetre from its upper left corner, its box the
// graph's with a margin all round; a text stands on its baseline, which lies
// as far below the label's place as a state's number lies below its centre.
void PlacesAgree(const run_parameters& params, const svg_picture& svg) {
  SCOPED_TRACE("n = " + std::to_string(params.coset_size) + ", b = " + std::to_string(params.base));
  const dot_places dot = read_dot_places(picture_text("dot", params));
  const std::vector<std::string> box = split(svg.view_box, ' ');
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[0] + box[1], "00");
  const layout_point size = {number(box[2]) / 100, number(box[3]) / 100};
  EXPECT_EQ(svg.width.substr(svg.width.size() - 2), "mm");
  EXPECT_NEAR(number(svg.width), size.x, 0.005);
  EXPECT_NEAR(number(svg.height), size.y, 0.005);
  const double margin = (size.x - dot.size.x) / 2;
  EXPECT_GT(margin, 0);
  EXPECT_NEAR((size.y - dot.size.y) / 2, margin, 0.01);
  // The SVG's hundredths, y downward, as the graph's millimetres.
  const auto to_dot = [&](layout_point p) {
    return layout_point{p.x / 100 - margin, size.y - p.y / 100 - margin};
  };
  constexpr double tolerance_mm = 0.1;
  ASSERT_EQ(svg.states.size(), dot.centres.size());
  ASSERT_FALSE(svg.states.empty());
  const double baseline_drop = svg.states[0].text_at.y - svg.states[0].circles[0][1];
  for (std::size_t k = 0; k < svg.states.size(); ++k) {
    const svg_state& state = svg.states[k];
    const layout_point centre = to_dot({state.circles[0][0], state.circles[0][1]});
    EXPECT_LT(distance(centre, dot.centres[k]), tolerance_mm) << state.id;
    for (const auto& circle : state.circles) {
      EXPECT_EQ(circle[0], state.circles[0][0]) << state.id;
      EXPECT_EQ(circle[1], state.circles[0][1]) << state.id;
    }
    EXPECT_EQ(state.text_at.x, state.circles[0][0]) << state.id;
    EXPECT_EQ(state.text_at.y - state.circles[0][1], baseline_drop) << state.id;
  }
  ASSERT_EQ(svg.edges.size(), dot.label_places.size());
  for (std::size_t i = 0; i < svg.edges.size(); ++i) {
    const svg_edge& edge = svg.edges[i];
    const layout_point label = to_dot({edge.text_at.x, edge.text_at.y - baseline_drop});
    EXPECT_LT(distance(label, dot.label_places[i]), tolerance_mm) << edge.id;
    const std::vector<layout_point> curve = path_points(edge.path);
    ASSERT_EQ(curve.size(), 4u) << edge.id;
    EXPECT_LT(distance(to_dot(curve.front()), dot.curve_starts[i]), tolerance_mm) << edge.id;
    EXPECT_LT(distance(to_dot(curve.back()), dot.curve_ends[i]), tolerance_mm) << edge.id;
  }
}

TEST(SvgWriter, PlacesAgreeWithTheDotGraph) {
  REQUIRE_TOOL("python3");
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  const std::vector<run_parameters> pictures = {
      parameters(1, 2),
      parameters(3, 2),
      parameters(5, 2),
      parameters(12, 2),
      parameters(4, 10),
      parameters(7, 10),
      parameters(3, 95, printable),
      // Laid out row by row, on the circle.
      parameters(300, 3),
  };
  std::vector<std::string> texts;
  texts.reserve(pictures.size());
  for (const run_parameters& params : pictures) texts.push_back(svg_text(params));
  const std::vector<svg_picture> read = read_svgs(texts);
  ASSERT_EQ(read.size(), pictures.size());
  for (std::size_t p = 0; p < pictures.size(); ++p) PlacesAgree(pictures[p], read[p]);
}

// ---- Rendering -------------------------------------------------------------

class SvgRenderTest : public ::testing::TestWithParam<std::vector<std::string>> {};

// rsvg-convert draws the picture without a word, at the size the image
// gives in millimetres (96 pixels per inch); the empty picture too.
TEST_P(SvgRenderTest, RsvgConvertDrawsIt) {
  REQUIRE_TOOL("rsvg-convert");
  const std::string directory = make_temporary_directory();
  std::vector<std::string> args{"--format=svg"};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const run_outcome run = run_moddfa_binary(args, (directory + "/picture.svg").c_str());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = directory + "/rsvg.log";
  ASSERT_EQ(run_command(directory, {"rsvg-convert", "picture.svg", "-o", "picture.png"}, log), 0)
      << read_file(log);
  EXPECT_EQ(read_file(log), "");
  const std::string png = read_file(directory + "/picture.png");
  ASSERT_GE(png.size(), 24u);
  ASSERT_EQ(png.substr(1, 3), "PNG");
  const auto big_endian = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<unsigned char>(png[at + i]);
    return static_cast<double>(value);
  };
  const std::string svg = read_file(directory + "/picture.svg");
  std::smatch match;
  ASSERT_TRUE(
      std::regex_search(svg, match, std::regex(R"re(width="([0-9.]+)mm" height="([0-9.]+)mm")re")));
  const double pixels_per_mm = 96 / 25.4;
  EXPECT_NEAR(big_endian(16), number(match[1]) * pixels_per_mm, 1);
  EXPECT_NEAR(big_endian(20), number(match[2]) * pixels_per_mm, 1);
}

std::string printable_ascii() {
  std::string all;
  for (char c = ' '; c <= '~'; ++c) all += c;
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SvgRenderTest,
    ::testing::Values(std::vector<std::string>{"0"}, std::vector<std::string>{"1"},
                      std::vector<std::string>{"2"}, std::vector<std::string>{"3"},
                      std::vector<std::string>{"5"}, std::vector<std::string>{"12"},
                      std::vector<std::string>{"4", "10"}, std::vector<std::string>{"7", "10"},
                      std::vector<std::string>{"5", "3", "abc"},
                      std::vector<std::string>{"3", "10", "\\{}%#$&_^~"},
                      std::vector<std::string>{"7", "36", "0123456789abcdefghijklmnopqrstuvwxyz"},
                      std::vector<std::string>{"3", "95", printable_ascii()},
                      // Control characters and Latin-1, as the writer shows them.
                      std::vector<std::string>{"2", "255", every_byte()}),
    [](const auto& info) { return picture_name(info.param); });

}  // namespace

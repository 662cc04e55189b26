// Pictures at the sizes asked: no label on a state or another label over a
// spread of placed pictures, whatever the size and the alphabet; pictures
// that fit what is asked where they can; and what the tool says on
// standard error where a picture falls short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "command_messages.h"
#include "layout_rules.h"
#include "picture_layout.h"
#include "picture_notes.h"
#include "picture_reading.h"
#include "readable_tables.h"
#include "residue_automaton.h"
#include "test_support.h"

namespace {

struct size_asked {
  const char* name;
  double width_mm;
  double height_mm;
};

const size_asked sizes[] = {
    {"Default", 0, 0}, {"Height6cm", 0, 60}, {"Width80mm", 80, 0}, {"Width40mmHeight30mm", 40, 30}};

const std::string letters_and_digits =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string printable_ascii() {
  std::string all;
  for (char c = ' '; c <= '~'; ++c) all += c;
  return all;
}

// Bases 2 to 16, from one state to 256 transitions in steps that grow with
// the picture, and the long alphabets.
std::vector<run_parameters> spread(const std::string& ascii) {
  std::vector<run_parameters> pictures;
  for (int base = 2; base <= 16; ++base) {
    for (int n = 1; std::int64_t{n} * std::min(n, base) <= max_searched_edges; n += 1 + n / 4) {
      pictures.push_back(parameters(n, base));
    }
  }
  for (const int n : {2, 3, 4, 6}) pictures.push_back(parameters(n, 62, letters_and_digits));
  for (const int n : {2, 3}) pictures.push_back(parameters(n, 94, ascii));
  return pictures;
}

class HardRulesTest : public testing::TestWithParam<size_asked> {};

TEST_P(HardRulesTest, NoLabelOnAStateOrALabel) {
  static const std::string ascii = printable_ascii();
  for (run_parameters params : spread(ascii)) {
    params.width_mm = GetParam().width_mm;
    params.height_mm = GetParam().height_mm;
    SCOPED_TRACE(std::to_string(params.coset_size) + " " + std::to_string(params.base));
    const residue_automaton automaton = make_residue_automaton(params);
    const picture_layout layout = make_picture_layout(params, automaton);
    ASSERT_TRUE(layout.placed);
    EXPECT_TRUE(layout.hard_rules_hold);
    const layout_rule_tally tally = tally_layout_rules(drawn_from_layout(layout), 0.1, 7);
    EXPECT_EQ(tally.labels_on_something, 0u);
    // The layout's own count of labels astray is what the checker finds,
    // and so is its count of the pairs of lines whose ends meet (which the
    // remark on standard error gives).
    EXPECT_EQ(layout.labels_astray == 0, tally.labels_in_trouble + tally.line_breaks == 0);
    EXPECT_EQ(static_cast<std::size_t>(layout.reader.ends_together), tally.ends_together);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HardRulesTest, testing::ValuesIn(sizes),
                         [](const testing::TestParamInfo<size_asked>& info) {
                           return std::string(info.param.name);
                         });

double width_of(const picture_layout& layout) { return layout.upper_right.x - layout.lower_left.x; }
double height_of(const picture_layout& layout) {
  return layout.upper_right.y - layout.lower_left.y;
}

picture_layout layout_of(const run_parameters& params, residue_automaton* automaton) {
  *automaton = make_residue_automaton(params);
  return make_picture_layout(params, *automaton);
}

// The circle shrinks or grows to what is asked; states keep their size.
TEST(PictureSize, FitsWhatIsAsked) {
  struct fit_case {
    int n;
    int base;
    double width_mm;
    double height_mm;
  };
  for (const fit_case& c : {fit_case{5, 2, 0, 60}, fit_case{8, 2, 80, 0}, fit_case{5, 3, 60, 60},
                            fit_case{12, 2, 150, 0}, fit_case{6, 10, 0, 140}}) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.base));
    run_parameters params = parameters(c.n, c.base);
    params.width_mm = c.width_mm;
    params.height_mm = c.height_mm;
    residue_automaton automaton;
    const picture_layout layout = layout_of(params, &automaton);
    if (c.width_mm > 0) {
      EXPECT_LE(width_of(layout), c.width_mm + 1e-9);
    }
    if (c.height_mm > 0) {
      EXPECT_LE(height_of(layout), c.height_mm + 1e-9);
    }
    EXPECT_EQ(layout.node_radius, 3.5);
    // Not much smaller than what is asked: the circle grew or shrank to it.
    const double fill = std::max(c.width_mm > 0 ? width_of(layout) / c.width_mm : 0,
                                 c.height_mm > 0 ? height_of(layout) / c.height_mm : 0);
    EXPECT_GT(fill, c.n >= 12 ? 0.7 : 0.85) << width_of(layout) << " x " << height_of(layout);
  }
}

// Where the largest room that fits the size asked leaves so many labels on
// states and each other that no smaller room or slimmer margin sets them
// apart, the picture grows from that room at once, skipping those tries;
// where slimmer margins or a smaller room can, they are still tried.
TEST(PictureSize, HopelessPicturesGrowAtOnce) {
  static const std::string ascii = printable_ascii();
  struct grow_case {
    int n;
    int base;
    double width_mm;
    double height_mm;
    double font_size_pt;
    // Where it grows at once: the try at the largest room that fits and
    // the growing alone, at most so many (the full search takes 5, 6, 5, 5).
    int most_tries;
    bool fits;  // where not: the tries kept its labels apart within the box
  };
  const grow_case cases[] = {
      {16, 16, 80, 0, 0, 3, false},   // 92 of 256 labels on others at the largest room
      {17, 15, 80, 0, 0, 3, false},   // 109 of 255
      {16, 16, 0, 60, 0, 4, false},   // 113 of 256
      {16, 16, 80, 0, 24, 4, false},  // the same at 8 pt
      {8, 8, 0, 60, 0, 0, true},      // slimmer margins set its 3 apart
      {4, 43, 80, 0, 24, 0, false},   // 6 of 16 on others: too few to give up
      {17, 14, 80, 0, 0, 3, false},   // 76 of 238, under a third
      {14, 11, 80, 0, 0, 0, false},   // 22 of 154: slimmer margins leave 3
      {24, 9, 0, 60, 0, 0, false},    // slimmer margins set its 21 apart
  };
  for (const grow_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.base) + " at " +
                 std::to_string(c.width_mm) + " x " + std::to_string(c.height_mm));
    // A view into the kept alphabet: the parameters hold no copy of it.
    run_parameters params = c.base > 16
                                ? parameters(c.n, c.base, std::string_view(ascii).substr(1, c.base))
                                : parameters(c.n, c.base);
    params.width_mm = c.width_mm;
    params.height_mm = c.height_mm;
    params.font_size_pt = c.font_size_pt;
    residue_automaton automaton;
    const picture_layout layout = layout_of(params, &automaton);
    EXPECT_TRUE(layout.hard_rules_hold);
    EXPECT_EQ(layout.grown_at_once, c.most_tries > 0);
    if (c.most_tries > 0) {
      EXPECT_LE(layout.layouts_tried, c.most_tries);
    }
    if (c.fits) {
      const double scale = c.font_size_pt > 0 ? c.font_size_pt / 8 : 1;
      if (c.width_mm > 0) {
        EXPECT_LE(scale * width_of(layout), c.width_mm + 1e-9);
      }
      if (c.height_mm > 0) {
        EXPECT_LE(scale * height_of(layout), c.height_mm + 1e-9);
      }
    }
  }
}

// A series of pictures at the default size keeps one scale: from 3 to 8
// states, in base 2 and in base 3, neighbouring states stand as far apart
// within 1.3 times, and 4 states are at most 70 mm wide.
TEST(PictureSize, SeriesKeepOneScale) {
  for (const int base : {2, 3}) {
    double nearest = 1e9;
    double farthest = 0;
    for (int n = 3; n <= 8; ++n) {
      residue_automaton automaton;
      const picture_layout layout = layout_of(parameters(n, base), &automaton);
      layout_point centres[2];
      layout_node_centres(layout, 0, 2, centres);
      const double apart = std::hypot(centres[1].x - centres[0].x, centres[1].y - centres[0].y);
      nearest = std::min(nearest, apart);
      farthest = std::max(farthest, apart);
      EXPECT_TRUE(layout.labels_clear) << n << " " << base;
      if (n == 4) {
        EXPECT_LE(width_of(layout), 70) << base;
      }
    }
    EXPECT_LE(farthest, 1.3 * nearest) << "base " << base;
  }
}

// One and two states are drawn as small as their states, loops and labels
// need: about the size of the states and their loops; three as the first
// of a series (below).
// (Three states in base 10 take a few millimetres more, so that no two of
// their labels read as one.)
TEST(PictureSize, SmallPicturesAreSmall) {
  for (const auto& [n, base, most_width, most_height] :
       {std::tuple{1, 2, 15.0, 22.0}, std::tuple{2, 2, 16.0, 50.0}, std::tuple{3, 2, 44.0, 52.0},
        std::tuple{2, 10, 36.0, 62.0}, std::tuple{3, 10, 58.0, 60.0}}) {
    SCOPED_TRACE(std::to_string(n) + " " + std::to_string(base));
    residue_automaton automaton;
    const picture_layout layout = layout_of(parameters(n, base), &automaton);
    EXPECT_LE(width_of(layout), most_width);
    EXPECT_LE(height_of(layout), most_height);
    EXPECT_TRUE(layout.labels_clear);
  }
}

// Labels wider than a couple of centimetres are set on lines when they
// would not fit otherwise; every line begins with a symbol after a
// separator, and the box holds the lines.
TEST(PictureSize, LongLabelsWrap) {
  const std::string ascii = printable_ascii();
  run_parameters params = parameters(3, 94, ascii);
  params.width_mm = 100;
  params.height_mm = 60;
  residue_automaton automaton;
  const picture_layout layout = layout_of(params, &automaton);
  bool wrapped = false;
  for (const layout_edge& edge : layout.edges) {
    if (edge.break_count == 0) continue;
    wrapped = true;
    std::size_t from = 0;
    for (std::uint32_t b = 0; b < edge.break_count; ++b) {
      const std::uint32_t at = layout.label_breaks[edge.first_break + b];
      EXPECT_GT(at, from);
      EXPECT_EQ(at % 2, 0u) << "a line begins with a symbol";
      from = at;
    }
    const double lines = edge.break_count + 1;
    EXPECT_GE(2 * edge.label_box.half_height, lines * 2.8);
    EXPECT_LE(2 * edge.label_box.half_width, 30.0);
  }
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(layout.hard_rules_hold);
}

// At the default size too, labels of every symbol but one, which find places
// only once they are set on lines, are set apart from states and each other:
// the tries that wrap them are never cut short by the work the others spent.
TEST(PictureSize, LabelsOfAWholeAlphabetWrapOffStates) {
  std::string all_bytes;
  for (int b = 1; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
  residue_automaton automaton;
  const picture_layout layout = layout_of(parameters(7, 255, all_bytes), &automaton);
  EXPECT_TRUE(layout.hard_rules_hold);
}

// ---- What the tool says -------------------------------------------------

struct said_case {
  std::vector<std::string> args;
  std::string err;  // a part of standard error; "" for silence
};

TEST(PictureSize, ToolSaysWherePicturesFallShort) {
  const said_case cases[] = {
      {{"--format=tikz", "8", "10"}, "moddfa: 7 of 64 labels are crowded"},
      {{"--format=dot", "8", "10"}, "; a larger --width would give them room\n"},
      {{"--format=tikz", "--height=6cm", "10", "4"}, " of 40 labels are crowded"},
      // The hint names the size that bounds the picture.
      {{"--format=svg", "--height=6cm", "10", "4"}, "; a larger --height would give them room\n"},
      // Both asked: the height bounds this one (48 by 60 mm).
      {{"--format=dot", "--width=5cm", "--height=6cm", "14"},
       "; a larger --height would give them room\n"},
      {{"--format=tikz", "--width=5cm", "14"}, "; a larger --width would give them room\n"},
      {{"--format=tikz", "--height=1cm", "5"},
       "mm tall, more than the 10 mm height asked: its states and labels need that room\n"},
      {{"--format=dot", "--width=2cm", "--height=3cm", "5"}, "more than the 20 by 30 mm asked"},
      {{"--format=tikz", "300"}, "moddfa: more than 256 transitions: the labels are set beside"},
      {{"--format=dot", "20", "16"}, "more than 256 transitions"},
      // The reader's rules, each named.
      {{"--format=tikz", "7", "12"}, "moddfa: 1 pair of labels reads as one, "},
      {{"--format=svg", "7", "10"}, " pairs of lines end at one point of a state"},
      {{"--format=dot", "7", "10"}, " pairs of lines run as one"},
      {{"--format=tikz", "--width=130mm", "18", "3"}, "moddfa: 1 pair of lines runs as one\n"},
      {{"--format=tikz", "8", "10"}, " pairs of labels read as one, "},
      // The whole line: each rule's pairs, in the rules' order.
      {{"--format=svg", "10", "4"},
       "moddfa: 2 pairs of lines end at one point of a state, 1 pair of lines runs as one\n"},
  };
  for (const said_case& c : cases) {
    std::vector<std::string> args = {"moddfa"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const run_outcome run = run_in_process(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out, "");
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // Each thing said is one line.
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2);
  }
}

// The size of a TikZ or SVG picture as its reader measures it, in mm: the
// bounding box between its corners as written, or the image's width and
// height, margins included.
layout_point measured_size(const std::string& picture) {
  static const std::regex tikz_box(
      R"(\\useasboundingbox \((-?[0-9.]+),(-?[0-9.]+)\) rectangle \((-?[0-9.]+),(-?[0-9.]+)\))");
  static const std::regex svg_size(R"(<svg [^>]*width="([0-9.]+)mm" height="([0-9.]+)mm")");
  std::smatch match;
  if (std::regex_search(picture, match, tikz_box)) {
    return {std::stod(match[3]) - std::stod(match[1]), std::stod(match[4]) - std::stod(match[2])};
  }
  if (std::regex_search(picture, match, svg_size))
    return {std::stod(match[1]), std::stod(match[2])};
  ADD_FAILURE() << "no size in the picture";
  return {};
}

// Every remark on a picture's size gives the size its reader measures,
// margins included, and comes exactly where the picture is larger than
// asked (by more than the hundredth its coordinates are written to); the
// pictures of the default size keep to the 120 mm documented up to 28
// states; advice names only a size that would help. Each case was wrong
// once: an SVG image 82 mm wide for 80 mm asked, unsaid; the box without
// the margins, rounded up; no size at all beside the remark on unchecked
// labels; a 0.04 mm width said as "0 mm"; 121.86 and 120.33 mm at the
// default size; and "a larger --width" at the largest width there is.
TEST(PictureSize, RemarksGiveTheSizeAsMeasured) {
  struct remark_case {
    std::vector<std::string> args;
    double asked_width_mm;  // 0 where not asked; 120 at the default size
    double asked_height_mm;
    std::string also_said;  // part of a further remark, or of this one
    std::string never_said;
  };
  const remark_case cases[] = {
      {{"--format=svg", "--width=80mm", "7"}, 80, 0, "", ""},
      {{"--format=svg", "--width=40mm", "12"}, 40, 0, "labels are crowded", ""},
      {{"--format=svg", "--height=6cm", "5"}, 0, 60, "", ""},
      {{"--format=svg", "--width=3cm", "--height=3cm", "7"}, 30, 30, "", ""},
      {{"--format=tikz", "--width=10mm", "129"}, 10, 0, "more than 256 transitions", ""},
      {{"--format=svg", "--width=0.04mm", "3"}, 0.04, 0, "the 0.04 mm width asked", "0 mm"},
      {{"--format=tikz", "13", "1"}, 120, 0, "", ""},
      {{"--format=tikz", "12", "16"}, 120, 0, "labels are crowded", ""},
      {{"--format=svg", "28", "16"}, 122, 0, "more than 256 transitions", ""},
      {{"--format=tikz", "--width=5757mm", "16", "16"}, 5757, 0, "labels are crowded", "larger"},
  };
  static const std::regex size_remark(
      R"(moddfa: the picture is ([0-9.]+) mm wide and ([0-9.]+) mm tall, more than the .* asked: .*)");
  for (const remark_case& c : cases) {
    std::vector<std::string> args = {"moddfa"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const run_outcome run = run_in_process(args);
    ASSERT_EQ(run.status, 0);
    const layout_point size = measured_size(run.out);
    const bool larger = (c.asked_width_mm > 0 && size.x > c.asked_width_mm + 0.0101) ||
                        (c.asked_height_mm > 0 && size.y > c.asked_height_mm + 0.0101);
    const bool default_size = std::find_if(c.args.begin(), c.args.end(), [](const std::string& a) {
                                return a.rfind("--width", 0) == 0 || a.rfind("--height", 0) == 0;
                              }) == c.args.end();
    if (default_size) {
      EXPECT_FALSE(larger) << size.x << " mm wide at the default size";
    }
    std::smatch match;
    bool said = false;
    for (const std::string& line : text_lines(run.err)) {
      if (!std::regex_match(line, match, size_remark)) continue;
      said = true;
      EXPECT_NEAR(std::stod(match[1]), size.x, 0.001) << line;
      EXPECT_NEAR(std::stod(match[2]), size.y, 0.001) << line;
    }
    EXPECT_EQ(said, larger && !default_size) << size.x << " by " << size.y << ":\n" << run.err;
    EXPECT_NE(run.err.find(c.also_said), std::string::npos) << run.err;
    if (!c.never_said.empty()) {
      EXPECT_EQ(run.err.find(c.never_said), std::string::npos) << run.err;
    }
  }
}

// Where the pictures keep all eight rules, and for GasTeX pictures, the
// tool says nothing; inside the first five rules' tables it speaks only of
// the reader's three.
TEST(PictureSize, SilentWhereTheRulesHold) {
  for (const double height : {0.0, 60.0}) {
    for (const auto& [base, n] :
         height > 0 ? std::span<const std::pair<int, int>>(all_rules_in_6cm)
                    : std::span<const std::pair<int, int>>(all_rules_at_default_size)) {
      residue_automaton automaton;
      run_parameters params = parameters(n, base);
      params.height_mm = height;
      const picture_notes notes = notes_of(layout_of(params, &automaton), params);
      EXPECT_EQ(written([&](output_stream* err) { write_picture_notes(err, "moddfa", notes); }), "")
          << n << " " << base << " at height " << height;
    }
    for (const auto& [base, largest] :
         height > 0 ? std::span(readable_in_6cm) : std::span(readable_at_default_size)) {
      for (int n = 1; n <= largest; ++n) {
        residue_automaton automaton;
        run_parameters params = parameters(n, base);
        params.height_mm = height;
        const picture_notes notes = notes_of(layout_of(params, &automaton), params);
        const std::string said =
            written([&](output_stream* err) { write_picture_notes(err, "moddfa", notes); });
        EXPECT_EQ(said.find("crowded"), std::string::npos) << n << " " << base << ": " << said;
        EXPECT_EQ(said.find("more than"), std::string::npos) << n << " " << base << ": " << said;
      }
    }
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"moddfa", "--format=tikz", "4"},
        std::vector<std::string>{"moddfa", "--format=dot", "--height=6cm", "2", "3"},
        std::vector<std::string>{"moddfa", "300"}, std::vector<std::string>{"moddfa", "8", "10"}}) {
    const run_outcome run = run_in_process(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "") << testing::PrintToString(args);
  }
}

}  // namespace

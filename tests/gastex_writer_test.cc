/*
 * Checks the LaTeX picture text written for an automaton, first piece by piece and then as a
 * whole. Node coordinates are held against fixed tables, and the batch call node_positions against
 * the single node_position. The writers of frame, node and transition lines run through written(),
 * whose result is compared as a string. The last test compares picture_text with plain_picture, a
 * simple second writer. That one takes its coordinates from node_position as well, so a wrong
 * coordinate has to be caught by the tables.
 */
#include "gastex_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "node_circle.h"
#include "test_support.h"

namespace {

void NodePositionsTest(std::int32_t n, const std::vector<std::pair<int, int>>& expected) {
  SCOPED_TRACE("n = " + std::to_string(n));
  // The loop below indexes expected by state, so a list of another length must end the helper here
  // instead of being read past its end.
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const node_point at = node_position(i, n);
    EXPECT_EQ(std::make_pair(at.x, at.y), expected[static_cast<std::size_t>(i)]) << "state " << i;
  }
}

TEST(PictureWriter, NodePositions) {
  NodePositionsTest(1, {{70, 130}});
  // The bottom of the circle: 120*cos is about -2.2e-14 and truncates to 0.
  NodePositionsTest(2, {{70, 130}, {70, 10}});
  // The tables fit a circle of radius 60 around (70,70) that starts at the top and runs to the
  // left, with 120 times the sine or cosine truncated before 140 is added and the sum halved.
  // State 1 of 3 has 120*sin = 103.9, so x is (140-103)/2 = 18, while state 2 gets (140+103)/2 =
  // 121.
  NodePositionsTest(3, {{70, 130}, {18, 40}, {121, 40}});
  NodePositionsTest(4, {{70, 130}, {10, 70}, {70, 10}, {130, 70}});
  NodePositionsTest(5, {{70, 130}, {13, 88}, {35, 21}, {105, 21}, {127, 88}});
  NodePositionsTest(6, {{70, 130}, {18, 100}, {18, 40}, {70, 10}, {121, 40}, {121, 100}});
  NodePositionsTest(
      8, {{70, 130}, {28, 112}, {10, 70}, {28, 28}, {70, 10}, {112, 28}, {130, 70}, {112, 112}});
  // Not symmetric: the products lie a few units in the last place on either
  // side of +-60, and truncation separates them (states 5 and 7, 1 and 11).
  NodePositionsTest(12, {{70, 130},
                         {40, 121},
                         {18, 100},
                         {10, 70},
                         {18, 40},
                         {40, 18},
                         {70, 10},
                         {99, 18},
                         {121, 40},
                         {130, 70},
                         {121, 100},
                         {100, 121}});
}

TEST(PictureWriter, NodePositionsStayOnThePicture) {
  // The angle's 2*i must not overflow for the largest states.
  for (std::int32_t n : {2147483647, 1073741825}) {
    // 1073741824 is 2^30, the first state whose double no longer fits in 32 signed bits. It is
    // below both values of n, and for the smaller n it is also n - 1.
    for (std::int32_t i : {n - 1, n / 2, n / 4, 1073741824}) {
      const node_point at = node_position(i, n);
      EXPECT_GE(at.x, 10);
      EXPECT_LE(at.x, 130);
      EXPECT_GE(at.y, 10);
      EXPECT_LE(at.y, 130);
    }
  }
}

// The batch agrees with node_position, the direct computation, everywhere.
void NodePositionsAgreeTest(std::int32_t n, std::int32_t first, std::int32_t count) {
  // The buffer holds exactly count points, and points[j] belongs to state first + j, not to state
  // j. Callers keep first + count at or below n.
  std::vector<node_point> points(static_cast<std::size_t>(count));
  node_positions(first, count, n, points.data());
  for (std::int32_t j = 0; j < count; ++j) {
    const node_point expected = node_position(first + j, n);
    const node_point got = points[static_cast<std::size_t>(j)];
    ASSERT_TRUE(got.x == expected.x && got.y == expected.y)
        << "n = " << n << ", state " << first + j << ": (" << got.x << "," << got.y
        << ") instead of (" << expected.x << "," << expected.y << ")";
  }
}

TEST(PictureWriter, NodePositionBatchesAgree) {
  for (std::int32_t n = 1; n <= 2000; ++n) NodePositionsAgreeTest(n, 0, n < 1024 ? n : 1024);
  // Here whole circles are walked in batches of 1024. 1048576 divides evenly, while 1000003 leaves
  // a last batch of 579 states and 2000000 one of 128, so short batches far from state 0 are
  // covered too.
  for (std::int32_t n : {1000003, 1048576, 2000000}) {
    for (std::int32_t first = 0; first < n; first += 1024) {
      NodePositionsAgreeTest(n, first, n - first < 1024 ? n - first : 1024);
    }
  }
  // The later batches end at 2^29 - 1, at 2^30 - 1 and at the last state, 2147483646.
  for (std::int32_t first : {0, 536869888, 1073740800, 2147482623}) {
    NodePositionsAgreeTest(2147483647, first, 1024);
  }
}

TEST(PictureWriter, FrameLines) {
  EXPECT_EQ(written(write_picture_opening), "\\begin{picture}(140,140)(0,0)\n");
  EXPECT_EQ(written(write_picture_closing), "\\end{picture}\n\n");
}

TEST(PictureWriter, NodeLines) {
  // Without states the empty line that closes the node list is still written.
  EXPECT_EQ(written([](output_stream* out) { write_node_lines(out, 0); }), "\n");
  EXPECT_EQ(written([](output_stream* out) { write_node_lines(out, 3); }),
            lines({"\t\\node[Nmarks=ir](q0)(70,130){0}", "\t\\node(q1)(18,40){1}",
                   "\t\\node(q2)(121,40){2}", ""}));
  const std::string twelve = written([](output_stream* out) { write_node_lines(out, 12); });
  // find gives the start of state 11's line and rfind the last tab in the text. They agree only
  // when that line is present and no other line follows it.
  EXPECT_EQ(twelve.find("\t\\node(q11)(100,121){11}\n"), twelve.rfind('\t'));
  // Only state 0 is marked.
  EXPECT_EQ(twelve.find("Nmarks"), twelve.rfind("Nmarks"));
}

void TransitionLinesTest(const run_parameters& params, std::int32_t k,
                         const std::string& expected) {
  SCOPED_TRACE("state " + std::to_string(k));
  const residue_automaton automaton = make_residue_automaton(params);
  auto row = std::make_unique<transition_row>();
  build_transition_row(automaton, k, row.get());
  EXPECT_EQ(written([&](output_stream* out) { write_transition_lines(out, k, *row); }), expected);
}

// Lines are expected in ascending order of target, not of digit. With 4 states and base 10, state
// 1 goes to (10+d)%4: digit 0 leads to 2, digit 1 to 3 and digit 2 to 0, yet the line for target 0
// comes first.
TEST(PictureWriter, TransitionLines) {
  // The loop stands at its target's place, between the edges.
  TransitionLinesTest({4, 10, default_alphabet}, 1,
                      lines({"\t\\drawedge[curvedepth=4.0](q1,q0){2,6}", "\t\\drawloop(q1){3,7}",
                             "\t\\drawedge[curvedepth=4.0](q1,q2){0,4,8}",
                             "\t\\drawedge[curvedepth=4.0](q1,q3){1,5,9}"}));
  // TeX's special characters, and a comma symbol, are written unchanged.
  TransitionLinesTest(
      {2, 4, "{\\},"}, 1,
      lines({"\t\\drawedge[curvedepth=4.0](q1,q0){{,}}", "\t\\drawloop(q1){\\,,}"}));
  // The widest state numbers.
  TransitionLinesTest({2147483647, 3, default_alphabet}, 2147483646,
                      lines({"\t\\drawedge[curvedepth=4.0](q2147483646,q2147483644){0}",
                             "\t\\drawedge[curvedepth=4.0](q2147483646,q2147483645){1}",
                             "\t\\drawloop(q2147483646){2}"}));
}

TEST(PictureWriter, TransitionBlock) {
  auto block = [](const run_parameters& params) {
    const picture_drawing drawing =
        make_picture_drawing(params, drawing_mode::routed, format_routing::without_layout);
    return written([&](output_stream* out) { write_transition_block(out, drawing); });
  };
  // An automaton without states gives no text at all, not even an empty line.
  EXPECT_EQ(block({0, 2, default_alphabet}), "");
  EXPECT_EQ(block({1, 2, default_alphabet}), "\t\\drawloop(q0){0,1}\n");
  EXPECT_EQ(block({2, 2, "ab"}),
            lines({"\t\\drawloop(q0){a}", "\t\\drawedge[curvedepth=4.0](q0,q1){b}",
                   "\t\\drawedge[curvedepth=4.0](q1,q0){a}", "\t\\drawloop(q1){b}"}));
  // In base 1 the one digit takes state k to k%3 = k, so the block consists of loops.
  EXPECT_EQ(block({3, 1, "z"}),
            lines({"\t\\drawloop(q0){z}", "\t\\drawloop(q1){z}", "\t\\drawloop(q2){z}"}));
}

// The picture as plainly as it can be written: snprintf, the math library's
// sincos for every node, and the transitions straight from their definition.
std::string plain_picture(const run_parameters& params) {
  std::string text = "\\begin{picture}(140,140)(0,0)\n";
  // The buffer takes just the fixed parts and numbers of a line. Labels are appended as strings,
  // since 255 symbols with their commas make 509 characters.
  char line[128];
  const std::int32_t n = params.coset_size;
  for (std::int32_t i = 0; i < n; ++i) {
    const node_point at = node_position(i, n);
    std::snprintf(line, sizeof line, "\t\\node%s(q%d)(%d,%d){%d}\n", i == 0 ? "[Nmarks=ir]" : "", i,
                  at.x, at.y, i);
    text += line;
  }
  text += "\n";
  for (std::int64_t k = 0; k < n; ++k) {
    // The map sorts by target, which gives the line order the writer must match. For n = 4, b = 3,
    // k = 1 the digits reach 3, 0 and 1, and the lines come out for 0, 1 and 3. The 64-bit types
    // keep k * base from overflowing.
    std::map<std::int64_t, std::string> labels;
    for (std::int64_t d = 0; d < params.base; ++d) {
      std::string& label = labels[(k * params.base + d) % n];
      if (!label.empty()) label += ',';
      label += params.alphabet[static_cast<std::size_t>(d)];
    }
    for (const auto& [t, label] : labels) {
      if (t == k) {
        std::snprintf(line, sizeof line, "\t\\drawloop(q%lld){", static_cast<long long>(k));
      } else {
        std::snprintf(line, sizeof line, "\t\\drawedge[curvedepth=4.0](q%lld,q%lld){",
                      static_cast<long long>(k), static_cast<long long>(t));
      }
      text += line + label + "}\n";
    }
  }
  return text + "\\end{picture}\n\n";
}

void WholePictureTest(const run_parameters& params) {
  SCOPED_TRACE("n = " + std::to_string(params.coset_size) + ", b = " + std::to_string(params.base));
  const std::string picture = picture_text("gastex", params);
  ASSERT_EQ(picture, plain_picture(params));
}

// Every shape of row (wrapped or not, loop or not, b below, at and above n)
// and state numbers across changes of length, where the writer advances
// digits instead of formatting them.
TEST(PictureWriter, WholePictureMatchesPlainWriter) {
  std::string alphabet;
  // The counter is an int because an unsigned char could never reach 256 and the loop would not
  // end. The symbols include the comma, the braces and the newline.
  for (int c = 1; c < 256; ++c) alphabet += static_cast<char>(c);
  for (std::int32_t n = 0; n <= 40; ++n) {
    for (std::int32_t b : {1, 2, 3, 7, 10, 16, 40, 41, 255}) WholePictureTest({n, b, alphabet});
  }
  for (std::int32_t n : {99, 100, 101, 999, 1001, 10007}) {
    for (std::int32_t b : {1, 2, 10, 99, 255}) WholePictureTest({n, b, alphabet});
  }
}

}  // namespace

/*
 * Matches fixed GasTeX line prefixes, then moves one offset through the state numbers to the
 * label.
 */
#include "picture_reading.h"

#include <gtest/gtest.h>

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> all;
  // A final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    all.push_back(text.substr(at, end - at));
  }
  return all;
}

// Moves `at` past the number; std::stoi throws where there is none.
static int number_after(const std::string& line, std::size_t* at) {
  std::size_t used = 0;
  const int value = std::stoi(line.substr(*at), &used);
  *at += used;
  return value;
}

std::vector<read_edge> read_gastex_edges(const std::string& text) {
  std::vector<read_edge> edges;
  for (const std::string& line : text_lines(text)) {
    read_edge edge;
    std::size_t at = 0;
    if (line.rfind("\t\\drawloop(q", 0) == 0) {
      // The matched prefix's length, its tab and q included.
      at = 12;
      edge.source = edge.target = number_after(line, &at);
    } else if (line.rfind("\t\\drawedge[curvedepth=4.0](q", 0) == 0) {
      at = 28;
      edge.source = number_after(line, &at);
      EXPECT_EQ(line.substr(at, 2), ",q") << line;
      at += 2;
      edge.target = number_after(line, &at);
    } else {
      continue;
    }
    EXPECT_EQ(line.substr(at, 2), "){") << line;
    EXPECT_EQ(line.back(), '}') << line;
    // Leaves out "){" and the last brace: for "(q3){0,1}" in a loop line, at is 13, size 19, so 3
    // characters stay.
    edge.label = line.substr(at + 2, line.size() - at - 3);
    edges.push_back(edge);
  }
  return edges;
}

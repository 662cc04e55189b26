/*
 * Checks a GasTeX picture by walking a cursor through the text and demanding each expected piece
 * in turn, so a missing, extra or reordered line breaks the promise at once. The nodes come first,
 * then an empty line, then the transitions in the order of the drawing's edges. A standalone
 * document is first compared with a fragment written by a direct call, and that fragment then goes
 * through the same walk.
 */
#include "gastex_checks.h"

#include <string>
#include <string_view>
#include <vector>

#include "judge_support.h"
#include "option_judges.h"

namespace {

struct text_reader {
  std::string_view text;
  std::size_t at = 0;
  // Moves the cursor only on a match, so a caller can try another spelling from the same place;
  // `at` thus never passes the end of the text, where substr would throw.
  bool take(std::string_view piece) {
    if (text.substr(at, piece.size()) != piece) return false;
    at += piece.size();
    return true;
  }
  // A node coordinate: an integer inside the 140 by 140 box, off its edge.
  bool take_coordinate() {
    long value = 0;
    // Unlike take, read_state moves the cursor even when it fails. It also refuses leading zeros,
    // so 10 passes but 010 does not.
    return read_state(text, &at, &value) && value >= 10 && value <= 130;
  }
};

void check_gastex_fragment(std::string_view text, const expected_drawing& drawing) {
  text_reader reader{text};
  expect(reader.take("\\begin{picture}(140,140)(0,0)\n"), "gastex: the picture opens");
  for (long i = 0; i < drawing.states; ++i) {
    const std::string state = std::to_string(i);
    const bool accepting = drawing.accepting[static_cast<std::size_t>(i)];
    const std::string& name = drawing.names[static_cast<std::size_t>(i)];
    const std::string marks =
        i == 0 ? (accepting ? "Nmarks=ir" : "Nmarks=i") : (accepting ? "Nmarks=r" : "");
    // A class's list of residues may be too wide for a node, which then
    // widens to its text.
    const std::string wide = marks.empty() ? "Nadjust=w" : marks + ",Nadjust=w";
    const bool listed = name.find(',') != std::string::npos;
    // The wider form is accepted only for a name with a comma: an accepting state 0 named "0,2"
    // may open with [Nmarks=ir] or [Nmarks=ir,Nadjust=w].
    expect(
        reader.take("\t\\node" + (marks.empty() ? "" : "[" + marks + "]") + "(q" + state + ")(") ||
            (listed && reader.take("\t\\node[" + wide + "](q" + state + ")(")),
        "gastex: one node line per state, state 0 initial, the accepting ones final");
    expect(reader.take_coordinate() && reader.take(",") && reader.take_coordinate(),
           "gastex: a node sits inside the picture");
    expect(reader.take("){" + name + "}\n"),
           "gastex: a node shows its number, or its class's residues");
  }
  expect(reader.take("\n"), "gastex: an empty line follows the nodes");
  for (const expected_edge& edge : drawing.edges) {
    const std::string source = std::to_string(edge.source);
    const std::string line = edge.source == edge.target
                                 ? "\t\\drawloop(q" + source + "){" + edge.label + "}\n"
                                 : "\t\\drawedge[curvedepth=4.0](q" + source + ",q" +
                                       std::to_string(edge.target) + "){" + edge.label + "}\n";
    expect(reader.take(line), "gastex: one transition line per label, in order, verbatim");
  }
  // Reaching the exact end rules out anything after the picture.
  expect(reader.take("\\end{picture}\n\n") && reader.at == text.size(),
         "gastex: the picture closes and ends the text");
}

}  // namespace

void check_gastex(const std::string& text, const expectation& e, const expected_drawing& drawing) {
  if (!e.standalone) {
    check_gastex_fragment(text, drawing);
    return;
  }
  const std::string fragment = written_picture(e, false, false);
  const std::size_t line_end = text.find('\n');
  expect(starts_with(text, "\\documentclass[") && line_end != std::string::npos &&
             ends_with(text.substr(0, line_end), "]{standalone}"),
         "gastex standalone: a standalone-class document");
  const std::string preamble = "\\usepackage{gastex}\n\\begin{document}\n";
  const std::size_t body = line_end + 1 + preamble.size();
  expect(text.compare(line_end + 1, preamble.size(), preamble) == 0,
         "gastex standalone: loads gastex and begins the document");
  // The preamble has matched by now, so `body` lies within the text and compare cannot throw.
  expect(text.compare(body, fragment.size(), fragment) == 0,
         "gastex standalone: the fragment, byte for byte");
  // The fragment stands in for the document's own picture, since their bytes were just found
  // equal.
  check_gastex_fragment(fragment, drawing);
  const std::string_view tail = std::string_view(text).substr(body + fragment.size());
  expect(ends_with(tail, "\\end{document}\n") && tail.find("picture") == std::string::npos,
         "gastex standalone: the document ends after the picture");
}

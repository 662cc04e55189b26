// libFuzzer target: the input, split on zero bytes, is an argument vector
// (the first piece is the name, a handful of entries at most). The whole
// tool runs in-process on memory streams, and its result is held against a
// judge of its own: a small reading of the option rule, with strtol reading
// the numbers, that says which run the arguments ask for. Then:
//   - the status is 0 or 1, and a nameless run fails silently;
//   - a failure writes nothing on standard output and exactly the one
//     message the judge expects, entries quoted as typed;
//   - a success writes nothing on standard error; help begins with the
//     usage line, the version is one line;
//   - a picture is well formed for its format, with one node per state
//     (with --minimal, per class of residues no digit string tells apart,
//     named by its residues), the accepting ones (--accept's residues, else
//     state 0) marked as such, and one transition per non-empty label: the GasTeX lines exactly,
//     the TikZ and DOT texts by their structure (balanced groups and environments, escaped labels,
//     a parsed DOT graph), as those writers choose their geometry and escapes freely;
//   - an SVG picture is plain UTF-8 text without control characters, one
//     group per state and per transition, its labels read back to the
//     symbols through the writer's escapes;
//   - --standalone wraps the same picture (and changes nothing for DOT and
//     SVG);
//   - TikZ and DOT pictures laid out row by row are also checked with their
//     curves left to TikZ or Graphviz, as the tool draws far larger ones.
//   - a picture of a run (--read) is drawn whole; in TikZ each state and
//     transition is marked on the slides of the steps that reach or take
//     it, and the last state as the run's end; in SVG only the run's last
//     state is current.
// Pictures too large to draw quickly are only parsed, and the parse must
// ask for the judge's picture.
//
// The judge of the arguments is argument_judge.h (with option_judges.h for
// the options' values), the picture it expects expected_picture.h, and each
// format's checks a unit of their own (gastex_checks.h, tikz_checks.h,
// dot_checks.h, svg_checks.h, table_checks.h); large_pictures.h bounds what
// one input may cost. This file runs the tool and holds its result against
// them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "argument_judge.h"
#include "command_line.h"
#include "dot_checks.h"
#include "expected_picture.h"
#include "gastex_checks.h"
#include "judge_support.h"
#include "large_pictures.h"
#include "option_judges.h"
#include "output_stream.h"
#include "picture_formats.h"
#include "picture_layout.h"
#include "routed_edges.h"
#include "run_parameters.h"
#include "svg_checks.h"
#include "table_checks.h"
#include "tikz_checks.h"
#include "tool_run.h"

namespace {

constexpr std::size_t max_entries = 8;

struct run_result {
  int status = -1;
  std::string out;
  std::string err;
};

run_result run(const std::vector<const char*>& argv, int argc) {
  run_result result;
  auto out = std::make_unique<output_stream>();
  auto err = std::make_unique<output_stream>();
  init_memory_stream(out.get(), &result.out);
  init_memory_stream(err.get(), &result.err);
  result.status = run_moddfa(argc, argv.data(), out.get(), err.get());
  return result;
}

// A picture of a run: drawn whole, and in SVG with exactly the run's last
// state marked current (its other marks are not judged here yet).
void check_run_picture(const std::string& text, const expectation& e,
                       const expected_drawing& drawing) {
  if (e.format == "tikz") {
    expect(ends_with(text, e.standalone ? "\\end{document}\n" : "\\end{tikzpicture}\n"),
           "tikz --read: a picture, whole");
    check_tikz_run(text, drawing, judged_run(e.read, e.n, e.b, e.alphabet));
    return;
  }
  if (e.format == "dot") {
    expect(starts_with(text, "// Graphviz graph by moddfa") && ends_with(text, "\n}\n"),
           "dot --read: a graph, whole");
    return;
  }
  expect(e.format == "svg", "the judge knows which formats draw a run");
  expect(starts_with(text, "<?xml ") && ends_with(text, "</svg>\n"), "svg --read: an image, whole");
  const long end =
      drawing.state_of[static_cast<std::size_t>(judged_run_end(e.read, e.n, e.b, e.alphabet))];
  const std::string state = "<g id=\"q" + std::to_string(end) + "\" class=\"state";
  const std::size_t at = text.find(state);
  expect(at != std::string::npos, "svg --read: the run's last state is drawn");
  const std::size_t close = text.find('"', at + state.size());
  const std::string classes = text.substr(at + state.size(), close - at - state.size());
  expect(classes == " current" || classes == " accepting current",
         "svg --read: the run's last state is current");
  std::size_t currents = 0;
  for (std::size_t from = 0; (from = text.find(" current\"", from)) != std::string::npos; ++from) {
    ++currents;
  }
  expect(currents == 1, "svg --read: only the run's last state is current");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> entries;
  if (size > 0) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; entries.size() < max_entries;) {
      const std::size_t end = input.find('\0', at);
      entries.push_back(input.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  std::vector<const char*> argv;
  argv.reserve(entries.size() + 1);
  for (const std::string& entry : entries) argv.push_back(entry.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(entries.size());
  const expectation e = judge(entries);

  if (e.kind == outcome::draw && too_large(e)) {
    run_request request;
    command_line_failure failure;
    expect(parse_command_line(argc, argv.data(), &request, &failure) &&
               request.action == requested_action::draw,
           "the judge's picture is drawn");
    const run_parameters& params = request.params;
    expect(params.coset_size == e.n && params.base == e.b && params.alphabet == e.alphabet &&
               params.standalone == e.standalone && params.minimal == e.minimal &&
               params.width_mm == e.width_mm && params.height_mm == e.height_mm &&
               std::abs(params.font_size_pt - e.font_size_pt) <= 1e-12 * e.font_size_pt &&
               std::equal(params.accepting.begin(), params.accepting.end(),
                          e.accept.residues.begin(), e.accept.residues.end()) &&
               params.read_digits == e.read && request.format != nullptr &&
               request.format->name == e.format,
           "the picture is drawn with the judge's parameters");
    if (!e.minimal) check_last_states(e, params);
    return 0;
  }

  const run_result result = run(argv, argc);
  expect(result.status == 0 || result.status == 1, "the status is 0 or 1");
  switch (e.kind) {
    case outcome::silent:
      expect(result.status == 1 && result.out.empty() && result.err.empty(),
             "without a name, a failure is silent");
      return 0;
    case outcome::failure:
      expect(result.status == 1, "invalid arguments fail");
      expect(result.out.empty(), "a failed run writes nothing on standard output");
      expect(result.err == e.message, "a failure writes the one message the judge expects");
      return 0;
    case outcome::help:
    case outcome::version:
    case outcome::draw:
      expect(result.status == 0, "a valid run succeeds");
      // Only a picture of the readable formats may come with remarks, each
      // a line after the name (never an error).
      if (e.kind != outcome::draw || e.format == "gastex") {
        expect(result.err.empty(), "a successful run writes nothing on standard error");
      } else {
        // (The name itself may hold a line feed.)
        const std::string head = entries[0] + ": ";
        for (std::size_t at = 0; at < result.err.size();) {
          expect(result.err.compare(at, head.size(), head) == 0, "a remark begins with the name");
          const std::size_t end = result.err.find('\n', at + head.size());
          expect(end != std::string::npos, "remarks end with a line feed");
          at = end + 1;
        }
      }
      break;
  }
  if (e.kind == outcome::help) {
    expect(starts_with(result.out, "Usage: " + entries[0] + " ") && ends_with(result.out, "\n"),
           "help begins with the usage line");
    for (const picture_format& format : picture_formats()) {
      expect(result.out.find(format.name) != std::string::npos, "help names every format");
    }
    return 0;
  }
  if (e.kind == outcome::version) {
    expect(result.out == "moddfa " MODDFA_VERSION "\n", "the version is one line");
    return 0;
  }
  const bool table = e.format == "table" || e.format == "markdown";
  if (e.minimal && table) {
    expect(!result.out.empty() && result.out.back() == '\n', "--minimal: a table, whole");
    return 0;
  }
  const expected_drawing drawing = expected_drawing_of(e);
  if (!e.read.empty()) {
    check_run_picture(result.out, e, drawing);
    return 0;
  }
  if (e.format == "gastex") {
    check_gastex(result.out, e, drawing);
    return 0;
  }
  if (e.format == "svg") {
    check_svg(result.out, e, drawing);
    return 0;
  }
  if (table) {
    const judged_table table{e.n, e.b, e.alphabet, e.accept};
    if (e.format == "markdown") {
      if (e.standalone) {
        expect(result.out == written_picture(e, false, false),
               "markdown: --standalone changes nothing");
      }
      check_markdown_table(result.out, table);
    } else {
      check_latex_table(result.out, table, e.standalone ? written_picture(e, false, false) : "");
    }
    return 0;
  }
  expect(e.format == "tikz" || e.format == "dot", "the judge checks every format");
  const auto edges = static_cast<std::int64_t>(drawing.edges.size());
  const bool routed = edges > max_placed_edges;
  const auto check = e.format == "tikz" ? check_tikz : check_dot;
  check(result.out, e, drawing, routed);
  // Pictures whose labels the layout does not place can have their curves
  // drawn either way.
  if (edges > max_searched_edges) {
    check(written_picture(e, e.standalone, !routed), e, drawing, !routed);
  }
  return 0;
}

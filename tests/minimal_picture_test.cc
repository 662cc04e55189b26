// The pictures of --minimal: read back from the GasTeX text, each is an
// automaton that accepts exactly the digit strings whose value is accepting
// (every string up to some length tried) and is itself minimal (no two of
// its states equivalent, by a partition refinement of its own); its states
// sit where a picture of as many states puts them. Where the automaton is
// minimal already, every format writes the ordinary picture byte for
// byte; the readable formats' states hold their names, and every TeX
// engine typesets them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "label_metrics.h"
#include "layout_rules.h"
#include "picture_drawing.h"
#include "picture_formats.h"
#include "picture_reading.h"
#include "test_support.h"
#include "tex_support.h"

namespace {

// A picture read back as an automaton over digit values.
struct read_automaton {
  std::vector<std::string> names;  // by node number
  std::vector<std::string> positions;
  std::set<int> accepting;
  int start = -1;
  std::map<std::pair<int, int>, int> step;  // (state, digit) -> state
};

read_automaton read_picture(const std::string& text, const std::string& alphabet) {
  read_automaton automaton;
  static const std::regex node(
      R"(\t\\node(\[([^\]]*)\])?\(q([0-9]+)\)(\([0-9]+,[0-9]+\))\{(.*)\})");
  for (const std::string& line : text_lines(text)) {
    std::smatch match;
    if (!std::regex_match(line, match, node)) continue;
    const int state = std::stoi(match[3]);
    EXPECT_EQ(state, static_cast<int>(automaton.names.size())) << "nodes in order";
    automaton.names.push_back(match[5]);
    automaton.positions.push_back(match[4]);
    const std::string options = match[2];
    const std::size_t marks = options.find("Nmarks=");
    if (marks != std::string::npos) {
      const std::string letters = options.substr(marks + 7, options.find(',', marks) - marks - 7);
      if (letters.find('i') != std::string::npos) automaton.start = state;
      if (letters.find('r') != std::string::npos) automaton.accepting.insert(state);
    }
  }
  for (const read_edge& edge : read_gastex_edges(text)) {
    for (std::size_t i = 0; i < edge.label.size(); i += 2) {
      const int digit = static_cast<int>(alphabet.find(edge.label[i]));
      EXPECT_TRUE(automaton.step.emplace(std::pair{edge.source, digit}, edge.target).second)
          << "digit " << digit << " twice from state " << edge.source;
    }
  }
  return automaton;
}

// The number of classes of equivalent states of the picture's automaton, by
// Moore's refinement.
std::size_t equivalence_classes(const read_automaton& automaton, int b) {
  const auto m = static_cast<int>(automaton.names.size());
  std::vector<int> block(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) {
    block[static_cast<std::size_t>(k)] = automaton.accepting.count(k) == 1 ? 1 : 0;
  }
  std::size_t blocks = 0;
  while (true) {
    std::map<std::vector<int>, int> numbers;
    std::vector<int> next(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
      std::vector<int> signature = {block[static_cast<std::size_t>(k)]};
      for (int d = 0; d < b; ++d) {
        signature.push_back(block[static_cast<std::size_t>(automaton.step.at({k, d}))]);
      }
      next[static_cast<std::size_t>(k)] =
          numbers.emplace(signature, static_cast<int>(numbers.size())).first->second;
    }
    block = next;
    if (numbers.size() == blocks) return blocks;
    blocks = numbers.size();
  }
}

struct minimal_case {
  int n;
  int b;
  std::vector<int> accepting;  // empty: the default, {0}
};

std::vector<std::string> arguments(const minimal_case& c, const std::vector<std::string>& more) {
  std::vector<std::string> args = more;
  if (!c.accepting.empty()) {
    std::string list;
    for (const int r : c.accepting) {
      if (!list.empty()) list += ',';
      list += std::to_string(r);
    }
    args.push_back("--accept=" + list);
  }
  args.push_back(std::to_string(c.n));
  args.push_back(std::to_string(c.b));
  return args;
}

const minimal_case merging_cases[] = {
    {4, 2, {}},         {6, 2, {}},           {8, 2, {}},     {16, 2, {}},
    {12, 10, {}},       {9, 3, {}},           {18, 6, {}},    {24, 4, {}},
    {10, 10, {}},       {5, 1, {}},           {7, 3, {1, 3}}, {6, 5, {0, 3}},
    {12, 2, {2, 5, 8}}, {8, 2, {1, 3, 5, 7}}, {9, 4, {0, 1}}, {100, 10, {}},
};

TEST(MinimalPicture, AcceptsTheLanguageAndIsMinimal) {
  const std::string alphabet = "0123456789ABCDEF";
  for (const minimal_case& c : merging_cases) {
    const std::vector<std::string> args = arguments(c, {"--minimal"});
    SCOPED_TRACE(::testing::PrintToString(args));
    const run_outcome run = run_moddfa_binary(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const read_automaton automaton = read_picture(run.out, alphabet);
    const auto m = static_cast<int>(automaton.names.size());
    ASSERT_EQ(automaton.start, 0);
    // Every state has every digit.
    ASSERT_EQ(automaton.step.size(), static_cast<std::size_t>(m * c.b));
    // The names split residues into classes, listed by least residue, the
    // class of 0 first.
    std::set<int> named;
    int previous_least = -1;
    for (std::string name : automaton.names) {
      // A long class is named by its first residues.
      EXPECT_LE(name.size(), 20U) << name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ",...") {
        name.resize(name.size() - 4);
      }
      std::vector<int> members;
      for (std::size_t at = 0; at <= name.size();) {
        const std::size_t comma = std::min(name.find(',', at), name.size());
        members.push_back(std::stoi(name.substr(at, comma - at)));
        at = comma + 1;
      }
      EXPECT_LT(previous_least, members.front()) << name;
      previous_least = members.front();
      for (const int k : members) EXPECT_TRUE(named.insert(k).second) << k << " twice";
    }
    EXPECT_EQ(*named.begin(), 0);
    // The language: every string of up to `length` digits from the start
    // ends in an accepting state exactly when its value's residue accepts.
    const std::set<int> accepts = c.accepting.empty()
                                      ? std::set<int>{0}
                                      : std::set<int>(c.accepting.begin(), c.accepting.end());
    std::vector<std::pair<int, int>> strings = {{0, 0}};  // (state, value mod n)
    const int length = c.b <= 2 ? 9 : c.b <= 4 ? 5 : 3;
    for (int l = 0; l <= length; ++l) {
      for (const auto& [state, value] : strings) {
        ASSERT_EQ(automaton.accepting.count(state), accepts.count(value))
            << "a string of " << l << " digits of value " << value << " mod " << c.n;
      }
      if (l == length) break;
      std::vector<std::pair<int, int>> longer;
      for (const auto& [state, value] : strings) {
        for (int d = 0; d < c.b; ++d) {
          longer.emplace_back(automaton.step.at({state, d}), (value * c.b + d) % c.n);
        }
      }
      strings.swap(longer);
    }
    // Minimal: no two of its states are equivalent. (Every state is
    // reachable: its least residue is the value of a digit string.)
    EXPECT_EQ(equivalence_classes(automaton, c.b), static_cast<std::size_t>(m));
    // The nodes sit where a picture of m states puts them.
    const read_automaton plain = read_picture(run_moddfa_binary({std::to_string(m)}).out, alphabet);
    EXPECT_EQ(automaton.positions, plain.positions);
  }
}

// The exercise: binary numbers divisible by 4 take three states.
TEST(MinimalPicture, BinaryMultiplesOfFour) {
  EXPECT_EQ(
      run_moddfa_binary({"--minimal", "4"}).out,
      lines({"\\begin{picture}(140,140)(0,0)", "\t\\node[Nmarks=ir](q0)(70,130){0}",
             "\t\\node(q1)(18,40){1,3}", "\t\\node(q2)(121,40){2}", "", "\t\\drawloop(q0){0}",
             "\t\\drawedge[curvedepth=4.0](q0,q1){1}", "\t\\drawloop(q1){1}",
             "\t\\drawedge[curvedepth=4.0](q1,q2){0}", "\t\\drawedge[curvedepth=4.0](q2,q0){0}",
             "\t\\drawedge[curvedepth=4.0](q2,q1){1}", "\\end{picture}", ""}));
  // A name wider than GasTeX's node widens it; a long class is named by
  // its first residues.
  EXPECT_NE(run_moddfa_binary({"--minimal", "16"})
                .out.find("\t\\node[Nadjust=w](q1)(13,88){1,3,5,7,9,11,13,15}\n"),
            std::string::npos);
  EXPECT_NE(run_moddfa_binary({"--minimal", "1000", "10"})
                .out.find("\t\\node[Nadjust=w](q1)(10,70){1,2,3,4,5,6,7,8,...}\n"),
            std::string::npos);
  // A list that fits in full is not cut for the ",..." it does not need
  // (residues 1 to 10 are 20 bytes); one byte more and it is.
  EXPECT_NE(run_moddfa_binary({"--minimal", "11", "11"})
                .out.find("\t\\node[Nadjust=w](q1)(70,10){1,2,3,4,5,6,7,8,9,10}\n"),
            std::string::npos);
  EXPECT_NE(run_moddfa_binary({"--minimal", "12", "12"})
                .out.find("\t\\node[Nadjust=w](q1)(70,10){1,2,3,4,5,6,7,8,...}\n"),
            std::string::npos);
}

// Where no states merge, --minimal changes nothing, in any format.
TEST(MinimalPicture, AlreadyMinimalIsTheOrdinaryPicture) {
  const minimal_case cases[] = {{0, 2, {}},  {1, 2, {}},     {5, 2, {}},   {7, 3, {}},
                                {3, 10, {}}, {9, 2, {}},     {13, 16, {}}, {1, 1, {}},
                                {5, 2, {1}}, {7, 2, {0, 3}}, {300, 7, {}}};
  for (const minimal_case& c : cases) {
    for (const picture_format& format : picture_formats()) {
      std::vector<std::vector<std::string>> options = {{"--format=" + std::string(format.name)}};
      if (format.has_standalone) options.push_back({"--format=" + std::string(format.name), "-s"});
      if (format.sized) options.push_back({"--format=" + std::string(format.name), "--height=6cm"});
      for (const std::vector<std::string>& more : options) {
        const std::vector<std::string> plain = arguments(c, more);
        std::vector<std::string> minimal = plain;
        minimal.insert(minimal.begin(), "--minimal");
        SCOPED_TRACE(::testing::PrintToString(minimal));
        const run_outcome ordinary = run_moddfa_binary(plain);
        const run_outcome merged = run_moddfa_binary(minimal);
        EXPECT_EQ(merged.status, ordinary.status);
        EXPECT_EQ(merged.err, ordinary.err);
        EXPECT_TRUE(merged.out == ordinary.out);
      }
    }
  }
}

// The readable formats name each state by its class, and its circle holds
// the name; the layout's rules hold as for any picture.
TEST(MinimalPicture, ReadableStatesHoldTheirNames) {
  for (const auto& [n, b] : {std::pair{16, 2}, {12, 10}, {8, 2}, {24, 4}, {18, 6}}) {
    run_parameters params = parameters(n, b);
    params.minimal = true;
    SCOPED_TRACE(std::to_string(n) + " " + std::to_string(b));
    const picture_drawing drawing =
        make_picture_drawing(params, drawing_mode::searched, format_routing::none);
    ASSERT_TRUE(drawing.automaton.rows);
    const std::vector<std::string>& names = drawing.automaton.rows->names;
    EXPECT_EQ(drawing.frame.coset_size, static_cast<std::int32_t>(names.size()));
    for (const std::string& name : names) {
      const double half_width = 0.5 * text_width(readable_byte_widths_mm, name);
      EXPECT_LT(std::hypot(half_width, 0.5 * label_em_mm), drawing.frame.node_radius) << name;
    }
    const std::vector<std::string> broken =
        broken_layout_rules(drawn_from_layout(drawing.layout), 0, 1, 1);
    EXPECT_TRUE(broken.empty()) << broken.front();
    // Each format writes the names.
    for (const char* format : {"tikz", "dot", "svg"}) {
      const std::string text = run_moddfa_binary({"--minimal", std::string("--format=") + format,
                                                  std::to_string(n), std::to_string(b)})
                                   .out;
      for (const std::string& name : names) {
        EXPECT_NE(text.find(name), std::string::npos) << format << ": " << name;
      }
    }
  }
}

bool tikz_tex_is_installed() {
  const std::string scratch = make_temporary_directory();
  const std::string log = scratch + "/probe.log";
  bool found = true;
  for (const char* tool : {"pdflatex", "xelatex", "lualatex"}) {
    found =
        found && run_command(scratch, {"sh", "-c", std::string("command -v ") + tool}, log) == 0;
  }
  found = found && run_command(scratch, {"kpsewhich", "tikz.sty", "standalone.cls"}, log) == 0;
  std::filesystem::remove_all(scratch);
  return found;
}

TEST(MinimalTypeset, EveryEngineTypesetsMinimalPictures) {
  if (!tikz_tex_is_installed()) {
    if (std::getenv("MODDFA_REQUIRE_TOOLS") != nullptr) FAIL() << "TeX is not installed";
    GTEST_SKIP() << "TeX is not installed";
  }
  const std::string directory = make_temporary_directory();
  std::vector<tex_run> runs;
  int number = 0;
  for (const auto& args : {std::vector<std::string>{"16"}, {"12", "10"}, {"5", "1"}}) {
    std::vector<std::string> options = {"--minimal", "--format=tikz", "-s"};
    options.insert(options.end(), args.begin(), args.end());
    const run_outcome picture = run_moddfa_binary(options);
    ASSERT_EQ(picture.status, 0) << picture.err;
    for (const char* engine : {"pdflatex", "xelatex", "lualatex"}) {
      const std::string job = std::string(engine) + std::to_string(number);
      write_file(directory + "/" + job + ".tex", picture.out);
      runs.push_back({engine, job});
    }
    ++number;
  }
  TypesetAll(directory, runs);
  if (!HasFailure() && std::getenv("MODDFA_KEEP_TEST_FILES") == nullptr) {
    std::filesystem::remove_all(directory);
  }
}

}  // namespace

/*
 * Checks TikZ text by reading it as TeX tokens, so that escaped braces and commas are not taken
 * for structure. One check covers the whole text: its bytes, its nesting, what stands around the
 * picture, and then the state and transition lines against the expected drawing. The other follows
 * a run and compares the slides listed on those lines with the steps that reach a state or take a
 * transition. Both use the same readers for a node line and for a transition line, and these
 * report a malformed line themselves through expect.
 */
#include "tikz_checks.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "judge_support.h"
#include "option_judges.h"

namespace {

// The kinds are those that matter to the checks: braces for depth, commas for cutting labels,
// specials because they must not stand raw, and comments because their content is not TeX to be
// checked. Anything else is a character.
enum class tex_kind { control, open, close, comma, special, comment, character };

// at is an offset into the text given to tex_token_at, and size is at least 1, so a loop that adds
// size moves forward.
struct tex_token {
  tex_kind kind;
  std::size_t at;
  std::size_t size;
};

// The token that starts at text[at].
// REQUIRES: at < text.size()
tex_token tex_token_at(std::string_view text, std::size_t at) {
  // A backslash takes the next byte with it, so \{, \, and \% are control tokens and do not reach
  // the cases for a brace, a comma or a comment. A lone backslash at the end is a token of size 1.
  switch (text[at]) {
    case '\\': {
      // A control word (letters) or a control symbol (one other byte).
      std::size_t size = std::min<std::size_t>(2, text.size() - at);
      if (size == 2 && is_letter(text[at + 1])) {
        while (at + size < text.size() && is_letter(text[at + size])) ++size;
      }
      return {tex_kind::control, at, size};
    }
    case '%':
      // A comment runs up to its line feed but does not include it, or to the end of the text when
      // there is none, where min replaces npos.
      return {tex_kind::comment, at, std::min(text.find('\n', at), text.size()) - at};
    case '{':
      return {tex_kind::open, at, 1};
    case '}':
      return {tex_kind::close, at, 1};
    case ',':
      return {tex_kind::comma, at, 1};
    case '#':
    case '$':
    case '&':
    case '^':
    case '_':
    case '~':
      return {tex_kind::special, at, 1};
    default:
      return {tex_kind::character, at, 1};
  }
}

// Checks the groups and specials of the whole text and returns its
// environments as "+name" and "-name" in the order they begin and end.
std::vector<std::string> tex_environments(std::string_view text) {
  // events keeps the whole history for the caller to compare, while open is the stack of
  // environments not yet ended. Braces are counted apart from both.
  std::vector<std::string> events;
  std::vector<std::string> open;
  long depth = 0;
  for (std::size_t at = 0; at < text.size();) {
    const tex_token token = tex_token_at(text, at);
    at += token.size;
    expect(token.kind != tex_kind::special, "tikz: no TeX special character stands raw");
    if (token.kind == tex_kind::open) ++depth;
    if (token.kind == tex_kind::close) expect(--depth >= 0, "tikz: no group closes unopened");
    const std::string_view word = text.substr(token.at, token.size);
    // Comments arrive as one token, so braces, specials or a \begin inside them are neither
    // counted nor checked.
    if (token.kind != tex_kind::control || (word != "\\begin" && word != "\\end")) continue;
    expect(at < text.size() && text[at] == '{', "tikz: an environment is named in braces");
    const std::size_t name_end = text.find('}', at);
    expect(name_end != std::string_view::npos, "tikz: an environment's name closes");
    // The name is read ahead without moving at, so its braces still pass through the loop and keep
    // depth balanced.
    const std::string name(text.substr(at + 1, name_end - at - 1));
    if (word == "\\begin") {
      open.push_back(name);
      events.push_back("+" + name);
    } else {
      expect(!open.empty() && open.back() == name, "tikz: environments nest");
      open.pop_back();
      events.push_back("-" + name);
    }
  }
  expect(depth == 0 && open.empty(), "tikz: every group and environment is closed");
  return events;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    expect(end != std::string_view::npos, "tikz: every line ends with a line feed");
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A state node line, `\node[state...] (qI) at (...) {NAME};`; returns I.
long tikz_node_state(std::string_view line, const expected_drawing& drawing) {
  const long n = drawing.states;
  const std::size_t options_end = line.find(']');
  expect(options_end != std::string_view::npos, "tikz: a state node's options close");
  // The number is read from after the options' first closing bracket, so a q inside the options is
  // not taken for the node's name.
  std::size_t at = options_end + 1;
  while (at < line.size() && line[at] == ' ') ++at;
  long state = 0;
  expect(line.substr(at, 2) == "(q", "tikz: a state node is named q and its number");
  at += 2;
  // The bound on state is tested here because the lines below use it as an index.
  expect(read_state(line, &at, &state) && line.substr(at, 1) == ")" && state < n,
         "tikz: a state node is named q and its number");
  expect(ends_with(line, "{" + drawing.names[static_cast<std::size_t>(state)] + "};"),
         "tikz: a state node shows its number, or its class's residues");
  // The search stops at the options' end, so a later occurrence of the word in the line does not
  // count.
  const bool accepting = line.substr(0, options_end).find("accepting") != std::string_view::npos;
  expect(accepting == drawing.accepting[static_cast<std::size_t>(state)],
         "tikz: the accepting states and only they are accepting");
  return state;
}

// The states of `(qK) ... (qT)`, or of `(qK) ... ()` for a loop, in a
// line that leaves its curve to TikZ.
void tikz_route_states(std::string_view line, long n, expected_edge* edge) {
  std::size_t at = line.find("(q");
  expect(at != std::string_view::npos, "tikz: a transition starts at a state");
  at += 2;
  expect(read_state(line, &at, &edge->source) && line.substr(at, 1) == ")" && edge->source < n,
         "tikz: a transition starts at a state");
  // The target is the last parenthesis in the line, so one inside a label that stands before it
  // does no harm.
  at = line.rfind('(');
  // Empty parentheses mean the node the path started from, so (q3) ... () is a loop on 3.
  if (line.substr(at, 2) == "()") {
    edge->target = edge->source;
    return;
  }
  // at now stands on the number, one past the q that the next check looks back at.
  at += 2;
  expect(line.substr(at - 1, 1) == "q" && read_state(line, &at, &edge->target) &&
             line.substr(at, 1) == ")" && edge->target < n,
         "tikz: a transition ends at a state");
}

// Reads a transition line: its states, from its `% qK -> qT` comment where
// it draws the layout's curve, or from the nodes it joins; and its label's
// pieces, between the commas at the top level of the line's last group.
// False for a line with neither comment nor label (the start arrow).
bool tikz_edge(std::string_view line, long n, expected_edge* edge,
               std::vector<std::string_view>* pieces) {
  constexpr std::size_t none = std::string_view::npos;
  std::size_t label_open = none;
  std::size_t label_close = none;
  std::size_t comment = none;
  long depth = 0;
  // The scan ends at the first comment, so braces after the % cannot be taken for the label.
  for (std::size_t at = 0; at < line.size() && comment == none;) {
    const tex_token token = tex_token_at(line, at);
    if (token.kind == tex_kind::comment) comment = at;
    // A later group at the top level overwrites an earlier one, which leaves the label as the last
    // group even when options such as run took={2} have braces of their own.
    if (token.kind == tex_kind::open && depth++ == 0) label_open = at;
    if (token.kind == tex_kind::close && --depth == 0) label_close = at;
    at += token.size;
  }
  // A comment without a label is not the start arrow: it goes on and fails the check for a label
  // below.
  if (comment == none && label_close == none) return false;
  if (comment == none) {
    tikz_route_states(line, n, edge);
  } else {
    // In "% q0 -> q12" the number after the first q is read, then the five bytes " -> q", then 12,
    // which must end the line.
    std::string_view text = line.substr(comment + 1);
    while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    std::size_t at = 1;
    expect(starts_with(text, "q") && read_state(text, &at, &edge->source) &&
               text.substr(at, 5) == " -> q",
           "tikz: a transition line's comment names its states");
    at += 5;
    expect(read_state(text, &at, &edge->target) && at == text.size() && edge->source < n &&
               edge->target < n,
           "tikz: a transition line's comment names its states");
  }
  expect(label_close != none && label_open < label_close,
         "tikz: a transition line has its label in braces");
  pieces->clear();
  // The scan starts inside the label's own braces, so depth 0 now means directly in the label. The
  // label {0,{,},1} gives the pieces 0, {,} and 1: the comma in the inner group is at depth 1 and
  // does not cut.
  std::size_t piece_start = label_open + 1;
  depth = 0;
  for (std::size_t at = label_open + 1; at < label_close;) {
    const tex_token token = tex_token_at(line, at);
    if (token.kind == tex_kind::open) ++depth;
    if (token.kind == tex_kind::close) --depth;
    if (token.kind == tex_kind::comma && depth == 0) {
      pieces->push_back(line.substr(piece_start, at - piece_start));
      piece_start = at + 1;
    }
    at += token.size;
  }
  // The last piece has no comma after it, so it is added here; an empty label gives one empty
  // piece.
  pieces->push_back(line.substr(piece_start, label_close - piece_start));
  return true;
}

// From \begin{tikzpicture} to the line feed after \end{tikzpicture}.
std::string_view tikz_picture_text(std::string_view text) {
  const std::string_view closing = "\\end{tikzpicture}\n";
  const std::size_t begin = text.find("\\begin{tikzpicture}");
  const std::size_t end = text.find(closing);
  // begin < end also rules out a missing opening, since npos is not less than any position.
  expect(begin < end && end != std::string_view::npos, "tikz: the picture opens and closes");
  // The closing line feed is kept because lines_of demands one after the last line.
  return text.substr(begin, end + closing.size() - begin);
}

// The slides listed in `option={1,3,4}` among a line's options, in order;
// empty where the option is not there.
std::string listed_slides(std::string_view options, std::string_view option) {
  const std::size_t at = options.find(std::string(option) + "={");
  if (at == std::string_view::npos) return {};
  // The 2 are the equals sign and the opening brace. The list is returned as written, so comparing
  // it also checks its order and that it has no spaces.
  const std::size_t from = at + option.size() + 2;
  const std::size_t end = options.find('}', from);
  expect(end != std::string_view::npos, "tikz --read: a list of slides closes");
  return std::string(options.substr(from, end - from));
}

}  // namespace

void check_tikz_run(const std::string& text, const expected_drawing& drawing,
                    const std::vector<long>& run) {
  // Step k (slide k + 1) is at the drawn state of run[k], and from step 1
  // on has come along the edge from the one before.
  std::map<long, std::string> now;
  // now maps a drawn state to its slides, and took does the same for a pair of source and target.
  // For the run 0, 1, 0 with states drawn as themselves, now holds "1,3" for 0 and "2" for 1, and
  // took holds "2" for 0 to 1 and "3" for 1 to 0.
  std::map<std::pair<long, long>, std::string> took;
  const auto add = [](std::string* slides, std::size_t k) {
    if (!slides->empty()) *slides += ',';
    *slides += std::to_string(k + 1);
  };
  for (std::size_t k = 0; k < run.size(); ++k) {
    // state_of turns a state of the run into the one drawn for it. Two steps in different states
    // may fall on the same drawn state, and the step between them is then a loop.
    const long state = drawing.state_of[static_cast<std::size_t>(run[k])];
    add(&now[state], k);
    if (k > 0) add(&took[{drawing.state_of[static_cast<std::size_t>(run[k - 1])], state}], k);
  }
  // run must not be empty. judged_run keeps to this, as its list starts with state 0 before a
  // digit is read.
  const long end = drawing.state_of[static_cast<std::size_t>(run.back())];
  const std::string_view picture = tikz_picture_text(text);
  long ends = 0;
  std::vector<std::string_view> pieces;
  for (const std::string_view line : lines_of(picture)) {
    const std::string_view options = line.substr(0, line.find(']'));
    if (starts_with(line, "\\node[state")) {
      const long state = tikz_node_state(line, drawing);
      const auto at = now.find(state);
      // A state the run does not reach must have no list, which listed_slides reports as an empty
      // string.
      expect(listed_slides(options, "run now") == (at == now.end() ? "" : at->second),
             "tikz --read: a state is marked on the slides of the steps that reach it");
      const bool marked_end = options.find("run end") != std::string_view::npos;
      expect(marked_end == (state == end), "tikz --read: the run's last state is marked its end");
      ends += marked_end ? 1 : 0;
      continue;
    }
    expected_edge edge{};
    // The start arrow has neither comment nor label, so tikz_edge returns false and it is passed
    // over.
    if (!starts_with(line, "\\draw") || !tikz_edge(line, drawing.states, &edge, &pieces)) continue;
    const auto at = took.find({edge.source, edge.target});
    expect(listed_slides(options, "run took") == (at == took.end() ? "" : at->second),
           "tikz --read: a transition is marked on the slides of the steps that take it");
  }
  // The check on each node line cannot notice that the end state has no line or has two; the count
  // does.
  expect(ends == 1, "tikz --read: one state is the run's end");
}

void check_tikz(const std::string& text, const expectation& e, const expected_drawing& drawing,
                bool routed) {
  const long n = drawing.states;
  const std::vector<expected_edge>& edges = drawing.edges;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The line feed is the only control character let through, so a tab fails too.
    expect(c == '\n' || (byte >= 32 && byte != 127), "tikz: no control character stands raw");
    expect(byte < 128, "tikz: no byte above 127 stands raw");
  }
  // This runs before the lines are looked at, so the loops below can count on one picture that is
  // properly nested.
  const std::vector<std::string> environments = tex_environments(text);
  const std::vector<std::string> picture_only = {"+tikzpicture", "-tikzpicture"};
  const std::vector<std::string> in_document = {"+document", "+tikzpicture", "-tikzpicture",
                                                "-document"};
  expect(environments == (e.standalone ? in_document : picture_only),
         "tikz: one tikzpicture, inside a document when standalone");

  const std::vector<std::string_view> lines = lines_of(text);
  // The opening line is matched by its beginning, as options may follow it, but the closing line
  // must match whole. If no opening is found, begin and end both reach lines.size() and the check
  // below fails.
  std::size_t begin = 0;
  while (begin < lines.size() && !starts_with(lines[begin], "\\begin{tikzpicture}")) ++begin;
  std::size_t end = begin;
  while (end < lines.size() && lines[end] != "\\end{tikzpicture}") ++end;
  expect(end < lines.size(), "tikz: the picture's environment has lines of its own");
  bool loads_automata = false;
  for (std::size_t i = 0; i < begin; ++i) {
    // Both words must be on one line. In a fragment that line can only be a comment, because the
    // branch below lets nothing else stand before the picture.
    loads_automata =
        loads_automata || (lines[i].find("\\usetikzlibrary{") != std::string_view::npos &&
                           lines[i].find("automata") != std::string_view::npos);
  }
  expect(loads_automata, "tikz: the text names or loads the automata library");
  if (e.standalone) {
    expect(starts_with(lines[0], "\\documentclass") &&
               lines[0].find("{standalone}") != std::string_view::npos,
           "tikz standalone: a standalone-class document");
    expect(lines.back() == "\\end{document}", "tikz standalone: nothing after the document");
    const std::string fragment = written_picture(e, false, routed);
    // The pictures alone are compared, because what stands before them differs between the two
    // forms.
    expect(tikz_picture_text(text) == tikz_picture_text(fragment),
           "tikz standalone: the fragment's picture, byte for byte");
  } else {
    for (std::size_t i = 0; i < begin; ++i) {
      expect(starts_with(lines[i], "%"), "tikz: only comments before the picture");
    }
    expect(end + 1 == lines.size(), "tikz: nothing after the picture");
  }

  std::vector<bool> seen(static_cast<std::size_t>(n), false);
  // Counts the transition lines read so far and is the index of the one expected next, so their
  // order is checked as well as their content.
  std::size_t next_edge = 0;
  int start_arrows = 0;
  std::vector<std::string_view> pieces;
  for (std::size_t i = begin + 1; i < end; ++i) {
    const std::string_view line = lines[i];
    if (starts_with(line, "\\node")) {
      expect(starts_with(line, "\\node[state"), "tikz: every node line is a state");
      const long state = tikz_node_state(line, drawing);
      expect(!seen[static_cast<std::size_t>(state)], "tikz: one node line per state");
      seen[static_cast<std::size_t>(state)] = true;
      continue;
    }
    if (!starts_with(line, "\\draw")) continue;
    expected_edge drawn{};
    // A second line without a label fails, and so does a first one when there are no states for an
    // arrow to point to.
    if (!tikz_edge(line, n, &drawn, &pieces)) {
      expect(++start_arrows == 1 && n > 0, "tikz: one line without a label, the start arrow");
      continue;
    }
    expect(next_edge < edges.size(), "tikz: one transition line per label");
    const expected_edge& edge = edges[next_edge++];
    expect(drawn.source == edge.source && drawn.target == edge.target,
           "tikz: the transitions in the GasTeX picture's order");
    // An expected label has its symbols at even places with commas between: "0,1" has (3 + 1) / 2
    // = 2 symbols, at 0 and 2. A comma that is a symbol is counted by its place in the same way.
    const std::size_t symbols = (edge.label.size() + 1) / 2;
    expect(pieces.size() == symbols, "tikz: a label holds its symbols, separated by commas");
    for (std::size_t s = 0; s < symbols; ++s) {
      const char symbol = edge.label[2 * s];
      // Other symbols may be written in more than one way in TeX, so for them the number of pieces
      // is all that is checked here.
      if (std::isalnum(static_cast<unsigned char>(symbol)) != 0) {
        expect(pieces[s] == std::string_view(&symbol, 1),
               "tikz: a letter or digit stands as typed");
      }
    }
  }
  // Repeated states have failed in the loop, so n marks mean that each state has one line.
  expect(std::count(seen.begin(), seen.end(), true) == n, "tikz: one node line per state");
  // The loop refuses a line too many, and this refuses one too few.
  expect(next_edge == edges.size(), "tikz: one transition line per label");
}

/*
 * Reads a DOT graph back from its text and compares it with the drawing expected for the same
 * arguments. check_dot has dot_tokens cut the text into tokens, and dot_parser turns these into a
 * dot_graph of nodes and edges. Nodes are then matched to states by the label they show, and edges
 * by their two states and their label. Names and values stay views into the text throughout, so
 * the text must outlive the graph. Labels meet halfway: dot_label_text undoes the escapes of the
 * drawn ones, and dot_shown puts the expected ones into caret notation.
 */
#include "dot_checks.h"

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

// Views into the graph's text, which outlives them.
struct dot_token {
  bool quoted = false;  // a "..." string, kept without its quotes
  bool punctuation = false;
  std::string_view text;
};

// Bytes from 128 up count as letters, so a name with such bytes stays one token. The cast matters
// where plain char is signed, since those bytes would be negative there.
bool is_id_start(char c) {
  return is_letter(c) || c == '_' || static_cast<unsigned char>(c) >= 128;
}

// Returns false at an unclosed comment or string, or at bytes that form no token. Every other
// branch moves forward by at least one byte, so the loop ends.
bool dot_tokens(std::string_view text, std::vector<dot_token>* tokens) {
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++at;
    } else if (c == '/' && next == '/') {
      // A comment on the last line may have no newline; the minimum then turns npos into the end
      // of the text.
      at = std::min(text.find('\n', at), text.size());
    } else if (c == '/' && next == '*') {
      const std::size_t end = text.find("*/", at + 2);
      if (end == std::string_view::npos) return false;
      at = end + 2;
    } else if (c == '"') {
      // A backslash takes the next byte with it, so an escaped quote does not end the string. A
      // backslash as the last byte carries end past the text, which the test below catches with
      // >=.
      std::size_t end = at + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      if (end >= text.size()) return false;
      // The escapes stay in the token as written, for dot_label_text to undo.
      tokens->push_back({true, false, text.substr(at + 1, end - at - 1)});
      at = end + 1;
    } else if (c == '-' && next == '>') {
      // This is tried before the numerals, which may also start with '-'; "-5" falls through to
      // them.
      tokens->push_back({false, true, text.substr(at, 2)});
      at += 2;
    } else if (std::string_view("{}[]=;,").find(c) != std::string_view::npos) {
      tokens->push_back({false, true, text.substr(at, 1)});
      ++at;
    } else if (is_id_start(c)) {
      std::size_t end = at + 1;
      while (end < text.size() && (is_id_start(text[end]) || is_digit(text[end]))) ++end;
      tokens->push_back({false, false, text.substr(at, end - at)});
      at = end;
    } else {
      // A numeral: -?(.digits | digits(.digits?)?), not run into a name.
      std::size_t end = at + (c == '-' ? 1 : 0);
      const std::size_t digits_start = end;
      while (end < text.size() && is_digit(text[end])) ++end;
      // At least one digit must stand on either side of the point: "1." and ".5" pass, "." and a
      // lone "-" do not, and "12ab" fails because a name follows directly.
      bool has_digit = end > digits_start;
      if (end < text.size() && text[end] == '.') {
        ++end;
        const std::size_t fraction = end;
        while (end < text.size() && is_digit(text[end])) ++end;
        has_digit = has_digit || end > fraction;
      }
      if (!has_digit || (end < text.size() && is_id_start(text[end]))) return false;
      tokens->push_back({false, false, text.substr(at, end - at)});
      at = end;
    }
  }
  return true;
}

using dot_attributes = std::vector<std::pair<std::string_view, dot_token>>;

// The attribute's value, or null; the last one given counts.
const dot_token* attribute(const dot_attributes& attributes, std::string_view key) {
  const dot_token* value = nullptr;
  for (const auto& [name, given] : attributes) {
    if (name == key) value = &given;
  }
  return value;
}

// One arrow of an edge statement. The attributes are held by index, which stays valid while the
// vector of lists grows.
struct dot_edge {
  std::string_view from;
  std::string_view to;
  std::size_t attributes;  // in edge_attributes, shared along a chain a -> b -> c
};

struct dot_graph {
  std::map<std::string_view, dot_attributes> nodes;  // by name, one statement each
  std::vector<dot_attributes> edge_attributes;
  std::vector<dot_edge> edges;
  std::string_view default_shape;
};

// Only the first word is lowered, so the second must be given in lower case.
bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == y;
         });
}

// Graphviz's keywords, in any case.
bool is_keyword(const dot_token& token) {
  // A quoted "node" is an ordinary name in DOT, not a keyword.
  if (token.quoted || token.punctuation) return false;
  for (const char* word : {"node", "edge", "graph", "digraph", "subgraph", "strict"}) {
    if (same_word(token.text, word)) return true;
  }
  return false;
}

// The grammar's parts that a flat graph uses; subgraphs and ports are not
// expected and fail the parse.
struct dot_parser {
  // The parser moves through the tokens with at, the next one unread. Its methods return false at
  // the first thing they cannot read, and the parse is then given up without stepping back.
  const std::vector<dot_token>& tokens;
  std::size_t at = 0;

  bool punctuation(std::string_view p) const {
    return at < tokens.size() && tokens[at].punctuation && tokens[at].text == p;
  }
  // Steps forward only on a match, so a call whose result is ignored reads an optional separator.
  bool take(std::string_view p) {
    if (!punctuation(p)) return false;
    ++at;
    return true;
  }
  bool id() const {
    return at < tokens.size() && !tokens[at].punctuation && !is_keyword(tokens[at]);
  }
  bool keyword(std::string_view word) const {
    return at < tokens.size() && is_keyword(tokens[at]) && same_word(tokens[at].text, word);
  }

  // Reads any number of bracketed lists, including none, which succeeds and adds nothing. Tokens
  // that run out inside a list end it with false, since id() then fails.
  bool attribute_lists(dot_attributes* attributes) {
    while (take("[")) {
      while (!take("]")) {
        if (!id()) return false;
        const std::string_view key = tokens[at++].text;
        if (!take("=") || !id()) return false;
        attributes->emplace_back(key, tokens[at++]);
        if (!take(",")) take(";");
      }
    }
    return true;
  }

  bool statement(dot_graph* graph) {
    if (keyword("graph") || keyword("node") || keyword("edge")) {
      const bool node = keyword("node");
      ++at;
      dot_attributes defaults;
      // A bare keyword is refused: at least one list must follow. Of the defaults read here only
      // the node shape is kept.
      if (!punctuation("[") || !attribute_lists(&defaults)) return false;
      const dot_token* shape = attribute(defaults, "shape");
      if (node && shape != nullptr) graph->default_shape = shape->text;
      return true;
    }
    if (!id()) return false;
    const std::string_view name = tokens[at++].text;
    // An attribute of the graph itself, such as name = value, is checked for its form and then
    // dropped.
    if (take("=")) {
      if (!id()) return false;
      ++at;
      return true;
    }
    if (punctuation("->")) {
      std::string_view from = name;
      while (take("->")) {
        if (!id()) return false;
        // The index is that of the list appended after the loop, so all arrows of a chain share
        // it. With three lists already stored, a -> b -> c makes two edges that both hold index 3.
        graph->edges.push_back({from, tokens[at].text, graph->edge_attributes.size()});
        from = tokens[at++].text;
      }
      graph->edge_attributes.emplace_back();
      return attribute_lists(&graph->edge_attributes.back());
    }
    dot_attributes attributes;
    if (!attribute_lists(&attributes)) return false;
    // emplace reports false for a name already present, so a second statement for the same node
    // fails the parse.
    return graph->nodes.emplace(name, std::move(attributes)).second;
  }

  bool graph(dot_graph* graph) {
    if (keyword("strict")) ++at;
    if (!keyword("digraph")) return false;
    ++at;
    if (id()) ++at;
    if (!take("{")) return false;
    // A missing closing brace cannot loop forever: at the end of the tokens statement() finds no
    // name and returns false.
    while (!take("}")) {
      if (!statement(graph)) return false;
      take(";");
    }
    return at == tokens.size();
  }
};

// The text a DOT label shows for a label's bytes: control bytes and 127 in
// caret notation, 0x80 to 0x9F as ^^ and two hex digits, the rest as they
// are (read as Latin-1).
std::string dot_shown(std::string_view label) {
  std::string shown;
  for (const char c : label) {
    const auto byte = static_cast<unsigned char>(c);
    // Adding 64 gives the caret letter: a tab, byte 9, becomes ^I. Byte 0x9F takes the next branch
    // and becomes ^^9f.
    if (byte < 32 || byte == 127) {
      shown += '^';
      shown += byte == 127 ? '?' : static_cast<char>(byte + 64);
    } else if (byte >= 0x80 && byte <= 0x9F) {
      shown += "^^";
      shown += "0123456789abcdef"[byte >> 4];
      shown += "0123456789abcdef"[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

// The text a label shows: a DOT string whose only escapes are \" and \\ for
// a quote and a backslash (any other would be a Graphviz label escape such
// as \n or \N).
bool dot_label_text(const dot_token& value, std::string* text) {
  text->clear();
  if (!value.quoted) {
    *text = std::string(value.text);
    return true;
  }
  for (std::size_t i = 0; i < value.text.size(); ++i) {
    char c = value.text[i];
    if (c == '\\') {
      if (i + 1 == value.text.size()) return false;
      c = value.text[++i];
      if (c != '\\' && c != '"') return false;
    }
    *text += c;
  }
  return true;
}

}  // namespace

// Checks the bytes first, then the grammar, the nodes and the edges, each step relying on the one
// before.
void check_dot(const std::string& text, const expectation& e, const expected_drawing& drawing,
               bool routed) {
  if (e.standalone) {
    expect(text == written_picture(e, false, routed), "dot: --standalone changes nothing");
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Besides the newline this admits 32 to 126 and 160 to 255; a raw tab is refused.
    expect(c == '\n' || (byte >= 32 && byte != 127 && (byte < 0x80 || byte > 0x9F)),
           "dot: no control character stands raw");
  }
  std::vector<dot_token> tokens;
  expect(dot_tokens(text, &tokens), "dot: the text is made of DOT tokens");
  dot_graph graph;
  dot_parser parser{tokens};
  expect(parser.graph(&graph), "dot: one digraph, balanced, and nothing after it");
  // An empty drawing has no start point either, so it must be settled before the checks below that
  // look for one.
  if (drawing.states == 0) {
    expect(graph.nodes.empty() && graph.edges.empty(), "dot: no states, no nodes, no edges");
    return;
  }

  // A state's node shows its number, or its class's residues (its name,
  // when it has no label).
  std::map<std::string_view, long> state_named;
  for (long k = 0; k < drawing.states; ++k)
    state_named[drawing.names[static_cast<std::size_t>(k)]] = k;
  std::map<std::string_view, long> state_of;
  std::vector<std::string_view> others;
  std::string label;
  for (const auto& [name, attributes] : graph.nodes) {
    const dot_token* given = attribute(attributes, "label");
    // A node without a label shows its name, as Graphviz does by default. The name is passed as an
    // unquoted token, so it is taken as it stands.
    expect(dot_label_text(given != nullptr ? *given : dot_token{false, false, name}, &label),
           "dot: a node label is a plain string");
    const auto named = state_named.find(label);
    if (named != state_named.end()) {
      const long state = named->second;
      state_of[name] = state;
      const dot_token* shape = attribute(attributes, "shape");
      const std::string_view drawn = shape != nullptr ? shape->text : graph.default_shape;
      expect((drawn == "doublecircle") == drawing.accepting[static_cast<std::size_t>(state)],
             "dot: the accepting states and only they are double circles");
    } else {
      // Any node whose text names no state lands here, and the check below allows exactly one, the
      // start point.
      others.push_back(name);
    }
  }
  std::vector<long> states;
  states.reserve(state_of.size());
  for (const auto& [name, state] : state_of) states.push_back(state);
  // Labels map only to the numbers 0 to states - 1, so the right count without duplicates means
  // that each state has exactly one node.
  std::sort(states.begin(), states.end());
  expect(static_cast<long>(states.size()) == drawing.states &&
             std::adjacent_find(states.begin(), states.end()) == states.end(),
         "dot: one node statement per state");
  expect(others.size() == 1, "dot: one node besides the states, the start point");

  std::vector<expected_edge> drawn;
  int start_edges = 0;
  for (const dot_edge& edge : graph.edges) {
    expect(graph.nodes.count(edge.from) != 0 && graph.nodes.count(edge.to) != 0,
           "dot: edges join declared nodes");
    if (edge.from == others[0] || edge.to == others[0]) {
      // The counter comes last in the condition, so it counts only an edge that passed the other
      // tests, and a second such edge fails. The check after the loop covers the case of none.
      expect(edge.from == others[0] && state_of.count(edge.to) != 0 && state_of[edge.to] == 0 &&
                 ++start_edges == 1,
             "dot: one start edge, from the start point to state 0");
      continue;
    }
    const dot_token* given = attribute(graph.edge_attributes[edge.attributes], "label");
    expect(given != nullptr, "dot: a transition has a label");
    // Both ends are declared nodes other than the start point, so both are in state_of and these
    // lookups add nothing to it.
    expected_edge read{state_of[edge.from], state_of[edge.to], {}};
    expect(dot_label_text(*given, &read.label), "dot: a label shows its symbols");
    drawn.push_back(std::move(read));
  }
  expect(start_edges == 1, "dot: one start edge, from the start point to state 0");
  std::vector<expected_edge> wanted = drawing.edges;
  // The labels are rewritten before sorting because the rewriting can change their order. Both
  // lists are sorted because the text may give its edges in any order; a missing or doubled edge
  // still makes them differ.
  for (expected_edge& edge : wanted) edge.label = dot_shown(edge.label);
  std::sort(wanted.begin(), wanted.end());
  std::sort(drawn.begin(), drawn.end());
  expect(drawn == wanted, "dot: one edge per label, joining its states, with its symbols");
}

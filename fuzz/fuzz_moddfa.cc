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
//   - a picture is well formed for its format, with one node per state,
//     the accepting ones (--accept's residues, else state 0) marked as
//     such, and one transition per non-empty label: the GasTeX lines exactly, the
//     TikZ and DOT texts by their structure (balanced groups and
//     environments, escaped labels, a parsed DOT graph), as those writers
//     choose their geometry and escapes freely;
//   - an SVG picture is plain UTF-8 text without control characters, one
//     group per state and per transition, its labels read back to the
//     symbols through the writer's escapes;
//   - --standalone wraps the same picture (and changes nothing for DOT and
//     SVG);
//   - TikZ and DOT pictures laid out row by row are also checked with their
//     curves left to TikZ or Graphviz, as the tool draws far larger ones.
//   - a picture of a run (--read) is drawn whole, and in SVG only the
//     run's last state is current.
// Pictures too large to draw quickly are only parsed, and the parse must
// ask for the judge's picture.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "command_line.h"
#include "dot_writer.h"
#include "gastex_writer.h"
#include "judge_support.h"
#include "node_circle.h"
#include "option_judges.h"
#include "output_stream.h"
#include "picture_drawing.h"
#include "picture_formats.h"
#include "picture_layout.h"
#include "routed_edges.h"
#include "run_parameters.h"
#include "table_checks.h"
#include "tikz_writer.h"
#include "tool_run.h"

namespace {

constexpr std::size_t max_entries = 8;
// Larger pictures are only parsed, not drawn, so that one input stays
// fast: a picture has n node lines and n * min(n, b) transition lines.
constexpr std::int64_t max_lines = 1000;
// The TikZ and DOT layouts place the labels of pictures of up to
// max_searched_edges transitions by a search that, under the sanitizers,
// takes a tenth of a second at 40 transitions (where it starts to bend
// curves anew) and up to seconds beyond; such pictures are drawn only up to
// this many. Larger ones are laid out row by row, in linear time, and
// drawn up to max_lines.
constexpr std::int64_t max_searched_edges_drawn = 40;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}
bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// ---------------------------------------------------------------------------
// The judge.

enum class outcome { silent, failure, help, version, draw };

struct expectation {
  outcome kind = outcome::failure;
  std::string message;  // for a failure: all of standard error
  std::string format{picture_formats().front().name};
  bool standalone = false;
  // The minimal automaton's picture is not judged here yet, only its
  // command line and that it is drawn.
  bool minimal = false;
  double width_mm = 0;
  double height_mm = 0;
  double font_size_pt = 0;  // 0 for the default
  long n = 0;
  long b = 2;
  std::string alphabet{default_alphabet};
  judged_accept accept;
  // --read's digits (the last valid occurrence's), empty where none: such
  // a picture is judged only whole and, in SVG, by its run's last state.
  std::string read;
};

// A length as the judge reads it: digits with at most one point, then mm,
// cm, in or pt; positive and within TeX's 16383 pt. 0 for anything else.
double read_length(const std::string& text) {
  static const std::pair<const char*, double> units[] = {
      {"mm", 1}, {"cm", 10}, {"in", 25.4}, {"pt", 25.4 / 72.27}};
  for (const auto& [unit, mm] : units) {
    if (text.size() <= 2 || text.compare(text.size() - 2, 2, unit) != 0) continue;
    const std::string number = text.substr(0, text.size() - 2);
    if (number.find_first_not_of("0123456789.") != std::string::npos ||
        number.find_first_of("0123456789") == std::string::npos ||
        std::count(number.begin(), number.end(), '.') > 1) {
      return 0;
    }
    const double value = std::strtod(number.c_str(), nullptr) * mm;
    return value > 0 && value <= 16383 * 25.4 / 72.27 ? value : 0;
  }
  return 0;
}

// The entry as strtol reads it, if that fits a signed 32-bit integer.
bool read_number(const std::string& entry, long* value) {
  *value = std::strtol(entry.c_str(), nullptr, 10);
  return *value >= INT32_MIN && *value <= INT32_MAX;
}

expectation judge(const std::vector<std::string>& args) {
  expectation e;
  if (args.empty() || (args.size() == 1 && args[0].empty())) {
    e.kind = outcome::silent;
    return e;
  }
  const std::string& name = args[0];
  const std::string head = name + " ERROR: ";
  const std::string try_help = "\nTry '" + name + " --help' for more information.\n";
  // The names as the table lists them: "a, b or c".
  std::string formats;
  const std::span<const picture_format> table = picture_formats();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) formats += i + 1 == table.size() ? " or " : ", ";
    formats += table[i].name;
  }

  std::string option_error;  // the first one's message
  auto note = [&](const std::string& message) {
    if (option_error.empty()) option_error = message;
  };
  // Every format given is checked where it is given; the last valid one is
  // drawn.
  auto take_format = [&](const std::string& option, const std::string& value) {
    if (value.empty()) {
      note(head + option + " needs a format: " + formats + "\n");
    } else if (std::none_of(table.begin(), table.end(),
                            [&](const picture_format& f) { return f.name == value; })) {
      note(head + "unknown format " + value + "; the formats are " + formats + "\n");
    } else {
      e.format = value;
    }
  };
  // A format in the next entry, unless that looks like an option itself.
  auto format_from_next = [&](std::size_t* i, const std::string& option) {
    if (*i + 1 < args.size() && !starts_with(args[*i + 1], "-")) {
      ++*i;
      take_format(option, args[*i]);
    } else {
      note(head + option + " needs a format: " + formats + "\n");
    }
  };

  // A long option's value: after its '=', or the next entry unless that
  // looks like an option itself; false where it has none.
  auto long_value = [&](std::size_t* i, std::size_t equals, std::string* value) {
    const std::string& arg = args[*i];
    if (equals != std::string::npos) {
      *value = arg.substr(equals + 1);
      return true;
    }
    if (*i + 1 < args.size() && !starts_with(args[*i + 1], "-")) {
      *value = args[++*i];
      return true;
    }
    value->clear();
    return false;
  };

  // The first valid option, in the order taken, that only the formats
  // drawn from the layout take: its name, and whether it sets the text's
  // size rather than the picture's.
  std::string size_option;
  bool font_option = false;
  // Whether --read was taken, and before any of those options: which of
  // them a format that takes neither reports first.
  bool read_taken = false;
  bool read_first = false;
  auto size_value = [&](const std::string& key, const std::string& value, bool given) {
    if (!given || value.empty()) {
      note(head + key + " needs a length: a number and mm, cm, in or pt, such as 6cm\n");
      return;
    }
    const double mm = read_length(value);
    if (mm == 0) {
      note(head + value +
           " is not a length; give a positive number and mm, cm, in or pt, such as 6cm\n");
      return;
    }
    (key == "--width" ? e.width_mm : e.height_mm) = mm;
    if (size_option.empty()) size_option = key;
  };

  bool help = false;
  bool version = false;
  bool operands_only = false;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < args.size() && operands.size() < 3; ++i) {
    const std::string& arg = args[i];
    const bool dashed = !operands_only && starts_with(arg, "-");
    if (dashed && arg == "--") {
      operands_only = true;
    } else if (dashed && arg.size() > 2 && arg[1] == '-' && is_letter(arg[2])) {
      const std::size_t equals = arg.find('=');
      const std::string key = arg.substr(0, equals);
      std::string value;
      if (key == "--width" || key == "--height") {
        const bool given = long_value(&i, equals, &value);
        size_value(key, value, given);
      } else if (key == "--font-size") {
        const bool given = long_value(&i, equals, &value);
        const std::string fault = judge_font_size_value(head, given, value, &e.font_size_pt);
        note(fault);
        if (fault.empty() && size_option.empty()) {
          size_option = key;
          font_option = true;
        }
      } else if (key == "--accept") {
        const bool given = long_value(&i, equals, &value);
        note(judge_accept_value(head, given, value, &e.accept));
      } else if (key == "--read") {
        const bool given = long_value(&i, equals, &value);
        const std::string fault = judge_read_value(head, given, value, &e.read);
        note(fault);
        if (fault.empty() && !read_taken) {
          read_taken = true;
          read_first = size_option.empty();
        }
      } else if (key == "--format") {
        if (equals == std::string::npos) {
          format_from_next(&i, key);
        } else {
          take_format(key, arg.substr(equals + 1));
        }
      } else if (key != "--help" && key != "--version" && key != "--standalone" &&
                 key != "--minimal") {
        note(head + "unknown option " + arg + try_help);
      } else if (equals != std::string::npos) {
        note(head + "no value allowed in " + arg + try_help);
      } else {
        (key == "--help"      ? help
         : key == "--version" ? version
         : key == "--minimal" ? e.minimal
                              : e.standalone) = true;
      }
    } else if (dashed && operands.empty() && arg.size() > 1 && is_letter(arg[1])) {
      for (std::size_t j = 1; j < arg.size(); ++j) {
        const char letter = arg[j];
        if (letter == 'f') {
          if (j + 1 < arg.size()) {
            take_format("-f", arg.substr(j + 1));
          } else {
            format_from_next(&i, "-f");
          }
          break;
        }
        if (letter != 'h' && letter != 'V' && letter != 's') {
          note(head + "unknown option " + arg + try_help);
          break;
        }
        (letter == 'h' ? help : letter == 'V' ? version : e.standalone) = true;
      }
    } else {
      operands.push_back(arg);
    }
  }

  if (help) {
    e.kind = outcome::help;
    return e;
  }
  e.kind = outcome::failure;
  if (!option_error.empty()) {
    e.message = option_error;
    return e;
  }
  if (version) {
    e.kind = outcome::version;
    return e;
  }
  // The formats not drawn from the layout take neither a size nor a font
  // size, each for its own reasons.
  const bool gastex = e.format == "gastex";
  const bool markdown = e.format == "markdown";
  const bool laid_out = e.format == "tikz" || e.format == "dot" || e.format == "svg";
  expect(laid_out || gastex || markdown || e.format == "table",
         "the judge knows whether every format takes a size");
  if (read_taken && !laid_out && (read_first || size_option.empty())) {
    e.message =
        head + "--read is for the formats tikz, dot and svg; the others cannot show the run\n";
    return e;
  }
  if (!size_option.empty() && !laid_out) {
    const char* reason = !font_option ? (gastex ? "a GasTeX picture is scaled by \\unitlength"
                                                : "a table has no size")
                         : gastex     ? "a GasTeX picture's text is set by the document"
                         : markdown   ? "a Markdown table's text is set by its reader"
                                      : "a table's text is set by the document";
    e.message = head + size_option + " is for the formats tikz, dot and svg; " + reason + "\n";
    return e;
  }
  if (operands.empty()) {
    e.message = head + "no coset size given\n";
    return e;
  }
  if (!read_number(operands[0], &e.n) || e.n < 0) {
    e.message = head + operands[0] + " is not a coset size\n";
    return e;
  }
  if (operands.size() >= 2 && (!read_number(operands[1], &e.b) || e.b < 1)) {
    e.message = head + operands[1] +
                " is not a legal base of a numbering system\n   (must be a positive integer)\n";
    return e;
  }
  if (operands.size() == 2 && e.b > 16) {
    e.message = head + "for a base > 16, an alphabet must be specified!\n";
    return e;
  }
  if (operands.size() == 3) e.alphabet = operands[2];
  if (static_cast<std::size_t>(e.b) > e.alphabet.size()) {
    e.message = head + "the alphabet has to be as big as the base\n";
    return e;
  }
  std::string sorted = e.alphabet;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    e.message = head + "the alphabet may not contain the same character multiple times\n";
    return e;
  }
  e.message = judge_accept_range(head, e.accept, e.n);
  if (!e.message.empty()) return e;
  e.message = judge_read_digits(head, e.read, e.n, e.b, e.alphabet);
  if (!e.message.empty()) return e;
  e.kind = outcome::draw;
  return e;
}

// One transition of the picture: the symbols of the digits from `source`
// to `target`, ascending, joined by commas.
struct expected_edge {
  long source;
  long target;
  std::string label;
  bool operator<(const expected_edge& other) const {
    return std::tie(source, target, label) < std::tie(other.source, other.target, other.label);
  }
  bool operator==(const expected_edge& other) const = default;
};

// The transitions of state k, by target, straight from the rule that digit
// d takes state k to (k * b + d) mod n.
std::vector<expected_edge> expected_row(const expectation& e, long k) {
  std::map<long, std::string> row;
  for (long d = 0; d < e.b; ++d) {
    std::string& label = row[(k * e.b + d) % e.n];
    if (!label.empty()) label += ',';
    label += e.alphabet[static_cast<std::size_t>(d)];
  }
  std::vector<expected_edge> edges;
  edges.reserve(row.size());
  for (auto& [target, label] : row) edges.push_back({k, target, std::move(label)});
  return edges;
}

// Every transition, by source and then by target.
std::vector<expected_edge> expected_edges(const expectation& e) {
  std::vector<expected_edge> edges;
  for (long k = 0; k < e.n; ++k) {
    for (expected_edge& edge : expected_row(e, k)) edges.push_back(std::move(edge));
  }
  return edges;
}

run_parameters parameters_of(const expectation& e, bool standalone) {
  run_parameters params;
  params.coset_size = static_cast<std::int32_t>(e.n);
  params.base = static_cast<std::int32_t>(e.b);
  params.alphabet = e.alphabet;
  params.standalone = standalone;
  params.width_mm = e.width_mm;
  params.height_mm = e.height_mm;
  params.font_size_pt = e.font_size_pt;
  params.minimal = e.minimal;
  params.accepting.assign(e.accept.residues.begin(), e.accept.residues.end());
  params.read_digits = e.read;
  return params;
}

// The format's writer called directly: to compare a standalone document
// with the fragment it wraps, and to draw TikZ and DOT pictures with their
// curves left to TikZ or Graphviz (`routed`), which the tool does only for
// pictures far larger than an input here may ask for.
std::string written_picture(const expectation& e, bool standalone, bool routed) {
  const run_parameters params = parameters_of(e, standalone);
  std::string text;
  auto out = std::make_unique<output_stream>();
  init_memory_stream(out.get(), &text);
  const picture_format& format = *find_picture_format(e.format);
  format.write(out.get(), make_format_drawing(format, params, routed));
  flush_output(out.get());
  return text;
}

// A state number as written: decimal digits without a leading zero.
bool read_state(std::string_view text, std::size_t* at, long* value) {
  const std::size_t start = *at;
  *value = 0;
  while (*at < text.size() && is_digit(text[*at]) && *at - start < 10) {
    *value = *value * 10 + (text[*at] - '0');
    ++*at;
  }
  return *at > start && (*at == start + 1 || text[start] != '0');
}

// ---------------------------------------------------------------------------
// GasTeX: the text is fixed but for the node coordinates, so it is read
// exactly, labels verbatim (they may hold any byte, line feeds included).

struct text_reader {
  std::string_view text;
  std::size_t at = 0;
  bool take(std::string_view piece) {
    if (text.substr(at, piece.size()) != piece) return false;
    at += piece.size();
    return true;
  }
  // A node coordinate: an integer inside the 140 by 140 box, off its edge.
  bool take_coordinate() {
    long value = 0;
    return read_state(text, &at, &value) && value >= 10 && value <= 130;
  }
};

void check_gastex_fragment(std::string_view text, const expectation& e,
                           const std::vector<expected_edge>& edges) {
  text_reader reader{text};
  expect(reader.take("\\begin{picture}(140,140)(0,0)\n"), "gastex: the picture opens");
  for (long i = 0; i < e.n; ++i) {
    const std::string state = std::to_string(i);
    const bool accepting = judged_accepting(e.accept, i);
    const std::string marks =
        i == 0 ? (accepting ? "[Nmarks=ir]" : "[Nmarks=i]") : (accepting ? "[Nmarks=r]" : "");
    expect(reader.take("\t\\node" + marks + "(q" + state + ")("),
           "gastex: one node line per state, state 0 initial, the accepting ones final");
    expect(reader.take_coordinate() && reader.take(",") && reader.take_coordinate(),
           "gastex: a node sits inside the picture");
    expect(reader.take("){" + state + "}\n"), "gastex: a node shows its number");
  }
  expect(reader.take("\n"), "gastex: an empty line follows the nodes");
  for (const expected_edge& edge : edges) {
    const std::string source = std::to_string(edge.source);
    const std::string line = edge.source == edge.target
                                 ? "\t\\drawloop(q" + source + "){" + edge.label + "}\n"
                                 : "\t\\drawedge[curvedepth=4.0](q" + source + ",q" +
                                       std::to_string(edge.target) + "){" + edge.label + "}\n";
    expect(reader.take(line), "gastex: one transition line per label, in order, verbatim");
  }
  expect(reader.take("\\end{picture}\n\n") && reader.at == text.size(),
         "gastex: the picture closes and ends the text");
}

void check_gastex(const std::string& text, const expectation& e,
                  const std::vector<expected_edge>& edges) {
  if (!e.standalone) {
    check_gastex_fragment(text, e, edges);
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
  expect(text.compare(body, fragment.size(), fragment) == 0,
         "gastex standalone: the fragment, byte for byte");
  check_gastex_fragment(fragment, e, edges);
  const std::string_view tail = std::string_view(text).substr(body + fragment.size());
  expect(ends_with(tail, "\\end{document}\n") && tail.find("picture") == std::string::npos,
         "gastex standalone: the document ends after the picture");
}

// ---------------------------------------------------------------------------
// TikZ: read as TeX reads it, so that balance and escapes are checked on
// tokens, not on bytes.

enum class tex_kind { control, open, close, comma, special, comment, character };

struct tex_token {
  tex_kind kind;
  std::size_t at;
  std::size_t size;
};

// The token that starts at text[at].
// REQUIRES: at < text.size()
tex_token tex_token_at(std::string_view text, std::size_t at) {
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
    if (token.kind != tex_kind::control || (word != "\\begin" && word != "\\end")) continue;
    expect(at < text.size() && text[at] == '{', "tikz: an environment is named in braces");
    const std::size_t name_end = text.find('}', at);
    expect(name_end != std::string_view::npos, "tikz: an environment's name closes");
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

// A state node line, `\node[state...] (qI) at (...) {I};`; returns I.
long tikz_node_state(std::string_view line, const expectation& e) {
  const long n = e.n;
  const std::size_t options_end = line.find(']');
  expect(options_end != std::string_view::npos, "tikz: a state node's options close");
  std::size_t at = options_end + 1;
  while (at < line.size() && line[at] == ' ') ++at;
  long state = 0;
  expect(line.substr(at, 2) == "(q", "tikz: a state node is named q and its number");
  at += 2;
  expect(read_state(line, &at, &state) && line.substr(at, 1) == ")" && state < n,
         "tikz: a state node is named q and its number");
  expect(ends_with(line, "{" + std::to_string(state) + "};"),
         "tikz: a state node shows its number");
  const bool accepting = line.substr(0, options_end).find("accepting") != std::string_view::npos;
  expect(accepting == judged_accepting(e.accept, state),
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
  at = line.rfind('(');
  if (line.substr(at, 2) == "()") {
    edge->target = edge->source;
    return;
  }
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
  for (std::size_t at = 0; at < line.size() && comment == none;) {
    const tex_token token = tex_token_at(line, at);
    if (token.kind == tex_kind::comment) comment = at;
    if (token.kind == tex_kind::open && depth++ == 0) label_open = at;
    if (token.kind == tex_kind::close && --depth == 0) label_close = at;
    at += token.size;
  }
  if (comment == none && label_close == none) return false;
  if (comment == none) {
    tikz_route_states(line, n, edge);
  } else {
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
  pieces->push_back(line.substr(piece_start, label_close - piece_start));
  return true;
}

// From \begin{tikzpicture} to the line feed after \end{tikzpicture}.
std::string_view tikz_picture_text(std::string_view text) {
  const std::string_view closing = "\\end{tikzpicture}\n";
  const std::size_t begin = text.find("\\begin{tikzpicture}");
  const std::size_t end = text.find(closing);
  expect(begin < end && end != std::string_view::npos, "tikz: the picture opens and closes");
  return text.substr(begin, end + closing.size() - begin);
}

void check_tikz(const std::string& text, const expectation& e,
                const std::vector<expected_edge>& edges, bool routed) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    expect(c == '\n' || (byte >= 32 && byte != 127), "tikz: no control character stands raw");
    expect(byte < 128, "tikz: no byte above 127 stands raw");
  }
  const std::vector<std::string> environments = tex_environments(text);
  const std::vector<std::string> picture_only = {"+tikzpicture", "-tikzpicture"};
  const std::vector<std::string> in_document = {"+document", "+tikzpicture", "-tikzpicture",
                                                "-document"};
  expect(environments == (e.standalone ? in_document : picture_only),
         "tikz: one tikzpicture, inside a document when standalone");

  const std::vector<std::string_view> lines = lines_of(text);
  std::size_t begin = 0;
  while (begin < lines.size() && !starts_with(lines[begin], "\\begin{tikzpicture}")) ++begin;
  std::size_t end = begin;
  while (end < lines.size() && lines[end] != "\\end{tikzpicture}") ++end;
  expect(end < lines.size(), "tikz: the picture's environment has lines of its own");
  bool loads_automata = false;
  for (std::size_t i = 0; i < begin; ++i) {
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
    expect(tikz_picture_text(text) == tikz_picture_text(fragment),
           "tikz standalone: the fragment's picture, byte for byte");
  } else {
    for (std::size_t i = 0; i < begin; ++i) {
      expect(starts_with(lines[i], "%"), "tikz: only comments before the picture");
    }
    expect(end + 1 == lines.size(), "tikz: nothing after the picture");
  }

  std::vector<bool> seen(static_cast<std::size_t>(e.n), false);
  std::size_t next_edge = 0;
  int start_arrows = 0;
  std::vector<std::string_view> pieces;
  for (std::size_t i = begin + 1; i < end; ++i) {
    const std::string_view line = lines[i];
    if (starts_with(line, "\\node")) {
      expect(starts_with(line, "\\node[state"), "tikz: every node line is a state");
      const long state = tikz_node_state(line, e);
      expect(!seen[static_cast<std::size_t>(state)], "tikz: one node line per state");
      seen[static_cast<std::size_t>(state)] = true;
      continue;
    }
    if (!starts_with(line, "\\draw")) continue;
    expected_edge drawn{};
    if (!tikz_edge(line, e.n, &drawn, &pieces)) {
      expect(++start_arrows == 1 && e.n > 0, "tikz: one line without a label, the start arrow");
      continue;
    }
    expect(next_edge < edges.size(), "tikz: one transition line per label");
    const expected_edge& edge = edges[next_edge++];
    expect(drawn.source == edge.source && drawn.target == edge.target,
           "tikz: the transitions in the GasTeX picture's order");
    const std::size_t symbols = (edge.label.size() + 1) / 2;
    expect(pieces.size() == symbols, "tikz: a label holds its symbols, separated by commas");
    for (std::size_t s = 0; s < symbols; ++s) {
      const char symbol = edge.label[2 * s];
      if (std::isalnum(static_cast<unsigned char>(symbol)) != 0) {
        expect(pieces[s] == std::string_view(&symbol, 1),
               "tikz: a letter or digit stands as typed");
      }
    }
  }
  expect(std::count(seen.begin(), seen.end(), true) == e.n, "tikz: one node line per state");
  expect(next_edge == edges.size(), "tikz: one transition line per label");
}

// ---------------------------------------------------------------------------
// DOT: tokenized and parsed as Graphviz reads a graph.

// Views into the graph's text, which outlives them.
struct dot_token {
  bool quoted = false;  // a "..." string, kept without its quotes
  bool punctuation = false;
  std::string_view text;
};

bool is_id_start(char c) {
  return is_letter(c) || c == '_' || static_cast<unsigned char>(c) >= 128;
}

bool dot_tokens(std::string_view text, std::vector<dot_token>* tokens) {
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++at;
    } else if (c == '/' && next == '/') {
      at = std::min(text.find('\n', at), text.size());
    } else if (c == '/' && next == '*') {
      const std::size_t end = text.find("*/", at + 2);
      if (end == std::string_view::npos) return false;
      at = end + 2;
    } else if (c == '"') {
      std::size_t end = at + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      if (end >= text.size()) return false;
      tokens->push_back({true, false, text.substr(at + 1, end - at - 1)});
      at = end + 1;
    } else if (c == '-' && next == '>') {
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

bool same_word(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == y;
         });
}

// Graphviz's keywords, in any case.
bool is_keyword(const dot_token& token) {
  if (token.quoted || token.punctuation) return false;
  for (const char* word : {"node", "edge", "graph", "digraph", "subgraph", "strict"}) {
    if (same_word(token.text, word)) return true;
  }
  return false;
}

// The grammar's parts that a flat graph uses; subgraphs and ports are not
// expected and fail the parse.
struct dot_parser {
  const std::vector<dot_token>& tokens;
  std::size_t at = 0;

  bool punctuation(std::string_view p) const {
    return at < tokens.size() && tokens[at].punctuation && tokens[at].text == p;
  }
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
      if (!punctuation("[") || !attribute_lists(&defaults)) return false;
      const dot_token* shape = attribute(defaults, "shape");
      if (node && shape != nullptr) graph->default_shape = shape->text;
      return true;
    }
    if (!id()) return false;
    const std::string_view name = tokens[at++].text;
    if (take("=")) {
      if (!id()) return false;
      ++at;
      return true;
    }
    if (punctuation("->")) {
      std::string_view from = name;
      while (take("->")) {
        if (!id()) return false;
        graph->edges.push_back({from, tokens[at].text, graph->edge_attributes.size()});
        from = tokens[at++].text;
      }
      graph->edge_attributes.emplace_back();
      return attribute_lists(&graph->edge_attributes.back());
    }
    dot_attributes attributes;
    if (!attribute_lists(&attributes)) return false;
    return graph->nodes.emplace(name, std::move(attributes)).second;
  }

  bool graph(dot_graph* graph) {
    if (keyword("strict")) ++at;
    if (!keyword("digraph")) return false;
    ++at;
    if (id()) ++at;
    if (!take("{")) return false;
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

// The text a label shows: a DOT string whose only escapes are \" and \\
// (any other backslash would be a Graphviz label escape such as \n or \N).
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

void check_dot(const std::string& text, const expectation& e,
               const std::vector<expected_edge>& edges, bool routed) {
  if (e.standalone) {
    expect(text == written_picture(e, false, routed), "dot: --standalone changes nothing");
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    expect(c == '\n' || (byte >= 32 && byte != 127 && (byte < 0x80 || byte > 0x9F)),
           "dot: no control character stands raw");
  }
  std::vector<dot_token> tokens;
  expect(dot_tokens(text, &tokens), "dot: the text is made of DOT tokens");
  dot_graph graph;
  dot_parser parser{tokens};
  expect(parser.graph(&graph), "dot: one digraph, balanced, and nothing after it");
  if (e.n == 0) {
    expect(graph.nodes.empty() && graph.edges.empty(), "dot: no states, no nodes, no edges");
    return;
  }

  // A state's node shows its number (its name, when it has no label).
  std::map<std::string_view, long> state_of;
  std::vector<std::string_view> others;
  std::string label;
  for (const auto& [name, attributes] : graph.nodes) {
    const dot_token* given = attribute(attributes, "label");
    expect(dot_label_text(given != nullptr ? *given : dot_token{false, false, name}, &label),
           "dot: a node label is a plain string");
    std::size_t at = 0;
    long state = 0;
    if (read_state(label, &at, &state) && at == label.size() && state < e.n) {
      state_of[name] = state;
      const dot_token* shape = attribute(attributes, "shape");
      const std::string_view drawn = shape != nullptr ? shape->text : graph.default_shape;
      expect((drawn == "doublecircle") == judged_accepting(e.accept, state),
             "dot: the accepting states and only they are double circles");
    } else {
      others.push_back(name);
    }
  }
  std::vector<long> states;
  states.reserve(state_of.size());
  for (const auto& [name, state] : state_of) states.push_back(state);
  std::sort(states.begin(), states.end());
  expect(static_cast<long>(states.size()) == e.n &&
             std::adjacent_find(states.begin(), states.end()) == states.end(),
         "dot: one node statement per state");
  expect(others.size() == 1, "dot: one node besides the states, the start point");

  std::vector<expected_edge> drawn;
  int start_edges = 0;
  for (const dot_edge& edge : graph.edges) {
    expect(graph.nodes.count(edge.from) != 0 && graph.nodes.count(edge.to) != 0,
           "dot: edges join declared nodes");
    if (edge.from == others[0] || edge.to == others[0]) {
      expect(edge.from == others[0] && state_of.count(edge.to) != 0 && state_of[edge.to] == 0 &&
                 ++start_edges == 1,
             "dot: one start edge, from the start point to state 0");
      continue;
    }
    const dot_token* given = attribute(graph.edge_attributes[edge.attributes], "label");
    expect(given != nullptr, "dot: a transition has a label");
    expected_edge read{state_of[edge.from], state_of[edge.to], {}};
    expect(dot_label_text(*given, &read.label), "dot: a label shows its symbols");
    drawn.push_back(std::move(read));
  }
  expect(start_edges == 1, "dot: one start edge, from the start point to state 0");
  std::vector<expected_edge> wanted = edges;
  for (expected_edge& edge : wanted) edge.label = dot_shown(edge.label);
  std::sort(wanted.begin(), wanted.end());
  std::sort(drawn.begin(), drawn.end());
  expect(drawn == wanted, "dot: one edge per label, joining its states, with its symbols");
}

// ---------------------------------------------------------------------------
// SVG: the text is UTF-8 without control characters but line feeds, and
// every state and transition is one line, a group named by its states
// whose text shows its number or its symbols; the symbols are read back
// through the escapes, each symbol at its place between the commas.

// Reads one shown symbol at text[*at]; false if none is there.
bool read_svg_symbol(std::string_view text, std::size_t* at, char* symbol) {
  const std::string_view rest = text.substr(*at);
  static constexpr std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [entity, byte] : entities) {
    if (starts_with(rest, std::string(entity))) {
      *symbol = byte;
      *at += entity.size();
      return true;
    }
  }
  if (rest.empty() || rest[0] == '&' || rest[0] == '<' || rest[0] == '>') return false;
  const auto c = static_cast<unsigned char>(rest[0]);
  // Latin-1's control characters, which no font draws, as TeX reads them.
  constexpr std::string_view hex = "0123456789abcdef";
  if (starts_with(rest, "^^") && rest.size() >= 4 && (rest[2] == '8' || rest[2] == '9') &&
      hex.find(rest[3]) != std::string_view::npos) {
    *symbol = static_cast<char>(((rest[2] - '0') << 4) | hex.find(rest[3]));
    *at += 4;
    return true;
  }
  if (c == '^' && rest.size() >= 2 && rest[1] != ',' &&
      (rest[1] == '?' || (rest[1] >= '@' && rest[1] <= '_'))) {
    *symbol = rest[1] == '?' ? '\x7F' : static_cast<char>(rest[1] - 64);
    *at += 2;
    return true;
  }
  if (starts_with(rest, "\xE2\x90\xA3")) {
    *symbol = ' ';
    *at += 3;
    return true;
  }
  // The other bytes above 127 as their Latin-1 characters, in UTF-8.
  const auto second = rest.size() >= 2 ? static_cast<unsigned char>(rest[1]) : 0;
  if ((c == 0xC3 || (c == 0xC2 && second >= 0xA0)) && (second & 0xC0) == 0x80) {
    *symbol = static_cast<char>(((c & 0x03) << 6) | (second & 0x3F));
    *at += 2;
    return true;
  }
  if (c < 32 || c > 126) return false;
  *symbol = rest[0];
  *at += 1;
  return true;
}

// The label a text shows, or false if it is not one.
bool read_svg_label(std::string_view text, std::string* label) {
  label->clear();
  std::size_t at = 0;
  for (;;) {
    char symbol = 0;
    if (!read_svg_symbol(text, &at, &symbol)) return false;
    *label += symbol;
    if (at == text.size()) return true;
    if (text[at] != ',') return false;
    *label += ',';
    ++at;
  }
}

// The part of `line` between `before` and the next `after`, or "".
std::string_view between(std::string_view line, std::string_view before, std::string_view after) {
  const std::size_t begin = line.find(before);
  if (begin == std::string_view::npos) return {};
  const std::size_t from = begin + before.size();
  const std::size_t end = line.find(after, from);
  return end == std::string_view::npos ? std::string_view{} : line.substr(from, end - from);
}

void check_svg(const std::string& text, const expectation& e,
               const std::vector<expected_edge>& edges) {
  if (e.standalone) {
    expect(text == written_picture(e, false, false), "svg: --standalone changes nothing");
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    expect(c >= 32 || c == '\n', "svg: no control character but the line feed");
    if (c >= 0x80) {
      const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
      const int tail = c == 0xE2 ? 2 : (c == 0xC2 || c == 0xC3) ? 1 : -1;
      expect(tail > 0 && (next & 0xC0) == 0x80,
             "svg: the only characters beyond ASCII are "
             "Latin-1 and the visible space, in UTF-8");
      at += static_cast<std::size_t>(tail);
    }
  }
  expect(starts_with(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") &&
             ends_with(text, "</g>\n</svg>\n") == (e.n > 0) && ends_with(text, "</svg>\n"),
         "svg: one document, closed");
  long states = 0;
  std::vector<expected_edge> drawn;
  std::string label;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!starts_with(line, "<g id=\"q")) continue;
    const std::string_view id = between(line, "<g id=\"", "\"");
    constexpr std::string_view closing = "</text></g>";
    const std::size_t text_start = line.rfind("\">");
    expect(text_start != std::string_view::npos && ends_with(line, closing),
           "svg: a group ends with its text");
    const std::string_view content =
        line.substr(text_start + 2, line.size() - text_start - 2 - closing.size());
    std::size_t i = 1;
    long source = 0;
    expect(read_state(id, &i, &source), "svg: a group is named q and its state");
    if (i == id.size()) {
      expect(source == states++, "svg: the states in order");
      expect(content == std::to_string(source), "svg: a state shows its number");
      // An accepting state's group has its outer circle after its own.
      const bool accepting = judged_accepting(e.accept, source);
      const std::string_view group = between(line, "class=\"", "\"");
      const std::size_t circle = line.find("<circle ");
      const std::size_t outer = line.find("<circle ", circle + 1);
      const std::size_t third =
          outer == std::string_view::npos ? outer : line.find("<circle ", outer + 1);
      expect(group == (accepting ? "state accepting" : "state") && circle < text_start &&
                 (outer < text_start) == accepting && third > text_start,
             "svg: the accepting states and only they are accepting, with a second circle");
      continue;
    }
    long target = 0;
    expect(id.substr(i, 2) == "-q", "svg: a transition is named by its states");
    i += 2;
    expect(read_state(id, &i, &target) && i == id.size(),
           "svg: a transition is named by its states");
    expect(
        line.find(source == target ? "class=\"loop\"" : "class=\"edge\"") != std::string_view::npos,
        "svg: loops and edges have their classes");
    expect(read_svg_label(content, &label), "svg: a label shows its symbols");
    drawn.push_back({source, target, label});
  }
  expect(states == e.n, "svg: one group per state");
  std::vector<expected_edge> wanted = edges;
  std::sort(wanted.begin(), wanted.end());
  std::sort(drawn.begin(), drawn.end());
  expect(drawn == wanted, "svg: one group per label, joining its states, with its symbols");
}

// ---------------------------------------------------------------------------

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

// The last states of a picture too large to draw here, up to the largest
// n: their rows, as the automaton and every drawing mode make them, and
// their places on the circle.
void check_last_states(const expectation& e, const run_parameters& params) {
  // Pictures small enough for the label search are left out, as above: a
  // search costs too much here, and their states are far from the top.
  if (e.n * std::min(e.n, e.b) <= max_searched_edges) return;
  const residue_automaton automaton = make_residue_automaton(params);
  const format_routing routings[] = {format_routing::none, format_routing::by_route,
                                     format_routing::by_itself};
  std::vector<picture_drawing> drawings;
  for (const format_routing routing : routings) {
    drawings.push_back(make_picture_drawing(params, choose_drawing_mode(params, routing), routing));
  }
  auto row_buffer = std::make_unique<drawing_row_buffer>();
  transition_row row;
  for (long k = e.n - 1; k >= 0 && k >= e.n - 3; --k) {
    const std::vector<expected_edge> expected = expected_row(e, k);
    build_transition_row(automaton, static_cast<std::int32_t>(k), &row);
    std::vector<expected_edge> built;
    built.reserve(static_cast<std::size_t>(row.count));
    for (std::int32_t i = 0; i < row.count; ++i) {
      built.push_back({k, row.labels[i].target, std::string(row.labels[i].label)});
    }
    expect(built == expected, "a last state's row holds its transitions");
    for (const picture_drawing& drawing : drawings) {
      const drawing_row drawn =
          make_drawing_row(drawing, static_cast<std::int32_t>(k), row_buffer.get());
      std::vector<expected_edge> edges;
      for (std::int32_t i = 0; i < drawn.count; ++i) {
        if (drawn.edges != nullptr) {
          const drawing_edge& edge = drawn.edges[i];
          expect(edge.source == k, "a drawn edge leaves its row's state");
          edges.push_back({k, edge.target, std::string(edge.label)});
        } else {
          edges.push_back(
              {k, drawn.transitions[i].target, std::string(drawn.transitions[i].label)});
        }
      }
      expect(drawn.source == k && edges == expected, "a last state's drawn row is its row");
    }
  }
  // The last batch of node places, as the writers ask for them.
  const std::int32_t count = static_cast<std::int32_t>(std::min<long>(e.n, node_batch_size));
  const std::int32_t first = static_cast<std::int32_t>(e.n - count);
  node_point points[node_batch_size];
  node_positions(first, count, static_cast<std::int32_t>(e.n), points);
  layout_point centres[node_batch_size];
  layout_node_centres(drawings.front().layout, first, count, centres);
  const drawing_frame& frame = drawings.front().frame;
  for (std::int32_t j = 0; j < count; ++j) {
    const node_point exact = node_position(first + j, static_cast<std::int32_t>(e.n));
    expect(points[j].x == exact.x && points[j].y == exact.y, "a last node sits where it should");
    expect(centres[j].x >= frame.lower_left.x && centres[j].x <= frame.upper_right.x &&
               centres[j].y >= frame.lower_left.y && centres[j].y <= frame.upper_right.y,
           "a last node lies inside the picture");
  }
}

// Whether drawing the picture costs too much for one input.
bool too_large(const expectation& e) {
  const std::int64_t n = e.n;
  const std::int64_t edges = n * std::min<std::int64_t>(n, e.b);
  if (n + edges > max_lines) return true;
  return e.format != "gastex" && edges <= max_searched_edges && edges > max_searched_edges_drawn;
}

// A picture of a run: drawn whole, and in SVG with exactly the run's last
// state marked current (its other marks are not judged here yet).
void check_run_picture(const std::string& text, const expectation& e) {
  if (e.format == "tikz") {
    expect(ends_with(text, e.standalone ? "\\end{document}\n" : "\\end{tikzpicture}\n"),
           "tikz --read: a picture, whole");
    return;
  }
  if (e.format == "dot") {
    expect(starts_with(text, "// Graphviz graph by moddfa") && ends_with(text, "\n}\n"),
           "dot --read: a graph, whole");
    return;
  }
  expect(e.format == "svg", "the judge knows which formats draw a run");
  expect(starts_with(text, "<?xml ") && ends_with(text, "</svg>\n"), "svg --read: an image, whole");
  const long end = judged_run_end(e.read, e.n, e.b, e.alphabet);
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
  if (e.minimal) {
    expect(!result.out.empty() && result.out.back() == '\n', "--minimal: a picture, whole");
    return 0;
  }
  if (!e.read.empty()) {
    check_run_picture(result.out, e);
    return 0;
  }
  const std::vector<expected_edge> edges = expected_edges(e);
  if (e.format == "gastex") {
    check_gastex(result.out, e, edges);
    return 0;
  }
  if (e.format == "svg") {
    check_svg(result.out, e, edges);
    return 0;
  }
  if (e.format == "table" || e.format == "markdown") {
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
  const bool routed = e.n * std::min(e.n, e.b) > max_placed_edges;
  const auto check = e.format == "tikz" ? check_tikz : check_dot;
  check(result.out, e, edges, routed);
  // Pictures whose labels the layout does not place can have their curves
  // drawn either way.
  if (static_cast<std::int64_t>(edges.size()) > max_searched_edges) {
    check(written_picture(e, e.standalone, !routed), e, edges, !routed);
  }
  return 0;
}

/*
 * Checks a finished SVG text against the drawing it should show. A first pass goes over the bytes;
 * then the text is taken line by line, and a line that opens a group whose id starts with q is
 * read back as a state or a transition. States are matched as they come, while transitions are
 * collected and compared as sorted lists at the end. Label text is decoded one symbol at a time,
 * with a position that the readers share and advance.
 */
#include "svg_checks.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "judge_support.h"
#include "option_judges.h"

namespace {

// Reads one shown symbol at text[*at]; false if none is there.
bool read_svg_symbol(std::string_view text, std::size_t* at, char* symbol) {
  // The order of the cases below matters, since one escape can begin like another. *at moves only
  // when a symbol was read.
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
  // A raw & that begins none of the entities, or a raw angle bracket, fails instead of being read
  // as itself.
  if (rest.empty() || rest[0] == '&' || rest[0] == '<' || rest[0] == '>') return false;
  const auto c = static_cast<unsigned char>(rest[0]);
  // Latin-1's control characters, which no font draws, as TeX reads them.
  constexpr std::string_view hex = "0123456789abcdef";
  // This must stand before the two-byte caret form, which would read ^^ as byte 0x1E and leave the
  // two digits behind. ^^8a gives (8 << 4) | 10 = 0x8A.
  if (starts_with(rest, "^^") && rest.size() >= 4 && (rest[2] == '8' || rest[2] == '9') &&
      hex.find(rest[3]) != std::string_view::npos) {
    *symbol = static_cast<char>(((rest[2] - '0') << 4) | hex.find(rest[3]));
    *at += 4;
    return true;
  }
  // ^A gives 65 - 64 = 1, and ^? gives 127. A caret before a comma or at the end of the text does
  // not match here and is read further down as the caret itself.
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
  // C3 A9 gives (3 << 6) | 0x29 = 0xE9. After C2 a second byte below A0 is refused, because 0x80
  // to 0x9F are read from the ^^ form.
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
  // Symbols and separators alternate, so a comma that is itself a symbol is known by its place:
  // ",,0" is the comma, a separator and 0. Empty text and a trailing comma fail, because a symbol
  // must come next.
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

}  // namespace

void check_svg(const std::string& text, const expectation& e, const expected_drawing& drawing) {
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
             ends_with(text, "</g>\n</svg>\n") == (drawing.states > 0) &&
             ends_with(text, "</svg>\n"),
         "svg: one document, closed");
  long states = 0;
  std::vector<expected_edge> drawn;
  std::string label;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // The text is known to end with a line feed by now, so find succeeds. With npos, end + 1 would
    // wrap to 0 and the loop would start over.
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
    // i starts after the q. An id that ends after its first number, such as q2, is a state; q2-q5
    // is a transition from 2 to 5.
    std::size_t i = 1;
    long source = 0;
    expect(read_state(id, &i, &source), "svg: a group is named q and its state");
    if (i == id.size()) {
      expect(source == states++, "svg: the states in order");
      expect(content == drawing.names[static_cast<std::size_t>(source)],
             "svg: a state shows its number, or its class's residues");
      // An accepting state's group has its outer circle after its own.
      const bool accepting = drawing.accepting[static_cast<std::size_t>(source)];
      const std::string_view group = between(line, "class=\"", "\"");
      const std::size_t circle = line.find("<circle ");
      const std::size_t outer = line.find("<circle ", circle + 1);
      // npos is larger than any position in the line, so a missing second circle counts as not
      // before the text and a missing third one passes.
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
  expect(states == drawing.states, "svg: one group per state");
  // Sorting both lists leaves the order of the transition lines free, while a missing, extra or
  // doubled one still makes them differ.
  std::vector<expected_edge> wanted = drawing.edges;
  std::sort(wanted.begin(), wanted.end());
  std::sort(drawn.begin(), drawn.end());
  expect(drawn == wanted, "svg: one group per label, joining its states, with its symbols");
}

// ---------------------------------------------------------------------------

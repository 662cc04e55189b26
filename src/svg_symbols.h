// The XML text (UTF-8) of every symbol byte, as SVG labels show it and
// as the markdown table, whose text is read as HTML, shows it too: `&`,
// `<`, `>` and the quotes escaped, control bytes in caret notation, a space
// as a visible space, Latin-1's control characters as ^^80 to ^^9f, the
// other bytes above 127 as their Latin-1 characters. One table built at
// compile time, so that each byte costs one look-up and one store.
#ifndef MODDFA_SVG_SYMBOLS_H_
#define MODDFA_SVG_SYMBOLS_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "byte_texts.h"
#include "shown_bytes.h"

namespace svg_symbols {

// The XML text of one symbol byte.
using symbol_text = byte_text<8>;

constexpr void make_svg_symbol_text(symbol_text* symbol, unsigned char c) {
  if (is_caret_byte(c)) {
    symbol->text[0] = '^';
    symbol->text[1] = static_cast<char>(caret_letter(c));
    symbol->length = 2;
    return;
  }
  if (is_latin1_control_byte(c)) {
    // As U+0080 to U+009F they would draw as nothing or as the character
    // beside them.
    const char text[] = {'^', '^', high_hex_digit(c), low_hex_digit(c)};
    return append_to(symbol, std::string_view(text, sizeof(text)));
  }
  switch (c) {
    case '&':
      append_to(symbol, "&amp;");
      break;
    case '<':
      append_to(symbol, "&lt;");
      break;
    case '>':
      append_to(symbol, "&gt;");
      break;
    case '"':
      append_to(symbol, "&quot;");
      break;
    case '\'':
      append_to(symbol, "&apos;");
      break;
    case ' ':
      // U+2423 OPEN BOX: SVG text would drop or merge a plain space.
      append_to(symbol, "\xE2\x90\xA3");
      break;
    default:
      if (c < 128) {
        symbol->text[symbol->length++] = static_cast<char>(c);
      } else {
        // The Latin-1 character in UTF-8.
        symbol->text[symbol->length++] = static_cast<char>(0xC0 | (c >> 6));
        symbol->text[symbol->length++] = static_cast<char>(0x80 | (c & 0x3F));
      }
      break;
  }
}

constexpr std::array<symbol_text, 256> symbol_texts = make_byte_texts<8>(make_svg_symbol_text);

constexpr std::size_t longest_label_text() { return ::longest_label_text(symbol_texts); }

// One byte escaped; stores sizeof(symbol_text::text) bytes.
inline char* append_symbol(char* p, char c) {
  return append_byte_text(p, symbol_texts[static_cast<unsigned char>(c)]);
}

// The label's bytes escaped: its separators, commas, are their own text.
static_assert(symbol_texts[','].length == 1 && symbol_texts[','].text[0] == ',');
inline char* append_label(char* p, std::string_view label) {
  for (const char c : label) p = append_symbol(p, c);
  return p;
}

}  // namespace svg_symbols

// The XML text that shows symbol byte c as the labels show it.
inline std::string_view svg_symbol_text(char c) {
  const svg_symbols::symbol_text& symbol = svg_symbols::symbol_texts[static_cast<unsigned char>(c)];
  return {symbol.text, symbol.length};
}

#endif  // MODDFA_SVG_SYMBOLS_H_

// The tables by which the readable formats' writers turn a label's bytes
// into text: every byte's text, built at compile time by the format's own
// rule (the rules are the writers', and shown_bytes.h's), each padded so
// that it is always copied whole, with one fixed-size store. One look-up
// per byte instead of a chain of tests takes 5 to 14% off the instructions
// of the largest pictures.
#ifndef MODDFA_BYTE_TEXTS_H_
#define MODDFA_BYTE_TEXTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "residue_automaton.h"

// The text of one byte in `Room` bytes, of which `length` count.
template <std::size_t Room>
struct byte_text {
  char text[Room];
  std::uint32_t length;
};

template <std::size_t Room>
constexpr void append_to(byte_text<Room>* symbol, std::string_view text) {
  for (const char c : text) symbol->text[symbol->length++] = c;
}

// The table of every byte's text: rule(&text, c) writes byte c's text.
template <std::size_t Room, typename Rule>
constexpr std::array<byte_text<Room>, 256> make_byte_texts(Rule rule) {
  std::array<byte_text<Room>, 256> texts{};
  for (int c = 0; c < 256; ++c) rule(&texts[c], static_cast<unsigned char>(c));
  return texts;
}

// A label holds each byte at most once (never NUL, which no argument
// holds), so no label's text is longer than all other bytes' texts and the
// separators between them.
template <std::size_t Room>
constexpr std::size_t longest_label_text(const std::array<byte_text<Room>, 256>& texts) {
  std::size_t total = max_row_labels - 1;
  for (int c = 1; c < 256; ++c) total += texts[c].length;
  return total;
}

// Stores the text at p, Room bytes, and returns the end of its length.
template <std::size_t Room>
inline char* append_byte_text(char* p, const byte_text<Room>& symbol) {
  std::memcpy(p, symbol.text, Room);
  return p + symbol.length;
}

#endif  // MODDFA_BYTE_TEXTS_H_

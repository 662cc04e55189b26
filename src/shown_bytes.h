// How the readable formats show the bytes no font draws as they are, one
// rule for every writer and for the label widths: control bytes and 127 in
// caret notation (^A for 1, ^? for 127), and bytes a format cannot hold or
// no font draws, Latin-1's control characters among them, as two carets
// and two lower-case hex digits (^^e9), as TeX reads them.
#ifndef MODDFA_SHOWN_BYTES_H_
#define MODDFA_SHOWN_BYTES_H_

// Whether byte c is shown in caret notation.
constexpr bool is_caret_byte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Whether byte c is one of Latin-1's control characters, 0x80 to 0x9F,
// which have no glyph: the formats that show other bytes above 127 as
// their Latin-1 characters show these as ^^80 to ^^9f.
constexpr bool is_latin1_control_byte(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

// The character after the caret.
// REQUIRES: is_caret_byte(c)
constexpr unsigned char caret_letter(unsigned char c) {
  return c == 0x7F ? '?' : static_cast<unsigned char>(c + 64);
}

// The hex digits of byte c after two carets: the high one, then the low.
constexpr char high_hex_digit(unsigned char c) { return "0123456789abcdef"[c >> 4]; }
constexpr char low_hex_digit(unsigned char c) { return "0123456789abcdef"[c & 15]; }

#endif  // MODDFA_SHOWN_BYTES_H_

/*
 * Puts a run's outcome into words on an output stream: a failed check, the shortfalls of a
 * picture, the help, the version or a failed write. The writers decide nothing about the run; they
 * receive finished facts and choose the wording. In a failure, the meaning of the entry and the
 * number depends on the check: the entry may be an option as typed, a value or a whole residue
 * list, and the number may be N or the base. Numbers are written in three ordered steps: reserve
 * room, append at the returned position, commit the new end. The help walks the option and format
 * tables, so a new row there appears without a change here.
 */
#include "command_messages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "accepting_states.h"
#include "command_options.h"
#include "hundredths_text.h"
#include "shown_bytes.h"

namespace {

// "tikz, dot and svg": the formats whose flag `takes` names.
void put_format_names_with(output_stream* out, bool picture_format::*takes) {
  // A first pass counts the formats that have the flag, because the word before the last name
  // differs and must be known while writing. With a count of 3 the separators are none, ", " and "
  // and "; with 2 there is only " and ", and a single name stands alone.
  std::size_t count = 0;
  for (const picture_format& format : picture_formats()) count += format.*takes ? 1 : 0;
  std::size_t written = 0;
  for (const picture_format& format : picture_formats()) {
    if (!(format.*takes)) continue;
    // The separator goes in front of a name, so it depends on how many names are already out, not
    // on the position in the table, where skipped formats also count.
    if (written > 0) put_text(out, written + 1 == count ? " and " : ", ");
    put_text(out, format.name);
    ++written;
  }
}

// One byte of the command line as a terminal can show it: control bytes in
// caret notation, bytes above 127 as ^^ and two hex digits.
void put_shown_byte(output_stream* out, std::string_view byte) {
  // Needs at least one byte, and shows only the first. The conversion to unsigned matters where
  // char is signed: a byte such as 200 would otherwise be negative and miss the test for values
  // above 127.
  const auto c = static_cast<unsigned char>(byte[0]);
  if (c > 127) {
    // The array has no terminating zero, so the view has to be given its length explicitly.
    const char text[] = {'^', '^', high_hex_digit(c), low_hex_digit(c)};
    put_text(out, std::string_view(text, sizeof text));
  } else if (is_caret_byte(c)) {
    const char text[] = {'^', static_cast<char>(caret_letter(c))};
    put_text(out, std::string_view(text, sizeof text));
  } else {
    put_text(out, byte);
  }
}

}  // namespace

// Writes the name and " ERROR: " first and one line feed last, so a case supplies only the text
// between them and must not end in a line feed of its own. The switch has no default: a new check
// without a case here would print a message with no words.
void write_failure(output_stream* err, std::string_view invocation_name,
                   const command_line_failure& failure) {
  put_text(err, invocation_name);
  put_text(err, " ERROR: ");
  switch (failure.check) {
    case failed_check::none:
      break;
    case failed_check::unknown_option:
    case failed_check::option_takes_no_value:
      // Both checks quote the argument and end with the same pointer to --help, which makes the
      // second line of the message.
      put_text(err, failure.check == failed_check::unknown_option ? "unknown option "
                                                                  : "no value allowed in ");
      put_text(err, failure.entry);
      put_text(err, "\nTry '");
      put_text(err, invocation_name);
      put_text(err, " --help' for more information.");
      break;
    case failed_check::missing_format:
      // Here the entry is the option as typed, while for an unknown format it is the rejected
      // value; the wording of both cases relies on that difference.
      put_text(err, failure.entry);
      put_text(err, " needs a format: ");
      put_format_names(err);
      break;
    case failed_check::unknown_format:
      put_text(err, "unknown format ");
      put_text(err, failure.entry);
      put_text(err, "; the formats are ");
      put_format_names(err);
      break;
    case failed_check::missing_length:
      put_text(err, failure.entry);
      put_text(err, " needs a length: a number and mm, cm, in or pt, such as 6cm");
      break;
    case failed_check::bad_length:
      put_text(err, failure.entry);
      put_text(err, " is not a length; give a positive number and mm, cm, in or pt, such as 6cm");
      break;
    case failed_check::missing_font_size:
      put_text(err, failure.entry);
      put_text(err, " needs a size: a number of points from 6 to 24, such as 11");
      break;
    case failed_check::bad_font_size:
      put_text(err, failure.entry);
      put_text(err, " is not a font size; give a number of points from 6 to 24, such as 11");
      break;
    case failed_check::option_needs_format:
      // Needs the failure's option to be set, with a formats flag that is not null, since the
      // names are found by applying that flag to each format.
      put_text(err, failure.entry);
      put_text(err, " is for the formats ");
      put_format_names_with(err, failure.option->formats);
      put_text(err, "; ");
      // The reason comes from one of two places. Where the option names a field of the format's
      // row, the text is read from the format that was chosen, so failure.format must be set;
      // otherwise the option's own fixed text serves for every format.
      put_text(err, failure.option->format_refusal != nullptr
                        ? failure.format->*failure.option->format_refusal
                        : failure.option->refusal);
      break;
    case failed_check::missing_residues:
      put_text(err, failure.entry);
      put_text(err, " needs residues separated by commas, such as --accept=0,2");
      break;
    case failed_check::not_a_residue:
      // The entry is the whole list; the message quotes the item at fault.
      put_text(err, "\"");
      put_text(err, read_residue_list(failure.entry).entry);
      put_text(err, "\" in --accept is not a residue; give numbers 0 to N-1 separated by commas");
      break;
    case failed_check::repeated_residue:
      put_text(err, "residue ");
      // As for a bad item, the list is read again to find the item to quote, so this relies on the
      // second reading stopping at the same item as the first.
      put_text(err, read_residue_list(failure.entry).entry);
      put_text(err, " is listed twice in --accept");
      break;
    case failed_check::missing_digits:
      put_text(err, failure.entry);
      put_text(err, " needs the digits to read, such as --read=1011");
      break;
    case failed_check::no_coset_size:
      put_text(err, "no coset size given");
      break;
    case failed_check::not_a_coset_size:
      put_text(err, failure.entry);
      put_text(err, " is not a coset size");
      break;
    case failed_check::not_a_legal_base:
      put_text(err, failure.entry);
      put_text(err, " is not a legal base of a numbering system\n");
      put_text(err, "   (must be a positive integer)");
      break;
    case failed_check::alphabet_needed:
      put_text(err, "for a base > 16, an alphabet must be specified!");
      break;
    case failed_check::alphabet_too_small:
      put_text(err, "the alphabet has to be as big as the base");
      break;
    case failed_check::repeated_symbol:
      put_text(err, "the alphabet may not contain the same character multiple times");
      break;
    case failed_check::residue_out_of_range:
      put_text(err, failure.entry);
      put_text(err, " in --accept is not a residue of ");
      // The number is N here. With N = 5 the message ends "the states are 0 to 4".
      put_decimal(err, static_cast<std::uint32_t>(failure.number));
      // N = 0 needs its own words: 0 - 1 converted to 32 unsigned bits would print 4294967295 as
      // the last state.
      if (failure.number == 0) {
        put_text(err, ": there are no states");
      } else {
        put_text(err, ": the states are 0 to ");
        put_decimal(err, static_cast<std::uint32_t>(failure.number - 1));
      }
      break;
    case failed_check::read_needs_states:
      put_text(err, "--read needs states to run through, and N is 0");
      break;
    case failed_check::foreign_digit:
      put_text(err, "\"");
      // The entry is the offending digit, which can be an arbitrary byte, so it goes through the
      // visible form instead of being copied raw to the terminal.
      put_shown_byte(err, failure.entry);
      put_text(err, "\" in --read is not a digit of base ");
      // The number is the base here, and also how many symbols of the alphabet count as digits:
      // symbols beyond the base may exist in the alphabet but are not digits.
      put_decimal(err, static_cast<std::uint32_t>(failure.number));
      put_text(err, ": the digits are the alphabet's first ");
      put_decimal(err, static_cast<std::uint32_t>(failure.number));
      put_text(err, failure.number == 1 ? " symbol" : " symbols");
      break;
  }
  put_text(err, "\n");
}

namespace {

void put_count(output_stream* out, std::int32_t count) {
  // Expects a count that is not negative, since the cast would turn -1 into 4294967295. A 32-bit
  // value has at most 10 digits, well within the 24 bytes reserved.
  char* p = ensure_room(out, write_position(out), 24);
  commit_output(out, append_decimal(p, static_cast<std::uint32_t>(count)));
}

// A length in millimetres, to the hundredth the writers use.
void put_hundredths_mm(output_stream* out, double mm) {
  char* p = ensure_room(out, write_position(out), max_hundredths_store);
  commit_output(out, append_hundredths(p, mm));
}

// A length asked for: to a hundredth of a millimetre, or to three
// significant digits where it is less, so that no positive length reads as
// 0.
void put_asked_mm(output_stream* out, double mm) {
  // Decides by the rounded value, not by mm itself: 0.0012345 mm has no whole hundredth, so it
  // falls through and is written as 0.00123.
  if (hundredths_of(mm) > 0) return put_hundredths_mm(out, mm);
  char* p = ensure_room(out, write_position(out), 32);
  // Three significant digits in the general form stay short even with an exponent, as in 1.23e-05,
  // so 32 bytes cannot run out and the returned end can be committed without looking at the error
  // code.
  commit_output(out, std::to_chars(p, p + 32, mm, std::chars_format::general, 3).ptr);
}

// The option whose larger value would give crowded labels room: the one
// whose length bounds the picture (the width where none was asked, as an
// article's line bounds it), or both where both do: a length the picture
// fills, or overfills, bounds it.
std::string_view larger_size_advice(const picture_notes& notes) {
  // These two returns also guard the divisions below: past them both asked sizes are positive.
  // With neither size asked, the first one applies and advises --width.
  if (notes.asked_height_mm <= 0) return "; a larger --width would give them room\n";
  if (notes.asked_width_mm <= 0) return "; a larger --height would give them room\n";
  const double width_share = notes.width_mm / notes.asked_width_mm;
  const double height_share = notes.height_mm / notes.asked_height_mm;
  const double fullest = std::max(width_share, height_share);
  // A side bounds the picture if it fills at least 98% of what was asked, or comes within 2 points
  // of the fuller side. Shares of 0.99 and 0.70 give the first side only; 0.90 and 0.89 give both,
  // as the limit is then 0.88. The fuller side always passes, so at least one does, and the last
  // return may take a failing width to mean the height.
  const auto bounds = [fullest](double share) { return share >= 0.98 || share >= fullest - 0.02; };
  if (bounds(width_share) && bounds(height_share)) {
    return "; a larger --width and --height would give them room\n";
  }
  return bounds(width_share) ? "; a larger --width would give them room\n"
                             : "; a larger --height would give them room\n";
}

// The reader's rules a picture breaks, as "2 pairs of labels read as one,
// ..." (nothing where it keeps them all), each part after `separator`.
void put_reader_breaks(output_stream* out, const reader_judgement& reader, const char* separator) {
  struct part {
    std::int32_t pairs;
    const char* one;   // after "1 pair of"
    const char* many;  // after "N pairs of"
  };
  // The order of the rows is the order of the message. Each row keeps whole phrases for one and
  // for many, because the verb changes with the number: "1 pair of lines runs as one", "2 pairs of
  // lines run as one".
  const part parts[] = {
      {reader.labels_as_one, " labels reads as one", " labels read as one"},
      {reader.ends_together, " lines ends at one point of a state",
       " lines end at one point of a state"},
      {reader.double_lines, " lines runs as one", " lines run as one"},
  };
  for (const part& p : parts) {
    if (p.pairs == 0) continue;
    put_text(out, separator);
    // The caller's separator is used once, before the first part written; later parts get a comma.
    // With ": " and counts 2, 0 and 1 the result is ": 2 pairs of labels read as one, 1 pair of
    // lines runs as one".
    separator = ", ";
    put_count(out, p.pairs);
    put_text(out, p.pairs == 1 ? " pair of" : " pairs of");
    put_text(out, p.pairs == 1 ? p.one : p.many);
  }
}

}  // namespace

// Writes up to three independent kinds of line: labels not searched, size exceeded, and crowded
// labels or broken reader's rules. The last two share one line when labels are astray, so a
// picture never gets both a crowding line and a separate line for the rules.
void write_picture_notes(output_stream* err, std::string_view invocation_name,
                         const picture_notes& notes) {
  if (!notes.searched) {
    put_text(err, invocation_name);
    put_text(err,
             ": more than 256 transitions: the labels are set beside their lines unchecked and "
             "may overlap lines, states and each other\n");
  }
  // The sizes are measured from coordinates written to a hundredth, so a
  // picture that fits may measure up to a hundredth more.
  constexpr double written_precision_mm = 0.01 + 1e-6;
  // An asked size of 0 or less means none was asked and cannot be exceeded. With 100 mm asked, a
  // measured 100.01 passes and 100.02 is reported; the extra millionth absorbs floating-point
  // error in the comparison.
  const bool wider =
      notes.asked_width_mm > 0 && notes.width_mm > notes.asked_width_mm + written_precision_mm;
  const bool taller =
      notes.asked_height_mm > 0 && notes.height_mm > notes.asked_height_mm + written_precision_mm;
  if (wider || taller) {
    put_text(err, invocation_name);
    put_text(err, ": the picture is ");
    put_hundredths_mm(err, notes.width_mm);
    put_text(err, " mm wide and ");
    put_hundredths_mm(err, notes.height_mm);
    put_text(err, " mm tall, more than the ");
    // The unit is written once, after the last size: "W by H mm" where both were asked, "W mm
    // width" or "H mm height" where only one was. At least one is positive here, because wider and
    // taller both require it.
    if (notes.asked_width_mm > 0) {
      put_asked_mm(err, notes.asked_width_mm);
      put_text(err, notes.asked_height_mm > 0 ? " by " : " mm width");
    }
    if (notes.asked_height_mm > 0) {
      put_asked_mm(err, notes.asked_height_mm);
      put_text(err, notes.asked_width_mm > 0 ? " mm" : " mm height");
    }
    put_text(err, " asked: its states and labels need that room\n");
  }
  // The count of crowded labels is used only after a search, since without one the first note has
  // already said that labels were set unchecked.
  if (notes.searched && notes.labels_astray > 0) {
    put_text(err, invocation_name);
    put_text(err, ": ");
    put_count(err, notes.labels_astray);
    put_text(err, " of ");
    put_count(err, notes.labels);
    // While the hard rules hold, crowding can only concern lines; once they are broken, the milder
    // wording would be untrue, as some labels lie on a state or on each other.
    put_text(err, notes.hard_rules_hold
                      ? " labels are crowded (near another line or crossed by one)"
                      : " labels are crowded, some on a state or another label");
    put_reader_breaks(err, notes.reader, ", ");
    // Advice only where it would work: a picture drawn as large as any
    // size draws it gains nothing from a larger one.
    put_text(err, notes.can_grow ? larger_size_advice(notes) : "\n");
  } else if (pairs_broken(notes.reader) > 0) {
    put_text(err, invocation_name);
    put_reader_breaks(err, notes.reader, ": ");
    put_text(err, "\n");
  }
}

namespace {

// The column where the options' descriptions begin.
constexpr std::size_t help_column = 23;

// A count of 0 writes nothing. The count is unsigned, so callers must not subtract past zero.
void put_spaces(output_stream* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) put_text(out, " ");
}

// An option's tag ("  -f, --format=FORMAT"), its description from the
// help column on, and the formats where it names them.
void put_option_help(output_stream* out, const command_option& option) {
  // Tracks the width of the tag as it is written and must grow with each piece of text, or the
  // descriptions fall out of line. For "  -f, --format=FORMAT" it reaches 2 + 4 + 8 + 7 = 21.
  std::size_t tag = 2;
  put_text(out, "  ");
  if (!option.short_name.empty()) {
    put_text(out, option.short_name);
    put_text(out, ", ");
    tag += option.short_name.size() + 2;
  }
  put_text(out, option.long_name);
  tag += option.long_name.size();
  if (!option.value_name.empty()) {
    put_text(out, "=");
    put_text(out, option.value_name);
    tag += 1 + option.value_name.size();
  }
  // A tag too long for the column puts its description on the next line.
  if (tag + 2 > help_column) {
    put_text(out, "\n");
    tag = 0;
  }
  put_spaces(out, help_column - tag);
  // Writes the description one line at a time, indenting every line after the first. On the last
  // line no line feed is found: substr then takes all that remains, and the loop must end before
  // end + 1 wraps to 0 and removes nothing.
  for (std::string_view rest = option.help;;) {
    const std::size_t end = rest.find('\n');
    put_text(out, rest.substr(0, end));
    put_text(out, "\n");
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    put_spaces(out, help_column);
  }
  if (!option.lists_formats) return;
  for (const picture_format& format : picture_formats()) {
    put_spaces(out, help_column + 2);
    put_text(out, format.name);
    put_text(out, ": ");
    put_text(out, format.description);
    put_text(out, "\n");
  }
}

}  // namespace

void write_help(output_stream* out, std::string_view invocation_name) {
  put_text(out, "Usage: ");
  put_text(out, invocation_name);
  put_text(out,
           " [OPTION]... N [BASE [ALPHABET]]\n"
           "Draw the automaton that reads a number in base BASE (default 2), most\n"
           "significant digit first, and tracks its residue modulo N: states 0 to N-1,\n"
           "state 0 the start state and (without --accept) the only accepting one.\n"
           "ALPHABET gives the digit symbols, one byte each (default 0123456789ABCDEF;\n"
           "needed for a base above 16).\n"
           "\n"
           "Options:\n");
  for (const command_option& option : command_options()) put_option_help(out, option);
  put_text(out,
           "\n"
           "Long options may also stand in the places of BASE and ALPHABET; short ones\n"
           "only before N, so that -5 is a number and -abc can be an alphabet. A bare --\n"
           "ends the options. Arguments after ALPHABET are ignored. Of an option given\n"
           "more than once, the first invalid occurrence is reported, else the last wins.\n"
           "\n"
           "TikZ, DOT and SVG labels of pictures of up to 256 transitions never lie on a\n"
           "state or another label; at the default size every label is also clear of the\n"
           "lines for base 2 up to 32 states, base 3 up to 16, base 10 up to 7. Where a\n"
           "picture falls short, or grows past the size asked, a line on standard error\n"
           "says so.\n"
           "\n"
           "Exit status: 0 on success; 1 for invalid arguments, a failed write or too\n"
           "little memory.\n"
           "Full documentation: man moddfa\n");
}

// MODDFA_VERSION has to expand to a string literal, because it is joined with its neighbours at
// compile time.
void write_version(output_stream* out) { put_text(out, "moddfa " MODDFA_VERSION "\n"); }

// Takes the error number as an argument instead of reading errno here, where the writes before
// strerror could already have changed it.
void write_output_failure(output_stream* err, std::string_view invocation_name, int error) {
  put_text(err, invocation_name);
  put_text(err, " ERROR: write error: ");
  put_text(err, std::strerror(error));
  put_text(err, "\n");
}

/*
 * Defines the options the command line accepts and how each value is checked and stored. A row of
 * the table ties the names and help text to a take function, which receives the value, writes into
 * the shared option values and returns the failed check, or none. A value that fails leaves the
 * earlier setting in place, because storing comes after checking. Checks that depend on N or on
 * the alphabet cannot be made here, so those values are kept for later.
 */
#include "command_options.h"

#include <iterator>
#include <utility>

#include "accepting_states.h"
#include "argument_values.h"

namespace {

// A flag has no value to look at, so the argument is unnamed and the function cannot fail. It only
// records the request; acting on it is left to the code that reads the option values.
failed_check take_help(std::string_view, option_values* values) {
  values->help = true;
  return failed_check::none;
}

failed_check take_version(std::string_view, option_values* values) {
  values->version = true;
  return failed_check::none;
}

failed_check take_standalone(std::string_view, option_values* values) {
  values->params.standalone = true;
  return failed_check::none;
}

failed_check take_minimal(std::string_view, option_values* values) {
  values->params.minimal = true;
  return failed_check::none;
}

failed_check take_format(std::string_view value, option_values* values) {
  const picture_format* format = find_picture_format(value);
  // A null result means no format has that name; returning here keeps the format pointer non-null,
  // as it starts out at the first format.
  if (format == nullptr) return failed_check::unknown_format;
  values->format = format;
  return failed_check::none;
}

// Shared by --width and --height, which differ only in the field they pass.
failed_check take_length(std::string_view value, double* mm) {
  const double converted = convert_length(value);
  // Zero is the converter's sign of failure, which works because zero is not a valid length.
  if (converted == 0) return failed_check::bad_length;
  *mm = converted;
  return failed_check::none;
}

failed_check take_width(std::string_view value, option_values* values) {
  return take_length(value, &values->params.width_mm);
}

failed_check take_height(std::string_view value, option_values* values) {
  return take_length(value, &values->params.height_mm);
}

// The residues' syntax and repeats now; their range once N is read. A
// number beyond 32 bits is out of range for every N, and told so then.
failed_check take_accept(std::string_view value, option_values* values) {
  residue_list list = read_residue_list(value);
  switch (list.fault) {
    case residue_list_fault::none:
    // An out-of-range number is stored like a valid list, so the failure can be reported against
    // the actual N.
    case residue_list_fault::out_of_range:
      // The text is a view that owns nothing, so the argument it points into must outlive the
      // option values. Text and residues are replaced together, so a later --accept leaves no part
      // of an earlier one.
      values->accept_text = value;
      values->params.accepting = std::move(list.residues);
      return failed_check::none;
    case residue_list_fault::empty:
      return failed_check::missing_residues;
    case residue_list_fault::not_a_number:
      return failed_check::not_a_residue;
    case residue_list_fault::repeated:
      return failed_check::repeated_residue;
  }
  // Reached only by a fault without a case above, as every case returns. A new kind of fault needs
  // its own case, or it would pass as success.
  return failed_check::none;
}

failed_check take_font_size(std::string_view value, option_values* values) {
  const double points = convert_font_size(value);
  // Zero again stands for a rejected value, including one outside the permitted sizes, so it must
  // never be stored as a size.
  if (points == 0) return failed_check::bad_font_size;
  values->params.font_size_pt = points;
  return failed_check::none;
}

// The digits' symbols are checked once the alphabet is read.
failed_check take_read(std::string_view value, option_values* values) {
  values->params.read_digits = value;
  return failed_check::none;
}

// Row order is the order in --help. A row with a value name also needs a missing_value check,
// while flags leave both out. Rows without a formats flag apply to every format; those with one
// need a reason for refusal, either a fixed text, as --read has, or a field of the format's row,
// as --width has. Initialisers must follow the order of the struct's fields, or the table does not
// compile.
constexpr command_option options[] = {
    {.long_name = "--format",
     .short_name = "-f",
     .value_name = "FORMAT",
     .help = "write the picture in FORMAT:",
     .take = take_format,
     .missing_value = failed_check::missing_format,
     .lists_formats = true},
    {.long_name = "--standalone",
     .short_name = "-s",
     .help = "write a complete LaTeX document instead of a fragment\n"
             "(DOT graphs and SVG images are always complete)",
     .take = take_standalone},
    {.long_name = "--minimal",
     .help = "the minimal automaton of the same numbers instead: the\n"
             "states no digit string tells apart merged into one, named\n"
             "by its residues (1,3)",
     .take = take_minimal},
    {.long_name = "--width",
     .value_name = "LENGTH",
     .help = "fit the TikZ, DOT or SVG picture into LENGTH (mm, cm,\n"
             "in or pt); the states and labels keep their size",
     .take = take_width,
     .missing_value = failed_check::missing_length,
     .formats = &picture_format::sized,
     .format_refusal = &picture_format::size_refusal},
    {.long_name = "--height",
     .value_name = "LENGTH",
     .help = "the same for the height: --height=6cm fits a slide",
     .take = take_height,
     .missing_value = failed_check::missing_length,
     .formats = &picture_format::sized,
     .format_refusal = &picture_format::size_refusal},
    {.long_name = "--font-size",
     .value_name = "PT",
     .help = "set the TikZ, DOT or SVG picture's text at PT points\n"
             "(6 to 24, default 8), the drawing in proportion",
     .take = take_font_size,
     .missing_value = failed_check::missing_font_size,
     .formats = &picture_format::sized,
     .format_refusal = &picture_format::font_refusal},
    {.long_name = "--accept",
     .value_name = "R[,R...]",
     .help = "the residues R (0 to N-1) are the accepting states;\n"
             "state 0 stays the start (default: 0)",
     .take = take_accept,
     .missing_value = failed_check::missing_residues},
    {.long_name = "--read",
     .value_name = "DIGITS",
     .help = "draw the run on DIGITS: in a beamer frame, TikZ gives one\n"
             "slide per digit; elsewhere the run's end is marked",
     .take = take_read,
     .missing_value = failed_check::missing_digits,
     .formats = &picture_format::sized,
     .refusal = "the others cannot show the run"},
    {.long_name = "--help",
     .short_name = "-h",
     .help = "show this help and exit",
     .take = take_help},
    {.long_name = "--version",
     .short_name = "-V",
     .help = "show the version and exit",
     .take = take_version},
};

// Stops the build when the table outgrows the scanner's fixed arrays; raise the limit together
// with the table.
static_assert(std::size(options) <= max_command_options);

}  // namespace

// The span refers to the table itself, which has static storage, so callers may keep the span or
// pointers to its rows for the whole run.
std::span<const command_option> command_options() { return options; }

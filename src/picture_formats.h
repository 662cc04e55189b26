// The formats the tool writes, in one table: each format's name for
// --format, its phrase for --help, its writer, and whether --standalone
// makes a whole document of it. The command line, its help and its error
// messages, and the tests read the formats from here, so a new format is a
// writer of its own and one line in the table.
#ifndef MODDFA_PICTURE_FORMATS_H_
#define MODDFA_PICTURE_FORMATS_H_

#include <span>
#include <string_view>

#include "drawing.h"
#include "output_stream.h"
#include "run_parameters.h"

struct picture_format {
  std::string_view name;
  std::string_view description;
  // Writes the whole picture (or document, with params.standalone), and
  // returns what the tool should say of it on standard error.
  // REQUIRES: params passed the command-line checks.
  picture_notes (*write)(output_stream* out, const run_parameters& params);
  // Whether --standalone wraps the picture in a document; a format without
  // fragments writes the same text either way.
  bool has_standalone;
  // Whether --width and --height apply: the formats drawn from the layout;
  // and, where they do not, why.
  bool sized;
  std::string_view size_refusal = {};
  // Where --font-size does not apply (the same formats), why.
  std::string_view font_refusal = {};
};

// Every format, the default first.
std::span<const picture_format> picture_formats();

// The format of that name, or null.
const picture_format* find_picture_format(std::string_view name);

// The names, as in "gastex, tikz or dot".
void put_format_names(output_stream* out);

#endif  // MODDFA_PICTURE_FORMATS_H_

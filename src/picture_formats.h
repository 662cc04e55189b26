// The formats the tool writes, in one table: each format's name for
// --format, its phrase for --help, how its curves are drawn (which decides
// the drawing it is handed), its writer, and whether --standalone and the
// sizes apply. The command line, its help and its error messages, and the
// tests read the formats from here, so a new format is a writer of its own
// and one line in the table.
#ifndef MODDFA_PICTURE_FORMATS_H_
#define MODDFA_PICTURE_FORMATS_H_

#include <span>
#include <string_view>

#include "drawing.h"
#include "output_stream.h"
#include "picture_drawing.h"
#include "run_parameters.h"

struct picture_format {
  std::string_view name = {};
  std::string_view description = {};
  // How the format draws the curves; its drawing is made for this.
  format_routing routing = format_routing::none;
  // Prints the drawing: the whole picture, or document where
  // drawing.params.standalone asks for one.
  // REQUIRES: the drawing was made for this format (make_format_drawing)
  void (*write)(output_stream* out, const picture_drawing& drawing) = nullptr;
  // What the tool should say of the picture on standard error; null where
  // there is nothing to say (the formats without a layout).
  picture_notes (*notes)(const picture_drawing& drawing) = nullptr;
  // Whether --standalone wraps the picture in a document; a format without
  // fragments writes the same text either way.
  bool has_standalone = false;
  // Whether --width and --height apply: the formats drawn from the layout;
  // and, where they do not, why.
  bool sized = false;
  std::string_view size_refusal = {};
  // Where --font-size does not apply (the same formats), why.
  std::string_view font_refusal = {};
  // The room the format draws around the drawing's box on every side,
  // which the size asked includes.
  double margin_mm = 0;
  // Whether the format tells a drawn run in text under the picture, within
  // the height asked.
  bool tells_run = false;
};

// Every format, the default first.
std::span<const picture_format> picture_formats();

// The format of that name, or null.
const picture_format* find_picture_format(std::string_view name);

// The names, as in "gastex, tikz or dot".
void put_format_names(output_stream* out);

// The drawing of `params` that `format` is handed, in the mode its size
// gives.
// REQUIRES: params passed the command-line checks.
picture_drawing make_format_drawing(const picture_format& format, const run_parameters& params);

// The same with routed rows forced on or off whatever the size (see
// forced_drawing_mode), as the tool does only for large pictures: for the
// tests.
picture_drawing make_format_drawing(const picture_format& format, const run_parameters& params,
                                    bool routed);

// The picture of `params` in `format`: its drawing, made once, handed to
// its writer. Returns what the tool should say of the picture.
// REQUIRES: params passed the command-line checks.
picture_notes write_picture(output_stream* out, const picture_format& format,
                            const run_parameters& params);

#endif  // MODDFA_PICTURE_FORMATS_H_

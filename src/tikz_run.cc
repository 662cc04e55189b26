/*
 * Prints a run as TikZ text holding two renderings; TeX picks one while typesetting by testing
 * \onslide. The styles belong in the picture's options, ahead of the state marks that use them.
 * Marks and caption both put step k on slide k + 1, so they change together.
 */
#include "tikz_run.h"

#include <string>

#include "digit_run.h"
#include "hundredths_text.h"
#include "tikz_writer.h"

namespace {

void put_hundredths(output_stream* out, double mm) {
  char* p = ensure_room(out, write_position(out), max_hundredths_store);
  commit_output(out, append_hundredths(p, mm));
}

// The colour of what the run has read and taken; a filled state is lighter.
constexpr std::string_view run_colour = "red!75!black";

// Line k of the text under the picture on its slide: the digits, those
// read so far in bold colour, then the sentences.
void put_reading(output_stream* out, const picture_drawing& drawing, const run_parameters& params,
                 std::size_t k) {
  put_text(out, "\\begin{tabular}{@{}c@{}}");
  const std::string_view digits = params.read_digits;
  // A longer input gets no digits row, only the sentences. With digits 101 and k = 1, the first 1
  // is bold and coloured and 01 follows plain.
  if (digits.size() <= max_tape_digits) {
    if (k > 0) {
      put_text(out, "\\textcolor{");
      put_text(out, run_colour);
      put_text(out, "}{\\textbf{");
      for (std::size_t i = 0; i < k; ++i) {
        put_text(out, tikz_symbol_text(digits[i]));
      }
      put_text(out, "}}");
    }
    for (std::size_t i = k; i < digits.size(); ++i) {
      put_text(out, tikz_symbol_text(digits[i]));
    }
    put_text(out, "\\\\");
  }
  bool first = true;
  for (const std::string& line : run_sentences(drawing.run, params, k)) {
    if (!first) put_text(out, "\\\\");
    put_text(out, line);
    first = false;
  }
  put_text(out, "\\end{tabular}");
}

}  // namespace

void put_tikz_run_styles(output_stream* out) {
  put_text(out,
           ",\n  run state/.style={fill=orange!50},\n  run edge/.style={line width=1.2pt,color=");
  put_text(out, run_colour);
  // The argument of run now and run took is a slide list. Without \onslide, run now does nothing
  // and run took ignores its list, while run end acts only there, so that a beamer slide does not
  // fill the last state early.
  put_text(out,
           "},\n"
           "  run now/.code={\\ifdefined\\onslide\\only<#1>{\\pgfkeysalso{run state}}\\fi},\n"
           "  run end/.code={\\ifdefined\\onslide\\else\\pgfkeysalso{run state}\\fi},\n"
           "  run took/.code={\\ifdefined\\onslide\\only<#1>{\\pgfkeysalso{run edge}}"
           "\\else\\pgfkeysalso{run edge}\\fi}");
}

void put_tikz_slides(output_stream* out, const std::vector<run_visit>& visits, std::uint32_t first,
                     std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i > 0) put_text(out, ",");
    put_decimal(out, visits[first + i].step + 1);
  }
}

void put_tikz_state_marks(output_stream* out, const picture_drawing& drawing,
                          const drawing_node_mark& mark) {
  if (mark.step_count > 0) {
    // The braces keep the list's commas from ending the option: steps 0 and 2 give run now={1,3}.
    put_text(out, ",run now={");
    put_tikz_slides(out, drawing.node_visits, mark.first_step, mark.step_count);
    put_text(out, "}");
  }
  if (mark.current) put_text(out, ",run end");
}

void write_tikz_run_caption(output_stream* out, const picture_drawing& drawing,
                            const run_parameters& params) {
  const drawing_frame& frame = drawing.frame;
  put_text(out, "\\node[anchor=north,font=\\fontsize{");
  put_hundredths(out, frame.caption_font_size);
  put_text(out, "}{");
  put_hundredths(out, 1.2 * frame.caption_font_size);
  put_text(out, "}\\selectfont] at (");
  put_hundredths(out, frame.caption_top.x);
  put_text(out, ",");
  put_hundredths(out, frame.caption_top.y);
  put_text(out, ") {\\ifdefined\\onslide\n");
  // There is one slide per entry of states: four entries give slides 1 to 4 with k from 0 to 3,
  // and the text outside beamer reuses k = 3. The list must hold at least the start state, since
  // steps - 1 is unsigned and would wrap at zero.
  const std::size_t steps = drawing.run.states.size();
  for (std::size_t k = 0; k < steps; ++k) {
    put_text(out, "\\only<");
    put_decimal(out, static_cast<std::uint32_t>(k + 1));
    put_text(out, ">{");
    put_reading(out, drawing, params, k);
    // The % swallows the line feed, which TeX would otherwise set as a space in the node's text.
    put_text(out, "}%\n");
  }
  put_text(out, "\\else\n");
  put_reading(out, drawing, params, steps - 1);
  put_text(out, "%\n\\fi};\n");
}

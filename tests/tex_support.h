// Helpers for the tests that typeset pictures with TeX: writing the
// documents, running the engines and judging the rendered pages.
#ifndef MODDFA_TESTS_TEX_SUPPORT_H_
#define MODDFA_TESTS_TEX_SUPPORT_H_

#include <string>
#include <vector>

// Writes `text` to `path`; fails the test if it cannot.
void write_file(const std::string& path, const std::string& text);

// Runs one step of a route in `directory`; fails the test when it exits
// with an error or its output shows a TeX error, and shows the end of its
// output.
void Step(const std::string& directory, const std::vector<std::string>& args);

// A page rendered in grey, one byte per pixel, 0 black to 255 white.
struct grey_page {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // row by row from the top
};

// The first page of a PDF in `directory`, rendered at 100 dpi. Fails the
// test and returns an empty page if it cannot.
grey_page render_grey_page(const std::string& directory, const std::string& pdf);

// Pixels darker than mid-grey, on the whole page or in the outer `margin`
// pixels of each side.
long count_dark(const grey_page& page);
long count_dark_in_margin(const grey_page& page, int margin);

// Dark pixels on the first page of a PDF, rendered at 100 dpi; -1 (and a
// failure) if it cannot be rendered.
long dark_pixels(const std::string& directory, const std::string& pdf);

// One TeX run: the engine and the document's name without ".tex".
struct tex_run {
  std::string engine;
  std::string job;
};

// Runs the engines side by side, as they take a second or more each, then
// checks each run's exit status and log: no error, no missing glyph, no
// overfull line.
void TypesetAll(const std::string& directory, const std::vector<tex_run>& runs);

#endif  // MODDFA_TESTS_TEX_SUPPORT_H_

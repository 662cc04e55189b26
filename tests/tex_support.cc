/*
 * Runs TeX engines and PDF tools through run_command in a test's directory and turns bad statuses
 * or log messages into test failures. TypesetAll compiles several documents at once and checks
 * their logs after all have ended. For checks on the page itself, render_grey_page turns a PDF's
 * first page into grey pixels, which the counting functions then measure.
 */
#include "tex_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "test_support.h"

// Binary mode and the explicit size keep every byte as given, control bytes included. A failed
// ASSERT_NE leaves only this function, so the caller goes on.
void write_file(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

void Step(const std::string& directory, const std::vector<std::string>& args) {
  // Named after the program, so a second Step with the same program in this directory overwrites
  // the first one's log.
  const std::string log = directory + "/" + args[0] + ".out";
  const int status = run_command(directory, args, log);
  const std::string text = read_file(log);
  ASSERT_EQ(status, 0) << args[0] << " failed:\n"
                       << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
  // TeX's errors start a line with "!"; none may appear even if it went on.
  ASSERT_EQ(text.find("\n! "), std::string::npos) << text;
}

grey_page render_grey_page(const std::string& directory, const std::string& pdf) {
  // Named after the PDF, so that pages of several documents can be rendered
  // side by side.
  const std::string root = pdf.substr(0, pdf.rfind('.')) + "-grey";
  // For "a.pdf" the root is "a-grey", the log "a-grey.out" and the image "a-grey.pgm"; -singlefile
  // keeps a page number out of the name.
  const std::string log = directory + "/" + root + ".out";
  if (run_command(
          directory,
          {"pdftoppm", "-gray", "-r", "100", "-f", "1", "-l", "1", "-singlefile", pdf, root},
          log) != 0) {
    ADD_FAILURE() << "pdftoppm failed on " << pdf << ": " << read_file(log);
    return {};
  }
  const std::string image = read_file(directory + "/" + root + ".pgm");
  std::istringstream header(image);
  std::string magic;
  grey_page page;
  int maximum = 0;
  header >> magic >> page.width >> page.height >> maximum;
  const auto pixels = static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height);
  // A maximum of 255 means one byte per pixel, and the size check keeps the subtraction below
  // inside the image.
  if (magic != "P5" || maximum != 255 || image.size() < pixels) {
    ADD_FAILURE() << "not a grey image from " << pdf;
    return {};
  }
  // The pixels are the file's last bytes, so the header's length need not be known: 850 by 1100
  // takes the last 935000.
  page.pixels.assign(image.end() - static_cast<std::ptrdiff_t>(pixels), image.end());
  return page;
}

long count_dark(const grey_page& page) {
  long dark = 0;
  for (const unsigned char pixel : page.pixels) {
    if (pixel < 128) ++dark;
  }
  return dark;
}

// With width 10 and margin 2, columns 0, 1, 8 and 9 count. A corner pixel counts once, as the four
// sides are one condition.
long count_dark_in_margin(const grey_page& page, int margin) {
  long dark = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const bool in_margin =
          x < margin || y < margin || x >= page.width - margin || y >= page.height - margin;
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width) +
                             static_cast<std::size_t>(x);
      if (in_margin && page.pixels[at] < 128) ++dark;
    }
  }
  return dark;
}

// -1 tells a failed rendering from a blank page, which gives 0.
long dark_pixels(const std::string& directory, const std::string& pdf) {
  const grey_page page = render_grey_page(directory, pdf);
  return page.pixels.empty() ? -1 : count_dark(page);
}

void TypesetAll(const std::string& directory, const std::vector<tex_run>& runs) {
  // Sized before any thread starts, so each thread writes its own element without a lock. Jobs
  // need distinct names, as their files share the directory.
  std::vector<int> statuses(runs.size(), -1);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // `i` is captured by value because the loop changes it; the references stay valid because the
    // threads are joined before the function returns.
    threads.emplace_back([&, i] {
      statuses[i] = run_command(directory,
                                {runs[i].engine, "-no-shell-escape", "-interaction=nonstopmode",
                                 "-halt-on-error", runs[i].job + ".tex"},
                                // Not .out, which hyperref (and so beamer) writes.
                                directory + "/" + runs[i].job + ".console");
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string log = read_file(directory + "/" + runs[i].job + ".log");
    const std::string tail = log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    EXPECT_EQ(statuses[i], 0) << runs[i].engine << " failed on " << runs[i].job << ":\n" << tail;
    // A missing character or an overfull box is only a warning to TeX, which can still exit with
    // 0, so the log is searched as well.
    for (const char* problem : {"\n! ", "Missing character", "Overfull \\hbox"}) {
      EXPECT_EQ(log.find(problem), std::string::npos)
          << runs[i].engine << " on " << runs[i].job << ": " << problem << "\n"
          << tail;
    }
  }
}

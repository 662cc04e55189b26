// Measures the readable layout: the five rules over the table of pictures
// people read (on the layout's own geometry), and how many keep the
// reader's three as well (as the layout judges them), at the default size
// and at the sizes given; the two hard rules (no label on a label or a state)
// over a spread of placed pictures; and the time each layout takes.
//
// Usage: layout_survey [--quick] [SIZE]...   SIZE as the tool takes it,
// such as height=6cm or width=80mm; the default size is always measured.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "argument_values.h"
#include "layout_rules.h"
#include "picture_layout.h"
#include "residue_automaton.h"
#include "run_parameters.h"

namespace {

// One picture's figures. The tally is filled in only where the layout was placed, while the
// reader's judgement, the time and the box are taken from the layout in either case.
struct measured {
  layout_rule_tally tally;
  reader_judgement reader;  // the layout's own judgement of rules 6 to 8
  double milliseconds = 0;
  double width_mm = 0;
  double height_mm = 0;
};

// Runs one picture through the layout. The automaton is built before the clock starts and the
// rules are tallied after it stops, so the time covers make_picture_layout alone.
measured measure(run_parameters params) {
  measured result;
  const residue_automaton automaton = make_residue_automaton(params);
  const auto start = std::chrono::steady_clock::now();
  const picture_layout layout = make_picture_layout(params, automaton);
  const auto end = std::chrono::steady_clock::now();
  result.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
  result.width_mm = layout.upper_right.x - layout.lower_left.x;
  result.height_mm = layout.upper_right.y - layout.lower_left.y;
  if (layout.placed) result.tally = tally_layout_rules(drawn_from_layout(layout), 0.1, 5);
  result.reader = layout.reader;
  return result;
}

// A width or height of 0 means that dimension was not asked for; main passes 0 for both as the
// default size.
run_parameters picture(int n, int base, std::string_view alphabet, double width, double height) {
  run_parameters params;
  params.coset_size = n;
  params.base = base;
  params.alphabet = alphabet;
  params.width_mm = width;
  params.height_mm = height;
  return params;
}

// A size to survey, with the name its headings print. For a size from the command line, main sets
// one of the two lengths and leaves the other 0.
struct size_asked {
  std::string name;
  double width_mm = 0;
  double height_mm = 0;
};

// Both surveys append here, over all sizes, and main sorts the whole list at the end for its
// percentiles.
std::vector<double> layout_times;

void survey_table(const size_asked& size) {
  std::printf("\n== the five rules, %s: labels breaking a rule, per n\n", size.name.c_str());
  // Each pair is a base and the largest n surveyed for it, which makes 32 + 16 + 12 + 8 + 6 = 74
  // pictures for each size.
  const std::pair<int, int> table[] = {{2, 32}, {3, 16}, {4, 12}, {10, 8}, {16, 6}};
  int clean_pictures = 0;
  int all_eight = 0;
  int pictures = 0;
  for (const auto& [base, largest] : table) {
    // The end of the unbroken run of good pictures from n = 1. If n = 5 is the first to break a
    // rule, this stays 4 even when n = 6 is good again, because holding never turns true again
    // within a base.
    int holds_to = 0;
    bool holding = true;
    std::string row;
    double widest = 0;
    double tallest = 0;
    for (int n = 1; n <= largest; ++n) {
      const measured m = measure(picture(n, base, default_alphabet, size.width_mm, size.height_mm));
      layout_times.push_back(m.milliseconds);
      const std::size_t trouble = m.tally.labels_in_trouble + m.tally.line_breaks;
      ++pictures;
      clean_pictures += trouble == 0 ? 1 : 0;
      const reader_judgement& j = m.reader;
      // The three counts are summed before the comparison with 0, and the conditional takes in the
      // whole condition, so a picture counts only when the five rules hold and all three counts
      // are 0.
      all_eight += trouble == 0 && j.labels_as_one + j.ends_together + j.double_lines == 0 ? 1 : 0;
      if (trouble != 0) holding = false;
      if (holding) holds_to = n;
      widest = std::max(widest, m.width_mm);
      tallest = std::max(tallest, m.height_mm);
      row += ' ';
      row += std::to_string(trouble);
    }
    std::printf("base %2d, n = 1..%2d: all hold up to n = %2d; largest box %.0f x %.0f mm;%s\n",
                base, largest, holds_to, widest, tallest, row.c_str());
  }
  std::printf("%d of %d pictures keep all five rules, %d all eight (as the layout judges them)\n",
              clean_pictures, pictures, all_eight);
}

// 10 digits and twice 26 letters make 62 symbols, exactly what the base 62 pictures in
// survey_spread need.
std::string letters_and_digits() {
  std::string all;
  for (char c = '0'; c <= '9'; ++c) all += c;
  for (char c = 'a'; c <= 'z'; ++c) all += c;
  for (char c = 'A'; c <= 'Z'; ++c) all += c;
  return all;
}

// '!' to '~' are 93 characters, and the space makes 94, the other large base in survey_spread.
std::string printable_ascii() {
  std::string all;
  for (char c = '!'; c <= '~'; ++c) all += c;
  return all + " ";
}

// Collects the pictures first, then measures them all and prints one summary for the size.
void survey_spread(const size_asked& size, bool quick) {
  static const std::string long_alphabet = letters_and_digits();
  static const std::string ascii = printable_ascii();
  std::vector<run_parameters> spread;
  for (int base = 2; base <= 16; ++base) {
    // The digits of one state lead to at most min(n, base) different states, so the product bounds
    // the number of edges: n = 10 in base 16 gives 10 * 10 = 100. It is computed as a long so that
    // it does not overflow an int.
    for (int n = 1; static_cast<long>(n) * std::min(n, base) <= max_searched_edges; ++n) {
      // A quick run keeps n = 3, 6, 9 and so on; the large bases below are measured in full either
      // way.
      if (quick && n % 3 != 0) continue;
      spread.push_back(picture(n, base, default_alphabet, size.width_mm, size.height_mm));
    }
  }
  for (const int n : {2, 3, 4, 5, 6}) {
    spread.push_back(picture(n, 62, long_alphabet, size.width_mm, size.height_mm));
    spread.push_back(picture(n, 94, ascii, size.width_mm, size.height_mm));
  }
  int broken = 0;
  std::size_t labels = 0;
  double worst = 0;
  std::string worst_name;
  std::string listed;
  int grown = 0;
  for (const run_parameters& params : spread) {
    const measured m = measure(params);
    layout_times.push_back(m.milliseconds);
    // A dimension of 0 was not asked for and cannot be exceeded, so nothing counts as grown at the
    // default size. The small margin keeps rounding from counting as growth.
    const bool over = (size.width_mm > 0 && m.width_mm > size.width_mm + 1e-6) ||
                      (size.height_mm > 0 && m.height_mm > size.height_mm + 1e-6);
    grown += over ? 1 : 0;
    std::string name = std::to_string(params.coset_size);
    name += ' ';
    name += std::to_string(params.base);
    if (m.milliseconds > worst) {
      worst = m.milliseconds;
      worst_name = name;
    }
    // Time and size are recorded above this point, so those figures cover the pictures without a
    // misplaced label too.
    if (m.tally.labels_on_something == 0) continue;
    ++broken;
    labels += m.tally.labels_on_something;
    // The length is tested before an entry is added, so the list can end slightly past 400
    // characters. Pictures left off it are still in the counts.
    if (listed.size() < 400) {
      listed += ' ';
      listed += name;
      listed += '(';
      listed += std::to_string(m.tally.labels_on_something);
      listed += ')';
    }
  }
  std::printf(
      "\n== the two hard rules, %s: %zu pictures, %d with a label on a label or state "
      "(%zu labels), %d larger than asked; slowest %s, %.1f ms\n%s\n",
      size.name.c_str(), spread.size(), broken, labels, grown, worst_name.c_str(), worst,
      listed.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  std::vector<size_asked> sizes = {{"default size", 0, 0}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--quick") {
      quick = true;
      continue;
    }
    size_asked size{std::string(arg), 0, 0};
    const std::size_t equals = arg.find('=');
    const double mm = equals == std::string_view::npos ? 0 : convert_length(arg.substr(equals + 1));
    // Without an '=' the length is 0 and the argument is refused, as it is for a key other than
    // width or height. The run then ends with status 2 before anything is measured.
    if (mm == 0 || (arg.substr(0, equals) != "width" && arg.substr(0, equals) != "height")) {
      std::fprintf(stderr, "layout_survey: not a size: %s (say height=6cm or width=80mm)\n",
                   argv[i]);
      return 2;
    }
    (arg.substr(0, equals) == "width" ? size.width_mm : size.height_mm) = mm;
    sizes.push_back(size);
  }
  for (const size_asked& size : sizes) survey_table(size);
  for (const size_asked& size : sizes) survey_spread(size, quick);
  // The percentiles are read by position, so the times must be in order: with 200 layouts the
  // median is entry 100 and the 90th percentile entry 180. The default size is always surveyed, so
  // the list is not empty.
  std::sort(layout_times.begin(), layout_times.end());
  std::printf(
      "\nlayout time over %zu layouts: median %.2f ms, 90th percentile %.1f ms, worst %.1f ms\n",
      layout_times.size(), layout_times[layout_times.size() / 2],
      layout_times[layout_times.size() * 9 / 10], layout_times.back());
  return 0;
}

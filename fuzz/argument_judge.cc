#include "argument_judge.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "judge_support.h"

namespace {

// A length as the judge reads it: digits with at most one point, then mm,
// cm, in or pt; positive and within TeX's 16383 pt. 0 for anything else.
double read_length(const std::string& text) {
  static const std::pair<const char*, double> units[] = {
      {"mm", 1}, {"cm", 10}, {"in", 25.4}, {"pt", 25.4 / 72.27}};
  for (const auto& [unit, mm] : units) {
    if (text.size() <= 2 || text.compare(text.size() - 2, 2, unit) != 0) continue;
    const std::string number = text.substr(0, text.size() - 2);
    if (number.find_first_not_of("0123456789.") != std::string::npos ||
        number.find_first_of("0123456789") == std::string::npos ||
        std::count(number.begin(), number.end(), '.') > 1) {
      return 0;
    }
    const double value = std::strtod(number.c_str(), nullptr) * mm;
    return value > 0 && value <= 16383 * 25.4 / 72.27 ? value : 0;
  }
  return 0;
}

// The entry as strtol reads it, if that fits a signed 32-bit integer.
bool read_number(const std::string& entry, long* value) {
  *value = std::strtol(entry.c_str(), nullptr, 10);
  return *value >= INT32_MIN && *value <= INT32_MAX;
}

}  // namespace

expectation judge(const std::vector<std::string>& args) {
  expectation e;
  if (args.empty() || (args.size() == 1 && args[0].empty())) {
    e.kind = outcome::silent;
    return e;
  }
  const std::string& name = args[0];
  const std::string head = name + " ERROR: ";
  const std::string try_help = "\nTry '" + name + " --help' for more information.\n";
  // The names as the table lists them: "a, b or c".
  std::string formats;
  const std::span<const picture_format> table = picture_formats();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i > 0) formats += i + 1 == table.size() ? " or " : ", ";
    formats += table[i].name;
  }

  std::string option_error;  // the first one's message
  auto note = [&](const std::string& message) {
    if (option_error.empty()) option_error = message;
  };
  // Every format given is checked where it is given; the last valid one is
  // drawn.
  auto take_format = [&](const std::string& option, const std::string& value) {
    if (value.empty()) {
      note(head + option + " needs a format: " + formats + "\n");
    } else if (std::none_of(table.begin(), table.end(),
                            [&](const picture_format& f) { return f.name == value; })) {
      note(head + "unknown format " + value + "; the formats are " + formats + "\n");
    } else {
      e.format = value;
    }
  };
  // A format in the next entry, unless that looks like an option itself.
  auto format_from_next = [&](std::size_t* i, const std::string& option) {
    if (*i + 1 < args.size() && !starts_with(args[*i + 1], "-")) {
      ++*i;
      take_format(option, args[*i]);
    } else {
      note(head + option + " needs a format: " + formats + "\n");
    }
  };

  // A long option's value: after its '=', or the next entry unless that
  // looks like an option itself; false where it has none.
  auto long_value = [&](std::size_t* i, std::size_t equals, std::string* value) {
    const std::string& arg = args[*i];
    if (equals != std::string::npos) {
      *value = arg.substr(equals + 1);
      return true;
    }
    if (*i + 1 < args.size() && !starts_with(args[*i + 1], "-")) {
      *value = args[++*i];
      return true;
    }
    value->clear();
    return false;
  };

  // The first valid option, in the order taken, that only the formats
  // drawn from the layout take: its name, and whether it sets the text's
  // size rather than the picture's.
  std::string size_option;
  bool font_option = false;
  // Whether --read was taken, and before any of those options: which of
  // them a format that takes neither reports first.
  bool read_taken = false;
  bool read_first = false;
  auto size_value = [&](const std::string& key, const std::string& value, bool given) {
    if (!given || value.empty()) {
      note(head + key + " needs a length: a number and mm, cm, in or pt, such as 6cm\n");
      return;
    }
    const double mm = read_length(value);
    if (mm == 0) {
      note(head + value +
           " is not a length; give a positive number and mm, cm, in or pt, such as 6cm\n");
      return;
    }
    (key == "--width" ? e.width_mm : e.height_mm) = mm;
    if (size_option.empty()) size_option = key;
  };

  bool help = false;
  bool version = false;
  bool operands_only = false;
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < args.size() && operands.size() < 3; ++i) {
    const std::string& arg = args[i];
    const bool dashed = !operands_only && starts_with(arg, "-");
    if (dashed && arg == "--") {
      operands_only = true;
    } else if (dashed && arg.size() > 2 && arg[1] == '-' && is_letter(arg[2])) {
      const std::size_t equals = arg.find('=');
      const std::string key = arg.substr(0, equals);
      std::string value;
      if (key == "--width" || key == "--height") {
        const bool given = long_value(&i, equals, &value);
        size_value(key, value, given);
      } else if (key == "--font-size") {
        const bool given = long_value(&i, equals, &value);
        const std::string fault = judge_font_size_value(head, given, value, &e.font_size_pt);
        note(fault);
        if (fault.empty() && size_option.empty()) {
          size_option = key;
          font_option = true;
        }
      } else if (key == "--accept") {
        const bool given = long_value(&i, equals, &value);
        note(judge_accept_value(head, given, value, &e.accept));
      } else if (key == "--read") {
        const bool given = long_value(&i, equals, &value);
        const std::string fault = judge_read_value(head, given, value, &e.read);
        note(fault);
        if (fault.empty() && !read_taken) {
          read_taken = true;
          read_first = size_option.empty();
        }
      } else if (key == "--format") {
        if (equals == std::string::npos) {
          format_from_next(&i, key);
        } else {
          take_format(key, arg.substr(equals + 1));
        }
      } else if (key != "--help" && key != "--version" && key != "--standalone" &&
                 key != "--minimal") {
        note(head + "unknown option " + arg + try_help);
      } else if (equals != std::string::npos) {
        note(head + "no value allowed in " + arg + try_help);
      } else {
        (key == "--help"      ? help
         : key == "--version" ? version
         : key == "--minimal" ? e.minimal
                              : e.standalone) = true;
      }
    } else if (dashed && operands.empty() && arg.size() > 1 && is_letter(arg[1])) {
      for (std::size_t j = 1; j < arg.size(); ++j) {
        const char letter = arg[j];
        if (letter == 'f') {
          if (j + 1 < arg.size()) {
            take_format("-f", arg.substr(j + 1));
          } else {
            format_from_next(&i, "-f");
          }
          break;
        }
        if (letter != 'h' && letter != 'V' && letter != 's') {
          note(head + "unknown option " + arg + try_help);
          break;
        }
        (letter == 'h' ? help : letter == 'V' ? version : e.standalone) = true;
      }
    } else {
      operands.push_back(arg);
    }
  }

  if (help) {
    e.kind = outcome::help;
    return e;
  }
  e.kind = outcome::failure;
  if (!option_error.empty()) {
    e.message = option_error;
    return e;
  }
  if (version) {
    e.kind = outcome::version;
    return e;
  }
  // The formats not drawn from the layout take neither a size nor a font
  // size, each for its own reasons.
  const bool gastex = e.format == "gastex";
  const bool markdown = e.format == "markdown";
  const bool laid_out = e.format == "tikz" || e.format == "dot" || e.format == "svg";
  expect(laid_out || gastex || markdown || e.format == "table",
         "the judge knows whether every format takes a size");
  if (read_taken && !laid_out && (read_first || size_option.empty())) {
    e.message =
        head + "--read is for the formats tikz, dot and svg; the others cannot show the run\n";
    return e;
  }
  if (!size_option.empty() && !laid_out) {
    const char* reason = !font_option ? (gastex ? "a GasTeX picture is scaled by \\unitlength"
                                                : "a table has no size")
                         : gastex     ? "a GasTeX picture's text is set by the document"
                         : markdown   ? "a Markdown table's text is set by its reader"
                                      : "a table's text is set by the document";
    e.message = head + size_option + " is for the formats tikz, dot and svg; " + reason + "\n";
    return e;
  }
  if (operands.empty()) {
    e.message = head + "no coset size given\n";
    return e;
  }
  if (!read_number(operands[0], &e.n) || e.n < 0) {
    e.message = head + operands[0] + " is not a coset size\n";
    return e;
  }
  if (operands.size() >= 2 && (!read_number(operands[1], &e.b) || e.b < 1)) {
    e.message = head + operands[1] +
                " is not a legal base of a numbering system\n   (must be a positive integer)\n";
    return e;
  }
  if (operands.size() == 2 && e.b > 16) {
    e.message = head + "for a base > 16, an alphabet must be specified!\n";
    return e;
  }
  if (operands.size() == 3) e.alphabet = operands[2];
  if (static_cast<std::size_t>(e.b) > e.alphabet.size()) {
    e.message = head + "the alphabet has to be as big as the base\n";
    return e;
  }
  std::string sorted = e.alphabet;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    e.message = head + "the alphabet may not contain the same character multiple times\n";
    return e;
  }
  e.message = judge_accept_range(head, e.accept, e.n);
  if (!e.message.empty()) return e;
  e.message = judge_read_digits(head, e.read, e.n, e.b, e.alphabet);
  if (!e.message.empty()) return e;
  e.kind = outcome::draw;
  return e;
}

// One transition of the picture: the symbols of the digits from `source`

#include "command_line.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "hundredths_text.h"

static bool fail(command_line_failure* failure, failed_check check, std::string_view entry = {}) {
  failure->check = check;
  failure->entry = entry;
  return false;
}

// True if some byte occurs twice anywhere in the alphabet, including past
// the symbols the base uses.
static bool has_repeated_byte(std::string_view alphabet) {
  std::array<bool, 256> seen{};
  for (char c : alphabet) {
    bool& mark = seen[static_cast<unsigned char>(c)];
    if (mark) return true;
    mark = true;
  }
  return false;
}

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_long_option(std::string_view arg) {
  return arg.size() >= 3 && arg[0] == '-' && arg[1] == '-' && is_letter(arg[2]);
}

bool is_short_option(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && is_letter(arg[1]);
}

// A separate option value: the next argument, unless it is missing or looks
// like an option itself (no format begins with '-'), so that
// `--format --help` still asks for help.
bool takes_separate_value(int argc, const char* const* argv, int next) {
  return next < argc && argv[next][0] != '-';
}

// The options and operands as read from left to right. Every occurrence of
// an option is checked as it is read and only the first failure is kept;
// among valid occurrences the last wins. Help wins over everything up to
// the alphabet.
struct scanned_arguments {
  bool help = false;
  bool version = false;
  bool standalone = false;
  const picture_format* format = &picture_formats().front();
  double width_mm = 0;
  double height_mm = 0;
  std::string_view size_option;  // the first size option given, as typed
  command_line_failure option_failure;
  int operand_count = 0;
  std::string_view operands[3];
};

void note_option_failure(scanned_arguments* scan, failed_check check, std::string_view entry) {
  if (scan->option_failure.check == failed_check::none) scan->option_failure = {check, entry};
}

// Takes `value`, given to the option `option` as typed, as the format.
void take_format(scanned_arguments* scan, std::string_view option, std::string_view value) {
  if (value.empty()) return note_option_failure(scan, failed_check::missing_format, option);
  const picture_format* format = find_picture_format(value);
  if (format == nullptr) return note_option_failure(scan, failed_check::unknown_format, value);
  scan->format = format;
}

// A size option's value, checked as it is read; a later valid one
// replaces an earlier one.
void scan_length(std::string_view name, std::string_view value, bool has_value,
                 scanned_arguments* scan) {
  if (!has_value || value.empty()) {
    note_option_failure(scan, failed_check::missing_length, name);
    return;
  }
  const double mm = convert_length(value);
  if (mm == 0) {
    note_option_failure(scan, failed_check::bad_length, value);
    return;
  }
  (name == "--width" ? scan->width_mm : scan->height_mm) = mm;
  if (scan->size_option.empty()) scan->size_option = name;
}

// Reads the long option argv[*at], and its separate value if it takes one.
void scan_long_option(int argc, const char* const* argv, int* at, scanned_arguments* scan) {
  const std::string_view arg = argv[*at];
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const bool has_value = equals != std::string_view::npos;
  if (name == "--width" || name == "--height") {
    if (has_value) {
      scan_length(name, arg.substr(equals + 1), true, scan);
    } else if (takes_separate_value(argc, argv, *at + 1)) {
      scan_length(name, argv[++*at], true, scan);
    } else {
      scan_length(name, {}, false, scan);
    }
    return;
  }
  if (name == "--format") {
    if (has_value) {
      take_format(scan, name, arg.substr(equals + 1));
    } else if (takes_separate_value(argc, argv, *at + 1)) {
      take_format(scan, name, argv[++*at]);
    } else {
      note_option_failure(scan, failed_check::missing_format, name);
    }
    return;
  }
  bool* flag = name == "--help"         ? &scan->help
               : name == "--version"    ? &scan->version
               : name == "--standalone" ? &scan->standalone
                                        : nullptr;
  if (flag == nullptr) {
    note_option_failure(scan, failed_check::unknown_option, arg);
  } else if (has_value) {
    note_option_failure(scan, failed_check::option_takes_no_value, arg);
  } else {
    *flag = true;
  }
}

// Reads a cluster of short options such as `-s`, `-sV`, `-ftikz` or
// `-f tikz`, as getopt does.
void scan_short_options(int argc, const char* const* argv, int* at, scanned_arguments* scan) {
  const std::string_view arg = argv[*at];
  for (std::size_t i = 1; i < arg.size(); ++i) {
    switch (arg[i]) {
      case 'h':
        scan->help = true;
        break;
      case 'V':
        scan->version = true;
        break;
      case 's':
        scan->standalone = true;
        break;
      case 'f':
        if (i + 1 < arg.size()) {
          take_format(scan, "-f", arg.substr(i + 1));
        } else if (takes_separate_value(argc, argv, *at + 1)) {
          take_format(scan, "-f", argv[++*at]);
        } else {
          note_option_failure(scan, failed_check::missing_format, "-f");
        }
        return;
      default:
        // The whole cluster as typed, which the user can find on the line.
        note_option_failure(scan, failed_check::unknown_option, arg);
        return;
    }
  }
}

scanned_arguments scan_arguments(int argc, const char* const* argv) {
  scanned_arguments scan;
  bool options_ended = false;
  for (int at = 1; at < argc && scan.operand_count < 3; ++at) {
    const std::string_view arg = argv[at];
    if (!options_ended) {
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      if (is_long_option(arg)) {
        scan_long_option(argc, argv, &at, &scan);
        continue;
      }
      if (scan.operand_count == 0 && is_short_option(arg)) {
        scan_short_options(argc, argv, &at, &scan);
        continue;
      }
    }
    scan.operands[scan.operand_count++] = arg;
  }
  return scan;
}

bool check_operands(const scanned_arguments& scan, run_parameters* params,
                    command_line_failure* failure) {
  if (scan.operand_count < 1) return fail(failure, failed_check::no_coset_size);

  const converted_number coset_size = convert_number(scan.operands[0]);
  if (!coset_size.fits || coset_size.value < 0) {
    return fail(failure, failed_check::not_a_coset_size, scan.operands[0]);
  }

  std::int32_t base = 2;
  if (scan.operand_count >= 2) {
    const converted_number converted = convert_number(scan.operands[1]);
    if (!converted.fits || converted.value < 1) {
      return fail(failure, failed_check::not_a_legal_base, scan.operands[1]);
    }
    base = converted.value;
  }

  if (scan.operand_count == 2 && base > static_cast<std::int32_t>(default_alphabet.size())) {
    return fail(failure, failed_check::alphabet_needed);
  }
  const std::string_view alphabet = scan.operand_count >= 3 ? scan.operands[2] : default_alphabet;

  if (static_cast<std::size_t>(base) > alphabet.size()) {
    return fail(failure, failed_check::alphabet_too_small);
  }
  if (has_repeated_byte(alphabet)) {
    return fail(failure, failed_check::repeated_symbol);
  }

  params->coset_size = coset_size.value;
  params->base = base;
  params->alphabet = alphabet;
  params->standalone = scan.standalone;
  params->width_mm = scan.width_mm;
  params->height_mm = scan.height_mm;
  return true;
}

}  // namespace

bool parse_command_line(int argc, const char* const* argv, run_request* request,
                        command_line_failure* failure) {
  const scanned_arguments scan = scan_arguments(argc, argv);
  if (scan.help) {
    request->action = requested_action::show_help;
    return true;
  }
  if (scan.option_failure.check != failed_check::none) {
    *failure = scan.option_failure;
    return false;
  }
  request->format = scan.format;
  if (scan.version) {
    request->action = requested_action::show_version;
    return true;
  }
  request->action = requested_action::draw;
  if (!scan.size_option.empty() && !request->format->sized) {
    return fail(failure, failed_check::size_needs_format, scan.size_option);
  }
  return check_operands(scan, &request->params, failure);
}

namespace {

// "tikz and dot": the formats that take a size.
void put_sized_format_names(output_stream* out) {
  std::size_t count = 0;
  for (const picture_format& format : picture_formats()) count += format.sized ? 1 : 0;
  std::size_t written = 0;
  for (const picture_format& format : picture_formats()) {
    if (!format.sized) continue;
    if (written > 0) put_text(out, written + 1 == count ? " and " : ", ");
    put_text(out, format.name);
    ++written;
  }
}

}  // namespace

void write_failure(output_stream* err, std::string_view invocation_name,
                   const command_line_failure& failure) {
  put_text(err, invocation_name);
  put_text(err, " ERROR: ");
  switch (failure.check) {
    case failed_check::none:
      break;
    case failed_check::unknown_option:
    case failed_check::option_takes_no_value:
      put_text(err, failure.check == failed_check::unknown_option ? "unknown option "
                                                                  : "no value allowed in ");
      put_text(err, failure.entry);
      put_text(err, "\nTry '");
      put_text(err, invocation_name);
      put_text(err, " --help' for more information.");
      break;
    case failed_check::missing_format:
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
    case failed_check::size_needs_format:
      put_text(err, failure.entry);
      put_text(err, " is for the formats ");
      put_sized_format_names(err);
      put_text(err, "; a GasTeX picture is scaled by \\unitlength");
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
  }
  put_text(err, "\n");
}

namespace {

// A length in whole millimetres, rounded up.
void put_mm(output_stream* out, double mm) {
  char* p = ensure_room(out, write_position(out), 24);
  commit_output(out, append_decimal(p, static_cast<std::uint32_t>(std::ceil(mm - 1e-6))));
}

// A length asked for, to a tenth of a millimetre.
void put_tenths_mm(output_stream* out, double mm) {
  char* p = ensure_room(out, write_position(out), max_hundredths_store);
  commit_output(out, append_hundredths(p, std::round(mm * 10) / 10));
}

}  // namespace

void write_picture_notes(output_stream* err, std::string_view invocation_name,
                         const picture_notes& notes) {
  if (!notes.searched) {
    put_text(err, invocation_name);
    put_text(err,
             ": more than 256 transitions: the labels are set beside their lines unchecked and "
             "may overlap lines, states and each other\n");
    return;
  }
  const bool wider = notes.asked_width_mm > 0 && notes.width_mm > notes.asked_width_mm + 1e-6;
  const bool taller = notes.asked_height_mm > 0 && notes.height_mm > notes.asked_height_mm + 1e-6;
  if (wider || taller) {
    put_text(err, invocation_name);
    put_text(err, ": the picture is ");
    put_mm(err, notes.width_mm);
    put_text(err, " mm wide and ");
    put_mm(err, notes.height_mm);
    put_text(err, " mm tall, more than the ");
    if (notes.asked_width_mm > 0) {
      put_tenths_mm(err, notes.asked_width_mm);
      put_text(err, notes.asked_height_mm > 0 ? " by " : " mm width");
    }
    if (notes.asked_height_mm > 0) {
      put_tenths_mm(err, notes.asked_height_mm);
      put_text(err, notes.asked_width_mm > 0 ? " mm" : " mm height");
    }
    put_text(err, " asked: its states and labels need that room\n");
  }
  if (notes.labels_astray > 0) {
    put_text(err, invocation_name);
    put_text(err, ": ");
    put_mm(err, notes.labels_astray);
    put_text(err, " of ");
    put_mm(err, notes.labels);
    put_text(err, notes.hard_rules_hold
                      ? " labels are crowded (near another line or crossed by one)"
                      : " labels are crowded, some on a state or another label");
    // The size that bounds the picture is the one to enlarge.
    const bool height_only = notes.asked_height_mm > 0 && notes.asked_width_mm <= 0;
    const bool both = notes.asked_height_mm > 0 && notes.asked_width_mm > 0;
    put_text(err, height_only ? "; a larger --height would give them room\n"
                  : both      ? "; a larger --width or --height would give them room\n"
                              : "; a larger --width would give them room\n");
  }
}

void write_help(output_stream* out, std::string_view invocation_name) {
  put_text(out, "Usage: ");
  put_text(out, invocation_name);
  put_text(out,
           " [OPTION]... N [BASE [ALPHABET]]\n"
           "Draw the automaton that reads a number in base BASE (default 2), most\n"
           "significant digit first, and tracks its residue modulo N: states 0 to N-1,\n"
           "state 0 the start state and the only accepting one. ALPHABET gives the digit\n"
           "symbols, one byte each (default 0123456789ABCDEF; needed for a base above 16).\n"
           "\n"
           "Options:\n"
           "  -f, --format=FORMAT  write the picture in FORMAT:\n");
  for (const picture_format& format : picture_formats()) {
    put_text(out, "                         ");
    put_text(out, format.name);
    put_text(out, ": ");
    put_text(out, format.description);
    put_text(out, "\n");
  }
  put_text(out,
           "  -s, --standalone     write a complete LaTeX document instead of a fragment\n"
           "                       (DOT graphs and SVG images are always complete)\n"
           "  --width=LENGTH       fit the TikZ, DOT or SVG picture into LENGTH (mm, cm,\n"
           "                       in or pt); the states and labels keep their size\n"
           "  --height=LENGTH      the same for the height: --height=6cm fits a slide\n"
           "  -h, --help           show this help and exit\n"
           "  -V, --version        show the version and exit\n"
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

void write_version(output_stream* out) { put_text(out, "moddfa " MODDFA_VERSION "\n"); }

// Flushes *out and, for a descriptor, closes it: a close can report a write
// that failed late. Returns 0 or the errno of the first failure.
static int finish_output(output_stream* out) {
  flush_output(out);
  if (out->memory == nullptr && out->fd >= 0) {
    if (close(out->fd) != 0 && out->error == 0) out->error = errno;
    out->fd = -1;
  }
  return out->error;
}

int run_moddfa(int argc, const char* const* argv, output_stream* out, output_stream* err) {
  // Without even an invocation name there is nothing to begin a message
  // with, so the failure is silent. Since Linux 5.18 an empty argument
  // vector arrives as one empty name, which is the same call.
  const bool has_name = argc >= 1 && argv[0] != nullptr && (argc > 1 || argv[0][0] != '\0');
  if (!has_name) return 1;
  const std::string_view name = argv[0];

  run_request request;
  command_line_failure failure;
  picture_notes notes;
  if (!parse_command_line(argc, argv, &request, &failure)) {
    write_failure(err, name, failure);
    flush_output(err);
    return 1;
  }

  switch (request.action) {
    case requested_action::show_help:
      write_help(out, name);
      break;
    case requested_action::show_version:
      write_version(out);
      break;
    case requested_action::draw:
      notes = request.format->write(out, request.params);
      break;
  }
  if (const int error = finish_output(out); error != 0) {
    put_text(err, name);
    put_text(err, " ERROR: write error: ");
    put_text(err, std::strerror(error));
    put_text(err, "\n");
    flush_output(err);
    return 1;
  }
  write_picture_notes(err, name, notes);
  flush_output(err);
  return 0;
}

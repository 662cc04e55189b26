#include "command_line.h"

#include <array>
#include <cstdint>

#include "accepting_states.h"
#include "argument_values.h"
#include "command_options.h"
#include "digit_run.h"

namespace {

bool fail(command_line_failure* failure, failed_check check, std::string_view entry = {}) {
  failure->check = check;
  failure->entry = entry;
  return false;
}

// True if some byte occurs twice anywhere in the alphabet, including past
// the symbols the base uses.
bool has_repeated_byte(std::string_view alphabet) {
  std::array<bool, 256> seen{};
  for (char c : alphabet) {
    bool& mark = seen[static_cast<unsigned char>(c)];
    if (mark) return true;
    mark = true;
  }
  return false;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_long_option(std::string_view arg) {
  return arg.size() >= 3 && arg[0] == '-' && arg[1] == '-' && is_letter(arg[2]);
}

bool is_short_option(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && is_letter(arg[1]);
}

// A separate option value: the next argument, unless it is missing or looks
// like an option itself (no value begins with '-'), so that
// `--format --help` still asks for help.
bool takes_separate_value(int argc, const char* const* argv, int next) {
  return next < argc && argv[next][0] != '-';
}

// The options and operands as read from left to right. Only the first
// failure is kept.
struct scanned_arguments {
  option_values values;
  command_line_failure option_failure;
  // Per option: when it was first taken validly (1 for the first option
  // taken, 0 for never) and how it was typed then, for the formats' check.
  int options_taken = 0;
  std::array<int, max_command_options> first_taken{};
  std::array<std::string_view, max_command_options> first_typed{};
  int operand_count = 0;
  std::string_view operands[3];
};

void note_option_failure(scanned_arguments* scan, failed_check check, std::string_view entry) {
  if (scan->option_failure.check == failed_check::none) scan->option_failure = {check, entry};
}

const command_option* find_long_option(std::string_view name) {
  for (const command_option& option : command_options()) {
    if (option.long_name == name) return &option;
  }
  return nullptr;
}

const command_option* find_short_option(char letter) {
  for (const command_option& option : command_options()) {
    if (option.short_name.size() == 2 && option.short_name[1] == letter) return &option;
  }
  return nullptr;
}

// Takes `value` (empty for a flag, or when none was given) for `option`,
// which was typed as `typed`.
void take_option(scanned_arguments* scan, const command_option& option, std::string_view typed,
                 std::string_view value) {
  if (!option.value_name.empty() && value.empty()) {
    return note_option_failure(scan, option.missing_value, typed);
  }
  if (const failed_check check = option.take(value, &scan->values); check != failed_check::none) {
    return note_option_failure(scan, check, value);
  }
  const std::size_t index = static_cast<std::size_t>(&option - command_options().data());
  if (scan->first_taken[index] == 0) {
    scan->first_taken[index] = ++scan->options_taken;
    scan->first_typed[index] = typed;
  }
}

// Reads the long option argv[*at], and its separate value if it takes one.
void scan_long_option(int argc, const char* const* argv, int* at, scanned_arguments* scan) {
  const std::string_view arg = argv[*at];
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const bool has_value = equals != std::string_view::npos;
  const command_option* option = find_long_option(name);
  if (option == nullptr) return note_option_failure(scan, failed_check::unknown_option, arg);
  if (option->value_name.empty()) {
    if (has_value) return note_option_failure(scan, failed_check::option_takes_no_value, arg);
    return take_option(scan, *option, name, {});
  }
  if (has_value) return take_option(scan, *option, name, arg.substr(equals + 1));
  if (takes_separate_value(argc, argv, *at + 1))
    return take_option(scan, *option, name, argv[++*at]);
  take_option(scan, *option, name, {});
}

// Reads a cluster of short options such as `-s`, `-sV`, `-ftikz` or
// `-f tikz`, as getopt does.
void scan_short_options(int argc, const char* const* argv, int* at, scanned_arguments* scan) {
  const std::string_view arg = argv[*at];
  for (std::size_t i = 1; i < arg.size(); ++i) {
    const command_option* option = find_short_option(arg[i]);
    if (option == nullptr) {
      // The whole cluster as typed, which the user can find on the line.
      return note_option_failure(scan, failed_check::unknown_option, arg);
    }
    if (option->value_name.empty()) {
      take_option(scan, *option, option->short_name, {});
      continue;
    }
    if (i + 1 < arg.size())
      return take_option(scan, *option, option->short_name, arg.substr(i + 1));
    if (takes_separate_value(argc, argv, *at + 1)) {
      return take_option(scan, *option, option->short_name, argv[++*at]);
    }
    return take_option(scan, *option, option->short_name, {});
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

// Of the options given that the chosen format does not take, the first
// given fails the run.
bool check_options_fit_format(const scanned_arguments& scan, const picture_format& format,
                              command_line_failure* failure) {
  const command_option* refused = nullptr;
  std::size_t refused_index = 0;
  for (std::size_t i = 0; i < command_options().size(); ++i) {
    const command_option& option = command_options()[i];
    if (scan.first_taken[i] == 0 || option.formats == nullptr || format.*option.formats) continue;
    if (refused == nullptr || scan.first_taken[i] < scan.first_taken[refused_index]) {
      refused = &option;
      refused_index = i;
    }
  }
  if (refused == nullptr) return true;
  failure->option = refused;
  failure->format = &format;
  return fail(failure, failed_check::option_needs_format, scan.first_typed[refused_index]);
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

  const option_values& values = scan.values;
  if (!values.accept_text.empty()) {
    const std::string_view beyond = first_residue_not_below(values.accept_text, coset_size.value);
    if (!beyond.empty()) {
      failure->number = coset_size.value;
      return fail(failure, failed_check::residue_out_of_range, beyond);
    }
  }
  if (!values.params.read_digits.empty()) {
    if (coset_size.value == 0) return fail(failure, failed_check::read_needs_states);
    const std::string_view foreign =
        first_foreign_symbol(values.params.read_digits, alphabet, base);
    if (!foreign.empty()) {
      failure->number = base;
      return fail(failure, failed_check::foreign_digit, foreign);
    }
  }

  *params = scan.values.params;
  params->coset_size = coset_size.value;
  params->base = base;
  params->alphabet = alphabet;
  return true;
}

}  // namespace

bool parse_command_line(int argc, const char* const* argv, run_request* request,
                        command_line_failure* failure) {
  const scanned_arguments scan = scan_arguments(argc, argv);
  if (scan.values.help) {
    request->action = requested_action::show_help;
    return true;
  }
  if (scan.option_failure.check != failed_check::none) {
    *failure = scan.option_failure;
    return false;
  }
  request->format = scan.values.format;
  if (scan.values.version) {
    request->action = requested_action::show_version;
    return true;
  }
  request->action = requested_action::draw;
  return check_options_fit_format(scan, *request->format, failure) &&
         check_operands(scan, &request->params, failure);
}

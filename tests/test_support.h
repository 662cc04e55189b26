// Helpers shared by the tests: running the tool in-process on memory streams
// and running the built binary with captured output.
#ifndef MODDFA_TESTS_TEST_SUPPORT_H_
#define MODDFA_TESTS_TEST_SUPPORT_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output_stream.h"
#include "run_parameters.h"

struct run_outcome {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// An argument vector over `args`, ending with a null pointer.
std::vector<const char*> argv_of(const std::vector<std::string>& args);

// run_moddfa with `args` as the whole argument vector (args[0] is the name).
run_outcome run_in_process(const std::vector<std::string>& args);

// A failed run of `args` writes exactly `expected_err`, nothing on
// standard output, and ends with status 1.
void expect_failure(const std::vector<std::string>& args, const std::string& expected_err);

// Executes `program` with `args` as its argument vector. Standard output
// goes to `stdout_path` when given (its contents are then not captured).
run_outcome run_program(const std::string& program, const std::vector<std::string>& args,
                        const char* stdout_path = nullptr);

// The built tool, invoked under the name "moddfa" with the given arguments.
run_outcome run_moddfa_binary(const std::vector<std::string>& arguments,
                              const char* stdout_path = nullptr);

// Runs `args` (the program looked up in PATH) in `directory`, with standard
// input from /dev/null and standard output and error to `log_path`.
// Returns the exit status, or 128 + signal number.
int run_command(const std::string& directory, const std::vector<std::string>& args,
                const std::string& log_path);

// The contents of a file, or "" if it cannot be read.
std::string read_file(const std::string& path);

// Makes a new directory under /tmp and returns its path.
std::string make_temporary_directory();

// Runs `write` against a fresh in-memory stream and returns the text.
template <typename Writer>
std::string written(Writer write) {
  std::string text;
  auto out = std::make_unique<output_stream>();
  init_memory_stream(out.get(), &text);
  write(out.get());
  flush_output(out.get());
  return text;
}

// Parameters as the command line would make them, for calling a writer
// directly.
run_parameters parameters(int n, int b, std::string_view alphabet = default_alphabet,
                          bool standalone = false);

// The picture of `params` in the format of that name, as the tool writes
// it: its drawing made once and handed to its writer.
std::string picture_text(std::string_view format, const run_parameters& params);

// The same with routed rows forced on or off whatever the size (see
// forced_drawing_mode), as the tool does only for large pictures.
std::string picture_text(std::string_view format, const run_parameters& params, bool routed);

// A test name for a picture's arguments: joined by "_", an argument that
// is long or not alphanumeric named by its length ("36symbols").
std::string picture_name(const std::vector<std::string>& args);

// Joins lines, each followed by a line feed.
std::string lines(const std::vector<std::string>& text);

#endif  // MODDFA_TESTS_TEST_SUPPORT_H_

/*
 * Runs moddfa for the tests, either in-process on memory streams or as a forked child whose output
 * goes to temporary files, and returns status and text as a run_outcome. Both ways build their
 * argument vector with argv_of, and both kinds of child end in wait_for, which folds exit codes
 * and signals into one number. Directories handed out are kept in one shared list that an exit
 * handler clears. The remaining helpers render a picture to a string through a memory stream.
 */
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "output_stream.h"
#include "picture_formats.h"
#include "tool_run.h"

// The pointers borrow from `args`, which must outlive the result and stay unchanged. The closing
// null is what execv uses to find the end.
std::vector<const char*> argv_of(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return argv;
}

run_outcome run_in_process(const std::vector<std::string>& args) {
  const std::vector<const char*> argv = argv_of(args);
  auto out = std::make_unique<output_stream>();
  auto err = std::make_unique<output_stream>();
  run_outcome outcome;
  init_memory_stream(out.get(), &outcome.out);
  init_memory_stream(err.get(), &outcome.err);
  outcome.status = run_moddfa(static_cast<int>(args.size()), argv.data(), out.get(), err.get());
  return outcome;
}

static std::string temporary_file() {
  char path[] = "/tmp/moddfa_test_XXXXXX";
  // mkstemp fills in the X's in `path` and creates the file, which reserves the name; users reopen
  // it by path, so the descriptor can go.
  int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An exit with 3 gives 3, a death by signal 6 gives 134, and a failed fork or wait gives -1.
static int wait_for(pid_t pid) {
  int wait_status = 0;
  // The test for pid <= 0 comes first because waitpid(-1) would wait for any child and could take
  // another caller's.
  if (pid <= 0 || waitpid(pid, &wait_status, 0) != pid) return -1;
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

run_outcome run_program(const std::string& program, const std::vector<std::string>& args,
                        const char* stdout_path) {
  const std::string out_path = temporary_file();
  const std::string err_path = temporary_file();
  const std::vector<const char*> argv = argv_of(args);

  run_outcome outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    int out = open(stdout_path != nullptr ? stdout_path : out_path.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // No O_CREAT here, as temporary_file has already made this file, while `stdout_path` may name
    // a new one.
    int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
    // _exit skips the atexit handlers; with exit, the child would run remove_created_directories
    // and delete directories the parent still uses.
    if (out < 0 || err < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // execv takes the strings as char* const* but does not change them.
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    // Reached only when execv fails, since on success it does not return.
    _exit(127);
  }
  // The files are read only after the child has ended, when its output is complete.
  outcome.status = wait_for(pid);
  if (stdout_path == nullptr) outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return outcome;
}

run_outcome run_moddfa_binary(const std::vector<std::string>& arguments, const char* stdout_path) {
  std::vector<std::string> args{"moddfa"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return run_program(MODDFA_BINARY, args, stdout_path);
}

int run_command(const std::string& directory, const std::vector<std::string>& args,
                const std::string& log_path) {
  // Built before the fork so that the child does not allocate: TypesetAll calls this from several
  // threads, and another thread could hold the allocator's lock at the fork.
  const std::vector<const char*> argv = argv_of(args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int input = open("/dev/null", O_RDONLY);
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The log is opened before chdir, so a relative `log_path` is resolved against the caller's
    // directory, not `directory`.
    if (input < 0 || log < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  return wait_for(pid);
}

namespace {

std::vector<std::string>& created_directories() {
  static std::vector<std::string> directories;
  return directories;
}

// Runs at exit, also after a failed test, so a run leaves nothing behind
// in /tmp; MODDFA_KEEP_TEST_FILES keeps the files for a look.
void remove_created_directories() {
  if (std::getenv("MODDFA_KEEP_TEST_FILES") != nullptr) return;
  std::error_code ignored;
  for (const std::string& directory : created_directories()) {
    std::filesystem::remove_all(directory, ignored);
  }
}

}  // namespace

std::string make_temporary_directory() {
  char path[] = "/tmp/moddfa_test_XXXXXX";
  if (mkdtemp(path) == nullptr) return "";
  // The call to created_directories constructs the static list before atexit registers the
  // handler, so at exit the handler runs before the list is destroyed. The empty list also marks
  // the first call, which keeps it to one registration.
  if (created_directories().empty()) std::atexit(remove_created_directories);
  created_directories().emplace_back(path);
  return path;
}

run_parameters parameters(int n, int b, std::string_view alphabet, bool standalone) {
  run_parameters params;
  params.coset_size = n;
  params.base = b;
  params.alphabet = alphabet;
  params.standalone = standalone;
  return params;
}

// {"12", "10", "0123456789"} gives "12_10_10symbols": the last argument has ten characters, over
// the limit of eight.
std::string picture_name(const std::vector<std::string>& args) {
  std::string name;
  for (const std::string& arg : args) {
    bool plain = arg.size() <= 8;
    // The cast matters for bytes above 127, as isalnum is undefined for negative values.
    for (const char c : arg) plain = plain && std::isalnum(static_cast<unsigned char>(c)) != 0;
    name += (name.empty() ? "" : "_") + (plain ? arg : std::to_string(arg.size()) + "symbols");
  }
  return name;
}

std::string lines(const std::vector<std::string>& text) {
  std::string joined;
  for (const std::string& line : text) joined += line + "\n";
  return joined;
}

void expect_failure(const std::vector<std::string>& args, const std::string& expected_err) {
  SCOPED_TRACE(::testing::PrintToString(args));
  const run_outcome outcome = run_in_process(args);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, expected_err);
}

// `format` must be a known name, as the lookup's result is dereferenced at once.
std::string picture_text(std::string_view format, const run_parameters& params) {
  return written(
      [&](output_stream* out) { write_picture(out, *find_picture_format(format), params); });
}

std::string picture_text(std::string_view format, const run_parameters& params, bool routed) {
  const picture_format& chosen = *find_picture_format(format);
  const picture_drawing drawing = make_format_drawing(chosen, params, routed);
  return written([&](output_stream* out) { chosen.write(out, drawing); });
}

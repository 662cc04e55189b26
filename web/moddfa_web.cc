// The web page's entry into the tool: runs the whole command line, as the
// moddfa binary would, on an argument vector the page hands over. The
// picture goes to descriptor 1, which the page's worker collects piece by
// piece as it is written, so even a picture of hundreds of megabytes never
// sits whole in the module's memory; the message of a failed check is kept
// in memory for the page to read after the run.
//
// The page makes a fresh instance of the module for every run, so nothing
// here has to be reset between runs.
#include <cstddef>
#include <string>
#include <vector>

#include "output_stream.h"
#include "tool_run.h"

namespace {

std::string arguments;  // the arguments, each ended by a NUL byte
std::string error_text;

// Static: the stream buffers are too large to want on the stack.
output_stream out;
output_stream err;

}  // namespace

// Room for `size` bytes of arguments, which the page fills before calling
// moddfa_run.
extern "C" __attribute__((export_name("moddfa_argument_buffer"))) char* moddfa_argument_buffer(
    std::size_t size) {
  arguments.assign(size, '\0');
  return arguments.data();
}

// Runs the tool on the first argc NUL-ended arguments in the buffer and
// returns its exit status.
// REQUIRES: the buffer holds at least argc NUL bytes
extern "C" __attribute__((export_name("moddfa_run"))) int moddfa_run(int argc) {
  std::vector<const char*> argv;
  std::size_t at = 0;
  for (int i = 0; i < argc; ++i) {
    argv.push_back(arguments.data() + at);
    at = arguments.find('\0', at) + 1;
  }
  argv.push_back(nullptr);
  error_text.clear();
  init_fd_stream(&out, 1);
  init_memory_stream(&err, &error_text);
  return run_moddfa(argc, argv.data(), &out, &err);
}

extern "C" __attribute__((export_name("moddfa_error_text"))) const char* moddfa_error_text() {
  return error_text.data();
}

extern "C" __attribute__((export_name("moddfa_error_size"))) std::size_t moddfa_error_size() {
  return error_text.size();
}

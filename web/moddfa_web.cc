// The web page's entry into the tool: runs the whole command line, as the
// moddfa binary would, on an argument vector the page hands over. The
// picture goes to descriptor 1, which the page's worker collects piece by
// piece as it is written, so even a picture of hundreds of megabytes never
// sits whole in the module's memory; the message of a failed check is kept
// in memory for the page to read after the run.
//
// After a run the page asks what the picture's reader needs to know of it
// (moddfa_describe): the accepting residues and, where --minimal merges
// states, each residue's class, as the tool itself reads and computes them.
//
// The page makes a fresh instance of the module for every run, so nothing
// here has to be reset between runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"
#include "minimal_automaton.h"
#include "output_stream.h"
#include "tool_run.h"

namespace {

std::string arguments;  // the arguments, each ended by a NUL byte
std::string error_text;
std::vector<std::int32_t> facts;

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

namespace {

// The first argc NUL-ended arguments in the buffer, and a null pointer.
// REQUIRES: the buffer holds at least argc NUL bytes
std::vector<const char*> argument_vector(int argc) {
  std::vector<const char*> argv;
  std::size_t at = 0;
  for (int i = 0; i < argc; ++i) {
    argv.push_back(arguments.data() + at);
    at = arguments.find('\0', at) + 1;
  }
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

// Runs the tool on the first argc NUL-ended arguments in the buffer and
// returns its exit status.
// REQUIRES: the buffer holds at least argc NUL bytes
extern "C" __attribute__((export_name("moddfa_run"))) int moddfa_run(int argc) {
  const std::vector<const char*> argv = argument_vector(argc);
  error_text.clear();
  init_fd_stream(&out, 1);
  init_memory_stream(&err, &error_text);
  return run_moddfa(argc, argv.data(), &out, &err);
}

// What the reader of the picture needs of the same arguments, as numbers
// (moddfa_facts): n, the count of accepting residues, those residues
// ascending, then the count of classes and each residue's class, or 0
// where the picture's states are the residues themselves. Returns false
// where the arguments ask for no picture.
// REQUIRES: the buffer holds at least argc NUL bytes
extern "C" __attribute__((export_name("moddfa_describe"))) bool moddfa_describe(int argc) {
  const std::vector<const char*> argv = argument_vector(argc);
  run_request request;
  command_line_failure failure;
  facts.clear();
  if (!parse_command_line(argc, argv.data(), &request, &failure) ||
      request.action != requested_action::draw) {
    return false;
  }
  const run_parameters& params = request.params;
  facts.push_back(params.coset_size);
  facts.push_back(static_cast<std::int32_t>(params.accepting.size()));
  facts.insert(facts.end(), params.accepting.begin(), params.accepting.end());
  if (params.minimal && params.coset_size > 0) {
    const minimal_automaton minimal = make_minimal_automaton(params);
    if (!is_already_minimal(minimal)) {
      facts.push_back(minimal.class_count);
      facts.insert(facts.end(), minimal.class_of.begin(), minimal.class_of.end());
      return true;
    }
  }
  facts.push_back(0);
  return true;
}

extern "C" __attribute__((export_name("moddfa_facts"))) const std::int32_t* moddfa_facts() {
  return facts.data();
}

extern "C" __attribute__((export_name("moddfa_fact_count"))) std::size_t moddfa_fact_count() {
  return facts.size();
}

extern "C" __attribute__((export_name("moddfa_error_text"))) const char* moddfa_error_text() {
  return error_text.data();
}

extern "C" __attribute__((export_name("moddfa_error_size"))) std::size_t moddfa_error_size() {
  return error_text.size();
}

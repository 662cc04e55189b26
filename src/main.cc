#include <unistd.h>

#include <new>

#include "output_stream.h"
#include "tool_run.h"

namespace {

// Static: the stream buffers are too large to want on the stack.
output_stream out;
output_stream err;
const char* invocation_name = "";

// A failed allocation ends the run like any other failure, with a message
// and status 1, instead of an uncaught exception's abort. The message goes
// through the error stream's fixed buffer, so nothing is allocated; what
// the output buffer holds is dropped, and whatever was written before
// stays written. Standard error is otherwise only written just before main
// returns, so the buffer holds nothing else.
[[noreturn]] void report_out_of_memory() {
  put_text(&err, invocation_name);
  put_text(&err, " ERROR: out of memory\n");
  flush_output(&err);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 1 && argv[0] != nullptr) invocation_name = argv[0];
  std::set_new_handler(report_out_of_memory);
  init_fd_stream(&out, STDOUT_FILENO);
  init_fd_stream(&err, STDERR_FILENO);
  return run_moddfa(argc, argv, &out, &err);
}

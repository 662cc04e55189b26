#include <unistd.h>

#include "command_line.h"
#include "output_stream.h"

int main(int argc, char** argv) {
  // Static: the stream buffers are too large to want on the stack.
  static output_stream out;
  static output_stream err;
  init_fd_stream(&out, STDOUT_FILENO);
  init_fd_stream(&err, STDERR_FILENO);
  return run_moddfa(argc, argv, &out, &err);
}

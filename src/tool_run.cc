#include "tool_run.h"

#include <unistd.h>

#include <cerrno>

#include "command_line.h"
#include "command_messages.h"
#include "picture_formats.h"

namespace {

// Flushes *out and, for a descriptor, closes it: a close can report a write
// that failed late. Returns 0 or the errno of the first failure.
int finish_output(output_stream* out) {
  flush_output(out);
  if (out->memory == nullptr && out->fd >= 0) {
    if (close(out->fd) != 0 && out->error == 0) out->error = errno;
    out->fd = -1;
  }
  return out->error;
}

}  // namespace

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
      notes = write_picture(out, *request.format, request.params);
      break;
  }
  if (const int error = finish_output(out); error != 0) {
    write_output_failure(err, name, error);
    flush_output(err);
    return 1;
  }
  write_picture_notes(err, name, notes);
  flush_output(err);
  return 0;
}

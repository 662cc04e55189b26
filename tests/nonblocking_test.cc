// Runs with standard output or error set non-blocking, as programs started
// by Node.js, some editors' terminals and job runners get them: a full pipe
// or terminal makes the tool wait, never fail, and the flag, which belongs
// to whoever started the tool, stays set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "output_stream.h"
#include "test_support.h"

namespace {

enum class sink { pipe, terminal };

// The two ends the tool writes through. The test keeps its own copy of the
// tool's end, to see the end's flags after the run.
struct channel {
  int reader = -1;
  int writer = -1;
};

bool add_flag(int fd, int flag) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | flag) == 0;
}

bool is_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// Opens the ends, both non-blocking: the tool's as its caller would set it,
// the test's so that it can look at the tool between reads.
bool open_channel(sink kind, channel* ends) {
  if (kind == sink::pipe) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    ends->reader = pipe_ends[0];
    ends->writer = pipe_ends[1];
  } else {
    ends->reader = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ends->reader < 0 || grantpt(ends->reader) != 0 || unlockpt(ends->reader) != 0) {
      return false;
    }
    const char* name = ptsname(ends->reader);
    ends->writer = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw, so that bytes pass unchanged (a line feed does not become CR LF).
    termios mode;
    if (ends->writer < 0 || tcgetattr(ends->writer, &mode) != 0) return false;
    cfmakeraw(&mode);
    if (tcsetattr(ends->writer, TCSANOW, &mode) != 0) return false;
  }
  return add_flag(ends->writer, O_NONBLOCK) && add_flag(ends->reader, O_NONBLOCK);
}

// The bytes a pipe holds when full; 0 for a terminal, whose fill the test
// cannot see.
int capacity_of(sink kind, const channel& ends) {
  return kind == sink::pipe ? fcntl(ends.reader, F_GETPIPE_SZ) : 0;
}

// True when the pipe has no room for one of the tool's writes (some 64 KiB
// each), so the tool waits. The pipe holds its bytes in pages, the last of a
// write only partly filled, so it counts as full with less than a page free.
bool pipe_is_full(const channel& ends, int capacity) {
  int queued = 0;
  return capacity > 0 && ioctl(ends.reader, FIONREAD, &queued) == 0 && queued > capacity - PIPE_BUF;
}

void pause_a_millisecond() {
  const timespec millisecond{0, 1000000};
  nanosleep(&millisecond, nullptr);
}

int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// True, with *status set, once the tool has ended.
bool has_ended(pid_t pid, int* status) {
  int wait_status = 0;
  if (waitpid(pid, &wait_status, WNOHANG) != pid) return false;
  *status = status_of(wait_status);
  return true;
}

// Everything a descriptor holds from its start.
std::string contents_of(int fd) {
  std::string text;
  char buffer[1 << 16];
  ssize_t got = 0;
  while ((got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Starts the tool with the channel's writer as `target` (standard output or
// error) and the other of the two on `other_file`. The alarm ends a tool
// that hangs, with SIGALRM.
pid_t start_tool(const std::vector<std::string>& arguments, int target, int writer, int other_file,
                 bool ignore_sigpipe) {
  std::vector<std::string> args{"moddfa"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const std::vector<const char*> argv = argv_of(args);
  const pid_t pid = fork();
  if (pid == 0) {
    const int other = target == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
    if (dup2(writer, target) < 0 || dup2(other_file, other) < 0) _exit(126);
    signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    alarm(60);
    // execv takes the strings as char* const* but does not change them.
    execv(MODDFA_BINARY, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  return pid;
}

struct channel_run {
  int status = -1;
  std::string received;  // what came through the channel
  std::string other;     // the other stream, which went to a file
  bool still_nonblocking = false;
  int full_pipe_reads = 0;  // reads that found the tool waiting on a full pipe
};

// Runs the tool with `target` on a non-blocking channel and a slow reader
// at the other end: at most 64 KiB a read, a millisecond apart, after the
// tool has first filled the pipe.
channel_run run_with_slow_reader(sink kind, int target, const std::vector<std::string>& arguments) {
  channel_run run;
  channel ends;
  const int other_file = memfd_create("moddfa_other_stream", MFD_CLOEXEC);
  if (!open_channel(kind, &ends) || other_file < 0) {
    ADD_FAILURE() << "cannot open the channel: " << std::strerror(errno);
    return run;
  }
  const int capacity = capacity_of(kind, ends);
  const pid_t pid = start_tool(arguments, target, ends.writer, other_file, false);
  bool running = pid > 0;
  while (running && capacity > 0 && !pipe_is_full(ends, capacity)) {
    pause_a_millisecond();
    running = !has_ended(pid, &run.status);
  }
  char buffer[1 << 16];
  while (running) {
    pause_a_millisecond();
    if (pipe_is_full(ends, capacity)) ++run.full_pipe_reads;
    const ssize_t got = read(ends.reader, buffer, sizeof buffer);
    if (got > 0) {
      run.received.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "read: " << std::strerror(errno);
      break;
    } else {
      running = !has_ended(pid, &run.status);
    }
  }
  if (running) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  run.still_nonblocking = is_nonblocking(ends.writer);
  // With the last writer gone, the rest reads to the end (a pipe gives end
  // of file, a terminal EIO).
  close(ends.writer);
  ssize_t got = 0;
  while ((got = read(ends.reader, buffer, sizeof buffer)) > 0) {
    run.received.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends.reader);
  run.other = contents_of(other_file);
  close(other_file);
  return run;
}

// Whatever the tool writes to a non-blocking channel arrives as it does in
// a run on plain files, with the same status.
void SameAsPlainRunTest(sink kind, int target, const std::vector<std::string>& arguments) {
  SCOPED_TRACE(::testing::PrintToString(arguments).substr(0, 40));
  SCOPED_TRACE(kind == sink::pipe ? "pipe" : "terminal");
  const run_outcome plain = run_moddfa_binary(arguments);
  const std::string& through_channel = target == STDOUT_FILENO ? plain.out : plain.err;
  const std::string& through_file = target == STDOUT_FILENO ? plain.err : plain.out;
  ASSERT_GT(through_channel.size(), std::size_t{1} << 16) << "too little to fill the channel";

  const channel_run run = run_with_slow_reader(kind, target, arguments);
  EXPECT_EQ(run.status, plain.status);
  EXPECT_EQ(run.received.size(), through_channel.size());
  // Not EXPECT_EQ: a mismatch would print megabytes.
  EXPECT_TRUE(run.received == through_channel) << "the bytes differ";
  EXPECT_EQ(run.other, through_file);
  EXPECT_TRUE(run.still_nonblocking);
  if (kind == sink::pipe) {
    EXPECT_GT(run.full_pipe_reads, 0) << "the tool never had to wait";
  }
}

// The largest single argument Linux passes, with its zero byte: 128 KiB.
const std::size_t largest_argument = 128 * 1024 - 1;

TEST(NonblockingOutput, ArrivesWhole) {
  // Negative, so not a coset size, and quoted whole in the message.
  const std::string long_entry = "-1" + std::string(largest_argument - 2, 'x');
  SameAsPlainRunTest(sink::pipe, STDOUT_FILENO, {"5000", "10"});  // 2.3 MB
  SameAsPlainRunTest(sink::pipe, STDERR_FILENO, {long_entry});
  SameAsPlainRunTest(sink::terminal, STDOUT_FILENO, {"2000", "10"});  // 0.9 MB
  SameAsPlainRunTest(sink::terminal, STDERR_FILENO, {long_entry});
}

// A reader that goes away while the tool waits on a full channel ends the
// run at once: the wait reports the failure and the next write gives its
// cause.
void ReaderLeavesTest(sink kind, bool ignore_sigpipe, int status, const std::string& err) {
  SCOPED_TRACE(kind == sink::pipe ? "pipe" : "terminal");
  SCOPED_TRACE(ignore_sigpipe ? "SIGPIPE ignored" : "SIGPIPE default");
  channel ends;
  const int other_file = memfd_create("moddfa_other_stream", MFD_CLOEXEC);
  ASSERT_TRUE(open_channel(kind, &ends) && other_file >= 0) << std::strerror(errno);
  const int capacity = capacity_of(kind, ends);
  const pid_t pid =
      start_tool({"2147483647"}, STDOUT_FILENO, ends.writer, other_file, ignore_sigpipe);
  ASSERT_GT(pid, 0);

  // Reads the head, then lets the tool fill the pipe again, so that it is
  // waiting when the reader goes.
  std::string head;
  char buffer[100];
  int tool_status = -1;
  bool ended = false;
  while (!ended && head.size() < sizeof buffer) {
    pause_a_millisecond();
    const ssize_t got = read(ends.reader, buffer, sizeof buffer - head.size());
    if (got > 0) head.append(buffer, static_cast<std::size_t>(got));
    ended = has_ended(pid, &tool_status);
  }
  while (!ended && capacity > 0 && !pipe_is_full(ends, capacity)) {
    pause_a_millisecond();
    ended = has_ended(pid, &tool_status);
  }
  EXPECT_FALSE(ended) << "the tool ended before its reader left";
  close(ends.reader);
  int wait_status = 0;
  if (!ended && waitpid(pid, &wait_status, 0) == pid) tool_status = status_of(wait_status);

  EXPECT_EQ(head.substr(0, 29), "\\begin{picture}(140,140)(0,0)");
  EXPECT_EQ(tool_status, status);
  EXPECT_EQ(contents_of(other_file), err);
  EXPECT_TRUE(is_nonblocking(ends.writer));
  close(ends.writer);
  close(other_file);
}

TEST(NonblockingOutput, ReaderThatLeavesEndsTheRun) {
  ReaderLeavesTest(sink::pipe, false, 128 + SIGPIPE, "");
  ReaderLeavesTest(sink::pipe, true, 1, "moddfa ERROR: write error: Broken pipe\n");
  // A terminal whose other side closes is hung up.
  ReaderLeavesTest(sink::terminal, false, 1, "moddfa ERROR: write error: Input/output error\n");
}

std::atomic<int> interruptions{0};

// Installed without SA_RESTART, so a signal makes a waiting call fail with
// EINTR.
extern "C" void count_interruption(int /*signal*/) { interruptions.fetch_add(1); }

// Signals that land while a stream waits on a full non-blocking pipe
// neither lose bytes nor count as a failed write.
TEST(NonblockingStream, SignalsWhileWaiting) {
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
  ASSERT_TRUE(add_flag(pipe_ends[1], O_NONBLOCK));
  struct sigaction action {};
  action.sa_handler = count_interruption;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  std::string text;
  for (int i = 0; text.size() < 1000000; ++i) text += std::to_string(i) + ";";
  std::string received;
  std::thread reader([&] {
    char buffer[1 << 16];
    ssize_t got = 0;
    do {
      pause_a_millisecond();
      got = read(pipe_ends[0], buffer, sizeof buffer);
      if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
    } while (got > 0 || (got < 0 && errno == EINTR));
  });
  const pthread_t writer = pthread_self();
  std::atomic<bool> written{false};
  std::thread interrupter([&] {
    const timespec pause{0, 100000};
    while (!written.load()) {
      pthread_kill(writer, SIGUSR1);
      nanosleep(&pause, nullptr);
    }
  });

  auto out = std::make_unique<output_stream>();
  init_fd_stream(out.get(), pipe_ends[1]);
  put_text(out.get(), text);
  const bool flushed = flush_output(out.get());
  written.store(true);
  interrupter.join();
  close(pipe_ends[1]);
  reader.join();
  close(pipe_ends[0]);
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_GT(interruptions.load(), 0);
  EXPECT_TRUE(flushed) << std::strerror(out->error);
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text) << "the bytes differ";
}

}  // namespace

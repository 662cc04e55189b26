// Runs the program named by argv[1] with an empty argument vector.
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: exec_without_arguments PROGRAM\n");
    return 2;
  }
  char* const no_arguments[] = {nullptr};
  execve(argv[1], no_arguments, environ);
  std::perror("execve");
  return 127;
}

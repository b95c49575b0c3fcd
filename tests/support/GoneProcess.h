#pragma once
// The number of a process that has ended and been reaped: the pid of a writer that will never
// come back, for the tests of what killed runs leave behind. -1 when no process could be made.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

inline pid_t GoneProcessId() {
  const pid_t Gone = fork();
  if (Gone == 0) _exit(0);
  if (Gone > 0) waitpid(Gone, nullptr, 0);
  return Gone;
}

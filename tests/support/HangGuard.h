#pragma once
// Ends the test process when a file operation hangs instead of failing (a FIFO opened for
// reading waits for a writer): a hang then fails the test instead of stalling the suite.

#include <unistd.h>

class HangGuard {
 public:
  HangGuard() { alarm(10); }
  ~HangGuard() { alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

#pragma once
// One way to run the assembler: a program of cc65 started without a shell in a temporary
// folder, stopped with all it started after a time limit, its messages kept in a log of the
// folder and read back bounded. Used by the round trip of a bank (cl65) and the build of a
// project (ca65, ld65).
//
// Where each decision is made: the temporary root ($TMPDIR unless unset or empty): ScratchFolder;
// which signals wait until the folder is gone: HeldSignalNumbers; how a run is stopped (its process
// group killed): RunTool; how much of the messages is shown: ToolMessages.

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// While it lives, every signal whose default action ends the process and that can come from
// outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, ... and the real-time
// ones: HeldSignalNumbers) waits, so that a run can stop its program and remove its folder
// first; then the signal is delivered as it would have been. A signal the process ignores stays
// ignored. Declare it before the ScratchFolder.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  static bool Arrived();

 private:
  std::vector<std::pair<int, struct sigaction>> Before;  // each signal taken, as it was
};

// The signals HeldSignals holds. Not the ones a fault of the program itself raises (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS): a handler that returns from those runs the faulting
// instruction again.
std::vector<int> HeldSignalNumbers();

// A folder of its own under $TMPDIR (/tmp when it is unset or empty), removed with all it holds.
// Throws std::filesystem::filesystem_error when it cannot be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& Prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path Path;
};

struct ToolRun {
  enum class Outcome {
    Exited,
    NotFound,
    CannotStart,
    TimedOut,
    Stopped
  } Result = Outcome::CannotStart;
  int Status = 0;      // the exit status, when it Exited
  int Signal = 0;      // the signal that ended it, when it was Stopped
  std::string Reason;  // why it could not start
};

// What a front end that runs an export on a thread of its own sees of that thread's runs, while
// a WatchedRuns lives on it: Started and Ended are called with each program's name as it
// starts and as it ends by itself; once Cancel is set, a run under way is stopped with all it
// started, as at the time limit, and RunTool throws RunCancelled.
struct ToolWatch {
  std::function<void(const std::string&)> Started;
  std::function<void(const std::string&)> Ended;
  const std::atomic<bool>* Cancel = nullptr;
};
class WatchedRuns {
 public:
  explicit WatchedRuns(const ToolWatch& Watch);
  ~WatchedRuns();
  WatchedRuns(const WatchedRuns&) = delete;
  WatchedRuns& operator=(const WatchedRuns&) = delete;

 private:
  const ToolWatch* Before;
};
class RunCancelled : public std::runtime_error {
 public:
  RunCancelled() : std::runtime_error("cancelled") {}
};

// Runs Words (the program first, found on PATH) in Folder, its output and errors appended to
// Folder/LogName, in a process group of its own that is killed when it takes longer than
// TimeLimitSeconds or a held signal arrives.
ToolRun RunTool(const std::filesystem::path& Folder, std::vector<std::string> Words,
                const std::string& LogName, unsigned TimeLimitSeconds);

// The start of a file, at most Limit bytes, and the size of the whole.
struct FileHead {
  std::string Bytes;
  std::uintmax_t Size = 0;
};
FileHead ReadHead(const std::filesystem::path& Path, std::size_t Limit);

// What a program printed, cut to Lines lines and Bytes bytes, with a note of how much more
// there was; Who names it in the note.
std::string ToolMessages(const std::filesystem::path& Log, const std::string& Who,
                         std::size_t Lines, std::size_t Bytes);

// "signal 9 (SIGKILL)": how a message names a signal.
std::string SignalName(int Signal);

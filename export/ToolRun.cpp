/*
 * Runs one external program at a time in a given folder, with its output in a log, and stops it on
 * a time limit, a held signal or a cancel request. RunTool spawns the program and WaitFor polls
 * it. HeldSignals only notes a signal while it lives and raises it again when destroyed, so it
 * must be declared before a ScratchFolder whose removal should come first. The held signal is
 * shared by the whole process, while the watch belongs to one thread.
 */
#include "ToolRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {
namespace fs = std::filesystem;

// The signal that arrived while a run was under way; 0 when none did. A handler can leave word
// nowhere but in a variable of this kind.
volatile sig_atomic_t HeldSignal = 0;
// A later signal overwrites an earlier one, so only the last to arrive is delivered afterwards.
void HoldSignal(int Signal) { HeldSignal = Signal; }

// The watch of this thread's runs, when a front end set one.
thread_local const ToolWatch* Watching = nullptr;

bool CancelAsked() {
  return Watching != nullptr && Watching->Cancel != nullptr && Watching->Cancel->load();
}

// Hook is a pointer to a member of ToolWatch, so one function serves both Started and Ended; a
// hook left empty is skipped.
void Tell(const std::function<void(const std::string&)> ToolWatch::*Hook,
          const std::string& Program) {
  if (Watching != nullptr && Watching->*Hook) (Watching->*Hook)(Program);
}

// As other tools take it: $TMPDIR, unless it is unset or empty.
fs::path TemporaryRoot() {
  const char* Named = std::getenv("TMPDIR");
  return Named != nullptr && *Named != '\0' ? fs::path(Named) : fs::path("/tmp");
}

struct SpawnSettings {
  SpawnSettings() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
  }
  // A copy would destroy the same spawn objects twice.
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
};

// Waits for the program until the time limit or a held signal; then stops its whole group. True
// when it ended by itself, with its status.
bool WaitFor(pid_t Child, unsigned TimeLimitSeconds, int& Status) {
  // The steady clock keeps the limit right when the system's time is changed.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeLimitSeconds);
  const timespec Pause{0, 5'000'000};
  while (std::chrono::steady_clock::now() < Deadline && !HeldSignals::Arrived() && !CancelAsked()) {
    const pid_t Ended = waitpid(Child, &Status, WNOHANG);
    if (Ended == Child) return true;
    // An interrupted call is tried again; after any other error there is nothing to poll, so the
    // loop ends.
    if (Ended < 0 && errno != EINTR) break;
    nanosleep(&Pause, nullptr);
  }
  // A negative number addresses a process group. RunTool makes the child the leader of its own, so
  // this also reaches what the child started, as ca65 under cl65.
  kill(-Child, SIGKILL);
  // Collects the killed child so that it does not stay behind as a zombie.
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  return false;
}
}  // namespace

std::vector<int> HeldSignalNumbers() {
  std::vector<int> Signals{SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                           SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
  Signals.push_back(SIGSTKFLT);
#endif
  for (int RealTime = SIGRTMIN; RealTime <= SIGRTMAX; ++RealTime) Signals.push_back(RealTime);
  return Signals;
}

HeldSignals::HeldSignals() {
  struct sigaction Holding {};
  Holding.sa_handler = HoldSignal;
  sigemptyset(&Holding.sa_mask);
  for (const int Signal : HeldSignalNumbers()) {
    struct sigaction Was {};
    // A signal the process already ignores stays ignored, as SIGHUP does under nohup. sa_handler
    // is only meaningful without SA_SIGINFO, hence the flag test before it.
    if (sigaction(Signal, nullptr, &Was) != 0 ||
        (!(Was.sa_flags & SA_SIGINFO) && Was.sa_handler == SIG_IGN))
      continue;
    if (sigaction(Signal, &Holding, nullptr) == 0) Before.emplace_back(Signal, Was);
  }
}

HeldSignals::~HeldSignals() {
  // The earlier handlers go back before raise, so that they, or the default action, receive the
  // signal. HeldSignal is cleared before raise as well: with nested objects the restored handler
  // is HoldSignal again, and the value it stores must last for the outer object.
  for (const auto& [Signal, Was] : Before) sigaction(Signal, &Was, nullptr);
  const int Signal = HeldSignal;
  HeldSignal = 0;
  if (Signal != 0) raise(Signal);
}

bool HeldSignals::Arrived() { return HeldSignal != 0; }

// Keeps the address of Watch, which must therefore outlive this object. The previous watch is put
// back at the end, so these can be nested.
WatchedRuns::WatchedRuns(const ToolWatch& Watch) : Before(Watching) { Watching = &Watch; }

WatchedRuns::~WatchedRuns() { Watching = Before; }

ScratchFolder::ScratchFolder(const std::string& Prefix) {
  std::string Template = (TemporaryRoot() / (Prefix + "-XXXXXX")).string();
  // mkdtemp writes the unique name over the X's in Template itself.
  if (mkdtemp(Template.data()) == nullptr)
    throw fs::filesystem_error("Cannot create a temporary folder", Template,
                               std::error_code(errno, std::generic_category()));
  Path = Template;
}

ScratchFolder::~ScratchFolder() {
  // The error code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code Ignored;
  fs::remove_all(Path, Ignored);
}

ToolRun RunTool(const fs::path& Folder, std::vector<std::string> Words, const std::string& LogName,
                unsigned TimeLimitSeconds) {
  std::vector<char*> Arguments;
  // The pointers lead into Words, taken by value, so the strings stay writable and in place until
  // the spawn.
  for (std::string& Word : Words) Arguments.push_back(Word.data());
  Arguments.push_back(nullptr);
  SpawnSettings Spawn;
  // File actions run in the order added: the folder is changed first, so the relative LogName
  // opens inside it. Appending keeps the earlier output when two commands share a log.
  posix_spawn_file_actions_addchdir_np(&Spawn.Actions, Folder.c_str());
  posix_spawn_file_actions_addopen(&Spawn.Actions, 1, LogName.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&Spawn.Actions, 1, 2);
  posix_spawnattr_setflags(&Spawn.Attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered as the child's own pid, which WaitFor relies on to kill it.
  posix_spawnattr_setpgroup(&Spawn.Attributes, 0);
  pid_t Child = 0;
  ToolRun Run;
  const int SpawnError = posix_spawnp(&Child, Arguments[0], &Spawn.Actions, &Spawn.Attributes,
                                      Arguments.data(), environ);
  if (SpawnError == ENOENT) {
    Run.Result = ToolRun::Outcome::NotFound;
    return Run;
  }
  if (SpawnError != 0) {
    Run.Reason = std::string("cannot start ") + Words.front() + ": " + std::strerror(SpawnError);
    return Run;
  }
  Tell(&ToolWatch::Started, Words.front());
  int Status = 0;
  if (!WaitFor(Child, TimeLimitSeconds, Status)) {
    // A cancel leaves as an exception, unlike the time limit or a held signal, which both return
    // TimedOut.
    if (CancelAsked()) throw RunCancelled();
    Run.Result = ToolRun::Outcome::TimedOut;
    return Run;
  }
  Tell(&ToolWatch::Ended, Words.front());
  if (!WIFEXITED(Status)) {
    Run.Result = ToolRun::Outcome::Stopped;
    Run.Signal = WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
    return Run;
  }
  Run.Result = ToolRun::Outcome::Exited;
  Run.Status = WEXITSTATUS(Status);
  return Run;
}

// Size is the whole file's, while Bytes holds at most Limit of it. A file that cannot be opened
// gives the untouched FileHead.
FileHead ReadHead(const fs::path& Path, std::size_t Limit) {
  FileHead Head;
  const int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Descriptor < 0) return Head;
  struct stat Info {};
  if (fstat(Descriptor, &Info) == 0) Head.Size = static_cast<std::uintmax_t>(Info.st_size);
  Head.Bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(Head.Size, Limit)));
  std::size_t Got = 0;
  while (Got < Head.Bytes.size()) {
    const ssize_t Read = read(Descriptor, Head.Bytes.data() + Got, Head.Bytes.size() - Got);
    // One read may return less than asked, so the loop goes on until the buffer is full, the file
    // ends or an error comes; Bytes is then cut to what arrived.
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0) break;
    Got += static_cast<std::size_t>(Read);
  }
  Head.Bytes.resize(Got);
  close(Descriptor);
  return Head;
}

std::string ToolMessages(const fs::path& Log, const std::string& Who, std::size_t Lines,
                         std::size_t Bytes) {
  FileHead Head = ReadHead(Log, Bytes);
  std::size_t End = 0;
  for (std::size_t Line = 0; Line < Lines && End < Head.Bytes.size(); ++Line) {
    const std::size_t LineEnd = Head.Bytes.find('\n', End);
    End = LineEnd == std::string::npos ? Head.Bytes.size() : LineEnd + 1;
  }
  Head.Bytes.resize(End);
  // Counts against the whole log, not the part read: with 5000 bytes logged and the shown lines
  // ending at 900, the note says 4100 more.
  if (End < Head.Size)
    Head.Bytes +=
        "[" + std::to_string(Head.Size - End) + " more bytes of " + Who + "'s messages]\n";
  return Head.Bytes;
}

std::string SignalName(int Signal) {
  // Null for a number without an abbreviation, which then shows alone; 9 gives "signal 9
  // (SIGKILL)".
  const char* Abbreviation = sigabbrev_np(Signal);
  std::string Name = std::string("signal ") + std::to_string(Signal);
  if (Abbreviation != nullptr) Name += std::string(" (SIG") + Abbreviation + ")";
  return Name;
}

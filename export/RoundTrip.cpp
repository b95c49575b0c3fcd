#include "RoundTrip.h"

#include <fcntl.h>
#include <signal.h>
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
#include <filesystem>
#include <vector>

#include "Ca65Source.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// The start of a file, at most Limit bytes, and the size of the whole.
struct FileHead {
  std::string Bytes;
  std::uintmax_t Size = 0;
};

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
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0) break;
    Got += static_cast<std::size_t>(Read);
  }
  Head.Bytes.resize(Got);
  close(Descriptor);
  return Head;
}

// What cl65 printed, cut to a screenful.
std::string Cl65Messages(const fs::path& Log) {
  FileHead Head = ReadHead(Log, Cl65BytesShown);
  std::size_t End = 0;
  for (std::size_t Lines = 0; Lines < Cl65LinesShown && End < Head.Bytes.size(); ++Lines) {
    const std::size_t LineEnd = Head.Bytes.find('\n', End);
    End = LineEnd == std::string::npos ? Head.Bytes.size() : LineEnd + 1;
  }
  Head.Bytes.resize(End);
  if (End < Head.Size)
    Head.Bytes += "[" + std::to_string(Head.Size - End) + " more bytes of cl65's messages]\n";
  return Head.Bytes;
}

// As other tools take it: $TMPDIR, unless it is unset or empty.
fs::path TemporaryRoot() {
  const char* Named = std::getenv("TMPDIR");
  return Named != nullptr && *Named != '\0' ? fs::path(Named) : fs::path("/tmp");
}

// A folder of its own under the temporary folder, removed with all it holds.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string Template = (TemporaryRoot() / "nesdis-round-trip-XXXXXX").string();
    if (mkdtemp(Template.data()) == nullptr)
      throw fs::filesystem_error("Cannot create a temporary folder", Template,
                                 std::error_code(errno, std::generic_category()));
    Path = Template;
  }
  ~TemporaryFolder() {
    std::error_code Ignored;
    fs::remove_all(Path, Ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  fs::path Path;
};

// The signal that arrived while a round trip was under way; 0 when none did. A handler can
// leave word nowhere but in a variable of this kind.
volatile sig_atomic_t HeldSignal = 0;
void HoldSignal(int Signal) { HeldSignal = Signal; }

// While it lives, the signals that end a run from the terminal or the system wait, so that the
// round trip can stop cl65 and remove its folder first; then the signal is delivered as it
// would have been. A signal that the process ignores stays ignored.
class SignalsHeld {
 public:
  SignalsHeld() {
    struct sigaction Holding {};
    Holding.sa_handler = HoldSignal;
    sigemptyset(&Holding.sa_mask);
    for (std::size_t Index = 0; Index < std::size(Held); ++Index) {
      sigaction(Held[Index], nullptr, &Before[Index]);
      if (Before[Index].sa_handler != SIG_IGN) sigaction(Held[Index], &Holding, nullptr);
    }
  }
  ~SignalsHeld() {
    for (std::size_t Index = 0; Index < std::size(Held); ++Index)
      sigaction(Held[Index], &Before[Index], nullptr);
    const int Signal = HeldSignal;
    HeldSignal = 0;
    if (Signal != 0) raise(Signal);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  static bool Arrived() { return HeldSignal != 0; }

 private:
  static constexpr int Held[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction Before[std::size(Held)] {};
};

struct SpawnSettings {
  SpawnSettings() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
};

// Waits for cl65 until the time limit or a held signal; then stops its whole group (ca65 and
// ld65 with it). True when it ended by itself, with its status.
bool WaitFor(pid_t Child, unsigned TimeLimitSeconds, int& Status) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeLimitSeconds);
  const timespec Pause{0, 5'000'000};
  while (std::chrono::steady_clock::now() < Deadline && !SignalsHeld::Arrived()) {
    const pid_t Ended = waitpid(Child, &Status, WNOHANG);
    if (Ended == Child) return true;
    if (Ended < 0 && errno != EINTR) break;
    nanosleep(&Pause, nullptr);
  }
  kill(-Child, SIGKILL);
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  return false;
}
}  // namespace

RoundTrip AssembleAndCompare(const std::string& SourcePath,
                             std::span<const Byte, BankWindowSize> Bank,
                             unsigned TimeLimitSeconds) {
  // Declared first, so that the folder is gone before a held signal is delivered.
  const SignalsHeld Signals;
  const TemporaryFolder Folder;
  std::string SourceName = fs::path(SourcePath).filename().string();
  if (SourceName.starts_with("-")) SourceName = "./" + SourceName;  // not an option to cl65
  fs::copy_file(SourcePath, Folder.Path / SourceName);

  // The command the source's header shows, as an argument vector: no shell sees the names.
  std::vector<std::string> Words = RebuildWords(SourceName);
  std::vector<char*> Arguments;
  for (std::string& Word : Words) Arguments.push_back(Word.data());
  Arguments.push_back(nullptr);

  SpawnSettings Spawn;
  posix_spawn_file_actions_addchdir_np(&Spawn.Actions, Folder.Path.c_str());
  posix_spawn_file_actions_addopen(&Spawn.Actions, 1, "cl65.log", O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&Spawn.Actions, 1, 2);
  posix_spawnattr_setflags(&Spawn.Attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&Spawn.Attributes, 0);
  pid_t Child = 0;
  RoundTrip Result;
  const int SpawnError =
      posix_spawnp(&Child, "cl65", &Spawn.Actions, &Spawn.Attributes, Arguments.data(), environ);
  if (SpawnError == ENOENT) {
    Result.Result = RoundTrip::Outcome::NoCl65;
    return Result;
  }
  if (SpawnError != 0) {
    Result.Cl65Output = std::string("cannot start cl65: ") + std::strerror(SpawnError);
    return Result;
  }
  int Status = 0;
  if (!WaitFor(Child, TimeLimitSeconds, Status)) {
    Result.Result = RoundTrip::Outcome::TimedOut;
    return Result;
  }
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
    Result.Cl65Output = Cl65Messages(Folder.Path / "cl65.log");
    return Result;
  }

  const FileHead Built = ReadHead(Folder.Path / "bank.bin", Bank.size());
  Result.BuiltSize = Built.Size;
  const auto FirstOther =
      std::mismatch(Built.Bytes.begin(), Built.Bytes.end(), Bank.begin(), Bank.end(),
                    [](char Made, Byte Wanted) { return static_cast<Byte>(Made) == Wanted; });
  const auto Same = static_cast<std::size_t>(FirstOther.first - Built.Bytes.begin());
  if (Same == Bank.size() && Built.Size == Bank.size()) {
    Result.Result = RoundTrip::Outcome::Identical;
  } else {
    Result.Result = RoundTrip::Outcome::Differs;
    Result.FirstDifference = static_cast<Address>(BankWindowBase + Same);
  }
  return Result;
}

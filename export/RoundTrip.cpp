#include "RoundTrip.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// A folder of its own under the system's temporary folder, removed with all it holds.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string Template = (fs::temp_directory_path() / "nesdis-round-trip-XXXXXX").string();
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

struct SpawnActions {
  SpawnActions() { posix_spawn_file_actions_init(&Actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&Actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t Actions;
};
}  // namespace

RoundTrip AssembleAndCompare(const std::string& SourcePath,
                             std::span<const Byte, BankWindowSize> Bank) {
  const TemporaryFolder Folder;
  std::string SourceName = fs::path(SourcePath).filename().string();
  if (SourceName.starts_with("-")) SourceName = "./" + SourceName;  // not an option to cl65
  fs::copy_file(SourcePath, Folder.Path / SourceName);

  // The command the source's header shows, as an argument vector: no shell sees the names.
  std::vector<std::string> Words{"cl65", "-t", "none", "--start-addr", "0xC000", "-o", "bank.bin",
                                 SourceName};
  std::vector<char*> Arguments;
  for (std::string& Word : Words) Arguments.push_back(Word.data());
  Arguments.push_back(nullptr);

  SpawnActions Spawn;
  posix_spawn_file_actions_addchdir_np(&Spawn.Actions, Folder.Path.c_str());
  posix_spawn_file_actions_addopen(&Spawn.Actions, 1, "cl65.log", O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&Spawn.Actions, 1, 2);
  pid_t Child = 0;
  RoundTrip Result;
  const int SpawnError =
      posix_spawnp(&Child, "cl65", &Spawn.Actions, nullptr, Arguments.data(), environ);
  if (SpawnError == ENOENT) {
    Result.Result = RoundTrip::Outcome::NoCl65;
    return Result;
  }
  if (SpawnError != 0) {
    Result.Cl65Output = std::string("cannot start cl65: ") + std::strerror(SpawnError);
    return Result;
  }
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
    Result.Cl65Output = Slurp(Folder.Path / "cl65.log");
    return Result;
  }

  const std::string Built = Slurp(Folder.Path / "bank.bin");
  Result.BuiltSize = Built.size();
  const auto FirstOther =
      std::mismatch(Built.begin(), Built.end(), Bank.begin(), Bank.end(),
                    [](char Made, Byte Wanted) { return static_cast<Byte>(Made) == Wanted; });
  const auto Same = static_cast<std::size_t>(FirstOther.first - Built.begin());
  if (Same == Bank.size() && Built.size() == Bank.size()) {
    Result.Result = RoundTrip::Outcome::Identical;
  } else {
    Result.Result = RoundTrip::Outcome::Differs;
    Result.FirstDifference = static_cast<Address>(BankWindowBase + Same);
  }
  return Result;
}

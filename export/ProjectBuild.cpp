#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Project.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string Template = (fs::temp_directory_path() / "nesdis-project-XXXXXX").string();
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

// Runs one command in Folder without a shell, its output appended to build.log; the exit
// status, 127 when the program is not there, -1 when it did not exit.
int RunIn(const fs::path& Folder, std::vector<std::string> Words) {
  std::vector<char*> Arguments;
  for (std::string& Word : Words) Arguments.push_back(Word.data());
  Arguments.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
  posix_spawn_file_actions_addopen(&Actions, 1, "build.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  pid_t Child = 0;
  const int SpawnError = posix_spawnp(&Child, Arguments[0], &Actions, nullptr, Arguments.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (SpawnError != 0) return 127;
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}
}  // namespace

ProjectBuild BuildProject(const Project& Made, const std::string& Folder, std::span<const std::uint8_t> Image) {
  const TemporaryFolder Work;
  for (const ProjectFile& File : Made.Files) fs::copy_file(fs::path(Folder) / File.Name, Work.Path / File.Name);
  ProjectBuild Result;
  for (const auto& Command : ProjectBuildCommands(Made.Name)) {
    const int Status = RunIn(Work.Path, Command);
    if (Status == 127) {
      Result.Result = ProjectBuild::Outcome::NoTools;
      Result.Output = Command.front() + " was not found; it comes with cc65";
      return Result;
    }
    if (Status != 0) {
      Result.Output = Slurp(Work.Path / "build.log");
      if (Result.Output.size() > 4000) Result.Output.resize(4000);
      return Result;
    }
  }
  const std::string Built = Slurp(Work.Path / (Made.Name + ".nes"));
  Result.BuiltSize = Built.size();
  const auto Other = std::mismatch(Built.begin(), Built.end(), Image.begin(), Image.end(),
                                   [](char Made_, std::uint8_t Wanted) { return static_cast<std::uint8_t>(Made_) == Wanted; });
  Result.FirstDifference = static_cast<std::size_t>(Other.first - Built.begin());
  Result.Result = Built.size() == Image.size() && Result.FirstDifference == Image.size()
                      ? ProjectBuild::Outcome::Identical
                      : ProjectBuild::Outcome::Differs;
  return Result;
}

#include <algorithm>
#include <filesystem>

#include "Project.h"
#include "ToolRun.h"

namespace {
namespace fs = std::filesystem;

// What a failed build passes on of ca65's and ld65's messages.
constexpr std::size_t BuildLinesShown = 20;
constexpr std::size_t BuildBytesShown = 4096;
}  // namespace

ProjectBuild BuildProject(const Project& Made, const std::string& Folder, std::span<const std::uint8_t> Image,
                          unsigned TimeLimitSeconds) {
  // Declared first, so that the folder is gone before a held signal is delivered.
  const HeldSignals Signals;
  const ScratchFolder Work("nesdis-project");
  for (const ProjectFile& File : Made.Files) fs::copy_file(fs::path(Folder) / File.Name, Work.Path / File.Name);
  ProjectBuild Result;
  for (const auto& Command : ProjectBuildCommands(Made.Name)) {
    const std::string Log = Command.front() + ".log";
    const ToolRun Run = RunTool(Work.Path, Command, Log, TimeLimitSeconds);
    switch (Run.Result) {
      case ToolRun::Outcome::NotFound:
        Result.Result = ProjectBuild::Outcome::NoTools;
        Result.Output = Command.front() + " was not found; it comes with cc65";
        return Result;
      case ToolRun::Outcome::CannotStart:
        Result.Output = Run.Reason;
        return Result;
      case ToolRun::Outcome::TimedOut:
        Result.Output = Command.front() + " was stopped after " + std::to_string(TimeLimitSeconds) +
                        " s (--verify-timeout)";
        return Result;
      case ToolRun::Outcome::Stopped:
      case ToolRun::Outcome::Exited:
        if (Run.Result == ToolRun::Outcome::Exited && Run.Status == 0) break;
        // Only the failing tool's own messages: ca65's warnings are not why ld65 failed.
        if (Run.Result == ToolRun::Outcome::Stopped)
          Result.Output = Command.front() + " was killed by " + SignalName(Run.Signal) + "\n";
        Result.Output += ToolMessages(Work.Path / Log, Command.front(), BuildLinesShown, BuildBytesShown);
        return Result;
    }
  }
  // At most one byte more than the image is read: enough to tell the build is longer.
  const FileHead Built = ReadHead(Work.Path / (Made.Name + ".nes"), Image.size() + 1);
  Result.BuiltSize = static_cast<std::size_t>(Built.Size);
  const auto Other = std::mismatch(Built.Bytes.begin(), Built.Bytes.end(), Image.begin(), Image.end(),
                                   [](char Made_, std::uint8_t Wanted) { return static_cast<std::uint8_t>(Made_) == Wanted; });
  Result.FirstDifference = static_cast<std::size_t>(Other.first - Built.Bytes.begin());
  Result.Result = Built.Size == Image.size() && Result.FirstDifference == Image.size()
                      ? ProjectBuild::Outcome::Identical
                      : ProjectBuild::Outcome::Differs;
  return Result;
}

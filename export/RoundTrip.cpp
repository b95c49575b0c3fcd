/*
 * Rebuilds exported source in a scratch folder and compares the result with the expected bytes.
 * AssembleAndCompare only fills in a job for one bank; RunRoundTrip copies the files, runs the
 * commands in order and returns at the first that does not succeed. The file is compared only
 * after every command exited with status 0.
 */
#include "RoundTrip.h"

#include <algorithm>

#include "Ca65Source.h"
#include "ToolRun.h"

namespace fs = std::filesystem;

RoundTrip RunRoundTrip(const RoundTripJob& Job) {
  // Declared first, so that the folder is gone before a held signal is delivered.
  const HeldSignals Signals;
  const ScratchFolder Folder(Job.FolderPrefix);
  for (const auto& [From, Name] : Job.Copies) fs::copy_file(From, Folder.Path / Name);

  RoundTrip Result;
  Result.What = Job.What;
  Result.TimeLimitSeconds = Job.TimeLimitSeconds;
  for (const std::vector<std::string>& Command : Job.Commands) {
    const std::string Log = Command.front() + ".log";
    const ToolRun Run = RunTool(Folder.Path, Command, Log, Job.TimeLimitSeconds);
    Result.Tool = Command.front();
    switch (Run.Result) {
      case ToolRun::Outcome::NotFound:
        Result.Result = RoundTrip::Outcome::ToolMissing;
        return Result;
      // Result.Result keeps its initial ToolFailed here, as it does for a program that is killed
      // or exits with an error.
      case ToolRun::Outcome::CannotStart:
        Result.ToolOutput = Run.Reason;
        return Result;
      // RunTool gives this outcome for a held signal too, so returning at once lets the folder go
      // and the signal be delivered.
      case ToolRun::Outcome::TimedOut:
        Result.Result = RoundTrip::Outcome::TimedOut;
        return Result;
      case ToolRun::Outcome::Stopped:
      case ToolRun::Outcome::Exited:
        // This break leaves the switch, not the loop, so the next command runs.
        if (Run.Result == ToolRun::Outcome::Exited && Run.Status == 0) break;
        if (Run.Result == ToolRun::Outcome::Stopped) {
          Result.Signal = Run.Signal;
          Result.ToolOutput = Result.Tool + " was killed by " + SignalName(Run.Signal) + "\n";
        }
        // Appended, so that the line about the signal stays ahead of the program's own messages.
        Result.ToolOutput +=
            ToolMessages(Folder.Path / Log, Result.Tool, ToolLinesShown, ToolBytesShown);
        return Result;
    }
  }

  const FileHead Built = ReadHead(Folder.Path / Job.BuiltName, Job.Wanted.size() + 1);
  Result.BuiltSize = Built.Size;
  Result.WantedSize = Job.Wanted.size();
  // With both ends given, the comparison stops at the shorter range. The cast matters where char
  // is signed: 0xFF would otherwise be -1 and not equal 255.
  const auto FirstOther = std::mismatch(
      Built.Bytes.begin(), Built.Bytes.end(), Job.Wanted.begin(), Job.Wanted.end(),
      [](char Made, std::uint8_t Wanted) { return static_cast<std::uint8_t>(Made) == Wanted; });
  Result.FirstDifference = static_cast<std::size_t>(FirstOther.first - Built.Bytes.begin());
  // Both tests are needed: a build of 16385 bytes whose first 16384 match has FirstDifference
  // 16384, equal to the wanted size, and only its size tells it apart.
  Result.Result = Built.Size == Job.Wanted.size() && Result.FirstDifference == Job.Wanted.size()
                      ? RoundTrip::Outcome::Identical
                      : RoundTrip::Outcome::Differs;
  return Result;
}

RoundTrip AssembleAndCompare(const std::string& SourcePath, std::span<const std::uint8_t> Bank,
                             unsigned TimeLimitSeconds) {
  std::string SourceName = fs::path(SourcePath).filename().string();
  if (SourceName.starts_with("-")) SourceName = "./" + SourceName;  // not an option to cl65
  // The command the source's header shows, as an argument vector: no shell sees the names.
  return RunRoundTrip({.What = RoundTrip::Rebuilt::Bank,
                       .FolderPrefix = "nesdis-round-trip",
                       .Copies = {{SourcePath, SourceName}},
                       .Commands = {RebuildWords(SourceName)},
                       .BuiltName = "bank.bin",
                       .Wanted = Bank,
                       .TimeLimitSeconds = TimeLimitSeconds});
}

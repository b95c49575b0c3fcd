/*
 * Writes the listed bank's ca65 source beside the image and, with Verify, assembles it again and
 * compares the result with the bank still held in the workspace. The clash check comes before the
 * sweep and the write, so a refused export touches no folder.
 */
#include "ExportSource.h"

#include <exception>
#include <filesystem>

#include "Ca65Source.h"
#include "ImageGuard.h"
#include "LoadFiles.h"
#include "TextFile.h"

namespace {
std::string FileName(const std::string& Path) {
  return std::filesystem::path(Path).filename().string();
}
}  // namespace

CommandReport ExportSource(const Workspace& Work, const std::string& Image,
                           const LoadResult& Result, const ExportOptions& Options) {
  CommandReport Report;
  const std::string SourcePath = Ca65SourcePath(Image);
  const std::vector<OutputFile> Outputs{{"source file", SourcePath}};
  if (const std::string Clash = RunImageFiles({Image}).Clash(Image, Outputs); !Clash.empty()) {
    Report.Warn(RefusalLine(Image, Clash));
    return Report;
  }
  SweepFolders(Outputs);
  // The title takes file names without their folders, so it stays the same wherever the image
  // lies.
  const Ca65SourceTitle Title{FileName(Image), Result.Bank, Result.PrgCount, Result.Mapper,
                              FileName(SourcePath)};
  try {
    WriteTextFile(SourcePath, Ca65Source(Work.Trace, Title, Options.Addresses));
  } catch (const std::exception& Error) {
    Report.Warn(FailureLine(Image, Error));
    return Report;
  }
  if (!Options.Quiet) Report.Tell(ShownName(Image) + ": ca65 source -> " + ShownName(SourcePath));
  if (!Options.Verify) {
    Report.Done = true;
    return Report;
  }

  RoundTrip Trip;
  try {
    // The source came from Work.Trace and is compared with a bank of Work.Slots, so Work and
    // Result must belong to the same Load; another Load in between would set the source against
    // the wrong bank.
    Trip =
        AssembleAndCompare(SourcePath, *Work.Slots.PrgBanks[Result.Bank], Options.TimeLimitSeconds);
  } catch (const std::exception& Error) {
    Report.Warn(FailureLine(Image, std::string("round trip: ") + Error.what()));
    return Report;
  }
  Report.Done = Trip.Result == RoundTrip::Outcome::Identical;
  if (!Report.Done)
    Report.Warn(RoundTripLine(Image, Trip));
  else if (!Options.Quiet)
    Report.Tell(RoundTripLine(Image, Trip));
  return Report;
}

/*
 * Runs the project export as a chain of steps, each of which can end it with a line on Err and a
 * false result. The cartridge is read first, then the optional code/data log and the label files,
 * and only then are the banks analysed and the project written. If asked, the project is built and
 * compared with the image, and BuildLine words the outcome.
 */
#include "ExportProject.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "Project.h"
#include "ProjectInputs.h"
#include "ReportLines.h"

namespace {
std::string BuildLine(const std::string& Image, const ProjectBuild& Build) {
  const std::string Head = ShownName(Image) + ": round trip: ";
  switch (Build.Result) {
    case ProjectBuild::Outcome::Identical:
      return Head + "identical";
    case ProjectBuild::Outcome::Differs:
      // Equal values mean the build matched the image as far as it went: 16000 of each reads "the
      // build made 16000 bytes". An empty build, 0 and 0, falls through to the offset wording with
      // "(the build is shorter)".
      if (Build.FirstDifference == Build.BuiltSize && Build.FirstDifference != 0)
        return Head + std::string("the build made ") + std::to_string(Build.BuiltSize) + " bytes, the image has more";
      return Head + std::string("first difference at file offset ") + std::to_string(Build.FirstDifference) +
             (Build.FirstDifference >= Build.BuiltSize ? " (the build is shorter)" : "");
    case ProjectBuild::Outcome::NoTools:
      return Head + Build.Output;
    case ProjectBuild::Outcome::BuildFailed:
      break;
  }
  // The tool output starts on its own line, and its trailing line breaks go because the caller
  // ends the line itself.
  std::string Line = Head + "the build failed";
  if (!Build.Output.empty()) Line += std::string(":\n") + Build.Output;
  while (!Line.empty() && Line.back() == '\n') Line.pop_back();
  return Line;
}

// Stream buffer iterators take every byte, blanks included. A file that cannot be opened gives an
// empty vector, not an exception.
std::vector<std::uint8_t> ReadWhole(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}
}  // namespace

bool ExportProject(const std::string& Image, const ProjectOptions& Options, std::ostream& Out, std::ostream& Err) {
  const std::string& Folder = Options.Folder;
  const bool Quiet = Options.Quiet;
  Cartridge Read;
  std::string Refusal;
  if (!LoadCartridge(Image, Read, Refusal)) {
    Err << RefusalLine(Image, Refusal) << std::endl;
    return false;
  }
  const PrgLayout Layout = LayoutOf(Read.Header);
  AnalysisHints Hints;
  if (!Options.CodeDataLog.empty()) {
    // Needs the cartridge already read, since the log is taken together with its PRG bytes and CHR
    // size. Without a log the hints stay at their defaults.
    LogRead Log = ReadLogHints(Options.CodeDataLog, Read.Prg, Read.Chr.size());
    if (!Log.Error.empty()) {
      Err << FailureLine(Image, Log.Error) << std::endl;
      return false;
    }
    Hints = std::move(Log.Hints);
  }
  // Read before the analysis, so a bad label file stops the export before anything is written.
  const LabelsRead Names = ReadLabelFiles(Options.Labels);
  if (!Names.Error.empty()) {
    Err << FailureLine(Image, Names.Error) << std::endl;
    return false;
  }
  PointerAnalysis Analysed = AnalyseWithPointers(Read, Layout, Hints);
  // Only the Analysis member is moved from; Finds is a separate member and stays usable in the
  // same call.
  const Project Made = MakeProject(Read, Layout, std::move(Analysed.Analysis), Image, Analysed.Finds, Names.Table);
  try {
    WriteProject(Made, Folder, Image);
  } catch (const std::exception& Error) {
    Err << FailureLine(Image, Error) << std::endl;
    return false;
  }
  // Quiet drops the layout note and the success lines, but failures are still reported.
  if (!Quiet) {
    if (Layout.Assumed) Err << NoteLine(Image, Made.LayoutNote) << std::endl;
    Out << ShownName(Image) << ": project -> " << ShownName(Folder) << " (" << Layout.BankCount
        << " PRG bank" << (Layout.BankCount == 1 ? "" : "s") << ", " << Made.CodeBytes
        << " bytes of code, " << Made.DataBytes << " read as data; make -C " << ShownName(Folder)
        << " builds " << ShownName(Made.Name) << ".nes)" << std::endl;
  }
  if (!Options.Verify) return true;
  ProjectBuild Build;
  try {
    Build = BuildProject(Made, Folder, ReadWhole(Image), Options.VerifySeconds);
  } catch (const std::exception& Error) {
    Err << FailureLine(Image, std::string("round trip: ") + Error.what()) << std::endl;
    return false;
  }
  // Anything but an identical build makes the export return false, missing tools included.
  const bool Identical = Build.Result == ProjectBuild::Outcome::Identical;
  if (!Identical) Err << BuildLine(Image, Build) << std::endl;
  else if (!Quiet) Out << BuildLine(Image, Build) << std::endl;
  return Identical;
}

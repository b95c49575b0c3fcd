/*
 * Carries a cartridge image through to a ca65 project folder. The folder's project file is first
 * merged with the command, then the image, the code/data log and the label files are read, the
 * analysis runs, and the project is written and, on request, built and compared. An input that
 * fails ends the run with a warning before the folder is written to. One reading of the image
 * serves the digest, the analysis, the project and the comparison, so they cannot disagree about
 * its bytes. A cancel returns an empty report in place of the one gathered so far.
 */
#include "ExportProject.h"

#include <exception>
#include <filesystem>
#include <iterator>
#include <vector>

#include "Project.h"
#include "ProjectFileRun.h"
#include "ProjectHints.h"
#include "ProjectInputs.h"
#include "ProjectReport.h"
#include "Sha256.h"
#include "ToolRun.h"

namespace {
// "; vectors NMI=Nmi, RESET=Reset, IRQ=Nmi": where the vectors lead, by the targets' names.
std::string VectorsSaid(const std::vector<std::string>& Targets) {
  static constexpr const char* Vectors[] = {"NMI", "RESET", "IRQ"};
  std::string Said;
  // Targets must come in the order of the names above. Both sizes bound the loop: a shorter list
  // names only the first vectors, an empty one gives an empty text.
  for (std::size_t Index = 0; Index < Targets.size() && Index < std::size(Vectors); ++Index)
    Said += std::string(Index == 0 ? "; vectors " : ", ") + Vectors[Index] + "=" + Targets[Index];
  return Said;
}

// The report's part on the hints that the board or the code contradicts.
std::string HintsSaid(const std::vector<std::string>& Warnings) {
  std::string Said = "\nHints the board or the code contradicts (each applied as given):\n";
  for (const std::string& Each : Warnings) Said += "  " + Each + "\n";
  return Said;
}

std::string FileBytesText(const Cartridge& Read) {
  const std::vector<std::uint8_t> Bytes = FileBytes(Read);
  // The iterator pair selects the string's range constructor, so zero bytes are copied like the
  // others and do not end the text.
  return {Bytes.begin(), Bytes.end()};
}
}  // namespace

CommandReport ExportProject(const std::string& GivenImage, const ProjectOptions& GivenOptions,
                            ProjectProgress* Progress) {
  // Both the progress and its Step may be absent; calling an empty std::function would throw.
  const auto Begin = [Progress](ProjectStep Step) {
    if (Progress != nullptr && Progress->Step) Progress->Step(Step);
  };
  const auto Cancelled = [Progress] { return Progress != nullptr && Progress->Cancel.load(); };
  CommandReport Report;
  // The folder's project file: the image and options without an image, the hints always.
  const ProjectRun Run = PrepareProjectRun(GivenImage, GivenOptions);
  // From here on the merged image and options count, not GivenImage and GivenOptions. Both are
  // references into Run, which has to live as long as they are used.
  const std::string& Image = Run.Image;
  const ProjectOptions& Options = Run.Options;
  if (!Run.Error.empty()) {
    // Without an image the message, which names the project file, stands alone.
    Report.Warn(Image.empty() ? ShownName(Run.Error) + "." : FailureLine(Image, Run.Error));
    return Report;
  }
  const std::string& Folder = Options.Folder;
  const bool Quiet = Options.Quiet;
  // The image is read once: the analysis, the project and the build's comparison all take it
  // from here.
  Cartridge Read;
  std::string Refusal;
  if (!LoadCartridge(Image, Read, Refusal)) {
    Report.Warn(RefusalLine(Image, Refusal));
    return Report;
  }
  // Needed even when the command names the image, because the project file written below records
  // it.
  const std::string Digest = Sha256Hex(FileBytesText(Read));
  // Only an image found through the project file is held to the recorded digest. One named by the
  // command may differ, and its digest then replaces the recorded one.
  if (!Run.ImageGiven && !Run.Sha256.empty() && Digest != Run.Sha256) {
    Report.Warn(FailureLine(Image, Run.FilePath + " records an image with SHA-256 " + Run.Sha256 +
                                       ", but " + Image + " has " + Digest +
                                       "; give the image to make the project of it"));
    return Report;
  }
  const PrgLayout Layout = LayoutOf(Read.Header);
  AnalysisHints Hints;
  // The assignment below replaces the whole of Hints, so the log has to be read before ApplyHints
  // is handed the same object.
  if (!Options.CodeDataLog.empty()) {
    LogRead Log = ReadLogHints(Options.CodeDataLog, Read.Prg, Read.Chr.size());
    if (!Log.Error.empty()) {
      Report.Warn(FailureLine(Image, Log.Error));
      return Report;
    }
    Hints = std::move(Log.Hints);
  }
  const LabelsRead Names = ReadLabelFiles(Options.Labels);
  if (!Names.Error.empty()) {
    Report.Warn(FailureLine(Image, Names.Error));
    return Report;
  }
  AppliedHints Hinted = ApplyHints(Run.Hints, Read, Layout, ShownName(Run.FilePath), Hints);
  if (!Hinted.Error.empty()) {
    Report.Warn(FailureLine(Image, Hinted.Error));
    return Report;
  }
  // Has to be set before MakeProject, which receives Hinted.Source.
  Hinted.Source.Rows.Characters = Run.Characters;
  Begin(ProjectStep::Analysis);
  PointerAnalysis Analysed = AnalyseWithPointers(Read, Layout, Hints);
  // The hinted tables join the analysis before the report and the project are made, since both are
  // made from Analysed.
  AddHintedTables(Hinted.Tables, Analysed.Analysis, Analysed.Finds);
  // The warnings come from two stages: those met while the hints were applied, then those found by
  // holding the hints against the finished analysis.
  std::vector<std::string> Contradicted = Hinted.Warnings;
  for (std::string& Each :
       HintWarnings(Run.Hints, Layout, Read.Prg, Analysed.Analysis, ShownName(Run.FilePath)))
    Contradicted.push_back(std::move(Each));
  // Made from the analysis before the project takes it as its own; it names the image by its
  // file name alone, so that it reads the same from wherever the run was started.
  AnalysisReport Found =
      Options.Report ? ReportAnalysis(Analysed.Analysis, Layout, Read.Prg,
                                      ShownName(std::filesystem::path(Image).filename().string()))
                     : AnalysisReport{};
  if (!Contradicted.empty()) Found.Text += HintsSaid(Contradicted);
  // The analysis is moved from here, so whatever reads it, such as the report and the hint
  // warnings, has to come earlier.
  Project Made =
      MakeProject(Read, Layout, std::move(Analysed.Analysis), Image, Analysed.Finds,
                  WithHintedNames(Names.Table, Hinted.Names), Options.Addresses, Hinted.Source);
  if (Options.Report) Made.Files.push_back({ReportName, Found.Text});
  // Recording the digest of the image just read lets a later run without an image notice that the
  // file at that path has changed.
  Made.Files.push_back({ProjectFileName, ProjectFileText(RecordedSettings(Run, Digest))});
  // The last point where a cancel leaves the folder as it was. Returning an empty report also
  // drops any warnings collected so far.
  if (Cancelled()) return {};
  Begin(ProjectStep::Writing);
  FolderWrite Written;
  try {
    Written = WriteProject(Made, Folder, Image);
  } catch (const std::exception& Error) {
    Report.Warn(FailureLine(Image, Error));
    return Report;
  }
  if (!Quiet) {
    if (Layout.Assumed) Report.Warn(NoteLine(Image, Made.LayoutNote));
    if (!Made.IgnoredNames.empty()) Report.Warn(NoteLine(Image, Made.IgnoredNames));
    for (const std::string& Each : Contradicted) Report.Warn(WarningLine(Image, Each));
    const auto InFolder = [&Folder](const std::string& Name) {
      return ShownName((std::filesystem::path(Folder) / Name).string());
    };
    // An earlier version kept no digests: whether the user changed its file is not known.
    const auto Changed = [&InFolder](const KeptFile& File) {
      return InFolder(File.Name) + (File.Unsure ? " may have been changed (an earlier version "
                                                  "wrote it, without a digest)"
                                                : " was changed since nesdis wrote it");
    };
    // For a kept file the new text went under another name, which the line gives; a file in Left
    // has no counterpart in this project, so there is no new version to name.
    for (const KeptFile& File : Written.Kept)
      Report.Warn(NoteLine(Image, Changed(File) + ": kept; the new version is " +
                                      InFolder(NewVersionName(File.Name))));
    for (const KeptFile& File : Written.Left)
      Report.Warn(NoteLine(Image, Changed(File) + ": kept, though this project has no such file"));
    // Eight banks of 16384 bytes read as "8 PRG banks of 16 KB"; a single bank drops the "s".
    Report.Tell(ShownName(Image) + ": project -> " + ShownName(Folder) + " (" +
                std::to_string(Layout.BankCount) + " PRG bank" +
                (Layout.BankCount == 1 ? "" : "s") + " of " +
                std::to_string(Layout.BankSize / 1024) + " KB, " + std::to_string(Made.CodeBytes) +
                " bytes of code, " + std::to_string(Made.DataBytes) + " read as data; make -C " +
                ShownName(Folder) + " builds " + ShownName(Made.Name) + ".nes" +
                VectorsSaid(Made.VectorTargets) + ")");
    if (Options.Report)
      Report.Tell(ShownName(Image) + ": report -> " + InFolder(ReportName) + " (" +
                  ReportSummary(Found, Layout.BankCount) + ")");
  }
  // With Verify the written project is not yet a success: Done stays false until the comparison
  // below, so each early return from the build reports failure.
  Report.Done = !Options.Verify;
  if (Report.Done) return Report;
  if (Cancelled()) return {};
  // The build's tools, as they start and end, are the steps a front end shows; the last one's
  // end begins the comparison.
  ToolWatch Watch;
  // The watch gets the address of the flag, not its value, so that a cancel set while a tool is
  // running can still be seen.
  Watch.Cancel = Progress != nullptr ? &Progress->Cancel : nullptr;
  // The program of the first build command means Assembling and any other means Linking. Each
  // start reports its step, so a program run several times reports the same one again.
  Watch.Started = [&Begin](const std::string& Program) {
    Begin(Program == ProjectBuildCommands("").front().front() ? ProjectStep::Assembling
                                                              : ProjectStep::Linking);
  };
  Watch.Ended = [&Begin](const std::string& Program) {
    if (Program == ProjectBuildCommands("").back().front()) Begin(ProjectStep::Comparing);
  };
  RoundTrip Build;
  try {
    const WatchedRuns Watched(Watch);
    Build = BuildProject(Made, Folder, Written, FileBytes(Read), Options.VerifySeconds);
  } catch (const RunCancelled&) {
    // This handler stands before the general one so that a cancel is not told as a round trip
    // failure.
    return {};
  } catch (const std::exception& Error) {
    Report.Warn(FailureLine(Image, std::string("round trip: ") + Error.what()));
    return Report;
  }
  // A build that ran to its end but gave other bytes is not Done, and its line is told even when
  // Quiet; Quiet silences only the success.
  Report.Done = Build.Result == RoundTrip::Outcome::Identical;
  if (!Report.Done)
    Report.Warn(RoundTripLine(Image, Build));
  else if (!Quiet)
    Report.Tell(RoundTripLine(Image, Build));
  return Report;
}

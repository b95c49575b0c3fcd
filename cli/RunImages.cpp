#include "RunImages.h"

#include <exception>
#include <memory>
#include <ostream>

#include "Ca65Source.h"
#include "Commands.h"
#include "ExportProject.h"
#include "ExportSource.h"
#include "ImageGuard.h"
#include "LoadFiles.h"
#include "LoadRefusal.h"
#include "Messages.h"
#include "ReportLines.h"
#include "TraceCutNote.h"
#include "VectorsNote.h"

namespace {
// Every file the run writes for Image, in the order it writes them.
std::vector<OutputFile> RunOutputs(const std::string& Image, const RunOptions& Options) {
  std::vector<OutputFile> Outputs = LoadOutputs(Image, BlockFileName);
  if (Options.Ca65) Outputs.push_back({"source file", Ca65SourcePath(Image)});
  return Outputs;
}
}  // namespace

bool OutputWritten(std::ostream& Out, std::ostream& Err) {
  Out.flush();
  if (!Out) Err << "nesdis-cli: cannot write to the standard output" << std::endl;
  Err.flush();
  return Out && Err;
}

int RunImages(const std::vector<std::string>& Images, const RunOptions& Options, std::ostream& Out,
              std::ostream& Err) {
  if (!Options.Project.empty()) {
    const ProjectOptions Project{Options.Project,       Options.Verify,      Options.Quiet,
                                 Options.VerifySeconds, Options.CodeDataLog, Options.Labels,
                                 Options.Addresses,     Options.Report};
    // No image: the project is made again from its folder's project file.
    const CommandReport Made = ExportProject(Images.empty() ? "" : Images.front(), Project);
    PrintReport(Made, Out, Err);
    const bool Printed = OutputWritten(Out, Err);
    return Made.Done && Printed ? 0 : 1;
  }
  // Every output against every image, before the first write: an image named later in the
  // run must still be there when its turn comes.
  const RunImageFiles Known(Images);
  std::vector<std::string> Clashes;
  for (const std::string& Image : Images)
    Clashes.push_back(Known.Clash(Image, RunOutputs(Image, Options)));

  // One workspace for the whole run: flag knowledge carries from image to image, as in the
  // window, unless each image is to start afresh.
  auto Work = std::make_unique<Workspace>();
  RunCount Count;
  for (std::size_t Index = 0; Index < Images.size(); ++Index) {
    const std::string& Image = Images[Index];
    if (Options.Fresh) StartAfresh(*Work);
    if (!Clashes[Index].empty()) {
      Err << RefusalLine(Image, Clashes[Index]) << std::endl;
      ++Count.Refused;
      continue;
    }
    LoadResult Result;
    try {
      Result = LoadImage(*Work, Image, BlockFileName, Options.Bank);
    } catch (const std::exception& Error) {
      Err << FailureLine(Image, Error) << std::endl;
      ++Count.Failed;
      continue;
    }
    if (!Result.Accepted) {
      const ExplainedRefusal Why = ExplainRefusal(Image, Result.RomError);
      Err << RefusalLine(Image, Why.ProjectTakesIt ? Why.Text + "; --project takes the image whole"
                                                   : Why.Text)
          << std::endl;
      ++Count.Refused;
      continue;
    }
    if (!Options.Quiet) {
      const std::string Cut = TraceCutNote(Result.Trace, Result.BlockCount);
      if (!Cut.empty()) Err << WarningLine(Image, Cut) << std::endl;
      const std::string Note = VectorsNote(Work->Trace, Result);
      if (!Note.empty()) Err << NoteLine(Image, Note) << std::endl;
      Out << SummaryLine(Image, Result) << std::endl;
    }
    bool Exported = true;
    if (Options.Ca65) {
      const CommandReport Source =
          ExportSource(*Work, Image, Result,
                       {Options.Verify, Options.Quiet, Options.VerifySeconds, Options.Addresses});
      PrintReport(Source, Out, Err);
      Exported = Source.Done;
    }
    ++(Exported ? Count.Listed : Count.Failed);
  }
  if (Images.size() > 1 && !Options.Quiet) Out << CountLine(Count) << std::endl;
  const bool Printed = OutputWritten(Out, Err);
  return Count.Listed == Images.size() && Printed ? 0 : 1;
}

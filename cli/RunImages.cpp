#include "RunImages.h"

#include <exception>
#include <memory>
#include <ostream>

#include "Commands.h"
#include "ExportProject.h"
#include "ExportSource.h"
#include "Messages.h"
#include "VectorsNote.h"

bool OutputWritten(std::ostream& Out, std::ostream& Err) {
  Out.flush();
  if (!Out) Err << "nesdis-cli: cannot write to the standard output" << std::endl;
  Err.flush();
  return Out && Err;
}

int RunImages(const std::vector<std::string>& Images, const RunOptions& Options,
              std::ostream& Out, std::ostream& Err) {
  if (!Options.Project.empty()) {
    const bool Made = ExportProject(Images.front(), Options.Project, Options.Verify, Options.Quiet, Out, Err);
    const bool Printed = OutputWritten(Out, Err);
    return Made && Printed ? 0 : 1;
  }
  // One workspace for the whole run: flag knowledge carries from image to image, as in the
  // window, unless each image is to start afresh.
  auto Work = std::make_unique<Workspace>();
  bool AllListed = true;
  for (const std::string& Image : Images) {
    if (Options.Fresh && &Image != &Images.front()) Work = std::make_unique<Workspace>();
    LoadResult Result;
    try {
      Result = LoadImage(*Work, Image, "1.txt", Options.Bank);
    } catch (const std::exception& Error) {
      Err << FailureLine(Image, Error) << std::endl;
      AllListed = false;
      continue;
    }
    if (!Result.Accepted) {
      Err << RefusalLine(Image, Result.RomError) << std::endl;
      AllListed = false;
      continue;
    }
    if (!Options.Quiet) {
      if (Result.Trace.TableFull) Err << TableFullWarning(Image, Result.BlockCount) << std::endl;
      if (Result.Trace.LoopsClosed > 0)
        Err << LoopsClosedWarning(Image, Result.Trace.LoopsClosed) << std::endl;
      const std::string Note = VectorsNote(Work->Cpu, Result);
      if (!Note.empty()) Err << NoteLine(Image, Note) << std::endl;
      Out << SummaryLine(Image, Result) << std::endl;
    }
    if (Options.Ca65 && !ExportSource(*Work, Image, Result, Options.Verify, Options.Quiet, Out, Err))
      AllListed = false;
  }
  const bool Printed = OutputWritten(Out, Err);
  return AllListed && Printed ? 0 : 1;
}

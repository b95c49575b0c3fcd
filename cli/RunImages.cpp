#include "RunImages.h"

#include <exception>
#include <memory>
#include <ostream>

#include "Commands.h"
#include "Messages.h"

int RunImages(const std::vector<std::string>& Images, const RunOptions& Options,
              std::ostream& Out, std::ostream& Err) {
  // One workspace for the whole run: flag knowledge carries from image to image.
  auto Work = std::make_unique<Workspace>();
  bool AllListed = true;
  for (const std::string& Image : Images) {
    LoadResult Result;
    try {
      Result = LoadImage(*Work, Image);
    } catch (const std::exception& Error) {
      Err << FailureLine(Image, Error.what()) << std::endl;
      AllListed = false;
      continue;
    }
    if (!Result.Accepted) {
      Err << RefusalLine(Image, Result.RomError) << std::endl;
      AllListed = false;
      continue;
    }
    if (Options.Quiet) continue;
    if (Result.Trace.TableFull) Err << TableFullWarning(Image, Result.BlockCount) << std::endl;
    if (Result.Trace.LoopsClosed > 0)
      Err << LoopsClosedWarning(Image, Result.Trace.LoopsClosed) << std::endl;
    Out << SummaryLine(Image, Result) << std::endl;
  }
  return AllListed ? 0 : 1;
}

/*
 * Writes the ca65 source of the loaded bank and, when asked, has it assembled again and compared
 * with that bank. ExportSource does the work in this order, as the comparison reads the source
 * file just written, and a failed write ends it early. The outcome of the round trip is turned
 * into a message by RoundTripLine and decides the return value.
 */
#include "ExportSource.h"

#include <exception>
#include <filesystem>
#include <ostream>

#include "Ca65Source.h"
#include "ReportLines.h"
#include "RoundTrip.h"

namespace {
std::string FileName(const std::string& Path) {
  return std::filesystem::path(Path).filename().string();
}

// The one line that tells how the round trip went, or what kept it from being made.
std::string RoundTripLine(const std::string& Image, const RoundTrip& Trip,
                          unsigned TimeLimitSeconds) {
  const std::string Head = ShownName(Image) + ": round trip: ";
  switch (Trip.Result) {
    case RoundTrip::Outcome::Identical:
      return Head + "identical";
    case RoundTrip::Outcome::Differs:
      // A wrong size is told in place of an address.
      if (Trip.BuiltSize != BankWindowSize)
        return Head + "cl65 wrote " + std::to_string(Trip.BuiltSize) + " bytes, not " +
               std::to_string(BankWindowSize);
      return Head + "first difference at $" + HexWord(Trip.FirstDifference);
    case RoundTrip::Outcome::NoCl65:
      return Head + "cl65 was not found; it comes with cc65";
    case RoundTrip::Outcome::TimedOut:
      return Head + "cl65 was stopped after " + std::to_string(TimeLimitSeconds) +
             " s (--verify-timeout)";
    // The only outcome with assembler output to quote; it is put together below the switch.
    case RoundTrip::Outcome::Cl65Failed:
      break;
  }
  std::string Line = Head + "cl65 failed";
  if (!Trip.Cl65Output.empty()) Line += ":";
  // cl65's messages name the source, whose name is the image's: shown as the names are.
  std::size_t Start = 0;
  // A closing line break adds no empty line: for "a\nb\n" Start reaches the size after "b" and the
  // loop ends.
  while (Start < Trip.Cl65Output.size()) {
    std::size_t End = Trip.Cl65Output.find('\n', Start);
    if (End == std::string::npos) End = Trip.Cl65Output.size();
    Line += "\n" + ShownName(Trip.Cl65Output.substr(Start, End - Start));
    Start = End + 1;
  }
  return Line;
}
}  // namespace

bool ExportSource(const Workspace& Work, const std::string& Image, const LoadResult& Result,
                  const ExportOptions& Options, std::ostream& Out, std::ostream& Err) {
  const std::string SourcePath = Ca65SourcePath(Image);
  const Ca65SourceTitle Title{FileName(Image), Result.Bank, Result.PrgCount, Result.Mapper, FileName(SourcePath)};
  try {
    TextFileWriter Source(SourcePath);
    Source.Write(Ca65Source(Work.Cpu, Title));
    // Closed inside the try, so an exception from Close also becomes a failure line and a false
    // result.
    Source.Close();
  } catch (const std::exception& Error) {
    Err << FailureLine(Image, Error) << std::endl;
    return false;
  }
  if (!Options.Quiet)
    Out << ShownName(Image) << ": ca65 source -> " << ShownName(SourcePath) << std::endl;
  if (!Options.Verify) return true;

  RoundTrip Trip;
  try {
    Trip = AssembleAndCompare(SourcePath, *Work.Cartridge.PrgBanks[Result.Bank],
                              Options.TimeLimitSeconds);
  } catch (const std::exception& Error) {
    Err << FailureLine(Image, std::string("round trip: ") + Error.what()) << std::endl;
    return false;
  }
  const bool Identical = Trip.Result == RoundTrip::Outcome::Identical;
  const std::string Line = RoundTripLine(Image, Trip, Options.TimeLimitSeconds);
  // Goes out even with Quiet, which silences only the good result.
  if (!Identical) Err << Line << std::endl;
  else if (!Options.Quiet) Out << Line << std::endl;
  return Identical;
}

#pragma once
// The build checks of --verify: what the tool wrote is assembled with cc65's programs in a
// folder of its own, as its header or Makefile tells the user to, and what they make is
// compared with the bytes it was made from. One runner (RunRoundTrip) and one outcome
// (RoundTrip) serve both checks: the bank's ca65 source rebuilt with cl65 (AssembleAndCompare,
// here) and the project rebuilt with ca65 and ld65 (BuildProject, Project.h). The line that
// tells an outcome is RoundTripLine (ReportLines.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct RoundTrip {
  // What was rebuilt: a bank, whose bytes are told by their address from $C000, or a whole
  // cartridge image, whose bytes are told by their offset in the file.
  enum class Rebuilt { Bank, Image } What = Rebuilt::Bank;
  enum class Outcome {
    Identical,
    Differs,
    ToolMissing,
    TimedOut,
    ToolFailed
  } Result = Outcome::ToolFailed;
  std::string Tool;                 // the program that was missing, stopped or failed
  int Signal = 0;                   // the signal that ended it, when a signal killed it
  std::size_t FirstDifference = 0;  // offset into the bytes compared, when it Differs
  std::uintmax_t BuiltSize = 0;     // bytes the build wrote
  std::size_t WantedSize = 0;       // bytes it was compared with
  std::string ToolOutput;         // the first lines the program printed, or why it could not start
  unsigned TimeLimitSeconds = 0;  // how long each program might take
};

// How long cl65 (ca65, ld65) may take, by default, before it is stopped with all it started: a
// round trip takes well under a second; this leaves room for a machine under load.
constexpr unsigned DefaultCl65Seconds = 120;

// The first lines of what a program printed that a failure passes on; a note tells how much
// more there was.
constexpr std::size_t ToolLinesShown = 20;
constexpr std::size_t ToolBytesShown = 4096;

// One check: files copied into a folder of its own under $TMPDIR (/tmp when it is unset or
// empty), the commands run there in turn without a shell (each one's output to a log of its own,
// PROGRAM.log, so that a failure shows only the failing program's messages),
// and the file BuiltName compared whole with Wanted. At most one byte more than Wanted is read
// of it, however much the build wrote: enough to tell it is longer. Each command runs in a
// process group of its own, killed when it takes longer than TimeLimitSeconds; the first that
// is missing, fails or is stopped ends the check. The folder is removed afterwards, also when
// a signal that ends the process arrives meanwhile (HeldSignals): such a signal is held until
// then and delivered as it would have been. Throws std::filesystem::filesystem_error when the
// folder or a copy cannot be made.
struct RoundTripJob {
  RoundTrip::Rebuilt What = RoundTrip::Rebuilt::Bank;
  std::string FolderPrefix;  // the temporary folder's name starts with it
  std::vector<std::pair<std::filesystem::path, std::string>> Copies;  // file, name in the folder
  std::vector<std::vector<std::string>> Commands;
  std::string BuiltName;
  std::span<const std::uint8_t> Wanted;
  unsigned TimeLimitSeconds = DefaultCl65Seconds;
};
RoundTrip RunRoundTrip(const RoundTripJob& Job);

// Runs RebuildWords (Ca65Source.h) for a copy of SourcePath and compares bank.bin with Bank, the
// 16 KB placed at $C000-$FFFF.
RoundTrip AssembleAndCompare(const std::string& SourcePath, std::span<const std::uint8_t> Bank,
                             unsigned TimeLimitSeconds = DefaultCl65Seconds);

/*
 * Checks exported source by building it with cl65 in a scratch folder and comparing the result
 * with the original bank. Failures of the tool end the check early; only a clean exit leads to the
 * comparison.
 */
#include "RoundTrip.h"

#include <algorithm>
#include <filesystem>

#include "Ca65Source.h"
#include "ToolRun.h"

namespace fs = std::filesystem;

RoundTrip AssembleAndCompare(const std::string& SourcePath,
                             std::span<const Byte, BankWindowSize> Bank,
                             unsigned TimeLimitSeconds) {
  // Declared first, so that the folder is gone before a held signal is delivered.
  const HeldSignals Signals;
  const ScratchFolder Folder("nesdis-round-trip");
  std::string SourceName = fs::path(SourcePath).filename().string();
  if (SourceName.starts_with("-")) SourceName = "./" + SourceName;  // not an option to cl65
  // Throws when the copy fails, so cl65 is never started without its source.
  fs::copy_file(SourcePath, Folder.Path / SourceName);

  // The command the source's header shows, as an argument vector: no shell sees the names.
  RoundTrip Result;
  const ToolRun Run = RunTool(Folder.Path, RebuildWords(SourceName), "cl65.log", TimeLimitSeconds);
  switch (Run.Result) {
    case ToolRun::Outcome::NotFound:
      Result.Result = RoundTrip::Outcome::NoCl65;
      return Result;
    case ToolRun::Outcome::CannotStart:
      // Only the reason is filled in; the outcome keeps RoundTrip's initial value, as it does for
      // a failed build below.
      Result.Cl65Output = Run.Reason;
      return Result;
    case ToolRun::Outcome::TimedOut:
      Result.Result = RoundTrip::Outcome::TimedOut;
      return Result;
    case ToolRun::Outcome::Stopped:
    case ToolRun::Outcome::Exited:
      // Status zero is the one way past this switch; a stopped tool or another status reports the
      // log instead.
      if (Run.Result == ToolRun::Outcome::Exited && Run.Status == 0) break;
      Result.Cl65Output = ToolMessages(Folder.Path / "cl65.log", "cl65", Cl65LinesShown, Cl65BytesShown);
      return Result;
  }

  const FileHead Built = ReadHead(Folder.Path / "bank.bin", Bank.size());
  Result.BuiltSize = Built.Size;
  // The cast is needed because char may be signed: a byte of $A9 would otherwise compare as
  // negative. The comparison ends at the shorter side, so a short build counts as different from
  // its end on.
  const auto FirstOther =
      std::mismatch(Built.Bytes.begin(), Built.Bytes.end(), Bank.begin(), Bank.end(),
                    [](char Made, Byte Wanted) { return static_cast<Byte>(Made) == Wanted; });
  const auto Same = static_cast<std::size_t>(FirstOther.first - Built.Bytes.begin());
  // The size is tested too, since a longer file can begin with the very same bytes. In that case
  // the first difference lies just past the bank's last byte.
  if (Same == Bank.size() && Built.Size == Bank.size()) {
    Result.Result = RoundTrip::Outcome::Identical;
  } else {
    Result.Result = RoundTrip::Outcome::Differs;
    Result.FirstDifference = static_cast<Address>(BankWindowBase + Same);
  }
  return Result;
}

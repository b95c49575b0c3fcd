#include "Messages.h"

#include <cstdio>
#include <cstring>

namespace {
std::string Escaped(const std::string& Line) {
  std::string Shown;
  Shown.reserve(Line.size());
  for (const char Character : Line) {
    const auto Code = static_cast<unsigned char>(Character);
    if (Code >= 0x20 && Code != 0x7F) {
      Shown += Character;
    } else if (Character == '\n') {
      Shown += "\\n";
    } else if (Character == '\r') {
      Shown += "\\r";
    } else if (Character == '\t') {
      Shown += "\\t";
    } else {
      char Escape[8];
      std::snprintf(Escape, sizeof Escape, "\\x%02X", Code);
      Shown += Escape;
    }
  }
  return Shown;
}

bool HasTextOfItsOwn(int Code) { return Code < SystemErrorBase; }
}  // namespace

std::string SummaryLine(const std::string& Image, const LoadResult& Result) {
  const char* Unit = Result.BlockCount == 1 ? " block -> " : " blocks -> ";
  return Escaped(Image + ": " + std::to_string(Result.BlockCount) + Unit + Result.ListingPath);
}

std::string RefusalLine(const std::string& Image, const std::string& RomError) {
  return Escaped(Image + ": " + RomError);
}

std::string FailureLine(const std::string& Image, const std::exception& Error) {
  const auto* Io = dynamic_cast<const IoError*>(&Error);
  if (!Io) return FailureLine(Image, std::string(Error.what()));
  std::string Line = Image + ": ";
  if (!Io->Path.empty()) Line += Io->Path + ": ";
  const std::string Text = Io->what();
  const std::string FullStop = WithFullStop(Text).substr(Text.size());
  Line += Text;
  if (!HasTextOfItsOwn(Io->Code) && Io->SystemError != 0)
    Line += std::string(" (") + std::strerror(Io->SystemError) + ")";
  return Escaped(Line + FullStop);
}

std::string WarningLine(const std::string& Image, const std::string& Warning) {
  return Escaped(Image + ": warning: " + Warning);
}

std::string FailureLine(const std::string& Image, const std::string& ErrorText) {
  return Escaped(Image + ": " + WithFullStop(ErrorText));
}

std::string ShownName(const std::string& Name) { return Escaped(Name); }

std::string NoteLine(const std::string& Image, const std::string& Note) {
  return Escaped(Image + ": note: " + Note);
}

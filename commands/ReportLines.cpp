#include "ReportLines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>
#include <utility>

#include "Commands.h"
#include "TextFile.h"

namespace {
// Characters a terminal may take as commands rather than text: the C1 controls and the
// bidirectional overrides and isolates, which can make a name read as another.
struct CodeRange {
  char32_t First;
  char32_t Last;
};
constexpr CodeRange EscapedCharacters[] = {
    {0x0080, 0x009F},  // C1 controls
    {0x202A, 0x202E},  // LRE, RLE, PDF, LRO, RLO
    {0x2066, 0x2069},  // LRI, RLI, FSI, PDI
};

// The C0 controls that have a short form of their own; the others are shown as "\xNN".
struct ShortEscape {
  char Control;
  const char* Shown;
};
constexpr ShortEscape ShortEscapes[] = {{'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};

// The character that starts at Text[At] when it is well-formed UTF-8 (shortest form, no
// surrogates, at most U+10FFFF), with its length; length 0 otherwise.
std::pair<char32_t, std::size_t> DecodeUtf8(const std::string& Text, std::size_t At) {
  const auto Lead = static_cast<unsigned char>(Text[At]);
  const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 0;
  if (Length == 0 || At + Length > Text.size() || Lead > 0xF4) return {0, 0};
  char32_t Code = Lead & (0x7Fu >> Length);
  for (std::size_t Index = 1; Index < Length; ++Index) {
    const auto Next = static_cast<unsigned char>(Text[At + Index]);
    if ((Next & 0xC0) != 0x80) return {0, 0};
    Code = (Code << 6) | (Next & 0x3Fu);
  }
  constexpr char32_t Shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (Code < Shortest[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
    return {0, 0};
  return {Code, Length};
}

bool Escapes(char32_t Code) {
  for (const CodeRange& Range : EscapedCharacters)
    if (Code >= Range.First && Code <= Range.Last) return true;
  return false;
}

std::string Hex(const char* Format, unsigned Value) {
  char Shown[12];
  std::snprintf(Shown, sizeof Shown, Format, Value);
  return Shown;
}

// Bytes are shown as "\xNN" (C0 controls, DEL, and the bytes 0x80-0x9F outside UTF-8),
// characters as "\uNNNN"; all else as it is.
std::string Escaped(const std::string& Line) {
  std::string Shown;
  Shown.reserve(Line.size());
  for (std::size_t At = 0; At < Line.size();) {
    const auto Code = static_cast<unsigned char>(Line[At]);
    if (Code < 0x20 || Code == 0x7F) {
      const auto* Short =
          std::find_if(std::begin(ShortEscapes), std::end(ShortEscapes),
                       [&](const ShortEscape& Each) { return Each.Control == Line[At]; });
      Shown += Short != std::end(ShortEscapes) ? Short->Shown : Hex("\\x%02X", Code);
      ++At;
    } else if (Code < 0x80) {
      Shown += Line[At++];
    } else if (const auto [Character, Length] = DecodeUtf8(Line, At); Length > 0) {
      Shown += Escapes(Character) ? Hex("\\u%04X", static_cast<unsigned>(Character))
                                  : Line.substr(At, Length);
      At += Length;
    } else {
      Shown += Code <= 0x9F ? Hex("\\x%02X", Code) : std::string(1, Line[At]);
      ++At;
    }
  }
  return Shown;
}

bool HasTextOfItsOwn(int Code) { return Code < SystemErrorBase; }
}  // namespace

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

namespace {
// How each kind of rebuild tells its difference and its failure: the bank's through cl65 by
// address, with each line of cl65's messages shown as names are; the project's by file offset.
std::string DifferenceText(const RoundTrip& Trip) {
  if (Trip.What == RoundTrip::Rebuilt::Bank) {
    if (Trip.BuiltSize != BankWindowSize)
      return "cl65 wrote " + std::to_string(Trip.BuiltSize) + " bytes, not " +
             std::to_string(BankWindowSize);
    return "first difference at $" +
           HexWord(static_cast<Address>(BankWindowBase + Trip.FirstDifference));
  }
  if (Trip.FirstDifference == Trip.BuiltSize && Trip.FirstDifference != 0)
    return "the build made " + std::to_string(Trip.BuiltSize) + " bytes, the image has more";
  // Every byte of the image came out right, and then more: the difference is the length.
  if (Trip.FirstDifference < Trip.BuiltSize && Trip.FirstDifference == Trip.WantedSize)
    return "the build made " + std::to_string(Trip.BuiltSize) + " bytes, " +
           std::to_string(Trip.BuiltSize - Trip.WantedSize) +
           " more than the image (the build is longer)";
  return "first difference at file offset " + std::to_string(Trip.FirstDifference) +
         (Trip.FirstDifference >= Trip.BuiltSize ? " (the build is shorter)" : "");
}

std::string FailureText(const RoundTrip& Trip) {
  if (Trip.What == RoundTrip::Rebuilt::Image) {
    std::string Text = "the build failed";
    if (!Trip.ToolOutput.empty()) Text += ":\n" + Trip.ToolOutput;
    while (Text.back() == '\n') Text.pop_back();
    return Text;
  }
  std::string Text = Trip.Tool + " failed";
  if (!Trip.ToolOutput.empty()) Text += ":";
  // cl65's messages name the source, whose name is the image's: shown as the names are.
  std::size_t Start = 0;
  while (Start < Trip.ToolOutput.size()) {
    std::size_t End = Trip.ToolOutput.find('\n', Start);
    if (End == std::string::npos) End = Trip.ToolOutput.size();
    Text += "\n" + ShownName(Trip.ToolOutput.substr(Start, End - Start));
    Start = End + 1;
  }
  return Text;
}
}  // namespace

std::string RoundTripLine(const std::string& Image, const RoundTrip& Trip) {
  const std::string Head = ShownName(Image) + ": round trip: ";
  const std::string Stopped = Trip.Tool + " was stopped after " +
                              std::to_string(Trip.TimeLimitSeconds) + " s (--verify-timeout)";
  switch (Trip.Result) {
    case RoundTrip::Outcome::Identical:
      return Head + "identical";
    case RoundTrip::Outcome::Differs:
      return Head + DifferenceText(Trip);
    case RoundTrip::Outcome::ToolMissing:
      return Head + Trip.Tool + " was not found; it comes with cc65";
    case RoundTrip::Outcome::TimedOut:
      // A project's build that was stopped is told as a failed build.
      return Head +
             (Trip.What == RoundTrip::Rebuilt::Image ? "the build failed:\n" + Stopped : Stopped);
    case RoundTrip::Outcome::ToolFailed:
      break;
  }
  return Head + FailureText(Trip);
}

void PrintReport(const CommandReport& Report, std::ostream& Out, std::ostream& Err) {
  for (const ToldLine& Line : Report.Lines) (Line.Error ? Err : Out) << Line.Text << std::endl;
}

// ListingIndex on arbitrary text, as a user may make of the view by editing it: every line has
// at most one address, the line found for an address holds it, an operand's target is written
// in its line, a label found is the label asked for, and no answer points past the last line.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "ListingIndex.h"

namespace {
constexpr std::size_t LargestItem = 3;

std::vector<std::string_view> Lines(std::string_view Text) {
  std::vector<std::string_view> Split;
  for (std::size_t Start = 0;;) {
    const std::size_t End = Text.find('\n', Start);
    Split.push_back(Text.substr(Start, End == std::string_view::npos ? End : End - Start));
    if (End == std::string_view::npos) return Split;
    Start = End + 1;
  }
}

std::string Upper(std::string_view Text) {
  std::string Result(Text);
  for (char& Character : Result)
    Character = static_cast<char>(std::toupper(static_cast<unsigned char>(Character)));
  return Result;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  const ListingIndex Index(Text);
  const std::vector<std::string_view> Split = Lines(Text);
  Require(Index.LineCount() == Split.size(), "one line of the index per line of the text");

  // Around every line's address, where the answers change, and a sample of the rest.
  std::vector<unsigned> Probes;
  for (unsigned At = 0; At <= 0xFFFF; At += 251) Probes.push_back(At);
  for (std::size_t Line = 0; Line < Index.LineCount(); ++Line)
    if (const auto At = Index.AddressOf(Line))
      for (unsigned Near = *At + 0xFFFFu; Near <= *At + LargestItem; ++Near)
        Probes.push_back(Near & 0xFFFF);
  for (const unsigned At : Probes) {
    const auto Line = Index.LineOfAddress(static_cast<Address>(At));
    if (!Line) continue;
    Require(*Line < Index.LineCount(), "the line of an address is a line of the text");
    const auto Start = Index.AddressOf(*Line);
    Require(Start && *Start <= At && At < *Start + LargestItem, "the line found holds the address");
  }

  for (std::size_t Line = 0; Line < Split.size(); ++Line) {
    if (const auto Target = OperandTarget(Split[Line])) {
      const std::string Digits = HexWord(*Target);
      Require(Upper(Split[Line]).find(Digits) != std::string::npos,
              "an operand's target is written in its line");
    }
    const std::string_view Head = Split[Line].substr(0, Split[Line].find('\t'));
    if (Head.size() > 1 && Head.back() == ':') {
      const auto Labelled = Index.LineOfLabel(Head.substr(0, Head.size() - 1));
      Require(Labelled && *Labelled <= Line, "a label is found at its first line or before");
    }
    if (Line < 64) {
      const GoToAnswer Answer = FindGoToTarget(Index, Split[Line]);
      Require(Answer.Found != GoToAnswer::Outcome::Line || Answer.Line < Index.LineCount(),
              "go to answers a line of the text");
    }
  }
  return 0;
}

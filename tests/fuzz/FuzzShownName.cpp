// ShownName on arbitrary name bytes: what it prints must hold no control character a terminal
// would act on (C0, DEL, C1 as characters or as stray bytes) and no bidirectional override or
// isolate, and every other character must pass unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "ReportLines.h"

namespace {

// The length of the well-formed UTF-8 sequence at Text[At] and its code point; 0 when there is
// none. Written from the table of well-formed byte sequences (Unicode, table 3-7).
std::size_t SequenceAt(const std::string& Text, std::size_t At, char32_t& Code) {
  auto Byte = [&](std::size_t Offset) {
    return At + Offset < Text.size() ? static_cast<unsigned char>(Text[At + Offset]) : 0x100u;
  };
  auto In = [](unsigned Value, unsigned Low, unsigned High) {
    return Value >= Low && Value <= High;
  };
  const unsigned B0 = Byte(0), B1 = Byte(1), B2 = Byte(2), B3 = Byte(3);
  std::size_t Length = 0;
  if (In(B0, 0xC2, 0xDF) && In(B1, 0x80, 0xBF))
    Length = 2;
  else if (B0 == 0xE0 && In(B1, 0xA0, 0xBF) && In(B2, 0x80, 0xBF))
    Length = 3;
  else if ((In(B0, 0xE1, 0xEC) || In(B0, 0xEE, 0xEF)) && In(B1, 0x80, 0xBF) && In(B2, 0x80, 0xBF))
    Length = 3;
  else if (B0 == 0xED && In(B1, 0x80, 0x9F) && In(B2, 0x80, 0xBF))
    Length = 3;
  else if (B0 == 0xF0 && In(B1, 0x90, 0xBF) && In(B2, 0x80, 0xBF) && In(B3, 0x80, 0xBF))
    Length = 4;
  else if (In(B0, 0xF1, 0xF3) && In(B1, 0x80, 0xBF) && In(B2, 0x80, 0xBF) && In(B3, 0x80, 0xBF))
    Length = 4;
  else if (B0 == 0xF4 && In(B1, 0x80, 0x8F) && In(B2, 0x80, 0xBF) && In(B3, 0x80, 0xBF))
    Length = 4;
  if (Length == 0) return 0;
  const unsigned LeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  Code = B0 & LeadBits[Length];
  for (std::size_t Index = 1; Index < Length; ++Index) Code = (Code << 6) | (Byte(Index) & 0x3Fu);
  return Length;
}

bool ActsOnATerminal(char32_t Code) {
  return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F) || (Code >= 0x202A && Code <= 0x202E) ||
         (Code >= 0x2066 && Code <= 0x2069);
}

// The characters and stray bytes of a text that a terminal shows as they are.
std::string Harmless(const std::string& Text) {
  std::string Kept;
  for (std::size_t At = 0; At < Text.size();) {
    char32_t Code = 0;
    const std::size_t Length = SequenceAt(Text, At, Code);
    const auto Lead = static_cast<unsigned char>(Text[At]);
    if (Length > 0 && !ActsOnATerminal(Code))
      Kept.append(Text, At, Length);
    else if (Length == 0 && Lead >= 0x20 && Lead != 0x7F && !(Lead >= 0x80 && Lead <= 0x9F))
      Kept += Text[At];
    At += Length > 0 ? Length : 1;
  }
  return Kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Name(reinterpret_cast<const char*>(Data), Size);
  const std::string Shown = ShownName(Name);
  Require(Harmless(Shown) == Shown, "a character a terminal acts on was printed as it is");
  // Every harmless character of the name is printed, in order, among the escapes.
  const std::string Kept = Harmless(Name);
  std::size_t Found = 0;
  for (const char Character : Kept) {
    Found = Shown.find(Character, Found);
    Require(Found != std::string::npos, "a harmless character of the name was lost");
    ++Found;
  }
  Require(Shown.size() <= 6 * Name.size(), "an escape longer than \\uNNNN");
  return 0;
}

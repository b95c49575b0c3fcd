#include "LabelPlaces.h"

#include <algorithm>
#include <cstdint>

#include "SourceText.h"

namespace {

// How far each space reaches, one row each (PRG: filled in with the image's size).
struct SpaceReach {
  LabelSpace Space;
  const char* Prefix;  // as Mesen writes the place
  std::uint64_t End;   // the first address past it
};

constexpr std::uint64_t Unbounded = std::uint64_t{1} << 32;

constexpr SpaceReach SpaceReaches[] = {
    // clang-format off
    {LabelSpace::Prg, "P", 0},
    {LabelSpace::Ram, "R", 0x0800},
    {LabelSpace::Register, "G", 0x10000},
    {LabelSpace::SaveRam, "S", Unbounded},
    {LabelSpace::WorkRam, "W", Unbounded},
    // clang-format on
};

const SpaceReach& ReachOf(LabelSpace Space) {
  return *std::find_if(std::begin(SpaceReaches), std::end(SpaceReaches),
                       [Space](const SpaceReach& Row) { return Row.Space == Space; });
}

constexpr std::size_t NamesShown = 5;

// As Mesen writes an address: four hex digits, more where it needs them.
int DigitsOf(std::uint32_t Address) {
  int Digits = 4;
  while (Digits < 8 && (Address >> (4 * Digits)) != 0) ++Digits;
  return Digits;
}

}  // namespace

PlacedLabels PlaceLabels(const LabelTable& Table, std::size_t PrgBytes) {
  PlacedLabels Placed;
  for (const LabelEntry& Entry : Table) {
    const std::uint64_t End = Entry.Space == LabelSpace::Prg ? PrgBytes : ReachOf(Entry.Space).End;
    if (Entry.Address >= End) {
      Placed.Ignored.push_back(Entry);
      continue;
    }
    LabelEntry Kept = Entry;
    Kept.Length =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(Entry.Length, End - Entry.Address));
    Placed.Kept.push_back(std::move(Kept));
  }
  return Placed;
}

std::string IgnoredNamesNote(const LabelTable& Ignored) {
  if (Ignored.empty()) return "";
  std::string Note = std::to_string(Ignored.size()) +
                     (Ignored.size() == 1 ? " name lies" : " names lie") +
                     " outside the image and " + (Ignored.size() == 1 ? "is" : "are") + " ignored:";
  for (std::size_t Index = 0; Index < std::min(Ignored.size(), NamesShown); ++Index) {
    const LabelEntry& Entry = Ignored[Index];
    Note += std::string(Index == 0 ? " " : ", ") + ReachOf(Entry.Space).Prefix + ":" +
            HexDigits(Entry.Address, DigitsOf(Entry.Address));
    if (!Entry.Name.empty())
      Note += " " + Entry.Name;  // the report escapes what a terminal would obey
  }
  if (Ignored.size() > NamesShown) Note += ", ...";
  return Note;
}

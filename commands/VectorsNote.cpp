/*
 * Reads the NMI, RESET and IRQ vectors and, when none of them leads into the listed range, words a
 * note about it. VectorsOutside makes that decision for both public functions, so the suggestion
 * of the last bank appears only when there is also a note. Its empty string means that no note is
 * due.
 */
#include "VectorsNote.h"

#include <array>

namespace {
// Exclusive: a target equal to ListedEnd counts as outside.
constexpr Address ListedEnd = VectorsAddress;

struct Vector {
  const char* Name;
  Address At;
};
constexpr std::array<Vector, 3> Vectors{{{"NMI", 0xFFFA}, {"RESET", 0xFFFC}, {"IRQ", 0xFFFE}}};

// The names of the vectors and their targets, "NMI $0000, RESET $0000, IRQ $0000"; empty
// when one of them points into the listed range.
std::string VectorsOutside(const AddressSpace& Space) {
  std::string Named;
  for (const Vector& Each : Vectors) {
    const Address Target = Space.ReadWord(Each.At);
    if (Target >= BankWindowBase && Target < ListedEnd) return {};
    Named += std::string(Named.empty() ? "" : ", ") + Each.Name + " $" + HexWord(Target);
  }
  return Named;
}
}  // namespace

bool SuggestsLastBank(const AddressSpace& Space, const LoadResult& Result) {
  // The vectors are read only once the cheaper bank tests have passed.
  return Result.PrgCount > 1 && Result.Bank != Result.PrgCount - 1 &&
         !VectorsOutside(Space).empty();
}

std::string VectorsNote(const AddressSpace& Space, const LoadResult& Result, NoteReader Reader) {
  const std::string Named = VectorsOutside(Space);
  if (Named.empty()) return {};
  std::string Note = "the vectors point outside $C000-$FFF9 of PRG bank " +
                     std::to_string(Result.Bank) + " (" + Named +
                     "), so the trace found little or no code";
  const bool Window = Reader == NoteReader::Window;
  // Wraps round for a count of 0, but is compared only after PrgCount > 1 holds.
  const std::size_t LastBank = Result.PrgCount - 1;
  // With 8 banks, listing bank 3 points to the last; listing bank 7 offers any other; a single
  // bank adds neither.
  if (Result.PrgCount > 1 && Result.Bank != LastBank)
    Note += "; the image has " + std::to_string(Result.PrgCount) +
            " PRG banks, and on most cartridges the last one holds the vectors" +
            (Window ? "" : ": try nesdis-cli --bank last");
  else if (Result.PrgCount > 1)
    Note += "; another of the image's " + std::to_string(Result.PrgCount) +
            " PRG banks may hold them" +
            (Window ? ": \"List Bank...\" in the listing's context menu lists any of them"
                    : ": nesdis-cli --bank N lists bank N");
  return Note;
}

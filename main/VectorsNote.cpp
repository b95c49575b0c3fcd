/*
 * Checks the three 6502 vectors in the placed bank and, if none leads into the listed code, builds
 * a note with their targets and a hint at another bank.
 */
#include "VectorsNote.h"

#include <array>

namespace {
constexpr Address ListedEnd = VectorsAddress;

struct Vector {
  const char* Name;
  Address At;
};
constexpr std::array<Vector, 3> Vectors{{{"NMI", 0xFFFA}, {"RESET", 0xFFFC}, {"IRQ", 0xFFFE}}};
}  // namespace

std::string VectorsNote(const AddressSpace& Space, const LoadResult& Result) {
  std::string Named;
  for (const Vector& Each : Vectors) {
    const Address Target = Space.ReadWord(Each.At);
    // One vector inside is enough for no note: $C123 returns empty at once, $8000 is named and the
    // search goes on.
    if (Target >= BankWindowBase && Target < ListedEnd) return {};
    Named += std::string(Named.empty() ? "" : ", ") + Each.Name + " $" + HexWord(Target);
  }
  std::string Note = "the vectors point outside $C000-$FFF9 of PRG bank " +
                     std::to_string(Result.Bank) + " (" + Named +
                     "), so the trace found little or no code";
  // Used only behind the PrgCount > 1 tests. Of 8 banks, bank 0 gets the "--bank last" hint, bank
  // 7 the "--bank N" one.
  const std::size_t LastBank = Result.PrgCount - 1;
  if (Result.PrgCount > 1 && Result.Bank != LastBank)
    Note += "; the image has " + std::to_string(Result.PrgCount) +
            " PRG banks, and on most cartridges the last one holds the vectors: try "
            "nesdis-cli --bank last";
  else if (Result.PrgCount > 1)
    Note += "; another of the image's " + std::to_string(Result.PrgCount) +
            " PRG banks may hold them: nesdis-cli --bank N lists bank N";
  return Note;
}

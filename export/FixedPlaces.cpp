#include "FixedPlaces.h"

#include <algorithm>

namespace {
// The bytes from Offset in banks A and B are the same for at least FixedPlaceMinimum bytes,
// not all one value (filler is no routine).
bool SameRoutine(const std::vector<std::uint8_t>& Prg, std::size_t BankSize, std::size_t A,
                 std::size_t B, std::size_t Offset) {
  if (Offset + FixedPlaceMinimum > BankSize) return false;
  const auto First = Prg.begin() + static_cast<std::ptrdiff_t>(A * BankSize + Offset);
  const auto Second = Prg.begin() + static_cast<std::ptrdiff_t>(B * BankSize + Offset);
  const auto Count = static_cast<std::ptrdiff_t>(FixedPlaceMinimum);
  if (!std::equal(First, First + Count, Second)) return false;
  return std::adjacent_find(First, First + Count, std::not_equal_to<>()) != First + Count;
}

// A segment may begin at PRG offset At: no instruction or table written before it runs into it.
bool CanBegin(const CartridgeAnalysis& Analysis, const PointerFinds& Finds, std::size_t At) {
  if (Analysis.Bytes.Roles[At] == ByteRole::Operand) return false;
  // Code that runs in RAM is where the copy puts it, wherever it stands in the bank.
  if (Analysis.Bytes.RunHolding(At) != nullptr) return false;
  if (const AddressTable* Table = Finds.TableHolding(At)) return Table->At == At;
  return true;
}

// The banks whose bytes from Offset are the same as Bank's for FixedPlaceMinimum bytes.
std::vector<std::size_t> CopiesOf(const std::vector<std::uint8_t>& Prg, std::size_t BankSize,
                                  std::size_t BankCount, std::size_t Bank, std::size_t Offset) {
  std::vector<std::size_t> Copies;
  for (std::size_t Other = 0; Other < BankCount; ++Other)
    if (Other == Bank || SameRoutine(Prg, BankSize, Bank, Other, Offset)) Copies.push_back(Other);
  return Copies;
}

// A pin and another bank that holds the same bytes there.
struct Pin {
  std::uint32_t Offset = 0;   // in the bank
  std::uint32_t Partner = 0;  // another bank with the same bytes there
  friend auto operator<=>(const Pin&, const Pin&) = default;
};

// A pin inside a run that an earlier pin of the bank already holds in place (the bytes between
// them the same in the bank it shares the earlier pin with) moves only with it: one segment
// keeps both, and a copied shell of many routines costs one segment a bank, not one a routine.
// Each bank is compared with one partner, from its last pin on, so the work is one pass over
// the bank; a pin dropped where a third bank differs costs only the pin (the image still
// rebuilds).
std::vector<std::size_t> DropPinsInsideRuns(const std::vector<std::uint8_t>& Prg,
                                            std::size_t BankSize, std::size_t Bank,
                                            const std::vector<Pin>& Pins) {
  std::vector<std::size_t> Kept;
  std::size_t Partner = 0;
  std::size_t Last = 0;  // the bytes from the last kept pin to here are the same in Partner
  for (const Pin& Each : Pins) {
    if (!Kept.empty() && Each.Partner == Partner) {
      const auto Mine = Prg.begin() + static_cast<std::ptrdiff_t>(Bank * BankSize + Last);
      const auto Theirs = Prg.begin() + static_cast<std::ptrdiff_t>(Partner * BankSize + Last);
      const bool Same =
          std::equal(Mine, Mine + static_cast<std::ptrdiff_t>(Each.Offset - Last), Theirs);
      Last = Each.Offset;
      if (Same) continue;
    }
    Kept.push_back(Each.Offset);
    Partner = Each.Partner;
    Last = Each.Offset;
  }
  return Kept;
}

}  // namespace

std::vector<std::vector<std::size_t>> FixedPlaces(const Cartridge& Image, const PrgLayout& Layout,
                                                  const CartridgeAnalysis& Analysis,
                                                  const PointerFinds& Finds) {
  const std::size_t BankSize = Layout.BankSize;
  std::vector<std::vector<std::size_t>> Places(Layout.BankCount);
  if (Layout.BankCount < 2) return Places;
  std::vector<std::vector<Pin>> Pins(Layout.BankCount);
  constexpr std::uint8_t Entered = ByteFlag::Entry | ByteFlag::Start;
  const ByteMap& Map = Analysis.Bytes;
  for (std::size_t At = Map.NextMarked(0, ByteFlag::Entry); At < Map.Size();
       At = Map.NextMarked(At + 1, ByteFlag::Entry)) {
    if ((Map.Flags[At] & Entered) != Entered || Map.Has(At, ByteFlag::Inferred) ||
        Map.RunHolding(At) != nullptr)
      continue;
    const std::size_t Bank = At / BankSize;
    const std::size_t Offset = At % BankSize;
    const std::vector<std::size_t> Copies =
        CopiesOf(Image.Prg, BankSize, Layout.BankCount, Bank, Offset);
    if (Copies.size() < 2) continue;
    for (const std::size_t Copy : Copies)
      if (CanBegin(Analysis, Finds, Copy * BankSize + Offset))
        Pins[Copy].push_back({static_cast<std::uint32_t>(Offset),
                              static_cast<std::uint32_t>(Copies[Copies[0] == Copy ? 1 : 0])});
  }
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank) {
    std::vector<Pin>& Each = Pins[Bank];
    std::sort(Each.begin(), Each.end());
    Each.erase(std::unique(Each.begin(), Each.end(),
                           [](const Pin& L, const Pin& R) { return L.Offset == R.Offset; }),
               Each.end());
    Places[Bank] = DropPinsInsideRuns(Image.Prg, BankSize, Bank, Each);
  }
  // Within what ca65 can take: the places at the lowest offsets, in every bank that has them.
  const std::size_t Taken =
      ProjectSegmentsBesidePlaces * Layout.BankCount + 2 * Map.RunsInRam.size() + 8;
  const std::size_t Room = SegmentsMaximum > Taken ? SegmentsMaximum - Taken : 0;
  std::size_t Total = 0;
  for (const auto& Each : Places) Total += Each.size();
  if (Total <= Room) return Places;
  std::vector<std::size_t> Offsets;
  for (const auto& Each : Places) Offsets.insert(Offsets.end(), Each.begin(), Each.end());
  std::sort(Offsets.begin(), Offsets.end());
  Offsets.erase(std::unique(Offsets.begin(), Offsets.end()), Offsets.end());
  std::size_t Kept = 0;
  std::size_t Limit = 0;  // offsets below it are kept
  for (const std::size_t Offset : Offsets) {
    std::size_t Banks = 0;
    for (const auto& Each : Places) Banks += std::binary_search(Each.begin(), Each.end(), Offset);
    if (Kept + Banks > Room) break;
    Kept += Banks;
    Limit = Offset + 1;
  }
  for (auto& Each : Places)
    std::erase_if(Each, [&](std::size_t Offset) { return Offset >= Limit; });
  return Places;
}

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
}  // namespace

std::vector<std::vector<std::size_t>> FixedPlaces(const Cartridge& Image, const PrgLayout& Layout,
                                                  const CartridgeAnalysis& Analysis,
                                                  const PointerFinds& Finds) {
  const std::size_t BankSize = Layout.BankSize;
  std::vector<std::vector<std::size_t>> Places(Layout.BankCount);
  if (Layout.BankCount < 2) return Places;
  constexpr std::uint8_t Entered = ByteFlag::Entry | ByteFlag::Start;
  const ByteMap& Map = Analysis.Bytes;
  for (std::size_t At = Map.NextMarked(0, ByteFlag::Entry); At < Map.Size();
       At = Map.NextMarked(At + 1, ByteFlag::Entry)) {
    if ((Map.Flags[At] & Entered) != Entered || Map.Has(At, ByteFlag::Inferred) ||
        Map.RunHolding(At) != nullptr)
      continue;
    const std::size_t Bank = At / BankSize;
    const std::size_t Offset = At % BankSize;
    std::vector<std::size_t> Copies;
    for (std::size_t Other = 0; Other < Layout.BankCount; ++Other)
      if (Other == Bank || SameRoutine(Image.Prg, BankSize, Bank, Other, Offset))
        Copies.push_back(Other);
    if (Copies.size() < 2) continue;
    for (const std::size_t Copy : Copies)
      if (CanBegin(Analysis, Finds, Copy * BankSize + Offset)) Places[Copy].push_back(Offset);
  }
  for (auto& Each : Places) {
    std::sort(Each.begin(), Each.end());
    Each.erase(std::unique(Each.begin(), Each.end()), Each.end());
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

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

// A pin inside a run that an earlier pin of the bank already holds in place (the bytes between
// them the same in every bank that has both) moves only with it: one segment keeps both, and a
// copied shell of many routines costs one segment a bank, not one a routine.
void DropPinsInsideRuns(const std::vector<std::uint8_t>& Prg, std::size_t BankSize,
                        std::size_t BankCount, std::size_t Bank, std::vector<std::size_t>& Pins) {
  std::vector<std::size_t> Kept;
  std::vector<std::size_t> KeptCopies;
  for (const std::size_t Pin : Pins) {
    const std::vector<std::size_t> Copies = CopiesOf(Prg, BankSize, BankCount, Bank, Pin);
    bool Held = !Kept.empty() && Copies == KeptCopies;
    for (std::size_t Copy : Copies) {
      if (!Held) break;
      const auto Mine = Prg.begin() + static_cast<std::ptrdiff_t>(Bank * BankSize + Kept.back());
      const auto Theirs = Prg.begin() + static_cast<std::ptrdiff_t>(Copy * BankSize + Kept.back());
      Held = std::equal(Mine, Mine + static_cast<std::ptrdiff_t>(Pin - Kept.back()), Theirs);
    }
    if (Held) continue;
    Kept.push_back(Pin);
    KeptCopies = Copies;
  }
  Pins = std::move(Kept);
}

// ca65 takes at most about 250 segments in one module, and the project is one module: its
// header, trainer, CHR and trailing bytes, each bank's segment and its vectors' segment, code
// run from RAM, then the pins. Past the budget the later pins of each bank go unpinned (their
// code is written in place as any other, so the image still rebuilds; only an edit before them
// may move them), fewest dropped from banks with few.
constexpr std::size_t SegmentsPerModule = 250;
constexpr std::size_t SegmentsBesidePins = 4 + 16;  // header, trainer, CHR, trailing; RAM code
void KeepWithinBudget(std::size_t BankCount, std::vector<std::vector<std::size_t>>& Places) {
  const std::size_t Fixed = SegmentsBesidePins + 2 * BankCount;
  const std::size_t Budget = Fixed < SegmentsPerModule ? SegmentsPerModule - Fixed : 0;
  std::size_t PerBank = 0;  // the largest share of the budget every bank can have
  for (std::size_t Share = 1;; ++Share) {
    std::size_t Total = 0;
    bool Grows = false;
    for (const auto& Pins : Places) {
      Total += std::min(Pins.size(), Share);
      Grows = Grows || Pins.size() >= Share;
    }
    if (Total > Budget || !Grows) break;
    PerBank = Share;
  }
  for (auto& Pins : Places)
    if (Pins.size() > PerBank) Pins.resize(PerBank);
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
    if ((Map.Flags[At] & Entered) != Entered || Map.Has(At, ByteFlag::Inferred)) continue;
    const std::size_t Bank = At / BankSize;
    const std::size_t Offset = At % BankSize;
    const std::vector<std::size_t> Copies =
        CopiesOf(Image.Prg, BankSize, Layout.BankCount, Bank, Offset);
    if (Copies.size() < 2) continue;
    for (const std::size_t Copy : Copies)
      if (CanBegin(Analysis, Finds, Copy * BankSize + Offset)) Places[Copy].push_back(Offset);
  }
  for (auto& Each : Places) {
    std::sort(Each.begin(), Each.end());
    Each.erase(std::unique(Each.begin(), Each.end()), Each.end());
  }
  for (std::size_t Bank = 0; Bank < Layout.BankCount; ++Bank)
    DropPinsInsideRuns(Image.Prg, BankSize, Layout.BankCount, Bank, Places[Bank]);
  KeepWithinBudget(Layout.BankCount, Places);
  return Places;
}

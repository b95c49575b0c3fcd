#include "RamArrays.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string_view>

#include "CpuRows.h"
#include "NesRegisters.h"
#include "OpcodeMap.h"
#include "OpcodeUse.h"

namespace {

// The regions of RAM that hold arrays, one row each, with how far one reaches at most: a zero
// page array is a few bytes, one per player or object; one above it may be a buffer.
struct ArrayRegion {
  std::uint32_t First;
  std::uint32_t Last;
  std::uint32_t ArrayMost;
};

// clang-format off
constexpr ArrayRegion ArrayRegions[] = {
    {0x0000, 0x00FF, 8},
    {0x0100, 0x07FF, 64},
};
// clang-format on

constexpr std::uint32_t PageSize = 0x100;

const ArrayRegion* ArrayRegionOf(std::uint32_t Address) {
  for (const ArrayRegion& Region : ArrayRegions)
    if (Address >= Region.First && Address <= Region.Last) return &Region;
  return nullptr;
}

std::uint32_t OamDmaAt() {
  for (const NesRegister& Register : NesRegisters)
    if (std::string_view(Register.Name) == "OAMDMA") return Register.At;
  return 0;
}

// The address an indexed operand starts from, when the instruction at Offset indexes one.
bool IndexedBase(std::span<const std::uint8_t> Prg, std::size_t Offset, std::uint32_t& Base) {
  switch (FormOf(Prg[Offset])) {
    case OperandForm::ZeroPageX:
    case OperandForm::ZeroPageY:
      Base = Prg[Offset + 1];
      return true;
    case OperandForm::AbsoluteX:
    case OperandForm::AbsoluteY:
      Base = Prg[Offset + 1] | static_cast<std::uint32_t>(Prg[Offset + 2]) << 8;
      return true;
    default:
      return false;
  }
}

// The register a store writes from, and the load that fills that register.
struct StoreLoad {
  Operation Store;
  Operation Load;
};
// clang-format off
constexpr StoreLoad StoreLoads[] = {
    {Operation::Sta, Operation::Lda},
    {Operation::Stx, Operation::Ldx},
    {Operation::Sty, Operation::Ldy},
};
// clang-format on

// Whether the instruction at Offset stores to OAMDMA the page that the instruction at Before
// (just before it) loads as an immediate; Page is that page.
bool CopiesPage(std::span<const std::uint8_t> Prg, std::size_t Before, std::size_t Offset,
                std::uint32_t& Page) {
  if (FormOf(Prg[Offset]) != OperandForm::Absolute ||
      (Prg[Offset + 1] | static_cast<std::uint32_t>(Prg[Offset + 2]) << 8) != OamDmaAt() ||
      FormOf(Prg[Before]) != OperandForm::Immediate)
    return false;
  for (const StoreLoad& Pair : StoreLoads)
    if (CpuRows[Prg[Offset]].Does == Pair.Store && CpuRows[Prg[Before]].Does == Pair.Load) {
      Page = Prg[Before + 1];
      return true;
    }
  return false;
}

}  // namespace

std::vector<RamArray> FindRamArrays(std::span<const std::uint8_t> Prg, const ByteMap& Map) {
  std::set<std::uint32_t> Bases;
  std::optional<std::uint32_t> OamPage;
  std::size_t Before = Map.Size();  // the instruction that ends where the next one starts
  bool StackInX = false;            // X holds S (tsx), give or take inx and dex, along a
                                    // straight line to here
  for (std::size_t Offset = 0; Offset < Map.Size() && Offset < Prg.size(); ++Offset) {
    if (Map.Roles[Offset] != ByteRole::Opcode) continue;
    if (Offset + InstructionLengths[Prg[Offset]] > Prg.size()) break;
    const bool Straight = Before < Offset && Before + InstructionLengths[Prg[Before]] == Offset &&
                          !Map.Has(Offset, ByteFlag::Entry);
    StackInX = StackInX && Straight;
    std::uint32_t Base = 0;
    const bool ReadsStack = StackInX && FormOf(Prg[Offset]) == OperandForm::AbsoluteX;
    if (IndexedBase(Prg, Offset, Base) && ArrayRegionOf(Base) && !ReadsStack) Bases.insert(Base);
    std::uint32_t Page = 0;
    if (!OamPage && Straight && CopiesPage(Prg, Before, Offset, Page) && Page * PageSize < 0x0800)
      OamPage = Page * PageSize;
    const CpuRow& Does = CpuRows[Prg[Offset]];
    if (Does.Does == Operation::Tsx)
      StackInX = true;
    else if (Writes(Does, Register::X) && Does.Does != Operation::Inx &&
             Does.Does != Operation::Dex)
      StackInX = false;  // inx and dex keep X on the stack: tsx / inx / lda $0100,x
    Before = Offset;
  }
  std::vector<RamArray> Arrays;
  if (OamPage) {
    std::erase_if(
        Bases, [&](std::uint32_t Base) { return Base >= *OamPage && Base < *OamPage + PageSize; });
    Bases.insert(*OamPage);
  }
  for (auto Each = Bases.begin(); Each != Bases.end(); ++Each) {
    if (OamPage && *Each == *OamPage) {
      Arrays.push_back({*Each, PageSize, OamBufferName});
      continue;
    }
    const ArrayRegion& Region = *ArrayRegionOf(*Each);
    std::uint32_t Length = std::min(Region.ArrayMost, Region.Last + 1 - *Each);
    if (const auto Next = std::next(Each); Next != Bases.end())
      Length = std::min(Length, *Next - *Each);
    Arrays.push_back({*Each, Length, nullptr});
  }
  return Arrays;
}

#include "LoadRoles.h"

#include <optional>

#include "OpcodeUse.h"

namespace {
constexpr unsigned BankStart = 0xC000;
constexpr std::size_t BankBytes = 0x4000;

std::size_t OffsetOf(unsigned At) { return At - BankStart; }

// The bank at $C000 with the registers of the image's board. A one-bank image is at $8000 as
// well (every board mirrors it there); otherwise the bank at $8000 is another one, which the
// Load does not place, so an address there is not this bank's.
PrgLayout BankLayout(unsigned Mapper, std::size_t PrgCount) {
  CartridgeHeader Header;
  Header.Mapper = Mapper;
  Header.PrgSize = PrgCount * BankBytes;
  const PrgLayout Board = LayoutOf(Header);
  PrgLayout Layout;
  Layout.Mapper = Mapper;
  Layout.Row = Board.Row;
  Layout.Assumed = Board.Assumed;
  Layout.BankSize = BankBytes;
  Layout.BankCount = 1;
  Layout.Windows = {
      {RomStart, BankBytes, PrgCount == 1 ? std::optional<std::size_t>(0) : std::nullopt},
      {static_cast<CpuAddress>(BankStart), BankBytes, 0}};
  Layout.Homes = {static_cast<CpuAddress>(BankStart)};
  Layout.Fixed = {true};
  return Layout;
}

struct OperandUse {
  ReferenceKind Kind;
  unsigned Target;
};

// What the operand of the instruction at At names, as the cartridge analysis takes it: the
// target of a call, jump or branch, the pointer of JMP (ind), the address an absolute operand
// reads. A write names a register, if anything (ProjectSource), so none.
std::optional<OperandUse> OperandReference(const TraceState& Cpu, unsigned At, Byte Opcode) {
  const unsigned Word = Cpu.ReadWord(static_cast<Address>(At + 1));
  switch (WalkRules[Opcode].Action) {
    case WalkAction::Branch:
      return OperandUse{ReferenceKind::Branch,
                        BranchTarget(static_cast<Address>(At), static_cast<Byte>(Word & 0xFF))};
    case WalkAction::Call:
      return OperandUse{ReferenceKind::Call, Word};
    case WalkAction::Jump:
      return OperandUse{ReferenceKind::Jump, Word};
    case WalkAction::Return:
      return std::nullopt;
    case WalkAction::StepOver:
      break;
  }
  const OperandForm Form = FormOf(Opcode);
  if (Form == OperandForm::Indirect) return OperandUse{ReferenceKind::Pointer, Word};
  const bool Absolute = Form == OperandForm::Absolute || Form == OperandForm::AbsoluteX ||
                        Form == OperandForm::AbsoluteY;
  if (Absolute && MemoryUseOf(Opcode) == MemoryUse::Read)
    return OperandUse{ReferenceKind::Read, Word};
  return std::nullopt;
}
}  // namespace

ByteMap MapOfLoad(const TraceState& Cpu, const PrgLayout& Layout) {
  ByteMap Map(BankBytes);
  // Where an operand or vector names this bank: an entry for a call, jump, branch or vector,
  // data for a read or a pointer.
  const auto Refer = [&](unsigned From, OperandUse Use) {
    const RomPlace Where = SeenFrom(Layout, Layout.Homes, 0, Use.Target);
    if (Where.Is != RomPlace::Kind::Rom) return;
    Map.References.push_back(
        {OffsetOf(From), Where.Offset, static_cast<std::uint16_t>(Use.Target), Use.Kind, false});
    const bool Entry = Use.Kind != ReferenceKind::Read && Use.Kind != ReferenceKind::Pointer;
    Map.Mark(Where.Offset, Entry ? ByteFlag::Entry : ByteFlag::DataRead | ByteFlag::DataStart);
  };
  // Instructions where the listing's lines have them: in a block, one after another by their
  // length, whatever block starts fall inside them.
  for (unsigned At = BankStart; At < VectorsAddress;) {
    if (!Cpu.Blocks.IsInsideBlock(static_cast<Address>(At))) {
      ++At;
      continue;
    }
    const Byte Opcode = Cpu.ReadByte(static_cast<Address>(At));
    const auto Length = static_cast<unsigned>(InstructionLength(Opcode));
    Map.SetInstruction(OffsetOf(At), Length);  // lines follow one another: never refused
    Map.Mark(OffsetOf(At), ByteFlag::Start);
    for (unsigned Inside = 0; Inside < Length; ++Inside)
      Map.Mark(OffsetOf(At + Inside), ByteFlag::Code);
    if (const auto Use = OperandReference(Cpu, At, Opcode)) Refer(At, *Use);
    At += Length;
  }
  for (unsigned Each = BankStart; Each < 0x10000; ++Each)
    if (Cpu.Blocks.IsBlockStart(static_cast<Address>(Each)))
      Map.Mark(OffsetOf(Each), ByteFlag::Entry);
  // The vector words the last line leaves whole.
  for (unsigned Word = VectorsAddress; Word < 0x10000; Word += 2) {
    if (!Map.SetVector(OffsetOf(Word))) continue;
    Map.Mark(OffsetOf(Word), ByteFlag::AtVectors | ByteFlag::DataRead);
    Map.Mark(OffsetOf(Word + 1), ByteFlag::AtVectors | ByteFlag::DataRead);
    Refer(Word, {ReferenceKind::Vector, Cpu.ReadWord(static_cast<Address>(Word))});
  }
  Map.SortReferences();
  return Map;
}

LoadedBank LoadedBankOf(const TraceState& Cpu, unsigned Mapper, std::size_t PrgCount) {
  LoadedBank Made;
  Made.Image.Prg.assign(Cpu.Memory.begin() + BankStart, Cpu.Memory.begin() + BankStart + BankBytes);
  Made.Image.Header.Mapper = Mapper;
  Made.Image.Header.PrgSize = BankBytes;
  Made.Layout = BankLayout(Mapper, PrgCount);
  Made.Analysis.Homes = Made.Layout.Homes;
  Made.Analysis.Bytes = MapOfLoad(Cpu, Made.Layout);
  Made.Finds = FindPointers(Made.Image, Made.Layout, Made.Analysis);
  MarkPointerTargets(Made.Analysis, Made.Finds);
  return Made;
}

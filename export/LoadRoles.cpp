#include "LoadRoles.h"

#include <algorithm>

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
  Layout.Windows = {{RomStart, BankBytes, PrgCount == 1 ? std::optional<std::size_t>(0) : std::nullopt},
                    {static_cast<CpuAddress>(BankStart), BankBytes, 0}};
  Layout.Homes = {static_cast<CpuAddress>(BankStart)};
  Layout.Fixed = {true};
  return Layout;
}

class RoleMaker {
 public:
  RoleMaker(const CPU6502& Cpu_, LoadedBank& Made_) : Cpu(Cpu_), Made(Made_) {}

  void Run() {
    Made.Analysis.Roles.assign(BankBytes, 0);
    Made.Analysis.Homes = Made.Layout.Homes;
    const unsigned CodeEnd = MarkItems();
    MarkVectors(CodeEnd);
    std::vector<Reference>& Found = Made.Analysis.References;
    std::sort(Found.begin(), Found.end());
    Found.erase(std::unique(Found.begin(), Found.end()), Found.end());
  }

 private:
  // Instructions start where the listing's lines do: in a block, one after another by their
  // length, whatever block starts fall inside them. Returns where the last one ends.
  unsigned MarkItems() {
    std::vector<std::uint8_t>& Roles = Made.Analysis.Roles;
    unsigned At = BankStart;
    while (At < VectorsAddress) {
      if (!Cpu.Blocks.IsInsideBlock(static_cast<Address>(At))) {
        ++At;
        continue;
      }
      const Byte Opcode = Cpu.ReadByte(static_cast<Address>(At));
      const auto Length = static_cast<unsigned>(InstructionLength(Opcode));
      Roles[OffsetOf(At)] |= Role::CodeStart;
      for (unsigned Inside = 1; Inside < Length; ++Inside) Roles[OffsetOf(At + Inside)] |= Role::CodeInside;
      NoteOperand(At, Opcode);
      At += Length;
    }
    for (unsigned Each = BankStart; Each < 0x10000; ++Each)
      if (Cpu.Blocks.IsBlockStart(static_cast<Address>(Each))) Roles[OffsetOf(Each)] |= Role::Entry;
    return At;
  }

  // The vector words the code leaves whole.
  void MarkVectors(unsigned CodeEnd) {
    for (unsigned Word = VectorsAddress; Word < 0x10000; Word += 2) {
      if (Word < CodeEnd) continue;
      Made.Analysis.Roles[OffsetOf(Word)] |= Role::Vector | Role::DataRead;
      Made.Analysis.Roles[OffsetOf(Word + 1)] |= Role::Vector | Role::DataRead;
      Refer(Word, Cpu.ReadWord(static_cast<Address>(Word)), ReferenceKind::Vector);
    }
  }

  // Where an operand names this bank: an entry for a call, jump, branch or vector, data for a
  // read or a pointer. A write names a register, if anything (ProjectSource).
  void Refer(unsigned From, unsigned Target, ReferenceKind Kind) {
    const RomPlace Where = SeenFrom(Made.Layout, Made.Analysis.Homes, 0, Target);
    if (Where.Is != RomPlace::Kind::Rom) return;
    Made.Analysis.References.push_back({OffsetOf(From), Where.Offset, static_cast<std::uint16_t>(Target), Kind, false});
    const bool Entry = Kind != ReferenceKind::Read && Kind != ReferenceKind::Pointer;
    Made.Analysis.Roles[Where.Offset] |= Entry ? Role::Entry : Role::DataRead | Role::DataStart;
  }

  void NoteOperand(unsigned At, Byte Opcode) {
    const unsigned Word = Cpu.ReadWord(static_cast<Address>(At + 1));
    switch (WalkRules[Opcode].Action) {
      case WalkAction::Branch: Refer(At, BranchTarget(static_cast<Address>(At), static_cast<Byte>(Word & 0xFF)), ReferenceKind::Branch); return;
      case WalkAction::Call: Refer(At, Word, ReferenceKind::Call); return;
      case WalkAction::Jump: Refer(At, Word, ReferenceKind::Jump); return;
      case WalkAction::Return: return;
      case WalkAction::StepOver: break;
    }
    const OperandForm Form = FormOf(Opcode);
    if (Form == OperandForm::Indirect) Refer(At, Word, ReferenceKind::Pointer);
    const bool Absolute = Form == OperandForm::Absolute || Form == OperandForm::AbsoluteX || Form == OperandForm::AbsoluteY;
    if (Absolute && MemoryUseOf(Opcode) == MemoryUse::Read) Refer(At, Word, ReferenceKind::Read);
  }

  const CPU6502& Cpu;
  LoadedBank& Made;
};
}  // namespace

LoadedBank LoadedBankOf(const CPU6502& Cpu, unsigned Mapper, std::size_t PrgCount) {
  LoadedBank Made;
  Made.Image.Prg.assign(Cpu.Memory.begin() + BankStart, Cpu.Memory.begin() + BankStart + BankBytes);
  Made.Image.Header.Mapper = Mapper;
  Made.Image.Header.PrgSize = BankBytes;
  Made.Layout = BankLayout(Mapper, PrgCount);
  RoleMaker(Cpu, Made).Run();
  Made.Finds = FindPointers(Made.Image, Made.Layout, Made.Analysis);
  MarkPointerTargets(Made.Analysis, Made.Finds);
  return Made;
}

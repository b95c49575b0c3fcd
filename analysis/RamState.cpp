#include "RamState.h"

#include <algorithm>
#include <optional>

#include "CpuRows.h"
#include "OpcodeUse.h"

namespace {
constexpr unsigned RamEnd = 0x2000;  // $0000-$07FF and its three mirrors
constexpr unsigned RamSize = 0x800;
constexpr unsigned StackPage = 0x100;

// The RAM byte a CPU address names, if it is one the state may keep.
std::optional<std::uint16_t> Tracked(unsigned Address) {
  if (Address >= RamEnd) return std::nullopt;
  const unsigned Folded = Address % RamSize;
  if (Folded >= StackPage && Folded < 2 * StackPage) return std::nullopt;
  return static_cast<std::uint16_t>(Folded);
}

bool InStackPage(unsigned Address) {
  return Address < RamEnd && Address % RamSize >= StackPage && Address % RamSize < 2 * StackPage;
}

void ForgetStackValues(RamState& Ram) {
  for (std::size_t Each = 0; Each < Ram.Depth; ++Each) Ram.Stack[Each] = {};
}

void Drop(RamState& Ram, std::uint16_t Address) {
  std::uint8_t Kept = 0;
  for (std::uint8_t Each = 0; Each < Ram.Count; ++Each)
    if (Ram.Bytes[Each].Address != Address) Ram.Bytes[Kept++] = Ram.Bytes[Each];
  for (std::size_t Each = Kept; Each < RamBytesKept; ++Each) Ram.Bytes[Each] = {};
  Ram.Count = Kept;
}

// Whether the store range [First, First + Count) (mod $10000) holds a mirror of Address.
bool Hits(unsigned First, unsigned Count, std::uint16_t Address) {
  for (unsigned Mirror = Address; Mirror < RamEnd; Mirror += RamSize)
    if (((Mirror + 0x10000 - First) & 0xFFFF) < Count) return true;
  return false;
}

KnownByte Known(Byte Value) { return {true, Value}; }

// The byte a read-modify-write instruction writes back: what it computes from the byte it read
// (and the carry a rotate shifts in), where both are known.
KnownByte RewrittenByte(Operation Does, KnownByte Read, FlagState Carry) {
  if (!Read.Known) return {};
  const unsigned Value = Read.Value;
  const bool CarryKnown = Carry != FlagState::Unknown;
  const unsigned CarryIn = Carry == FlagState::Set ? 1u : 0u;
  switch (Does) {
    case Operation::Inc:
    case Operation::Isc:
      return Known(static_cast<Byte>(Value + 1));
    case Operation::Dec:
    case Operation::Dcp:
      return Known(static_cast<Byte>(Value + 0xFF));
    case Operation::Asl:
    case Operation::Slo:
      return Known(static_cast<Byte>(Value << 1));
    case Operation::Lsr:
    case Operation::Sre:
      return Known(static_cast<Byte>(Value >> 1));
    case Operation::Rol:
    case Operation::Rla:
      return CarryKnown ? Known(static_cast<Byte>(Value << 1 | CarryIn)) : KnownByte{};
    case Operation::Ror:
    case Operation::Rra:
      return CarryKnown ? Known(static_cast<Byte>(Value >> 1 | CarryIn << 7)) : KnownByte{};
    default:
      return {};
  }
}

// The register a store writes, where known (SHA, SHX, SHY, TAS are unstable: never).
KnownByte StoredByte(const CpuState& Cpu, Operation Does) {
  switch (Does) {
    case Operation::Sta:
      return Cpu.A;
    case Operation::Stx:
      return Cpu.X;
    case Operation::Sty:
      return Cpu.Y;
    case Operation::Sax:
      if (Cpu.A.Known && Cpu.X.Known) return Known(static_cast<Byte>(Cpu.A.Value & Cpu.X.Value));
      return {};
    default:
      return {};
  }
}

// The word of a zero-page pointer at Low (its high byte from Low + 1 in page zero), if known.
std::optional<unsigned> PointerAt(const RamState& Ram, unsigned Low) {
  const KnownByte L = ReadRam(Ram, Low & 0xFF), H = ReadRam(Ram, (Low + 1) & 0xFF);
  if (!L.Known || !H.Known) return std::nullopt;
  return static_cast<unsigned>(L.Value) | static_cast<unsigned>(H.Value) << 8;
}

Access One(unsigned Address) { return {Access::Kind::One, Address & 0xFFFF, 1}; }
Access Range(unsigned First, unsigned Count) { return {Access::Kind::Range, First, Count}; }
}  // namespace

RamState Join(const RamState& One, const RamState& Other) {
  RamState Both;
  for (std::uint8_t Each = 0; Each < One.Count; ++Each)
    for (std::uint8_t Match = 0; Match < Other.Count; ++Match)
      if (One.Bytes[Each] == Other.Bytes[Match]) Both.Bytes[Both.Count++] = One.Bytes[Each];
  Both.FromRam = One.FromRam | Other.FromRam;
  Both.Depth = std::min(One.Depth, Other.Depth);
  for (std::size_t Each = 0; Each < Both.Depth; ++Each) {
    const KnownByte& L = One.Stack[One.Depth - Both.Depth + Each];
    const KnownByte& R = Other.Stack[Other.Depth - Both.Depth + Each];
    Both.Stack[Each] = L == R ? L : KnownByte{};
  }
  return Both;
}

KnownByte ReadRam(const RamState& Ram, unsigned Location) {
  const std::optional<std::uint16_t> At = Tracked(Location);
  if (!At) return {};
  for (std::uint8_t Each = 0; Each < Ram.Count; ++Each)
    if (Ram.Bytes[Each].Address == *At) return Known(Ram.Bytes[Each].Value);
  return {};
}

void WriteRam(RamState& Ram, unsigned Location, KnownByte Value) {
  if (InStackPage(Location)) ForgetStackValues(Ram);
  const std::optional<std::uint16_t> At = Tracked(Location);
  if (!At) return;
  Drop(Ram, *At);
  if (!Value.Known) return;
  if (Ram.Count == RamBytesKept) Drop(Ram, Ram.Bytes[0].Address);  // the oldest goes
  Ram.Bytes[Ram.Count++] = {*At, Value.Value};
}

void ForgetRam(RamState& Ram, unsigned First, unsigned Count) {
  // The range meets a mirror of the stack page where it starts in it or the page starts in it.
  for (unsigned Page = StackPage; Page < RamEnd; Page += RamSize)
    if (((Page + 0x10000 - First) & 0xFFFF) < Count ||
        ((First + 0x10000 - Page) & 0xFFFF) < StackPage)
      ForgetStackValues(Ram);
  std::uint8_t Kept = 0;
  for (std::uint8_t Each = 0; Each < Ram.Count; ++Each)
    if (!Hits(First, Count, Ram.Bytes[Each].Address)) Ram.Bytes[Kept++] = Ram.Bytes[Each];
  for (std::size_t Each = Kept; Each < RamBytesKept; ++Each) Ram.Bytes[Each] = {};
  Ram.Count = Kept;
}

void ForgetAllRam(RamState& Ram) {
  Ram.Bytes = {};
  Ram.Count = 0;
  ForgetStackValues(Ram);
}

void Push(RamState& Ram, KnownByte Value) {
  if (Ram.Depth == StackKept) {  // the bottom entry goes: the stack below is not known anyway
    for (std::size_t Each = 1; Each < StackKept; ++Each) Ram.Stack[Each - 1] = Ram.Stack[Each];
    --Ram.Depth;
  }
  Ram.Stack[Ram.Depth++] = Value;
}

KnownByte Pull(RamState& Ram) {
  if (Ram.Depth == 0) return {};
  const KnownByte Top = Ram.Stack[--Ram.Depth];
  Ram.Stack[Ram.Depth] = {};
  return Top;
}

KnownByte Pushed(const RamState& Ram, std::size_t FromTop) {
  if (FromTop >= Ram.Depth) return {};
  return Ram.Stack[Ram.Depth - 1 - FromTop];
}

void ForgetStack(RamState& Ram) {
  Ram.Stack = {};
  Ram.Depth = 0;
}

Access AccessOf(Byte Opcode, unsigned Operand, const CpuState& Cpu, const RamState& Ram) {
  switch (FormOf(Opcode)) {
    case OperandForm::ZeroPage:
    case OperandForm::Absolute:
      return One(Operand);
    case OperandForm::ZeroPageX:
    case OperandForm::ZeroPageY: {
      const KnownByte& Index = FormOf(Opcode) == OperandForm::ZeroPageX ? Cpu.X : Cpu.Y;
      return Index.Known ? One((Operand + Index.Value) & 0xFF) : Range(0, 0x100);
    }
    case OperandForm::AbsoluteX:
    case OperandForm::AbsoluteY: {
      const KnownByte& Index = FormOf(Opcode) == OperandForm::AbsoluteX ? Cpu.X : Cpu.Y;
      return Index.Known ? One(Operand + Index.Value) : Range(Operand, 0x100);
    }
    case OperandForm::IndirectX: {
      if (!Cpu.X.Known) return {Access::Kind::Anywhere};
      const std::optional<unsigned> Word = PointerAt(Ram, Operand + Cpu.X.Value);
      return Word ? One(*Word) : Access{Access::Kind::Anywhere};
    }
    case OperandForm::IndirectY: {
      const std::optional<unsigned> Word = PointerAt(Ram, Operand);
      if (!Word) return {Access::Kind::Anywhere};
      return Cpu.Y.Known ? One(*Word + Cpu.Y.Value) : Range(*Word, 0x100);
    }
    default:
      return {};
  }
}

void Execute(CpuState& Cpu, RamState& Ram, Byte Opcode, unsigned Operand) {
  const CpuRow& Row = CpuRows[Opcode];
  const MemoryUse Use = MemoryUseOf(Opcode);
  const Access Where = AccessOf(Opcode, Operand, Cpu, Ram);
  KnownByte Read;
  if (Row.Does == Operation::Pla || Row.Does == Operation::Plp)
    Read = Pull(Ram);
  else if ((Use == MemoryUse::Read || Use == MemoryUse::ReadWrite) && Where.Is == Access::Kind::One)
    Read = ReadRam(Ram, Where.First);
  const CpuState Before = Cpu;
  Cpu = Transfer(Before, Opcode, Operand, Row.Does == Operation::Plp ? KnownByte{} : Read);
  // A value read from RAM or pulled, and whatever the code computes from it, is known for the
  // addresses and banks the code builds from it but decides no flag: a test of a byte the code
  // stored is often of a default that code the walk does not see changes (another entry of a
  // library routine), or a check that only fails on another machine (a CPU test's error paths: pha
  // / pla / beq), and a branch it decided would hide that code.
  const Byte Writes = Row.Writes & (Register::A | Register::X | Register::Y);
  if (Read.Known || (Row.Reads & Ram.FromRam) != 0) {
    CpuState Blind = Before;
    if (Ram.FromRam & Register::A) Blind.A = {};
    if (Ram.FromRam & Register::X) Blind.X = {};
    if (Ram.FromRam & Register::Y) Blind.Y = {};
    Blind = Transfer(Blind, Opcode, Operand);
    Cpu.N = Blind.N;
    Cpu.Z = Blind.Z;
    Cpu.C = Blind.C;
    Cpu.V = Blind.V;
    Ram.FromRam |= Writes;
  } else {
    Ram.FromRam &= static_cast<Byte>(~Writes);
  }
  switch (Row.Does) {
    case Operation::Pha:
      Push(Ram, Before.A);
      return;
    case Operation::Php:
      Push(Ram, {});  // the break and interrupt bits are not tracked
      return;
    case Operation::Txs:
      ForgetStack(Ram);
      return;
    case Operation::Las:  // S = memory AND S
    case Operation::Tas:  // S = A AND X, then a store
      ForgetStack(Ram);
      break;
    default:
      break;
  }
  if (Use != MemoryUse::Write && Use != MemoryUse::ReadWrite) return;
  if (Row.Unstable) {  // SHA, SHX, SHY, TAS: a page crossing changes the address they store to
    ForgetAllRam(Ram);
    return;
  }
  const KnownByte Value = Use == MemoryUse::Write ? StoredByte(Before, Row.Does)
                                                  : RewrittenByte(Row.Does, Read, Before.C);
  switch (Where.Is) {
    case Access::Kind::One:
      WriteRam(Ram, Where.First, Value);
      return;
    case Access::Kind::Range:
      ForgetRam(Ram, Where.First, Where.Count);
      return;
    case Access::Kind::Anywhere:
      ForgetAllRam(Ram);
      return;
    case Access::Kind::None:
      return;
  }
}

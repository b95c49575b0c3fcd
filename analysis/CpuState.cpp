/*
 * Works out what is known of A, X, Y and the flags N, Z, C and V after one instruction, given what
 * was known before it. Transfer widens each register to a byte known bit by bit, lets the
 * operation compute a result, a carry and an overflow from those, then keeps a register only if
 * all its bits are known, while each flag follows its own column of the opcode's row. Decide and
 * OnEdge read and teach the flag a branch tests, and Join merges two ways in. No state is held
 * between calls.
 */
#include "CpuState.h"

#include "OpcodeRows.h"

namespace {
// Inside one instruction the analysis knows a byte bit by bit: AND #$0F leaves A's top four bits
// known 0 whatever A was, so N is known clear. Between instructions a register is kept only
// where all eight bits are known.
struct Bits {
  Byte Mask = 0;   // the bits known
  Byte Value = 0;  // their values (0 outside Mask)
};

// Cuts to eight bits, so callers can pass a raw sum: $105 becomes $05.
constexpr Bits Exactly(unsigned Value) { return {0xFF, static_cast<Byte>(Value & 0xFF)}; }
constexpr Bits Of(const KnownByte& Register) {
  return Register.Known ? Exactly(Register.Value) : Bits{};
}
// An unknown byte gets Value 0 whatever its known bits were, so that two unknown registers compare
// equal in Both and in CpuState's ==.
constexpr KnownByte Whole(const Bits& Known) {
  return {Known.Mask == 0xFF, Known.Mask == 0xFF ? Known.Value : Byte{0}};
}
constexpr bool AllKnown(const Bits& Known) { return Known.Mask == 0xFF; }

constexpr Byte Ones(const Bits& B) { return B.Mask & B.Value; }
constexpr Byte Zeros(const Bits& B) { return static_cast<Byte>(B.Mask & ~B.Value); }
// One and Zero must not overlap; a bit in neither is unknown, and its Value bit stays 0 as Bits
// requires.
constexpr Bits FromOnesZeros(unsigned One, unsigned Zero) {
  return {static_cast<Byte>((One | Zero) & 0xFF), static_cast<Byte>(One & 0xFF)};
}

// A 0 known on either side settles the bit, while a 1 needs both sides.
constexpr Bits And(const Bits& L, const Bits& R) {
  return FromOnesZeros(Ones(L) & Ones(R), Zeros(L) | Zeros(R));
}
// The mirror of And: with A unknown, ORA #$80 still gives bit 7 known 1, so N is set and Z clear.
constexpr Bits Or(const Bits& L, const Bits& R) {
  return FromOnesZeros(Ones(L) | Ones(R), Zeros(L) & Zeros(R));
}
// Neither side can settle a bit alone here, so a bit is known only where both are.
constexpr Bits Eor(const Bits& L, const Bits& R) {
  const Byte Mask = L.Mask & R.Mask;
  return {Mask, static_cast<Byte>((L.Value ^ R.Value) & Mask)};
}
constexpr Bits Not(const Bits& B) { return {B.Mask, static_cast<Byte>(~B.Value & B.Mask)}; }

constexpr FlagState BitOf(const Bits& B, int Bit) {
  return (B.Mask >> Bit & 1) ? KnownAs((B.Value >> Bit & 1) != 0) : FlagState::Unknown;
}
constexpr unsigned BitIn(FlagState Flag) { return Flag == FlagState::Set ? 1u : 0u; }
constexpr unsigned KnownIn(FlagState Flag) { return Flag == FlagState::Unknown ? 0u : 1u; }

// Shifts by one, the bit shifted in known as In is.
constexpr Bits ShiftLeft(const Bits& B, FlagState In) {
  // The cast drops the bit shifted out, so callers take the carry from the byte as it was before
  // the shift.
  const unsigned Mask = B.Mask, Value = B.Value;
  return {static_cast<Byte>(Mask << 1 | KnownIn(In)), static_cast<Byte>(Value << 1 | BitIn(In))};
}
constexpr Bits ShiftRight(const Bits& B, FlagState In) {
  const unsigned Mask = B.Mask, Value = B.Value;
  return {static_cast<Byte>(Mask >> 1 | KnownIn(In) << 7),
          static_cast<Byte>(Value >> 1 | BitIn(In) << 7)};
}

constexpr FlagState Both(FlagState One, FlagState Other) {
  return One == Other ? One : FlagState::Unknown;
}
constexpr KnownByte Both(const KnownByte& One, const KnownByte& Other) {
  return One == Other ? One : KnownByte{};
}

// What an operation computes: the byte the Result flag rule reads, and its carry and overflow.
struct Outcome {
  Bits Result;
  FlagState Carry = FlagState::Unknown;
  FlagState Overflow = FlagState::Unknown;
};

// A + Value + Carry, exact where everything is known (no decimal mode on the 2A03).
Outcome Add(const Bits& A, const Bits& Value, FlagState Carry) {
  // One unknown bit could carry into all the bits above it, so nothing partial is kept, the carry
  // and overflow included.
  if (!AllKnown(A) || !AllKnown(Value) || Carry == FlagState::Unknown) return {};
  const unsigned Sum = A.Value + Value.Value + BitIn(Carry);
  // Overflow means both inputs differ in sign from the sum: $50 + $50 = $A0 sets it, with carry
  // clear.
  return {Exactly(Sum), KnownAs(Sum > 0xFF),
          KnownAs(((A.Value ^ Sum) & (Value.Value ^ Sum) & 0x80) != 0)};
}

// Register - Value: C is "no borrow". Comparing with 0 always sets C and leaves the register.
Outcome Compare(const Bits& Register, const Bits& Value) {
  // Returns before the test for full knowledge, so a partly known register can still settle N or
  // Z.
  if (AllKnown(Value) && Value.Value == 0) return {Register, FlagState::Set};
  if (!AllKnown(Register) || !AllKnown(Value)) return {};
  // The added $100 keeps the difference from going below zero: 3 - 5 gives $FE, with C clear for
  // the borrow.
  return {Exactly(Register.Value + 0x100u - Value.Value), KnownAs(Register.Value >= Value.Value)};
}

// Wraps as the CPU does: $FF + 1 gives $00 and $00 - 1 gives $FF.
Bits Step(const Bits& B, int By) {
  return AllKnown(B) ? Exactly(static_cast<unsigned>(B.Value + By + 0x100)) : Bits{};
}

FlagState ZeroOf(const Bits& Result) {
  // A single bit known 1 rules out zero, even if the other seven are unknown; zero itself needs
  // all eight.
  if (Ones(Result) != 0) return FlagState::Clear;
  return AllKnown(Result) ? FlagState::Set : FlagState::Unknown;
}

FlagState Written(FlagWrite How, FlagState Before, FlagState FromResult, const Outcome& Done,
                  const Bits& Memory) {
  switch (How) {
    case FlagWrite::Kept:
      return Before;
    case FlagWrite::Result:
      return FromResult;
    case FlagWrite::Set:
      return FlagState::Set;
    case FlagWrite::Cleared:
      return FlagState::Clear;
    case FlagWrite::Carry:
      return Done.Carry;
    case FlagWrite::Overflow:
      return Done.Overflow;
    case FlagWrite::MemoryBit7:
      return BitOf(Memory, 7);
    case FlagWrite::MemoryBit6:
      return BitOf(Memory, 6);
    case FlagWrite::Pulled:
      // The flags are not worked out from the pulled byte, even where the caller knows it.
      return FlagState::Unknown;
  }
  return FlagState::Unknown;
}
}  // namespace

CpuState Join(const CpuState& One, const CpuState& Other) {
  // The values must stay in the order CpuState declares its fields, as they are matched by
  // position.
  return {Both(One.N, Other.N), Both(One.Z, Other.Z), Both(One.C, Other.C), Both(One.V, Other.V),
          Both(One.A, Other.A), Both(One.X, Other.X), Both(One.Y, Other.Y)};
}

FlagState& FlagOf(CpuState& State, Flag Which) {
  switch (Which) {
    case Flag::N:
      return State.N;
    case Flag::Z:
      return State.Z;
    case Flag::C:
      return State.C;
    case Flag::V:
      return State.V;
  }
  return State.N;
}

CpuState Transfer(const CpuState& Before, Byte Opcode, unsigned Operand, KnownByte Read) {
  const CpuRow& Row = CpuRows[Opcode];
  // The operand's value: an immediate, or the byte read where the caller knows it.
  const Bits Memory =
      OpcodeRows[Opcode].Form == OperandForm::Immediate ? Exactly(Operand) : Of(Read);
  Bits A = Of(Before.A), X = Of(Before.X), Y = Of(Before.Y);
  const FlagState C = Before.C;
  // The shifts work on A in their accumulator forms, on memory otherwise.
  const bool OnA = (Row.Writes & Register::A) != 0;
  // Slo, Rla, Sre and Rra also write A but shift memory, so their cases use Memory and not this.
  const Bits Shifted = OnA ? A : Memory;
  Outcome Done;
  switch (Row.Does) {
    case Operation::Lda:
      Done.Result = A = Memory;
      break;
    case Operation::Ldx:
      Done.Result = X = Memory;
      break;
    case Operation::Ldy:
      Done.Result = Y = Memory;
      break;
    case Operation::Lax:
      Done.Result = A = X = Memory;
      break;
    case Operation::Las:
      Done.Result = A = X = Bits{};
      break;  // the stack pointer is not tracked
    case Operation::Tax:
      Done.Result = X = A;
      break;
    case Operation::Tay:
      Done.Result = Y = A;
      break;
    case Operation::Txa:
      Done.Result = A = X;
      break;
    case Operation::Tya:
      Done.Result = A = Y;
      break;
    case Operation::Tsx:
      Done.Result = X = Bits{};
      break;
    case Operation::Pla:
      Done.Result = A = Memory;  // the byte pulled
      break;
    case Operation::And:
      Done.Result = A = And(A, Memory);
      break;
    case Operation::Ora:
      Done.Result = A = Or(A, Memory);
      break;
    case Operation::Eor:
      Done.Result = A = Eor(A, Memory);
      break;
    case Operation::Bit:
      // A is left alone; only the flags see the result.
      Done.Result = And(A, Memory);
      break;
    case Operation::Anc:
      // A braced list is evaluated left to right, so BitOf reads the new A.
      Done = {A = And(A, Memory), BitOf(A, 7)};
      break;
    case Operation::Alr: {
      const Bits Masked = And(A, Memory);
      // The carry is the bit shifted out of the masked value: A = $FF with #$03 leaves $01 and
      // sets C.
      Done = {A = ShiftRight(Masked, FlagState::Clear), BitOf(Masked, 0)};
      break;
    }
    case Operation::Arr: {
      // The old carry enters at bit 7, and the new C and V come from the rotated result: $C0 with
      // C clear becomes $60, so bits 6 and 5 are both 1, C is set and V clear.
      A = ShiftRight(And(A, Memory), C);
      const FlagState Bit6 = BitOf(A, 6), Bit5 = BitOf(A, 5);
      const FlagState Differ = Bit6 == FlagState::Unknown || Bit5 == FlagState::Unknown
                                   ? FlagState::Unknown
                                   : KnownAs(Bit6 != Bit5);
      Done = {A, Bit6, Differ};
      break;
    }
    case Operation::Asl:
      Done = {ShiftLeft(Shifted, FlagState::Clear), BitOf(Shifted, 7)};
      if (OnA) A = Done.Result;
      break;
    case Operation::Rol:
      Done = {ShiftLeft(Shifted, C), BitOf(Shifted, 7)};
      if (OnA) A = Done.Result;
      break;
    case Operation::Lsr:
      Done = {ShiftRight(Shifted, FlagState::Clear), BitOf(Shifted, 0)};
      if (OnA) A = Done.Result;
      break;
    case Operation::Ror:
      Done = {ShiftRight(Shifted, C), BitOf(Shifted, 0)};
      if (OnA) A = Done.Result;
      break;
    case Operation::Slo:
      Done = {A = Or(A, ShiftLeft(Memory, FlagState::Clear)), BitOf(Memory, 7)};
      break;
    case Operation::Rla:
      Done = {A = And(A, ShiftLeft(Memory, C)), BitOf(Memory, 7)};
      break;
    case Operation::Sre:
      Done = {A = Eor(A, ShiftRight(Memory, FlagState::Clear)), BitOf(Memory, 0)};
      break;
    case Operation::Rra:
      // The bit rotated out of memory is the carry into the addition: memory $03 with C clear and
      // A = $10 gives $01 + $10 + 1 = $12.
      Done = Add(A, ShiftRight(Memory, C), BitOf(Memory, 0));
      A = Done.Result;
      break;
    case Operation::Adc:
      Done = Add(A, Memory, C);
      A = Done.Result;
      break;
    case Operation::Sbc:
      // Subtracting is adding the inverted byte: 5 - 3 with C set is $05 + $FC + 1 = $102, so A =
      // $02 and C stays set for no borrow.
      Done = Add(A, Not(Memory), C);
      A = Done.Result;
      break;
    case Operation::Isc:
      Done = Add(A, Not(Step(Memory, 1)), C);
      A = Done.Result;
      break;
    case Operation::Inc:
      // The new memory byte is not handed back to the caller; it only feeds the flags.
      Done.Result = Step(Memory, 1);
      break;
    case Operation::Dec:
      Done.Result = Step(Memory, -1);
      break;
    case Operation::Inx:
      Done.Result = X = Step(X, 1);
      break;
    case Operation::Dex:
      Done.Result = X = Step(X, -1);
      break;
    case Operation::Iny:
      Done.Result = Y = Step(Y, 1);
      break;
    case Operation::Dey:
      Done.Result = Y = Step(Y, -1);
      break;
    case Operation::Cmp:
      Done = Compare(A, Memory);
      break;
    case Operation::Cpx:
      Done = Compare(X, Memory);
      break;
    case Operation::Cpy:
      Done = Compare(Y, Memory);
      break;
    case Operation::Dcp:
      Done = Compare(A, Step(Memory, -1));
      break;
    case Operation::Axs:
      // Unlike Sbc, the carry before plays no part in this subtraction.
      Done = Compare(And(A, X), Memory);
      X = Done.Result;
      break;
    default:
      break;  // stores, pushes, flag and flow instructions: no register or result
  }
  // ANE and LXA mix A with a value that differs from chip to chip: nothing they write is known.
  if (Row.Unstable) {
    Done = {};
    if (Row.Writes & Register::A) A = {};
    if (Row.Writes & Register::X) X = {};
  }

  // Starting from Before carries over whatever the operation does not touch.
  CpuState After = Before;
  After.A = Whole(A);
  After.X = Whole(X);
  After.Y = Whole(Y);
  // N and Z are taken from the bitwise result, not from After.A: LSR on an unknown A leaves A
  // unknown but N known clear.
  After.N = Written(Row.N, Before.N, BitOf(Done.Result, 7), Done, Memory);
  After.Z = Written(Row.Z, Before.Z, ZeroOf(Done.Result), Done, Memory);
  // C and V have no rule that reads them off the result byte, so Unknown is passed for it.
  After.C = Written(Row.C, Before.C, FlagState::Unknown, Done, Memory);
  After.V = Written(Row.V, Before.V, FlagState::Unknown, Done, Memory);
  return After;
}

BranchKnown Decide(const CpuState& State, BranchTest Test) {
  // FlagOf hands out a writable reference, which a const state cannot give.
  CpuState Copy = State;
  const FlagState Tested = FlagOf(Copy, Test.Tested);
  if (Tested == FlagState::Unknown) return BranchKnown::Either;
  // For a branch taken when Z is clear, a known clear Z makes both sides false, hence equal:
  // Always.
  return (Tested == FlagState::Set) == Test.TakenWhenSet ? BranchKnown::Always : BranchKnown::Never;
}

CpuState OnEdge(CpuState State, BranchTest Test, bool Taken) {
  // The edge itself proves the flag: not taking a branch that tests for Z set means Z is clear.
  FlagOf(State, Test.Tested) = KnownAs(Test.TakenWhenSet == Taken);
  return State;
}

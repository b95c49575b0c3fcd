/*
 * Tracks what is certain about N, Z, C and V as opcodes go by, without knowing any register. The
 * opcode selects an effect from a table, and only some immediate forms look at the operand.
 */
#include "FlagKnowledge.h"

namespace {
constexpr FlagState Known(bool IsSet) { return IsSet ? FlagState::Set : FlagState::Clear; }
}  // namespace

void FlagKnowledge::ApplyFlagEffect(Byte Opcode, Byte Operand) {
  constexpr FlagState Unknown = FlagState::Unknown;
  switch (FlagEffectTable[Opcode]) {
    case FlagEffect::None:
      break;
    case FlagEffect::ClearCarry:
      C = FlagState::Clear;
      break;
    case FlagEffect::SetCarry:
      C = FlagState::Set;
      break;
    case FlagEffect::ClearOverflow:
      V = FlagState::Clear;
      break;
    case FlagEffect::LoseNZ:
      N = Z = Unknown;
      break;
    case FlagEffect::LoseNZC:
      N = Z = C = Unknown;
      break;
    case FlagEffect::LoseNZCV:
      N = Z = C = V = Unknown;
      break;
    case FlagEffect::ShiftRight:
      // A zero is shifted into bit 7, so N is certain whatever the value was.
      N = FlagState::Clear;
      Z = C = Unknown;
      break;
    case FlagEffect::BitTest:
      // BIT copies bits 7 and 6 of memory into N and V, but leaves C alone.
      N = Z = V = Unknown;
      break;
    case FlagEffect::OrImmediate:  // a one bit in the operand forces the result's bit
      if (Operand != 0) Z = FlagState::Clear;
      if (Operand >= 0x80) N = FlagState::Set;
      break;
    case FlagEffect::AndImmediate:  // a zero bit in the operand forces the result's bit
      if (Operand == 0) Z = FlagState::Set;
      if (Operand < 0x80) N = FlagState::Clear;
      break;
    case FlagEffect::LoadImmediate:
      // The operand is the whole result: $80 gives Z clear and N set.
      Z = Known(Operand == 0);
      N = Known(Operand >= 0x80);
      break;
  }
}

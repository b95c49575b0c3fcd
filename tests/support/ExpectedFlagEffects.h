#pragma once
// How each opcode must change the flag knowledge, written down row by row from the list of
// effects rather than as a grid, so that a misplaced cell in the grid shows.

#include <array>
#include <vector>

#include "CPU6502.h"

enum class Change : Byte { Keep, ToClear, ToSet, ToUnknown };

struct FlagChange {
  Change N = Change::Keep;
  Change Z = Change::Keep;
  Change C = Change::Keep;
  Change V = Change::Keep;
};

struct EffectRow {
  std::vector<Byte> Opcodes;
  FlagChange Effect;
};

// Every row whose effect does not depend on the operand byte.
extern const std::vector<EffectRow> FixedEffectRows;
// ORA #, AND #, LDY #, LDX #, LDA #: the effect depends on the operand byte.
extern const std::array<Byte, 5> OperandDependentOpcodes;

FlagKnowledge ExpectedAfter(const FlagKnowledge& Before, Byte Opcode, Byte Operand);

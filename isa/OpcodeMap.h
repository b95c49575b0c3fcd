#pragma once
// The length and the walk rule of each of the 256 opcode values: tables derived from the opcode
// rows (OpcodeRows.h) in OpcodeMap.cpp. What each prints as is its line shape (LineShapes.h).

#include <array>

#include "FlagKnowledge.h"
#include "Operands.h"

// Bytes the instruction takes: 1, 2 or 3.
int InstructionLength(Byte Opcode);
extern const std::array<Byte, 256> InstructionLengths;  // the same, as a table

// What an opcode does to a walk of the tracer. All but twelve opcodes are stepped over by their
// length with their flag effect; BRK, JMP indirect, the opcodes that halt the processor and the
// $80 "BRA" among them.
enum class WalkAction : Byte {
  StepOver,  // go on with the next instruction
  Branch,    // add the target to the branch targets; end the block when always taken
  Call,      // JSR: add the target to the subroutine entries and go on after the call
  Jump,      // JMP absolute: add the target to the branch targets and end the block
  Return,    // RTS, RTI: end the block
};

struct WalkRule {
  WalkAction Action = WalkAction::StepOver;
  FlagState FlagKnowledge::*Tested = nullptr;  // the flag a branch tests,
  FlagState TakenWhen = FlagState::Unknown;    // and the value for which it is always taken
};

extern const std::array<WalkRule, 256> WalkRules;

#pragma once
// One instruction of a tracer's walk, by the rule of its opcode (WalkRules, beside the opcode
// map): this function and that table are how the tracer tells code from data.

#include <cstdint>

#include "OpcodeMap.h"

// An address for one of the two pending lists.
struct PendingAdd {
  Address Target = 0;
  bool ToSubroutines = false;  // JSR targets; branch and jump targets otherwise
};

struct WalkStep {
  Address Next = 0;        // where the instruction after this one starts
  bool EndsBlock = false;  // the block ends with this instruction
  bool Adds = false;       // Add is to be offered to the add rule
  PendingAdd Add;
};

// The step of the instruction at At, whose opcode's flag effect it applies to Flags. A branch adds
// its target whether or not it is taken, and ends the block only when the flag it tests is known
// to hold the value for which it is always taken; an Unknown flag lets the walk go on.
inline WalkStep StepWalk(const AddressSpace& Space, Address At, FlagKnowledge& Flags) {
  const Byte Opcode = Space.ReadByte(At);
  const Byte Operand = Space.ReadByte(static_cast<Address>(At + 1));
  const WalkRule& Rule = WalkRules[Opcode];
  WalkStep Step;
  Step.Next = static_cast<Address>(At + InstructionLengths[Opcode]);
  const auto Word = [&] { return Space.ReadWord(static_cast<Address>(At + 1)); };
  switch (Rule.Action) {
    case WalkAction::StepOver:
      Flags.ApplyFlagEffect(Opcode, Operand);
      break;
    case WalkAction::Branch:
      Step.Adds = true;
      Step.Add = {BranchTarget(At, Operand), false};
      Step.EndsBlock = Flags.*Rule.Tested == Rule.TakenWhen;
      break;
    case WalkAction::Call:
      Step.Adds = true;
      Step.Add = {Word(), true};
      break;
    case WalkAction::Jump:
      Step.Adds = true;
      Step.Add = {Word(), false};
      Step.EndsBlock = true;
      break;
    case WalkAction::Return:
      Step.EndsBlock = true;
      break;
  }
  return Step;
}

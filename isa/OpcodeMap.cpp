/*
 * Copies two cells of each opcode row, the operand form turned into a length and the walk rule,
 * into flat tables indexed by opcode value.
 */
#include "OpcodeMap.h"

#include "OpcodeRows.h"

namespace {
constexpr std::array<Byte, 256> MakeInstructionLengths() {
  std::array<Byte, 256> Lengths{};
  // The 1 counts the opcode byte itself: LDA absolute ($AD) gives 1 + 2 = 3.
  for (std::size_t Opcode = 0; Opcode < Lengths.size(); ++Opcode)
    Lengths[Opcode] = static_cast<Byte>(1 + OperandLength(OpcodeRows[Opcode].Form));
  return Lengths;
}

constexpr std::array<WalkRule, 256> MakeWalkRules() {
  std::array<WalkRule, 256> Rules{};
  for (std::size_t Opcode = 0; Opcode < Rules.size(); ++Opcode)
    Rules[Opcode] = OpcodeRows[Opcode].Walk;
  return Rules;
}
}  // namespace

constinit const std::array<Byte, 256> InstructionLengths = MakeInstructionLengths();
constinit const std::array<WalkRule, 256> WalkRules = MakeWalkRules();

int InstructionLength(Byte Opcode) { return InstructionLengths[Opcode]; }

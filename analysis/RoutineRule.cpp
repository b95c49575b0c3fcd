/*
 * Judges whether the bytes at an offset read as a routine, decoding them in a straight line until
 * an ending accepts them or an implausible instruction, the bank's end or the step limit refuses.
 */
#include "CartridgeAnalysis.h"
#include "OpcodeUse.h"

bool BeginsRoutine(const std::vector<std::uint8_t>& Prg, std::size_t Offset, std::size_t BankEnd) {
  for (int Step = 0; Step < RoutineSteps; ++Step) {
    if (Offset >= BankEnd) return false;
    const Byte Opcode = Prg[Offset];
    const std::size_t Length = InstructionLengths[Opcode];
    // The length check also keeps the operand read below inside the bank.
    if (Offset + Length > BankEnd || IsUndocumented(Opcode) || MnemonicOf(Opcode) == "BRK")
      return false;
    const WalkAction Action = WalkRules[Opcode].Action;
    // Tested before the target check, since an indirect jump's operand is the pointer's address,
    // which may lie in RAM.
    if (Action == WalkAction::Return || FormOf(Opcode) == OperandForm::Indirect) return true;
    if (Action == WalkAction::Call || Action == WalkAction::Jump) {
      const unsigned Target = WordOf(Prg, Offset + 1, Offset + 2);
      if (Target < RomStart) return false;
      if (Action == WalkAction::Jump) return true;
    }
    Offset += Length;
  }
  return false;
}

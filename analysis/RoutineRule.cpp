#include "CartridgeAnalysis.h"
#include "CpuRows.h"
#include "OpcodeUse.h"

bool BeginsRoutine(const std::vector<std::uint8_t>& Prg, std::size_t Offset, std::size_t BankEnd) {
  for (int Step = 0; Step < RoutineSteps; ++Step) {
    if (Offset >= BankEnd) return false;
    const Byte Opcode = Prg[Offset];
    const std::size_t Length = InstructionLengths[Opcode];
    const Flow Goes = CpuRows[Opcode].Goes;
    if (Offset + Length > BankEnd || IsUndocumented(Opcode) || Goes == Flow::Break) return false;
    if (Goes == Flow::Return || Goes == Flow::ReturnFromInterrupt || Goes == Flow::JumpIndirect)
      return true;
    if (Goes == Flow::Call || Goes == Flow::Jump) {
      const unsigned Target = WordOf(Prg, Offset + 1, Offset + 2);
      if (Target < RomStart) return false;
      if (Goes == Flow::Jump) return true;
    }
    Offset += Length;
  }
  return false;
}

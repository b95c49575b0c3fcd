#include "CartridgeAnalysis.h"

#include <algorithm>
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

RoutineStarts::RoutineStarts(const std::vector<std::uint8_t>& Prg_, std::size_t BankSize_)
    : Prg(Prg_), BankSize(BankSize_), Steps(Prg_.size()), Worked(Prg_.size() / BankSize_ + 1) {}

bool RoutineStarts::At(std::size_t Offset) {
  if (Offset >= Prg.size()) return false;
  const std::size_t Bank = Offset / BankSize;
  if (!Worked[Bank]) Work(Bank);
  return Steps[Offset] <= RoutineSteps;
}

// BeginsRoutine's walk from an offset is one instruction and then the walk from the next one,
// so the bank is worked from its end down: an instruction that ends the routine is 1 step,
// one that fails it never ends (NoRoutine), any other one more than the next instruction.
void RoutineStarts::Work(std::size_t Bank) {
  constexpr std::uint8_t NoRoutine = RoutineSteps + 1;
  Worked[Bank] = true;
  const std::size_t Start = Bank * BankSize;
  const std::size_t End = std::min(Start + BankSize, Prg.size());
  for (std::size_t Offset = End; Offset-- > Start;) {
    const Byte Opcode = Prg[Offset];
    const std::size_t Next = Offset + InstructionLengths[Opcode];
    const Flow Goes = CpuRows[Opcode].Goes;
    std::uint8_t& Here = Steps[Offset];
    Here = NoRoutine;
    if (Next > End || IsUndocumented(Opcode) || Goes == Flow::Break) continue;
    if (Goes == Flow::Return || Goes == Flow::ReturnFromInterrupt || Goes == Flow::JumpIndirect) {
      Here = 1;
      continue;
    }
    if (Goes == Flow::Call || Goes == Flow::Jump) {
      if (WordOf(Prg, Offset + 1, Offset + 2) < RomStart) continue;
      if (Goes == Flow::Jump) {
        Here = 1;
        continue;
      }
    }
    if (Next < End) Here = static_cast<std::uint8_t>(std::min<int>(Steps[Next] + 1, NoRoutine));
  }
}

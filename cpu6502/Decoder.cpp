/*
 * Builds a line by looking the opcode up and letting the operand code read on from PC.
 */
#include "Decoder.h"

#include "OpcodeMap.h"

void DecodeInstruction(CPU6502& Cpu, DecodeMode Mode, std::string& Line) {
  Line = Cpu.Blocks.IsBlockStart(Cpu.PC) ? HexWord(Cpu.PC) + ":\t" : "\t";

  const Byte Opcode = Cpu.ReadByte(Cpu.PC);
  // Must come before the operand is formatted, which moves PC off the opcode.
  Cpu.Flags.ApplyFlagEffect(Opcode, Cpu.ReadByte(static_cast<Address>(Cpu.PC + 1)));

  if (Mode == DecodeMode::TraceMode || Cpu.Blocks.IsInsideBlock(Cpu.PC)) {
    const OpcodeEntry& Entry = OpcodeMap[Opcode];
    switch (Entry.Kind) {
      case EntryKind::Implied:
        Line += Entry.Text;
        break;
      case EntryKind::WithForm:
        Line += Entry.Text;
        Line += FormatOperand(Cpu, Entry.Form);
        break;
      case EntryKind::Group1:
        Line += DecodeGroup1(Cpu, Opcode);
        break;
    }
  } else {
    Line += ".DB ";
    Line += HexByte(Opcode);
  }
  // Operand formatting stops on the last operand byte, so one step suffices for any length.
  ++Cpu.PC;
}

#include "Decoder.h"

#include "OpcodeMap.h"

void DecodeInstruction(CPU6502& cpu, DecodeMode mode, std::string& line) {
  line = cpu.Blocks.IsBlockStart(cpu.PC) ? HexWord(cpu.PC) + ":\t" : "\t";

  const Byte opcode = cpu.ReadByte(cpu.PC);
  cpu.Flags.ApplyFlagEffect(opcode, cpu.ReadByte(static_cast<Address>(cpu.PC + 1)));

  if (mode == DecodeMode::TraceMode || cpu.Blocks.IsInsideBlock(cpu.PC)) {
    const OpcodeEntry& entry = OpcodeMap[opcode];
    switch (entry.Kind) {
      case EntryKind::Implied:
        line += entry.Text;
        break;
      case EntryKind::WithForm:
        line += entry.Text;
        line += FormatOperand(cpu, entry.Form);
        break;
      case EntryKind::Group1:
        line += DecodeGroup1(cpu, opcode);
        break;
    }
  } else {
    line += ".DB ";
    line += HexByte(opcode);
  }
  ++cpu.PC;
}

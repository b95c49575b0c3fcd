/*
 * Builds one line in a local buffer while moving the cursor across the item, taking label and
 * code-or-data choice from the completed blocks.
 */
#include "Decoder.h"

#include "OpcodeMap.h"

void DecodeInstruction(CPU6502& Cpu, DecodeMode Mode, std::string& Line) {
  ShortText Text;
  if (Cpu.Blocks.IsBlockStart(Cpu.PC)) {
    AppendHexWord(Text, Cpu.PC);
    Text += ':';
  }
  Text += '\t';

  const Byte Opcode = Cpu.ReadByte(Cpu.PC);
  // Comes before the operand text, which moves PC off the opcode.
  Cpu.Flags.ApplyFlagEffect(Opcode, Cpu.ReadByte(static_cast<Address>(Cpu.PC + 1)));

  if (Mode == DecodeMode::TraceMode || Cpu.Blocks.IsInsideBlock(Cpu.PC)) {
    const OpcodeEntry& Entry = OpcodeMap[Opcode];
    switch (Entry.Kind) {
      case EntryKind::Implied:
        Text += Entry.Text;
        break;
      case EntryKind::WithForm:
        Text += Entry.Text;
        AppendOperand(Text, Cpu, Entry.Form);
        break;
      case EntryKind::Group1:
        AppendGroup1(Text, Cpu, Opcode);
        break;
    }
  } else {
    Text += ".DB ";
    AppendHexByte(Text, Opcode);
  }
  Line.assign(Text.View());
  // PC stands on the item's last byte here, whatever its length.
  ++Cpu.PC;
}

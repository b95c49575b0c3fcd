/*
 * Turns the item at the cursor into its listing line by moving one shared PC. DecodeInstruction
 * reads the opcode and picks the group-1 rule or the opcode's row, and FormatOperand takes the
 * operand bytes one at a time. PC stays on the last byte taken until DecodeInstruction's final
 * step, so no table of instruction lengths is needed.
 */
#include "ReferenceDecoder.h"

#include "OpcodeRows.h"

std::string FetchByte(AddressSpace& Space) {
  ++Space.PC;
  return HexByte(Space.ReadByte(Space.PC));
}

Address FetchWord(AddressSpace& Space) {
  ++Space.PC;
  const Byte Low = Space.ReadByte(Space.PC);
  ++Space.PC;
  const Byte High = Space.ReadByte(Space.PC);
  ++Space.PC;
  return static_cast<Address>(Low | High << 8);
}

Address FetchBranchTarget(AddressSpace& Space) {
  ++Space.PC;
  const auto Offset = static_cast<std::int8_t>(Space.ReadByte(Space.PC));
  ++Space.PC;
  // The cast wraps to 16 bits. A branch at $C000 with offset byte $FE has PC at $C002 here and
  // gives $C000, itself.
  return static_cast<Address>(Space.PC + Offset);
}

std::string FormatOperand(AddressSpace& Space, OperandForm Form) {
  switch (Form) {
    case OperandForm::Implied:
      return "";
    case OperandForm::Immediate:
      return "#$" + FetchByte(Space);
    case OperandForm::ZeroPage:
      return "<$" + FetchByte(Space);
    case OperandForm::ZeroPageX:
      return FetchByte(Space) + ", X";
    case OperandForm::ZeroPageY:
      return FetchByte(Space) + ", Y";
    case OperandForm::IndirectX:
      return "(" + FetchByte(Space) + ", X)";
    case OperandForm::IndirectY:
      return "(" + FetchByte(Space) + "), Y";
    case OperandForm::Relative: {
      ++Space.PC;
      const auto Offset = static_cast<std::int8_t>(Space.ReadByte(Space.PC));
      // PC is still on the offset byte, so the 1 makes the target relative to the next
      // instruction.
      return HexWord(static_cast<Address>(Space.PC + 1 + Offset));
    }
    case OperandForm::JumpTarget: {  // low byte first in memory, high byte first in the text
      // A separate statement fixes the order of the reads: within one expression the two fetches
      // could run in either order.
      const std::string Low = FetchByte(Space);
      return FetchByte(Space) + Low;
    }
    case OperandForm::Absolute:
      return "$" + FormatOperand(Space, OperandForm::JumpTarget);
    case OperandForm::AbsoluteX:
      return FormatOperand(Space, OperandForm::Absolute) + ", X";
    case OperandForm::AbsoluteY:
      return FormatOperand(Space, OperandForm::Absolute) + ", Y";
    case OperandForm::Indirect:
      return "(" + FormatOperand(Space, OperandForm::Absolute) + ")";
  }
  return "";
}

const std::array<const char*, 8> Group1Mnemonics = {"ORA ", "AND ", "EOR ", "ADC ",
                                                    "STA ", "LDA ", "CMP ", "SBC "};

const std::array<OperandForm, 32> Group1Forms = [] {
  std::array<OperandForm, 32> Forms{};
  Forms[1] = OperandForm::IndirectX;
  Forms[5] = OperandForm::ZeroPage;
  Forms[9] = OperandForm::Immediate;
  Forms[13] = OperandForm::Absolute;
  Forms[17] = OperandForm::IndirectY;
  Forms[21] = OperandForm::ZeroPageX;
  Forms[25] = OperandForm::AbsoluteY;
  Forms[29] = OperandForm::AbsoluteX;
  return Forms;
}();

std::string DecodeGroup1(AddressSpace& Space, Byte Opcode) {
  // $BD is 101 11101 in bits: 5 picks LDA and 29 picks AbsoluteX.
  return Group1Mnemonics[Opcode >> 5] + FormatOperand(Space, Group1Forms[Opcode & 0x1F]);
}

void DecodeInstruction(TraceState& Cpu, DecodeMode Mode, std::string& Line) {
  Line = Cpu.Blocks.IsBlockStart(Cpu.PC) ? HexWord(Cpu.PC) + ":\t" : "\t";
  const Byte Opcode = Cpu.ReadByte(Cpu.PC);
  // Done before the operand fetch moves PC, since the effect also takes the byte after the opcode.
  Cpu.Flags.ApplyFlagEffect(Opcode, Cpu.ReadByte(static_cast<Address>(Cpu.PC + 1)));
  if (Mode == DecodeMode::TraceMode || Cpu.Blocks.IsInsideBlock(Cpu.PC)) {
    // $89, the one odd column-9 code outside the group, has a row of its own.
    if ((Opcode & 3) == 1 && Opcode != 0x89) {
      Line += DecodeGroup1(Cpu, Opcode);
    } else {
      const OpcodeRow& Row = OpcodeRows[Opcode];
      Line += Row.Text;
      Line += FormatOperand(Cpu, Row.Form);
    }
  } else {
    Line += ".DB " + HexByte(Opcode);
  }
  // After a .DB line PC has not moved, so this same step passes just the one byte.
  ++Cpu.PC;
}

/*
 * Turns an instruction's operand bytes into text, and splits the regular group 1 opcodes into
 * mnemonic and form. AppendGroup1 finds both by table and hands the form to AppendOperand, which
 * reads the bytes through PC. The functions returning strings wrap these appenders around a local
 * buffer.
 */
#include "Operands.h"

const std::array<const char*, 8> Group1Mnemonics = {
    "ORA ", "AND ", "EOR ", "ADC ", "STA ", "LDA ", "CMP ", "SBC ",
};

namespace {
// The index is an opcode's low five bits. Group 1 opcodes end in binary 01 with the form in the
// three bits above, so the slots used are four apart.
constexpr std::array<OperandForm, 32> MakeGroup1Forms() {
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
}
}  // namespace

const std::array<OperandForm, 32> Group1Forms = MakeGroup1Forms();

int OperandLength(OperandForm Form) {
  switch (Form) {
    case OperandForm::Implied:
      return 0;
    case OperandForm::JumpTarget:
    case OperandForm::Absolute:
    case OperandForm::AbsoluteX:
    case OperandForm::AbsoluteY:
    case OperandForm::Indirect:
      return 2;
    // The remaining forms, branches among them, take a single byte.
    default:
      return 1;
  }
}

namespace {
// Steps PC onto the next operand byte and appends its digits, as FetchByte would give them.
void AppendFetchedByte(ShortText& Text, AddressSpace& Space) {
  ++Space.PC;
  AppendHexByte(Text, Space.ReadByte(Space.PC));
}
}  // namespace

// PC must be on the opcode; it ends on the last operand byte, or stays put for Implied. The caller
// makes the final step.
void AppendOperand(ShortText& Text, AddressSpace& Space, OperandForm Form) {
  switch (Form) {
    case OperandForm::Implied:
      return;
    case OperandForm::Immediate:
      Text += "#$";
      AppendFetchedByte(Text, Space);
      return;
    case OperandForm::ZeroPage:
      Text += "<$";
      AppendFetchedByte(Text, Space);
      return;
    case OperandForm::ZeroPageX:
      AppendFetchedByte(Text, Space);
      Text += ", X";
      return;
    case OperandForm::ZeroPageY:
      AppendFetchedByte(Text, Space);
      Text += ", Y";
      return;
    case OperandForm::IndirectX:
      Text += '(';
      AppendFetchedByte(Text, Space);
      Text += ", X)";
      return;
    case OperandForm::IndirectY:
      Text += '(';
      AppendFetchedByte(Text, Space);
      Text += "), Y";
      return;
    case OperandForm::Relative: {
      ++Space.PC;
      const auto Offset = static_cast<std::int8_t>(Space.ReadByte(Space.PC));
      // The offset counts from the byte after the instruction, but PC must stay on the offset
      // byte, so 1 is added here only. An offset of $FE at $C001 gives C000.
      AppendHexWord(Text, static_cast<Address>(Space.PC + 1 + Offset));
      return;
    }
    case OperandForm::JumpTarget: {
      ++Space.PC;
      // The low byte comes first in memory but is printed last, so it is held back: bytes 34 12
      // print as 1234.
      const Byte Low = Space.ReadByte(Space.PC);
      ++Space.PC;
      AppendHexByte(Text, Space.ReadByte(Space.PC));
      AppendHexByte(Text, Low);
      return;
    }
    case OperandForm::Absolute:
      Text += '$';
      // The longer forms nest: Indirect wraps Absolute, which puts "$" before JumpTarget's digits.
      // Only JumpTarget reads bytes, so PC moves twice in each.
      AppendOperand(Text, Space, OperandForm::JumpTarget);
      return;
    case OperandForm::AbsoluteX:
      AppendOperand(Text, Space, OperandForm::Absolute);
      Text += ", X";
      return;
    case OperandForm::AbsoluteY:
      AppendOperand(Text, Space, OperandForm::Absolute);
      Text += ", Y";
      return;
    case OperandForm::Indirect:
      Text += '(';
      AppendOperand(Text, Space, OperandForm::Absolute);
      Text += ')';
      return;
  }
}

std::string FormatOperand(AddressSpace& Space, OperandForm Form) {
  ShortText Text;
  AppendOperand(Text, Space, Form);
  return std::string(Text.View());
}

void AppendGroup1(ShortText& Text, AddressSpace& Space, Byte Opcode) {
  // The top three bits pick the mnemonic: $BD gives 5, "LDA ", and its low five bits give 29,
  // AbsoluteX.
  Text += Group1Mnemonics[Opcode >> 5];
  AppendOperand(Text, Space, Group1Forms[Opcode & 0x1F]);
}

std::string DecodeGroup1(AddressSpace& Space, Byte Opcode) {
  ShortText Text;
  AppendGroup1(Text, Space, Opcode);
  return std::string(Text.View());
}

#include "Operands.h"

const std::array<const char*, 8> Group1Mnemonics = {
    "ORA ", "AND ", "EOR ", "ADC ", "STA ", "LDA ", "CMP ", "SBC ",
};

namespace {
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
    default:
      return 1;
  }
}

// The two-byte forms build on each other: Absolute is "$" and the JumpTarget digits, the
// indexed forms add ", X" or ", Y", Indirect puts the Absolute text in parentheses.
const std::array<OperandDecoration, 13> OperandDecorations = {{
    {"", ""},          // Implied
    {"#$", ""},        // Immediate
    {"<$", ""},        // ZeroPage
    {"", ", X"},       // ZeroPageX
    {"", ", Y"},       // ZeroPageY
    {"(", ", X)"},     // IndirectX
    {"(", "), Y"},     // IndirectY
    {"", ""},          // Relative: the target, not the offset
    {"", ""},          // JumpTarget
    {"$", ""},         // Absolute
    {"$", ", X"},      // AbsoluteX
    {"$", ", Y"},      // AbsoluteY
    {"($", ")"},       // Indirect
}};

void AppendOperand(ShortText& Text, AddressSpace& Space, OperandForm Form) {
  const OperandDecoration& Around = OperandDecorations[static_cast<std::size_t>(Form)];
  Text += Around.Before;
  switch (Form) {
    case OperandForm::Implied:
      break;
    case OperandForm::Relative: {
      const Address At = Space.PC;
      ++Space.PC;
      AppendHexWord(Text, BranchTarget(At, Space.ReadByte(Space.PC)));
      break;
    }
    default:
      if (OperandLength(Form) == 1) {
        ++Space.PC;
        AppendHexByte(Text, Space.ReadByte(Space.PC));
      } else {  // low byte first in memory, high byte first in the text
        ++Space.PC;
        const Byte Low = Space.ReadByte(Space.PC);
        ++Space.PC;
        AppendHexByte(Text, Space.ReadByte(Space.PC));
        AppendHexByte(Text, Low);
      }
      break;
  }
  Text += Around.After;
}

void AppendGroup1(ShortText& Text, AddressSpace& Space, Byte Opcode) {
  Text += Group1Mnemonics[Opcode >> 5];
  AppendOperand(Text, Space, Group1Forms[Opcode & 0x1F]);
}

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

std::string FormatOperand(AddressSpace& Space, OperandForm Form) {
  switch (Form) {
    case OperandForm::Implied:
      return {};
    case OperandForm::Immediate:
      return "#$" + Space.FetchByte();
    case OperandForm::ZeroPage:
      return "<$" + Space.FetchByte();
    case OperandForm::ZeroPageX:
      return Space.FetchByte() + ", X";
    case OperandForm::ZeroPageY:
      return Space.FetchByte() + ", Y";
    case OperandForm::IndirectX:
      return "(" + Space.FetchByte() + ", X)";
    case OperandForm::IndirectY:
      return "(" + Space.FetchByte() + "), Y";
    case OperandForm::Relative: {
      ++Space.PC;
      const auto Offset = static_cast<std::int8_t>(Space.ReadByte(Space.PC));
      return HexWord(static_cast<Address>(Space.PC + 1 + Offset));
    }
    case OperandForm::JumpTarget: {
      const std::string Low = Space.FetchByte();
      return Space.FetchByte() + Low;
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
  return {};
}

std::string DecodeGroup1(AddressSpace& Space, Byte Opcode) {
  const OperandForm Form = Group1Forms[Opcode & 0x1F];
  return Group1Mnemonics[Opcode >> 5] + FormatOperand(Space, Form);
}

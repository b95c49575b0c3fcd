#include "Operands.h"

const std::array<const char*, 8> Group1Mnemonics = {
    "ORA ", "AND ", "EOR ", "ADC ", "STA ", "LDA ", "CMP ", "SBC ",
};

namespace {
constexpr std::array<OperandForm, 32> MakeGroup1Forms() {
  std::array<OperandForm, 32> forms{};
  forms[1] = OperandForm::IndirectX;
  forms[5] = OperandForm::ZeroPage;
  forms[9] = OperandForm::Immediate;
  forms[13] = OperandForm::Absolute;
  forms[17] = OperandForm::IndirectY;
  forms[21] = OperandForm::ZeroPageX;
  forms[25] = OperandForm::AbsoluteY;
  forms[29] = OperandForm::AbsoluteX;
  return forms;
}
}  // namespace

const std::array<OperandForm, 32> Group1Forms = MakeGroup1Forms();

int OperandLength(OperandForm form) {
  switch (form) {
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

std::string FormatOperand(AddressSpace& space, OperandForm form) {
  switch (form) {
    case OperandForm::Implied:
      return {};
    case OperandForm::Immediate:
      return "#$" + space.FetchByte();
    case OperandForm::ZeroPage:
      return "<$" + space.FetchByte();
    case OperandForm::ZeroPageX:
      return space.FetchByte() + ", X";
    case OperandForm::ZeroPageY:
      return space.FetchByte() + ", Y";
    case OperandForm::IndirectX:
      return "(" + space.FetchByte() + ", X)";
    case OperandForm::IndirectY:
      return "(" + space.FetchByte() + "), Y";
    case OperandForm::Relative: {
      ++space.PC;
      const auto offset = static_cast<std::int8_t>(space.ReadByte(space.PC));
      return HexWord(static_cast<Address>(space.PC + 1 + offset));
    }
    case OperandForm::JumpTarget: {
      const std::string low = space.FetchByte();
      return space.FetchByte() + low;
    }
    case OperandForm::Absolute:
      return "$" + FormatOperand(space, OperandForm::JumpTarget);
    case OperandForm::AbsoluteX:
      return FormatOperand(space, OperandForm::Absolute) + ", X";
    case OperandForm::AbsoluteY:
      return FormatOperand(space, OperandForm::Absolute) + ", Y";
    case OperandForm::Indirect:
      return "(" + FormatOperand(space, OperandForm::Absolute) + ")";
  }
  return {};
}

std::string DecodeGroup1(AddressSpace& space, Byte opcode) {
  const OperandForm form = Group1Forms[opcode & 0x1F];
  return Group1Mnemonics[opcode >> 5] + FormatOperand(space, form);
}

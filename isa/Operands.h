#pragma once
// Operand texts of the thirteen 6502 operand forms, and the group-1 opcodes (low bits 01)
// whose mnemonic and form follow from bit fields of the opcode.

#include <array>

#include "AddressSpace.h"

enum class OperandForm : Byte {
  Implied,
  Immediate,
  ZeroPage,
  ZeroPageX,
  ZeroPageY,
  IndirectX,
  IndirectY,
  Relative,
  JumpTarget,
  Absolute,
  AbsoluteX,
  AbsoluteY,
  Indirect,
};

// Operand bytes that follow the opcode: 0, 1 or 2. Constant: the opcode tables are built from it.
constexpr int OperandLength(OperandForm Form) {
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

// What a form prints around its digits (two for a byte, four for a word or a branch target).
struct OperandDecoration {
  const char* Before;
  const char* After;
};
extern const std::array<OperandDecoration, 13> OperandDecorations;  // indexed by OperandForm

// Appends the operand text. Called with PC on the opcode; reads the operand through PC and
// leaves PC on the last operand byte (the caller takes the final step past the instruction).
void AppendOperand(ShortText& Text, AddressSpace& Space, OperandForm Form);

// Indexed by opcode >> 5 and by opcode & 0x1F; only the eight odd group-1 columns are set.
// Read from the opcode rows (OpcodeRows.h), where every group-1 opcode has its own row.
extern const std::array<const char*, 8> Group1Mnemonics;
extern const std::array<OperandForm, 32> Group1Forms;

// Mnemonic then operand, for an opcode whose two low bits are 01; PC as AppendOperand leaves it.
void AppendGroup1(ShortText& Text, AddressSpace& Space, Byte Opcode);

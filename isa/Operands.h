#pragma once
// The thirteen 6502 operand forms (OperandForm): how many bytes each reads after the opcode and
// what its text puts around their digits.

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

// What a form prints around its digits: two for a byte, four for a word (high byte first) or a
// branch target (the address it goes to, not the offset). The zero-page forms indexed by X or Y,
// the one-byte indirect forms, the word of JSR and JMP and the branch target carry no "$"; a
// plain zero-page address carries "<" before it.
struct OperandDecoration {
  const char* Before;
  const char* After;
};

// Indexed by OperandForm. The two-byte forms build on each other: Absolute is "$" and the
// JumpTarget digits, the indexed forms add ", X" or ", Y", Indirect puts the Absolute text in
// parentheses.
inline constexpr std::array<OperandDecoration, 13> OperandDecorations = {{
    // clang-format off
    {"", ""},          // Implied
    {"#$", ""},        // Immediate
    {"<$", ""},        // ZeroPage
    {"", ", X"},       // ZeroPageX
    {"", ", Y"},       // ZeroPageY
    {"(", ", X)"},     // IndirectX
    {"(", "), Y"},     // IndirectY
    {"", ""},          // Relative
    {"", ""},          // JumpTarget
    {"$", ""},         // Absolute
    {"$", ", X"},      // AbsoluteX
    {"$", ", Y"},      // AbsoluteY
    {"($", ")"},       // Indirect
    // clang-format on
}};

/*
 * Pairs each opcode row with the decoration of its operand form and has MakeShape lay both out
 * around a digit gap, one line for each opcode value.
 */
#include "LineShapes.h"

#include "OpcodeRows.h"

namespace {

constexpr OperandDigits DigitsOf(OperandForm Form) {
  // Implied and Relative go first: the length test below would give Implied a one-byte gap, and
  // would print a branch's single offset byte instead of its four-digit target.
  if (Form == OperandForm::Implied) return OperandDigits::None;
  if (Form == OperandForm::Relative) return OperandDigits::Branch;
  return OperandLength(Form) == 2 ? OperandDigits::Word : OperandDigits::OneByte;
}

// The row's text ("LDA ", or the whole instruction, "ASL A"), then its form's operand around
// the gap.
constexpr std::array<LineShape, 256> MakeInstructionShapes() {
  std::array<LineShape, 256> Shapes{};
  for (std::size_t Opcode = 0; Opcode < Shapes.size(); ++Opcode) {
    const OpcodeRow& Row = OpcodeRows[Opcode];
    const OperandDecoration& Around = OperandDecorations[static_cast<std::size_t>(Row.Form)];
    Shapes[Opcode] = MakeShape(Row.Text, Around.Before, DigitsOf(Row.Form), Around.After,
                               1 + OperandLength(Row.Form));
  }
  return Shapes;
}

}  // namespace

constinit const std::array<LineShape, 256> InstructionShapes = MakeInstructionShapes();

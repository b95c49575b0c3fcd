#include "LineShapes.h"

#include "OpcodeRows.h"

namespace {

constexpr OperandDigits DigitsOf(OperandForm Form) {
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
    const std::string_view Mnemonic = Row.Text;
    // The row's text and the decoration before the digits make one part of the line.
    std::array<char, ShapeWidth> Before{};
    std::size_t BeforeLength = 0;
    for (const std::string_view Part : {Mnemonic, std::string_view(Around.Before)})
      for (const char Character : Part) Before[BeforeLength++] = Character;
    Shapes[Opcode] = MakeShape({Before.data(), BeforeLength}, DigitsOf(Row.Form), Around.After,
                               1 + OperandLength(Row.Form));
  }
  return Shapes;
}

}  // namespace

constinit const std::array<LineShape, 256> InstructionShapes = MakeInstructionShapes();

#include "Operands.h"

#include "OpcodeRows.h"

namespace {
// Row 0 to 7 of the group: the column-1 opcodes $01, $21, ... $E1 carry the mnemonics.
constexpr std::array<const char*, 8> MakeGroup1Mnemonics() {
  std::array<const char*, 8> Mnemonics{};
  for (std::size_t Row = 0; Row < Mnemonics.size(); ++Row) Mnemonics[Row] = OpcodeRows[(Row << 5) | 1].Text;
  return Mnemonics;
}

// The ORA opcodes $01 to $1D carry the eight forms.
constexpr std::array<OperandForm, 32> MakeGroup1Forms() {
  std::array<OperandForm, 32> Forms{};
  for (std::size_t Low = 1; Low < Forms.size(); Low += 4) Forms[Low] = OpcodeRows[Low].Form;
  return Forms;
}
}  // namespace

constinit const std::array<const char*, 8> Group1Mnemonics = MakeGroup1Mnemonics();
constinit const std::array<OperandForm, 32> Group1Forms = MakeGroup1Forms();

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

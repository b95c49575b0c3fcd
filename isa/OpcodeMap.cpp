#include "OpcodeMap.h"

#include "OpcodeRows.h"

namespace {
// The group-1 opcodes (two low bits 01) print their mnemonic and form by bit fields; $89, the
// one odd column-9 code outside the group, prints as a whole row.
constexpr bool InGroup1(std::size_t Opcode) { return (Opcode & 3) == 1 && Opcode != 0x89; }

constexpr std::array<OpcodeEntry, 256> MakeOpcodeMap() {
  std::array<OpcodeEntry, 256> Map{};
  for (std::size_t Opcode = 0; Opcode < Map.size(); ++Opcode) {
    const OpcodeRow& Row = OpcodeRows[Opcode];
    if (InGroup1(Opcode))
      Map[Opcode] = {EntryKind::Group1, nullptr, OperandForm::Implied};
    else if (Row.Form == OperandForm::Implied)
      Map[Opcode] = {EntryKind::Implied, Row.Text, OperandForm::Implied};
    else
      Map[Opcode] = {EntryKind::WithForm, Row.Text, Row.Form};
  }
  return Map;
}

constexpr std::array<Byte, 256> MakeInstructionLengths() {
  std::array<Byte, 256> Lengths{};
  for (std::size_t Opcode = 0; Opcode < Lengths.size(); ++Opcode)
    Lengths[Opcode] = static_cast<Byte>(1 + OperandLength(OpcodeRows[Opcode].Form));
  return Lengths;
}

constexpr std::array<WalkRule, 256> MakeWalkRules() {
  std::array<WalkRule, 256> Rules{};
  for (std::size_t Opcode = 0; Opcode < Rules.size(); ++Opcode) Rules[Opcode] = OpcodeRows[Opcode].Walk;
  return Rules;
}
}  // namespace

constinit const std::array<OpcodeEntry, 256> OpcodeMap = MakeOpcodeMap();
constinit const std::array<Byte, 256> InstructionLengths = MakeInstructionLengths();
constinit const std::array<WalkRule, 256> WalkRules = MakeWalkRules();

int InstructionLength(Byte Opcode) { return InstructionLengths[Opcode]; }

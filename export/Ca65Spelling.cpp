#include "Ca65Spelling.h"

#include "OpcodeRows.h"

namespace {
std::string Trimmed(const char* Text) {
  std::string Name(Text);
  while (!Name.empty() && Name.back() == ' ') Name.pop_back();
  return Name;
}
}  // namespace

Spelling DecoderSpelling(Byte Opcode) {
  const OpcodeRow& Row = OpcodeRows[Opcode];
  return {Trimmed(Row.Text), Row.Form};
}

Spelling Ca65Candidate(Byte Opcode) {
  const OpcodeRow& Row = OpcodeRows[Opcode];
  Spelling Candidate{Row.Ca65, Row.Form};
  // $80 is no branch: the CPU skips its operand byte, which ca65 writes as NOP's immediate.
  if (Candidate.Form == OperandForm::Relative && Candidate.Mnemonic == "NOP")
    Candidate.Form = OperandForm::Immediate;
  return Candidate;
}

std::optional<Spelling> Ca65Spelling(Byte Opcode) {
  if (!OpcodeRows[Opcode].Ca65Exact) return std::nullopt;
  return Ca65Candidate(Opcode);
}

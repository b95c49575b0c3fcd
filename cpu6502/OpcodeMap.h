#pragma once
// What each of the 256 opcode values prints as; the table itself is OpcodeMap.cpp.

#include <array>

#include "Operands.h"

enum class EntryKind : Byte {
  Implied,   // Text is the whole instruction, no operand byte
  WithForm,  // Text is a mnemonic and a blank, followed by Form's operand
  Group1,    // the mnemonic and form come from DecodeGroup1
};

struct OpcodeEntry {
  EntryKind Kind;
  const char* Text;
  OperandForm Form;
};

extern const std::array<OpcodeEntry, 256> OpcodeMap;

// Bytes the instruction takes: 1, 2 or 3.
int InstructionLength(Byte Opcode);

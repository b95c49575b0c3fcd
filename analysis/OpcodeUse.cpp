/*
 * Each answer is one lookup in OpcodeRows, indexed by the opcode byte.
 */
#include "OpcodeUse.h"

// Keeps the text's first three characters, as a view that copies nothing.
std::string_view MnemonicOf(Byte Opcode) { return std::string_view(OpcodeRows[Opcode].Text).substr(0, 3); }

OperandForm FormOf(Byte Opcode) { return OpcodeRows[Opcode].Form; }

bool IsUndocumented(Byte Opcode) { return OpcodeRows[Opcode].Undocumented; }

MemoryUse MemoryUseOf(Byte Opcode) { return OpcodeRows[Opcode].Memory; }

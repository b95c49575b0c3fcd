/*
 * Reads opcode traits straight from OpcodeRows, whose row order must therefore follow opcode
 * values.
 */
#include "OpcodeUse.h"

OperandForm FormOf(Byte Opcode) { return OpcodeRows[Opcode].Form; }

bool IsUndocumented(Byte Opcode) { return OpcodeRows[Opcode].Undocumented; }

MemoryUse MemoryUseOf(Byte Opcode) { return OpcodeRows[Opcode].Memory; }

#pragma once
// What the cartridge analysis and the project writer ask of an opcode beyond its length and
// what the CPU does (CpuRows.h): its operand form, whether it is one of the undocumented
// instructions, and whether it reads or writes the memory its operand names. Each is a column
// of isa/'s opcode rows (OpcodeRows.h). No mnemonic: the rows' columns say what an opcode is.

#include "OpcodeRows.h"  // MemoryUse

OperandForm FormOf(Byte Opcode);  // the form the CPU reads

bool IsUndocumented(Byte Opcode);

MemoryUse MemoryUseOf(Byte Opcode);  // of the memory at the operand's address

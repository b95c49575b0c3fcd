#pragma once
// What the cartridge analysis and the project writer ask of an opcode beyond its length and
// walk rule: its decoder mnemonic and operand form, whether it is one of the undocumented
// instructions, and whether it reads or writes the memory its operand names. Each is a column
// of isa/'s opcode rows (OpcodeRows.h).

#include <string_view>

#include "OpcodeRows.h"  // MemoryUse

std::string_view MnemonicOf(Byte Opcode);  // "LDA", "KIL", "ASL" for ASL A
OperandForm FormOf(Byte Opcode);           // the form the CPU reads

bool IsUndocumented(Byte Opcode);

MemoryUse MemoryUseOf(Byte Opcode);  // of the memory at the operand's address

#pragma once
// What the cartridge analysis and the project writer ask of an opcode beyond its length and
// walk rule: its decoder mnemonic and operand form (read from isa/'s opcode map), whether it is
// one of the undocumented instructions, and whether it reads or writes the memory its operand
// names. The last two are tables by mnemonic in OpcodeUse.cpp.

#include <string_view>

#include "OpcodeMap.h"

std::string_view MnemonicOf(Byte Opcode);  // "LDA", "KIL", "ASL" for ASL A
OperandForm FormOf(Byte Opcode);           // the form the CPU reads

bool IsUndocumented(Byte Opcode);

enum class MemoryUse : Byte { None, Read, Write, ReadWrite };
MemoryUse MemoryUseOf(Byte Opcode);  // of the memory at the operand's address

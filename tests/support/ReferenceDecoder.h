#pragma once
// The listing line in its plain form, one item a call through the cursor PC, as the listing's
// algorithm is told step by step: the reference the listing pass and the line shapes are held
// to, and the step the reference tracer takes over each instruction it does not interpret. It
// is built from the opcode rows' texts and forms, the group-1 rule and operand texts written
// out here, and shares no code with the line shapes (LineShapes.h).

#include <array>
#include <string>

#include "CPU6502.h"

// The fetch cursor. None takes an address: each reads from where the one before left PC.
// FetchByte steps PC onto the next byte and gives it as two hex digits, so that after the
// operand PC stands on the instruction's last byte. FetchWord reads the little-endian word at
// PC+1 and leaves PC just past it (PC+3): with PC at $FFF9 it reads the NMI vector.
// FetchBranchTarget reads the signed offset at PC+1, leaves PC at PC+2 and gives PC+2 plus the
// offset.
std::string FetchByte(AddressSpace& Space);
Address FetchWord(AddressSpace& Space);
Address FetchBranchTarget(AddressSpace& Space);

// The operand text of Form, read through FetchByte (the branch form steps PC itself and reads
// its offset with ReadByte). Called with PC on the opcode; leaves PC on the last operand byte.
std::string FormatOperand(AddressSpace& Space, OperandForm Form);

// The group-1 opcodes (two low bits 01) by bit fields: the mnemonic by opcode >> 5, the form by
// opcode & 0x1F (only the eight odd columns 1, 5, ... 29 are set).
extern const std::array<const char*, 8> Group1Mnemonics;
extern const std::array<OperandForm, 32> Group1Forms;
// Mnemonic then operand; PC as FormatOperand leaves it.
std::string DecodeGroup1(AddressSpace& Space, Byte Opcode);

enum class DecodeMode : Byte { TraceMode = 0, ListMode = 1 };

// The line for the item at PC: "C000:" and a TAB at a block start, else a TAB, then in trace
// mode or inside a completed block the instruction (the group-1 rule for the opcodes with low
// bits 01 but $89, the row's text and form for the others), or else ".DB " and the byte.
// Applies the opcode's flag effect in both modes, data bytes included, and leaves PC on the
// first byte after the item.
void DecodeInstruction(TraceState& Cpu, DecodeMode Mode, std::string& Line);

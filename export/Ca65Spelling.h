#pragma once
// How each of the 256 opcodes is written for ca65 with .setcpu "6502X".

#include <optional>
#include <string>

#include "OpcodeMap.h"

struct Spelling {
  std::string Mnemonic;  // "LDA", "SAX"; an accumulator form carries its operand: "ASL A"
  OperandForm Form;
};

// The decoder's mnemonic and form, as the listing shows the instruction.
Spelling DecoderSpelling(Byte Opcode);

// ca65's name for the same instruction, with the operand form the CPU reads. ca65 assembles
// it to Opcode, or, for some undocumented opcodes that share name and form with another, to
// that other opcode.
Spelling Ca65Candidate(Byte Opcode);

// The candidate where ca65 assembles it to Opcode itself; nothing where the source has to
// hold the instruction as .byte.
std::optional<Spelling> Ca65Spelling(Byte Opcode);
